/*
 * Builds one project in which every name is "N" and asks each object in it for references, to
 * prove that the finds cover the full range of place codes. Project fills the objects and hands
 * them out by listener interface. Collect runs a group of finds over those listeners and keeps the
 * place codes. The second test applies the ER deletes to the same kind of project and searches
 * again. A new place for a name has to be filled in the Project constructor and its object
 * returned by Listeners, or its code will be reported as missing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "model/er/er_field.h"
#include "model/er/er_main_property.h"
#include "model/er/er_relation.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/module_object.h"
#include "repository/db_stone.h"
#include "repository/db_template_file.h"
#include "repository/prop_stone.h"
#include "repository/work_paper_fields.h"
#include "repository/work_paper_main_property.h"
#include "support/reference_driver.h"

namespace vexo {
namespace {

// Every name of this little project is "N": the ER model, its table, field,
// parameter and relation, the IFS, its entities and variables, the global
// table, the stones and templates and every expression. One find of every
// group for "N" then reaches every place where a name can stand.
void Set(CExpression& expression) {
  expression.SetText("N");
  expression.SetValues("N");
}

class Project {
 public:
  // Objects are filled in dependency order: ER and IFS first, then the two main properties, then
  // the stone's fields and the content files that are tied to those main properties. Setting a
  // name to anything but "N" hides its place from the finds.
  Project() {
    er_main_.SetDBNameProduction("N");
    er_main_.SetDBNameTest("N");

    ifs_main_.SetName("N");
    ifs_main_.SetERModelName("N");
    ifs_main_.SetParamTable("N");
    // The source name comes in three forms, bare or behind one of two prefixes, and one node is
    // made for each. All three carry the same other names, so the extra nodes only repeat codes
    // that the set in Collect merges.
    for (const char* source : {"N", "__GTBL__:N", "__DBST__:N"}) {
      auto node = std::make_unique<CIFSNode>(&ifs_);
      node->SetName("N");
      node->SetSourceName(source);
      node->SetSubIFS("N");
      node->SetIdentity("N");
      Set(node->MainCondition);
      Set(node->PortCondition);
      Set(node->HitCondition);
      node->AddParamTableValue("N", "1");
      CConnection connection(&ifs_);
      connection.SetParentTable("N");
      connection.SetChildTable("N");
      CRelationToUse relation;
      relation.RelationName = "N";
      relation.ParentTable = "N";
      relation.ChildTable = "N";
      // The field pair makes the relation name a parent field and a child field too, so field
      // searches reach into connections.
      relation.MutableFields().push_back({"N", "N", true});
      connection.MutableAllRelationsToUse().Add(relation);
      node->AddConnection(&connection);
      nodes_.push_back(std::move(node));
    }
    // One node is enough for the remaining parts, since a place code counts once however often it
    // is found. The other two nodes still answer through their parameters and variations.
    CIFSNode& node = *nodes_.front();
    CCondition* condition = node.GetConditionVariations().AddCondition();
    condition->SetName("N");
    Set(condition->Condition);
    node.GetConditionVariations().variations().DetermineViaEntity = "N";
    node.GetConditionVariations().variations().DetermineViaVariable = "N";
    node.GetSQLCommandVariations().variations().DetermineViaEntity = "N";
    node.GetSQLCommandVariations().variations().DetermineViaVariable = "N";
    CParameters& parameters = node.GetParameters();
    parameters.SetName("N");
    parameters.SetTextFormOfParameters("<N>");
    CParameterConstant constant;
    constant.Name = "N";
    Set(constant.TextForm);
    parameters.AddParameterConstant(&constant);
    // Both hits get the same names, so any difference in the places they report comes from the hit
    // type alone.
    for (const int32_t type : {1, 10}) {
      CHitName hit(&ifs_);
      hit.HitType = type;
      hit.SetIFSView("N");
      hit.SetIFSTargetEntity("N");
      hit.SetStoneOrTemplate("N");
      hit.SetStoneOrTemplateRef("N");
      for (CExpression* e :
           {&hit.HitName, &hit.TemplateFileShowName, &hit.TemplateFile, &hit.TemplateFolder, &hit.Visibility}) {
        Set(*e);
      }
      node.AddHitName(&hit);
    }
    CAssignment assignment(&ifs_);
    assignment.SetName("N");
    assignment.SetTable("N");
    for (CExpression* e : {&assignment.Assignment, &assignment.AssignField, &assignment.AssignValue}) Set(*e);
    node.AddAssignment(&assignment);
    // Just a post process is added, and Listeners walks only the post processes to match.
    CPrePostProcess process(false, &ifs_);
    process.SetName("N");
    process.SetPrePostProcessStone("N");
    Set(process.Visibility);
    node.AddPostProcess(&process);
    CGlobalERTable global(&ifs_);
    global.SetName("N");
    global.SetGlobalERTableName("N");
    node.AddGlobalERTable(&global);

    // The casts give both list elements one type; with two different pointer types the braced list
    // would not compile.
    for (CWorkPaperMainProperty* main :
         {static_cast<CWorkPaperMainProperty*>(&stone_main_), static_cast<CWorkPaperMainProperty*>(&template_main_)}) {
      main->Name = "N";
      main->IFSView = "N";
      main->IFSTargetEntity = "N";
      main->StoneOrTemplate = "N";
      Set(main->visibility);
      Set(main->tag);
    }
    // These two names are not part of the loop above, as each is set on one of the two main
    // properties only.
    stone_main_.StoneOrTemplateRef = "N";
    template_main_.SymbolicDBName = "N";
    for (CExpression* e : {&template_main_.file_show_name, &template_main_.file_name, &template_main_.folder}) Set(*e);

    // The kind has to fit the module passed with it: 3 goes with the stone here, while
    // main_property_references_test.cc passes 4 for a key of a template.
    const int32_t stone_kind = 3;
    key_ = std::make_unique<CWorkPaperKey>(stone_kind, "N", &stone_);
    key_->Name = "N";
    Set(key_->visibility);
    Set(key_->tag);
    CTextTableKeyValue key_value;
    key_value.KeyColumn = "N";
    Set(key_value.value);
    key_->AddKeyValue(&key_value);
    text_ = std::make_unique<CWorkPaperText>(stone_kind, "N", &stone_);
    for (CExpression* e : {&text_->visibility, &text_->tag, &text_->content}) Set(*e);
    area_ = std::make_unique<CWorkPaperArea>(stone_kind, "N", &stone_);
    Set(area_->visibility);
    link_ = std::make_unique<CWorkPaperLink>(stone_kind, "N", &stone_);
    for (CExpression* e : {&link_->visibility, &link_->address, &link_->quick_info, &link_->tag}) Set(*e);
    graphic_ = std::make_unique<CWorkPaperGraphic>(stone_kind, "N", &stone_);
    for (CExpression* e : {&graphic_->visibility, &graphic_->pic_file_name_local, &graphic_->pic_file_name,
                           &graphic_->quick_info, &graphic_->tag}) {
      Set(*e);
    }

    // The DB stone is tied to its main property first, as the DB template is to its template
    // below; the loader sets up the same links for a project read from disk.
    db_stone_.SetStoneMainProperty(&stone_main_);
    db_stone_.SetERModelName("N");
    db_stone_.SetTableName("N");
    CDBStoneField field(nullptr, &stone_);
    field.SetFieldName("N");
    Set(field.expression);
    db_stone_.AddField(field);

    db_template_.SetOwningTemplate(&template_main_);
    db_template_.SetERModelName("N");
    CDBTemplateTable table(&db_template_, &template_);
    table.TableName = "N";
    Set(table.value);
    db_template_.AddTable(table);

    // The type comes before the loop, because the loop fills whatever properties the stone has at
    // that moment.
    prop_stone_.SetType(110, true);
    for (CPropStoneProperty& property : prop_stone_.properties()) Set(property.expression);
  }

  // Every object that answers through interface L.
  template <class L>
  std::vector<L*> Listeners() {
    // The list is built anew on each call and owns nothing. Its pointers are good only while this
    // Project lives and the listed parts stay in place.
    std::vector<L*> all;
    // The cast is made at run time, so one walk over the objects serves all four listener
    // interfaces. An object that does not implement L yields null and is left out, which is why
    // everything can be offered here without knowing who answers what.
    const auto add = [&](auto* object) {
      if (L* listener = dynamic_cast<L*>(object)) all.push_back(listener);
    };
    add(&er_main_);
    add(&ifs_main_);
    for (auto& node : nodes_) {
      add(node.get());
      add(&node->GetParameters());
      add(&node->GetConditionVariations());
      add(&node->GetSQLCommandVariations());
      // Parts held in lists are offered one by one, since each answers for its own names. A part
      // added in the constructor but not walked here would never be asked.
      for (int32_t i = 0; i < node->GetConditionVariations().GetConditionCount(); ++i) {
        add(node->GetConditionVariations().GetCondition(i));
      }
      for (int32_t i = 0; i < node->GetHitNameCount(); ++i) add(node->GetHitName(i));
      for (int32_t i = 0; i < node->GetAssignmentCount(); ++i) add(node->GetAssignment(i));
      for (int32_t i = 0; i < node->GetPostProcessCount(); ++i) add(node->GetPostProcess(i));
      for (int32_t i = 0; i < node->GetGlobalERTableCount(); ++i) add(node->GetGlobalERTable(i));
    }
    add(&stone_main_);
    add(&template_main_);
    add(key_.get());
    add(text_.get());
    add(area_.get());
    add(link_.get());
    add(graphic_.get());
    add(&db_stone_);
    for (size_t i = 0; i < db_stone_.GetFieldCount(); ++i) add(db_stone_.GetField(i));
    add(&db_template_);
    for (size_t i = 0; i < db_template_.GetTableCount(); ++i) add(db_template_.GetTable(i));
    add(&prop_stone_);
    return all;
  }

 private:
  // The modules stand first because the members below are built with their addresses. Members are
  // destroyed in reverse order, so the modules also outlive everything that points to them.
  CERModelModule er_{"N", ModuleType::kERModel};
  CIFSModule ifs_{"N", ModuleType::kIFS};
  CWorkPaperModule stone_{"N", ModuleType::kStone};
  CWorkPaperModule template_{"N", ModuleType::kTemplate};
  CERMainProperty er_main_{&er_};
  CIFSMainProperty ifs_main_{&ifs_};
  // The nodes are held by pointer, so their addresses stay the same while the vector grows.
  std::vector<std::unique_ptr<CIFSNode>> nodes_;
  CStoneMainProperty stone_main_{&stone_};
  CTemplateMainProperty template_main_{&template_};
  std::unique_ptr<CWorkPaperKey> key_;
  std::unique_ptr<CWorkPaperText> text_;
  std::unique_ptr<CWorkPaperArea> area_;
  std::unique_ptr<CWorkPaperLink> link_;
  std::unique_ptr<CWorkPaperGraphic> graphic_;
  CDBStone db_stone_{&stone_};
  CDBTemplateFile db_template_{&template_};
  CPropStone prop_stone_{&stone_};
};

// L cannot be deduced from a lambda passed as std::function, so callers name it. Results are added
// to places and nothing is cleared, which lets several calls build one union.
template <class L>
void Collect(Project& project, const std::function<void(L&, ReferenceHits&)>& find, std::set<int32_t>& places) {
  ReferenceHits hits;
  for (L* listener : project.Listeners<L>()) find(*listener, hits);
  for (const auto& hit : hits) places.insert(hit->PlaceCode);
}

// Each listener interface is run once with its own finds. It does not matter which find yields a
// code, only that the union is complete and holds no extra one.
TEST(PlaceCodeCoverage, TheFindsOfEveryGroupTogetherReachEveryPlaceCode) {
  Project project;
  // The parameter and the relation stand in for the new state in the insert and update finds. The
  // lambda takes their addresses, so they are made before it and live to the end of the test.
  CERParam param(nullptr);
  param.SetName("N");
  CERRelation relation(true, nullptr);
  relation.SetName("N");
  std::set<int32_t> places;
  Collect<CRenameListener2>(
      project,
      [](CRenameListener2& l, ReferenceHits& h) {
        l.FindProjectConstantRename("N", "X", h);
        l.FindDatabaseRename("N", "X", h);
      },
      places);
  Collect<CRenameListener3>(
      project,
      [&](CRenameListener3& l, ReferenceHits& h) {
        // In these calls the leading arguments say what is looked for, from the model inwards, and
        // the "X" is the new name. A find changes nothing, so all of them can run on the same
        // project.
        l.FindERModelRename("N", "X", h);
        l.FindERTableRename("N", "N", "X", h);
        l.FindERFieldRename("N", "N", "N", "X", h);
        l.FindERFieldDelete("N", "N", "N", h);
        l.FindERParamRename("N", "N", "N", "X", h);
        l.FindERParamInsert("N", "N", "N", &param, h);
        l.FindERParamUpdate("N", "N", "N", &param, h);
        l.FindERRelationRename("N", "N", "N", "N", "X", h);
        l.FindERRelationUpdate("N", "N", "N", "N", &relation, h);
      },
      places);
  Collect<CRenameListener4>(
      project,
      [](CRenameListener4& l, ReferenceHits& h) {
        l.FindIFSRename("N", "X", h);
        l.FindEntityRename("N", "N", "X", h);
        l.FindVariableRename("N", "N", "N", "X", h);
        l.FindGlobalERTableRename("N", "N", "X", h);
      },
      places);
  Collect<CRenameListener5>(
      project,
      [](CRenameListener5& l, ReferenceHits& h) {
        l.FindStoneOrTemplateRename("N", "X", h);
        l.FindStoneOrTemplateRefRename("N", "N", "X", h);
      },
      places);
  // Codes run from 0 to 79. Five of them are not expected from any find, which leaves 75.
  std::set<int32_t> expected;
  for (int32_t code = 0; code <= 79; ++code) {
    if (code != 42 && code != 46 && code != 50 && code != 52 && code != 57) expected.insert(code);
  }
  // The missing codes are listed on their own for a short message. The comparison after it also
  // catches the opposite case: a find that reports 42 passes the first check and fails the second.
  std::vector<int32_t> missing;
  for (int32_t code : expected) {
    if (places.count(code) == 0) missing.push_back(code);
  }
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  EXPECT_EQ(places, expected);
}

// The five deletes overlap, as one expression or table name can be hit by several. Whatever an
// earlier apply has already removed must not upset a later one, so both orders are tried, each on
// a fresh project.
TEST(PlaceCodeCoverage, DeletesAppliedInEitherOrderLeaveNoNameBehind) {
  for (const bool reverse : {false, true}) {
    Project project;
    // The driver gets a function and not a finished list, so it can ask for the listeners again.
    test::ReferenceDriver<CRenameListener3> driver([&] { return project.Listeners<CRenameListener3>(); });
    driver.Collect([](CRenameListener3& l, ReferenceHits& h) {
      l.FindERFieldDelete("N", "N", "N", h);
      l.FindERParamDelete("N", "N", "N", h);
      l.FindERRelationDelete("N", "N", "N", "N", h);
      l.FindERTableDelete("N", "N", h);
      l.FindERModelDelete("N", h);
    });
    // Without this check a first search that found nothing would let the final one pass without
    // proving anything.
    ASSERT_FALSE(driver.hits().empty());
    driver.SelectAll();
    // The lambda calls all five applies for the hit it is given, so an apply must also cope with a
    // hit that came from another find.
    driver.ApplyAll(
        [](CRenameListener3& l, CReferenceHit& h) {
          l.ApplyERFieldDelete("N", "N", "N", h);
          l.ApplyERParamDelete("N", "N", "N", h);
          l.ApplyERRelationDelete("N", "N", "N", "N", h);
          l.ApplyERTableDelete("N", "N", h);
          l.ApplyERModelDelete("N", h);
        },
        reverse);
    // Found again, none of the deleted names stands anywhere.
    driver.Collect([](CRenameListener3& l, ReferenceHits& h) {
      l.FindERModelDelete("N", h);
      l.FindERTableDelete("N", "N", h);
      l.FindERParamDelete("N", "N", "N", h);
      l.FindERRelationDelete("N", "N", "N", "N", h);
    });
    EXPECT_TRUE(driver.hits().empty()) << (reverse ? "reverse" : "in order");
  }
}

}  // namespace
}  // namespace vexo
