#include <gtest/gtest.h>

#include "model/module_object.h"
#include "repository/db_stone.h"
#include "repository/work_paper_main_property.h"
#include "support/reference_driver.h"

namespace vexo {
namespace {

using test::ReferenceDriver;

class DBStoneReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stone_.SetStoneMainProperty(&main_);
    stone_.SetERModelName("Shop");
    stone_.SetTableName("Article");
    for (const char* name : {"Price", "Count"}) {
      CDBStoneField field(nullptr, &module_);
      field.SetFieldName(name);
      stone_.AddField(field);
    }
    Price()->expression.SetText("Price*Rate+OrderLine.Total");
    Price()->expression.SetValues("Price;Rate;OrderLine.Total");
  }
  CDBStoneField* Price() const { return stone_.FindField("Price"); }
  template <class L>
  std::vector<L*> Listeners() {
    std::vector<L*> all;
    if constexpr (std::is_same_v<L, CRenameListener3>) all.push_back(&stone_);
    for (size_t i = 0; i < stone_.GetFieldCount(); ++i) all.push_back(stone_.GetField(i));
    return all;
  }

  CWorkPaperModule module_{"Writer", ModuleType::kStone};
  CStoneMainProperty main_{&module_};
  CDBStone stone_{&module_};
};

TEST_F(DBStoneReferencesTest, RenamingAnERFieldRenamesTheFieldAndItsUses) {
  ReferenceDriver<CRenameListener3> driver([this] { return Listeners<CRenameListener3>(); });
  auto& hits = driver.Collect(
      [](CRenameListener3& l, ReferenceHits& h) { l.FindERFieldRename("Shop", "Article", "Price", "Cost", h); });
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[0]->PlaceCode, 74);
  EXPECT_EQ(hits[0]->TextOffsets, (std::vector<int32_t>{0}));
  EXPECT_EQ(hits[0]->ObjectName, "Price");
  EXPECT_EQ(hits[0]->OwnerClassCode, 29);
  EXPECT_EQ(hits[1]->PlaceCode, 75);
  EXPECT_EQ(hits[1]->PropertyIndex, 2);
  driver.SelectAll();
  driver.ApplyAll(
      [](CRenameListener3& l, CReferenceHit& h) { l.ApplyERFieldRename("Shop", "Article", "Price", "Cost", h); });
  ASSERT_EQ(stone_.FindField("Price"), nullptr);
  CDBStoneField* cost = stone_.FindField("Cost");
  ASSERT_NE(cost, nullptr);
  EXPECT_EQ(cost->expression.GetText(), "Cost*Rate+OrderLine.Total");
  EXPECT_EQ(cost->expression.GetValues(), "Cost;Rate;OrderLine.Total");
  EXPECT_TRUE(cost->IsModified());
  // Stale: applied again, nothing changes.
  driver.ApplyAll(
      [](CRenameListener3& l, CReferenceHit& h) { l.ApplyERFieldRename("Shop", "Article", "Price", "Cost", h); });
  EXPECT_EQ(cost->expression.GetText(), "Cost*Rate+OrderLine.Total");

  // On another table only the expression is found.
  stone_.SetTableName("Other");
  driver.Collect([](CRenameListener3& l, ReferenceHits& h) { l.FindERFieldRename("Shop", "Article", "Cost", "X", h); });
  ASSERT_EQ(driver.hits().size(), 1U);
  EXPECT_EQ(driver.hits()[0]->PlaceCode, 74);
}

