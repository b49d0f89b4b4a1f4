#include <gtest/gtest.h>

#include "model/module_object.h"
#include "repository/db_template_file.h"
#include "repository/work_paper_main_property.h"

namespace vexo {
namespace {

void SelectAll(ReferenceHits& hits) {
  for (auto& hit : hits) hit->Selected.assign(hit->Selected.size(), true);
}

TEST(DBTemplateReferencesTest, TablesFollowRenamesAndTheFileAnswersDeletes) {
  CWorkPaperModule module("Export", ModuleType::kTemplate);
  CTemplateMainProperty main(&module);
  CDBTemplateFile file(&module);
  file.SetOwningTemplate(&main);
  file.SetERModelName("Shop");
  for (const char* name : {"Article", "Article", "Order"}) {
    CDBTemplateTable table(&file, &module);
    table.TableName = name;
    table.value.SetText("Article.Price*Rate");
    table.value.SetValues("Article.Price;Rate");
    file.AddTable(table);
  }
  CDBTemplateTable* order = file.GetTable(2);

  ReferenceHits hits;
  order->FindERTableRename("Other", "Order", "Sale", hits);
  file.FindERTableRename("Shop", "Order", "Sale", hits);
  EXPECT_TRUE(hits.empty());
  order->FindERTableRename("Shop", "Order", "Sale", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 78);
  EXPECT_EQ(hits[0]->Kind, 4);
  EXPECT_EQ(hits[0]->OwnerClassCode, 31);
  SelectAll(hits);
  order->ApplyERTableRename("Shop", "Order", "Sale", *hits[0]);
  EXPECT_EQ(order->TableName, "Sale");

  // The value expression needs its first occurrence selected.
  hits.clear();
  order->FindProjectConstantReferences("Rate", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 77);
  order->ApplyProjectConstantRename("Rate", "Tax", *hits[0]);
  EXPECT_EQ(order->value.GetText(), "Article.Price*Rate");
  SelectAll(hits);
  order->ApplyProjectConstantRename("Rate", "Tax", *hits[0]);
  EXPECT_EQ(order->value.GetText(), "Article.Price*Tax");
  EXPECT_EQ(order->value.GetValues(), "Article.Price;Tax");

  // Entities of another IFS are not searched once the template names one.
  main.SetIFSView("Orders");
  hits.clear();
  order->FindEntityReferences("Other", "Article", hits);
  EXPECT_TRUE(hits.empty());
  order->FindEntityReferences("Orders", "Article", hits);
  EXPECT_EQ(hits.size(), 1U);

  // Deleting an ER table removes the first entry of that name only.
  hits.clear();
  order->FindERTableDelete("Shop", "Article", hits);
  EXPECT_TRUE(hits.empty());
  file.FindERTableReferences("Shop", "Article", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->OwnerClassCode, 30);
  SelectAll(hits);
  file.ApplyERTableDelete("Shop", "Article", *hits[0]);
  ASSERT_EQ(file.GetTableCount(), 2U);
  EXPECT_EQ(file.GetTable(0)->TableName, "Article");

  hits.clear();
  file.FindERModelDelete("Shop", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 76);
  SelectAll(hits);
  file.ApplyERModelDelete("Shop", *hits[0]);
  EXPECT_EQ(file.GetERModelName(), "");
  EXPECT_EQ(file.GetTableCount(), 0U);
}

}  // namespace
}  // namespace vexo
