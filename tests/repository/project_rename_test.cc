/*
 * Renames an ER field and a project constant in a saved project and proves that nothing else
 * moves. SetUp builds the project, gives one entity its expressions and keeps the folder's
 * contents as the baseline. The test renames through the listeners of the IFS file, saves,
 * compares bytes, reloads and renames back. Evaluating the main condition before and after shows
 * that the expressions still work, and the offsets are followed through Ranges. The place codes
 * are compared in order, so they depend on the walk in ListenersOf.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "model/expression/expression_evaluator.h"
#include "model/ifs/ifs_node.h"
#include "repository/project.h"
#include "support/expression_builder.h"
#include "support/project_builder.h"
#include "support/reference_driver.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::ReferenceDriver;

// Every rename listener of one IFS file that answers through interface L:
// the main property, each entity and what each entity holds.
template <class L>
std::vector<L*> ListenersOf(CIFSFile& ifs) {
  std::vector<L*> all;
  // Objects that do not implement L give null in the cast and are left out.
  const auto add = [&](auto* object) {
    if (L* listener = dynamic_cast<L*>(object)) all.push_back(listener);
  };
  add(ifs.GetMainProperty());
  for (size_t i = 0; i < ifs.GetEntityCount(); ++i) {
    // The order of the adds decides the order of the hits. The entity itself comes before its
    // assignments, which is why the test sees its condition (5) ahead of the assigned value (33).
    CIFSNode* node = ifs.GetEntity(i);
    add(node);
    add(&node->GetParameters());
    add(&node->GetConditionVariations());
    add(&node->GetSQLCommandVariations());
    for (int32_t c = 0; c < node->GetConditionVariations().GetConditionCount(); ++c) {
      add(node->GetConditionVariations().GetCondition(c));
    }
    for (int32_t h = 0; h < node->GetHitNameCount(); ++h) add(node->GetHitName(h));
    for (int32_t a = 0; a < node->GetAssignmentCount(); ++a) add(node->GetAssignment(a));
    for (int32_t p = 0; p < node->GetPreProcessCount(); ++p) add(node->GetPreProcess(p));
    for (int32_t p = 0; p < node->GetPostProcessCount(); ++p) add(node->GetPostProcess(p));
    for (int32_t g = 0; g < node->GetGlobalERTableCount(); ++g) add(node->GetGlobalERTable(g));
  }
  return all;
}

// Answers the names it was given, and no others.
class Values : public CVariableValueCallBack {
 public:
  explicit Values(std::map<std::string, int> values) : values_(std::move(values)) {}
  // A qualified name is looked up as module, dot, name: module "Products" with name "Price" needs
  // the key "Products.Price". Without a module the key is "Price" alone, so a test has to supply
  // both. False for an unknown name makes a name missed by the rename show up.
  bool GetVariableValue(const CStringEx& module, const CStringEx& name, CTypedValue& value) override {
    const auto found = values_.find(module.empty() ? std::string(name) : module + "." + name);
    if (found == values_.end()) return false;
    value.SetLong(found->second);
    return true;
  }

 private:
  std::map<std::string, int> values_;
};

// The evaluator works on text, symbols and values together, so a rename has to keep the three in
// step. A result of 0 from EvaluateTokens means success.
bool Evaluate(const CExpression& expression, std::map<std::string, int> values) {
  Values callback(std::move(values));
  CExpressionEvaluator evaluator(0, &callback);
  EXPECT_TRUE(evaluator.Evaluate(expression.GetText(), expression.GetSymbols(), expression.GetValues()));
  CTypedValue result;
  EXPECT_EQ(evaluator.EvaluateTokens(true, result), 0);
  return result.GetBool();
}

// The sub-expressions that the offsets text names ("start,length", from 1).
std::vector<std::string> Ranges(const CExpression& expression) {
  std::vector<std::string> parts;
  const std::string offsets = expression.GetOffsets();
  const std::string text = expression.GetText();
  size_t at = 0;
  // For "1,13;18,20" the first turn reads start 1 and length 13 and cuts "Price > Limit"; the
  // second begins after the semicolon and cuts 20 characters from index 17, "Products.Price <
  // 100". Each pair needs its comma.
  while (at < offsets.size()) {
    const size_t comma = offsets.find(',', at);
    size_t end = offsets.find_first_of("; ", comma);
    if (end == std::string::npos) end = offsets.size();
    // Offsets count from 1, substr from 0.
    const size_t start = std::stoul(offsets.substr(at, comma - at)) - 1;
    const size_t length = std::stoul(offsets.substr(comma + 1, end - comma - 1));
    parts.push_back(text.substr(start, length));
    at = end + 1;
  }
  return parts;
}

class ProjectRenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = test::ProjectBuilder("Shop")
                .ERModel("Shop", {{"Product", {"Id", "Price", "Name"}}})
                .IFS("Main", "Shop", {"Products"})
                .WriteTo(folder_.path());
    // The entity's expressions are set through the model and saved once, so
    // that the files hold what the writer writes.
    CProject project;
    ASSERT_TRUE(project.Load(path_, true));
    CIFSNode* node = Products(project);
    ASSERT_NE(node, nullptr);
    test::SetExpressionFromInfix(node->MainCondition, "Price > Limit && Products.Price < 100");
    // The offsets are set by hand after the text they describe. They mark the two sides of "&&",
    // which a rename has to shift along with the names.
    node->MainCondition.SetOffsets("1,13;18,20");
    test::SetExpressionFromInfix(node->HitCondition, "Limit > 5");
    CAssignment assignment(&project.FindIFSFile("Main")->GetModule());
    assignment.SetName("Double");
    test::SetExpressionFromInfix(assignment.AssignValue, "Products.Price * 2");
    node->AddAssignment(&assignment);
    ASSERT_TRUE(project.Save(path_));
    // The baseline is read after the save, so later comparisons set the writer's output against
    // its own and not against what ProjectBuilder wrote.
    original_ = test::ReadFolder(folder_.path());
  }

  // Null when the file or the entity is absent; SetUp asserts on it, and the tests then use the
  // pointer directly.
  static CIFSNode* Products(CProject& project) {
    CIFSFile* ifs = project.FindIFSFile("Main");
    return ifs == nullptr ? nullptr : ifs->FindEntity("Products");
  }

  // Renames the field and the constant through every listener of the IFS,
  // selecting every occurrence; the place codes of the hits.
  static std::vector<int32_t> Rename(CProject& project, const char* field_from, const char* field_to,
                                     const char* constant_from, const char* constant_to) {
    // The field is applied before the constant is searched. Both stand in the main condition, so
    // the constant's hits have to be found in the text that already carries the new field name.
    CIFSFile& ifs = *project.FindIFSFile("Main");
    std::vector<int32_t> places;
    ReferenceDriver<CRenameListener3> fields([&] { return ListenersOf<CRenameListener3>(ifs); });
    for (const auto& hit : fields.Collect([&](CRenameListener3&l, ReferenceHits&h) {
           l.FindERFieldRename("Shop", "Product", field_from, field_to, h);
         })) {
      // Codes are noted at the find, before any apply touches the hit.
      places.push_back(hit->PlaceCode);
    }
    fields.SelectAll();
    fields.ApplyAll([&](CRenameListener3& l, CReferenceHit& h) {
      l.ApplyERFieldRename("Shop", "Product", field_from, field_to, h);
    });
    ReferenceDriver<CRenameListener2> constants([&] { return ListenersOf<CRenameListener2>(ifs); });
    for (const auto& hit : constants.Collect([&](CRenameListener2&l, ReferenceHits&h) {
           l.FindProjectConstantRename(constant_from, constant_to, h);
         })) {
      places.push_back(hit->PlaceCode);
    }
    constants.SelectAll();
    constants.ApplyAll(
        [&](CRenameListener2& l, CReferenceHit& h) { l.ApplyProjectConstantRename(constant_from, constant_to, h); });
    return places;
  }

  test::TempFolder folder_;
  std::string path_;
  test::FolderFiles original_;
};

TEST_F(ProjectRenameTest, RenameSaveReloadAndRenameBackRestoresTheFiles) {
  {
    CProject project;
    ASSERT_TRUE(project.Load(path_, true));
    CIFSNode* node = Products(project);
    const std::vector<std::string> ranges = Ranges(node->MainCondition);
    ASSERT_EQ(ranges, (std::vector<std::string>{"Price > Limit", "Products.Price < 100"}));
    // With 50 and 10 both sides hold: 50 > 10 and 50 < 100. With 5 the left side fails while the
    // right still holds, so the result hangs on the renamed constant too.
    EXPECT_TRUE(Evaluate(node->MainCondition, {{"Price", 50}, {"Limit", 10}, {"Products.Price", 50}}));
    EXPECT_FALSE(Evaluate(node->MainCondition, {{"Price", 5}, {"Limit", 10}, {"Products.Price", 5}}));

    // The main condition twice (field, then constant), the assignment's value
    // and the hit condition.
    EXPECT_EQ(Rename(project, "Price", "Cost", "Limit", "Threshold"), (std::vector<int32_t>{5, 33, 5, 7}));
    // One field rename changes both the bare and the qualified name, though the main condition
    // counts as a single hit in the field search.
    EXPECT_EQ(node->MainCondition.GetText(), "Cost > Threshold && Products.Cost < 100");
    // The first part grows from 13 to 16 characters and the second shrinks from 20 to 19, so the
    // offsets must now describe 1,16 and 21,19.
    EXPECT_EQ(Ranges(node->MainCondition), (std::vector<std::string>{"Cost > Threshold", "Products.Cost < 100"}));
    // The same values under the new names give the same results.
    EXPECT_TRUE(Evaluate(node->MainCondition, {{"Cost", 50}, {"Threshold", 10}, {"Products.Cost", 50}}));
    EXPECT_FALSE(Evaluate(node->MainCondition, {{"Cost", 5}, {"Threshold", 10}, {"Products.Cost", 5}}));
    ASSERT_TRUE(project.Save(path_));
  }
  // Only the IFS file changed, and only where the names stand.
  test::FolderFiles renamed = test::ReadFolder(folder_.path());
  // The sizes are compared first, since renamed[name] would quietly insert an empty entry for a
  // file that is gone.
  ASSERT_EQ(renamed.size(), original_.size());
  for (const auto& [name, bytes] : original_) {
    if (name == "INFO/Main.ifs") continue;
    EXPECT_EQ(renamed[name], bytes) << name;
  }
  std::string back = renamed["INFO/Main.ifs"];
  // Neither old name may be left, or the replacement below could not tell a missed place from a
  // restored one.
  EXPECT_EQ(back.find("Price"), std::string::npos);
  EXPECT_EQ(back.find("Limit"), std::string::npos);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"Cost", "Price"}, {"Threshold", "Limit"}}) {
    // The search goes on after the inserted text, so a replacement is never scanned again.
    for (size_t at = back.find(from); at != std::string::npos; at = back.find(from, at + to.size())) {
      back.replace(at, from.size(), to);
    }
  }
  // The offsets moved with the names (checked above); the rest is equal.
  const std::regex offsets("ExpressionOffsets=\"[^\"]*\"");
  // Replacing text does not move the stored offsets, so they are cut from both sides before the
  // comparison.
  EXPECT_EQ(std::regex_replace(back, offsets, ""), std::regex_replace(original_["INFO/Main.ifs"], offsets, ""));

  // Reloaded, the new names stand; renamed back, the files are as before.
  CProject project;
  ASSERT_TRUE(project.Load(path_, true));
  EXPECT_EQ(Products(project)->MainCondition.GetText(), "Cost > Threshold && Products.Cost < 100");
  // The way back meets the same places in the same order, since only the names differ.
  EXPECT_EQ(Rename(project, "Cost", "Price", "Threshold", "Limit"), (std::vector<int32_t>{5, 33, 5, 7}));
  ASSERT_TRUE(project.Save(path_));
  // This time the offsets are compared as well: a rename through the model has to shift them back
  // to their first values.
  EXPECT_EQ(test::ReadFolder(folder_.path()), original_);
}

}  // namespace
}  // namespace vexo
