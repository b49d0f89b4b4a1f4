/*
 * Checks that work paper items find their own expressions by a renamed or deleted name, and change
 * one only through the group of calls that found it. Three items get a few expressions, and a
 * table of cases runs one Find call at a time into an empty hit list. The later steps mark a hit
 * as selected, hand it to an Apply call and read the expression text again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/module_object.h"
#include "repository/work_paper_fields.h"
#include "repository/work_paper_result_copies.h"

namespace vexo {
namespace {

// Feeds one string to both setters, so the text and the values of an expression start out from the
// same source.
void SetExpression(CExpression& expression, const char* text) {
  expression.SetText(text);
  expression.SetValues(text);
}

TEST(WorkPaperFieldReferencesTest, ItemsNumberTheirExpressionsPerGroup) {
  CWorkPaperModule module("Invoice", ModuleType::kTemplate);
  CWorkPaperText text(4, "", &module);
  text.Name = "Title";
  SetExpression(text.visibility, "Rate>0 and Customer.Vip");
  SetExpression(text.tag, "Rate");
  CWorkPaperGraphic graphic(4, "Orders", &module);
  graphic.Name = "Logo";
  SetExpression(graphic.tag, "Customer.Logo");
  CWorkPaperKey key(3, "", &module);
  for (const char* column : {"A", "B", "C"}) {
    CTextTableKeyValue value;
    value.KeyColumn = column;
    // Only row B, at position 1, mentions Article.Price, so the searches on the key must give
    // exactly one hit.
    SetExpression(value.value, column[0] == 'B' ? "Article.Price" : "1");
    key.AddKeyValue(&value);
  }

  struct Case {
    CWorkPaperField* item;
    std::function<void(CWorkPaperField&, ReferenceHits&)> find;
    // Numbers run per kind of search: the visibility expression is 1 in the constant search and 2
    // in the entity search, with place 47 in both.
    std::vector<std::pair<int32_t, int32_t>> expected;  // index, place
  };
  const std::vector<Case> cases{
      {&text,
       [](CWorkPaperField& f, ReferenceHits& h) { f.FindProjectConstantRename("Rate", "Tax", h); },
       {{1, 47}, {3, 49}}},
      {&text,
       [](CWorkPaperField& f, ReferenceHits& h) { f.FindEntityRename("Any", "Customer", "Client", h); },
       {{2, 47}}},
      {&graphic, [](CWorkPaperField& f, ReferenceHits& h) { f.FindEntityDelete("Orders", "Customer", h); }, {{6, 62}}},
      {&graphic, [](CWorkPaperField& f, ReferenceHits& h) { f.FindEntityDelete("Other", "Customer", h); }, {}},
      {&graphic,
       [](CWorkPaperField& f, ReferenceHits& h) { f.FindVariableDelete("Orders", "Customer", "Logo", h); },
       {{5, 62}}},
      {&key,
       [](CWorkPaperField& f, ReferenceHits& h) { f.FindERFieldRename("Shop", "Article", "Price", "Cost", h); },
       {{1001, 45}}},
  };
  for (const Case& c : cases) {
    ReferenceHits hits;
    c.find(*c.item, hits);
    // Must stop the test on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(hits.size(), c.expected.size());
    for (size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i]->PropertyIndex, c.expected[i].first);
      EXPECT_EQ(hits[i]->PlaceCode, c.expected[i].second);
      EXPECT_EQ(hits[i]->Kind, c.item->GetOwnerKind());
    }
  }

  ReferenceHits hits;
  key.FindERFieldDelete("Shop", "Article", "Price", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->ObjectName, "B");
  EXPECT_EQ(hits[0]->OwnerClassCode, 6);
  hits[0]->Selected = {true};
  // Another interface of the same item: nothing.
  key.ApplyVariableDelete("", "", "Price", *hits[0]);
  EXPECT_EQ(key.key_values[1]->value.GetText(), "Article.Price");
  // A hit from the delete search also serves the rename, as both calls belong to the field group.
  key.ApplyERFieldRename("Shop", "Article", "Price", "Cost", *hits[0]);
  EXPECT_EQ(key.key_values[1]->value.GetText(), "Article.Cost");

  // An entity hit applied through its own group changes the first condition.
  hits.clear();
  text.FindEntityReferences("Any", "Customer", hits);
  hits[0]->Selected = {true};
  text.ApplyEntityRename("Any", "Customer", "Client", *hits[0]);
  EXPECT_EQ(text.visibility.GetText(), "Rate>0 and Client.Vip");

  // A detached copy records nothing.
  CWorkPaperTextCopy copy;
  // The source still holds Rate in two expressions, so an empty result comes from the copy and not
  // from a missing name.
  copy.CopyTextFrom(&text);
  hits.clear();
  copy.FindProjectConstantReferences("Rate", hits);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace vexo
