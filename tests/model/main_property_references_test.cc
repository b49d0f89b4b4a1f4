/*
 * Checks how the main properties of an ER model and of an IFS, and the global tables of a node,
 * find and change names of databases, tables and models. A ReferenceDriver asks a list of
 * listeners for hits, and the test selects some of them and has the driver apply them. The
 * reference returned by Collect is the driver's own hit list, so changing a flag or removing a hit
 * through it decides what ApplyAll does next.
 */
#include <gtest/gtest.h>

#include "model/er/er_main_property.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"
#include "model/module_object.h"
#include "support/reference_driver.h"

namespace vexo {
namespace {

using test::ReferenceDriver;

// Counts the notifications that a node passes on.
class Observer : public CIFSItem {
 public:
  explicit Observer(CModuleObject* module) : CIFSItem(IFSItemKind::kField, module) {}
  void ItemNotify() override { ++notified; }
  int notified = 0;
};

TEST(MainPropertyReferencesTest, DatabaseNamesAreFoundAndChangedOneByOne) {
  CERModelModule module("Shop", ModuleType::kERModel);
  CERMainProperty main(&module);
  main.SetName("Shop");
  main.SetDBNameProduction("Live");
  main.SetDBNameTest("Live");
  ReferenceDriver<CRenameListener2> driver([&] { return std::vector<CRenameListener2*>{&main}; });
  auto& hits = driver.Collect([](CRenameListener2& l, ReferenceHits& h) { l.FindDatabaseReferences("Live", h); });
  ASSERT_EQ(hits.size(), 2U);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(hits[i]->Kind, 1);
    EXPECT_EQ(hits[i]->ModuleName, "Shop");
    EXPECT_EQ(hits[i]->ObjectName, "Shop");
    EXPECT_EQ(hits[i]->OwnerClassCode, 1);
    // Production is place 0 with index 1, and test is place 1 with index 2; places count from zero
    // and these indexes from one.
    EXPECT_EQ(hits[i]->PlaceCode, i);
    EXPECT_EQ(hits[i]->PropertyIndex, i + 1);
    EXPECT_TRUE(hits[i]->IsPlain);
    EXPECT_EQ(hits[i]->MatchedText, "Live");
  }
  // Unselected: nothing; only the second selected: only the test name.
  driver.ApplyAll([](CRenameListener2& l, CReferenceHit& h) { l.ApplyDatabaseRename("Live", "Prod", h); });
  EXPECT_EQ(main.GetDBNameProduction(), "Live");
  hits[1]->Selected[0] = true;
  driver.ApplyAll([](CRenameListener2& l, CReferenceHit& h) { l.ApplyDatabaseRename("Live", "Prod", h); });
  EXPECT_EQ(main.GetDBNameProduction(), "Live");
  EXPECT_EQ(main.GetDBNameTest(), "Prod");
  // A delete empties the property; the other stays.
  driver.Collect([](CRenameListener2& l, ReferenceHits& h) { l.FindDatabaseDelete("Live", h); });
  driver.SelectAll();
  driver.ApplyAll([](CRenameListener2& l, CReferenceHit& h) { l.ApplyDatabaseDelete("Live", h); });
  EXPECT_EQ(main.GetDBNameProduction(), "");
  EXPECT_EQ(main.GetDBNameTest(), "Prod");
  // Not attached to a module of a known type: nothing is found.
  CERModelModule none("X", ModuleType::kNone);
  CERMainProperty stray(&none);
  stray.SetDBNameTest("Prod");
  ReferenceHits more;
  stray.FindDatabaseDelete("Prod", more);
  EXPECT_TRUE(more.empty());
}

TEST(MainPropertyReferencesTest, IFSMainPropertyAndGlobalTablesTestTheModel) {
  CIFSModule module("Orders", ModuleType::kIFS);
  CIFSMainProperty main(&module);
  main.SetName("Orders");
  main.SetERModelName("Shop");
  main.SetParamTable("Article");
  CIFSNode node(&module);
  node.SetName("Root");
  Observer observer(&module);
  node.SetChangeObserver(&observer);
  CGlobalERTable source(&module);
  source.SetName("Cache");
  source.SetGlobalERTableName("Article");
  node.AddGlobalERTable(&source);
  // The node holds its own copy, separate from source: the rename below changes this table while
  // source keeps "Article".
  CGlobalERTable* table = node.GetGlobalERTable(0);
  ASSERT_NE(table, nullptr);
  // The order of the listeners sets the order of the hits: main first, then the node's table, then
  // the loose one.
  ReferenceDriver<CRenameListener3> driver([&] { return std::vector<CRenameListener3*>{&main, table, &source}; });

  EXPECT_TRUE(
      driver.Collect([](CRenameListener3& l, ReferenceHits& h) { l.FindERTableRename("Other", "Article", "Item", h); })
          .empty());
  auto& hits =
      driver.Collect([](CRenameListener3& l, ReferenceHits& h) { l.FindERTableRename("Shop", "Article", "Item", h); });
  ASSERT_EQ(hits.size(), 3U);
  EXPECT_EQ(hits[0]->PlaceCode, 3);
  EXPECT_EQ(hits[1]->PlaceCode, 16);
  EXPECT_EQ(hits[1]->EntityName, "Root");
  EXPECT_EQ(hits[1]->OwnerClassCode, 27);
  EXPECT_EQ(hits[2]->EntityName, "");  // the table that no node holds
  // Takes the loose table's hit out of the driver's list before the apply, so source must come
  // through unchanged.
  hits.pop_back();
  driver.SelectAll();
  driver.ApplyAll([](CRenameListener3& l, CReferenceHit& h) { l.ApplyERTableRename("Shop", "Article", "Item", h); });
  EXPECT_EQ(main.GetParamTable(), "Item");
  EXPECT_EQ(table->GetGlobalERTableName(), "Item");
  EXPECT_EQ(source.GetGlobalERTableName(), "Article");
  // Counts from SetChangeObserver on, so adding the table and renaming its source gave one
  // notification in total.
  EXPECT_EQ(observer.notified, 1);

  // The global tables report nothing for a deleted model. Only the main property answers, and
  // applying its hit empties the model name but not the parameter table.
  driver.Collect([](CRenameListener3& l, ReferenceHits& h) { l.FindERModelDelete("Shop", h); });
  ASSERT_EQ(driver.hits().size(), 1U);
  EXPECT_EQ(driver.hits()[0]->PlaceCode, 2);
  driver.SelectAll();
  driver.ApplyAll([](CRenameListener3& l, CReferenceHit& h) { l.ApplyERModelDelete("Shop", h); });
  EXPECT_EQ(main.GetERModelName(), "");
  EXPECT_EQ(main.GetParamTable(), "Item");
}

}  // namespace
}  // namespace vexo
