/*
 * Follows a constant's rename through the property expressions of one stone. The search fills a
 * list of hits with one entry per property, and the rename then takes a single hit and its
 * selection flags. The steps build on each other, since each expectation reads the text left by
 * the calls before it.
 */
#include <gtest/gtest.h>

#include "model/module_object.h"
#include "repository/prop_stone.h"

namespace vexo {
namespace {

TEST(PropStoneReferencesTest, PropertiesFollowAConstantRename) {
  CWorkPaperModule module("Props", ModuleType::kStone);
  CPropStone stone(&module);
  ASSERT_TRUE(stone.SetType(110, true));
  ASSERT_GE(stone.properties().size(), 2U);
  auto& first = stone.properties()[0];
  auto& second = stone.properties()[1];
  first.expression.SetText("Rate*2");
  first.expression.SetValues("Rate");
  second.expression.SetText("Rate+Rates+Rate");
  second.expression.SetValues("Rate;Rates;Rate");
  ReferenceHits hits;
  stone.FindProjectConstantReferences("Rate", hits);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[1]->PlaceCode, 79);
  EXPECT_EQ(hits[1]->PropertyIndex, 1);
  EXPECT_EQ(hits[1]->Kind, 3);
  EXPECT_EQ(hits[1]->ObjectName, second.InternalName);
  // Only whole names count: Rate stands at 0 and, after "Rate+" (5) and "Rates+" (6), at 11. The
  // Rate inside Rates at 5 is no hit.
  EXPECT_EQ(hits[1]->TextOffsets, (std::vector<int32_t>{0, 11}));
  // The first occurrence must be selected.
  hits[1]->Selected = {false, true};
  stone.ApplyProjectConstantRename("Rate", "Tax", *hits[1]);
  EXPECT_EQ(second.expression.GetText(), "Rate+Rates+Rate");
  EXPECT_FALSE(stone.IsModified());
  hits[1]->Selected = {true, true};
  stone.ApplyProjectConstantRename("Rate", "Tax", *hits[1]);
  EXPECT_EQ(second.expression.GetText(), "Tax+Rates+Tax");
  EXPECT_EQ(second.expression.GetValues(), "Tax;Rates;Tax");
  EXPECT_TRUE(stone.IsModified());
  // Through another interface the same hit is foreign.
  hits[0]->Selected = {true};
  stone.ApplyEntityRename("", "Rate", "Tax", *hits[0]);
  EXPECT_EQ(first.expression.GetText(), "Rate*2");
  // With index 7 the hit no longer leads to the first property, so that text must stay.
  hits[0]->PropertyIndex = 7;
  stone.ApplyProjectConstantRename("Rate", "Tax", *hits[0]);
  EXPECT_EQ(first.expression.GetText(), "Rate*2");
}

}  // namespace
}  // namespace vexo