TEST_F(DBStoneReferencesTest, DeletesRemoveWhatDependsOnTheName) {
  for (bool reverse : {false, true}) {
    stone_.DeleteAllFields();
    SetUp();
    ReferenceDriver<CRenameListener3> driver([this] { return Listeners<CRenameListener3>(); });
    auto& hits = driver.Collect(
        [](CRenameListener3& l, ReferenceHits& h) { l.FindERFieldDelete("Shop", "Article", "Price", h); });
    ASSERT_EQ(hits.size(), 2U);
    EXPECT_EQ(hits[0]->PlaceCode, 75);
    EXPECT_EQ(hits[0]->MatchedText, "Price");
    EXPECT_EQ(hits[1]->PlaceCode, 74);
    driver.SelectAll();
    // The stone removes the field whose hit is still in the list.
    driver.ApplyAll([](CRenameListener3& l, CReferenceHit& h) { l.ApplyERFieldDelete("Shop", "Article", "Price", h); },
                    reverse);
    EXPECT_EQ(stone_.FindField("Price"), nullptr);
    EXPECT_NE(stone_.FindField("Count"), nullptr);
  }
  stone_.DeleteAllFields();
  SetUp();
  ReferenceDriver<CRenameListener3> driver([this] { return Listeners<CRenameListener3>(); });
  driver.Collect([](CRenameListener3& l, ReferenceHits& h) { l.FindERTableDelete("Shop", "Article", h); });
  ASSERT_EQ(driver.hits().size(), 1U);
  EXPECT_EQ(driver.hits()[0]->PlaceCode, 73);
  driver.SelectAll();
  driver.ApplyAll([](CRenameListener3& l, CReferenceHit& h) { l.ApplyERTableDelete("Shop", "Article", h); });
  EXPECT_EQ(stone_.GetTableName(), "");
  EXPECT_EQ(stone_.GetERModelName(), "Shop");
  EXPECT_EQ(stone_.GetFieldCount(), 0U);
  driver.Collect([](CRenameListener3& l, ReferenceHits& h) { l.FindERModelDelete("Shop", h); });
  driver.SelectAll();
  driver.ApplyAll([](CRenameListener3& l, CReferenceHit& h) { l.ApplyERModelDelete("Shop", h); });
  EXPECT_EQ(stone_.GetERModelName(), "");
}

TEST_F(DBStoneReferencesTest, EntitiesAndVariablesFollowTheStonesIFS) {
  ReferenceDriver<CRenameListener4> driver([this] { return Listeners<CRenameListener4>(); });
  const auto find_variable = [&](const char* ifs, const char* entity) {
    return driver.Collect([&](CRenameListener4& l, ReferenceHits& h) { l.FindVariableDelete(ifs, entity, "Total", h); })
        .size();
  };
  EXPECT_EQ(find_variable("Orders", "OrderLine"), 1U);
  EXPECT_EQ(find_variable("Orders", "Supplier"), 0U);
  main_.SetIFSView("Orders");
  EXPECT_EQ(find_variable("Other", "OrderLine"), 0U);
  driver.Collect([](CRenameListener4& l, ReferenceHits& h) { l.FindEntityRename("Orders", "OrderLine", "Line", h); });
  ASSERT_EQ(driver.hits().size(), 1U);
  driver.SelectAll();
  driver.ApplyAll([](CRenameListener4& l, CReferenceHit& h) { l.ApplyEntityRename("Orders", "OrderLine", "Line", h); });
  EXPECT_EQ(Price()->expression.GetText(), "Price*Rate+Line.Total");

  ReferenceDriver<CRenameListener2> constants([this] { return Listeners<CRenameListener2>(); });
  constants.Collect([](CRenameListener2& l, ReferenceHits& h) { l.FindProjectConstantReferences("Rate", h); });
  ASSERT_EQ(constants.hits().size(), 1U);
  // Only the first occurrence may be tested here: unselected first, no change.
  constants.ApplyAll([](CRenameListener2& l, CReferenceHit& h) { l.ApplyProjectConstantDelete("Rate", h); });
  EXPECT_EQ(Price()->expression.GetText(), "Price*Rate+Line.Total");
  constants.SelectAll();
  constants.ApplyAll([](CRenameListener2& l, CReferenceHit& h) { l.ApplyProjectConstantDelete("Rate", h); });
  EXPECT_EQ(Price()->expression.GetText(), "Price*+Line.Total");
}

}  // namespace
}  // namespace vexo
