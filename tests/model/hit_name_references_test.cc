#include <gtest/gtest.h>

#include "model/ifs/hit_name.h"
#include "model/ifs/ifs_main_property.h"
#include "model/module_object.h"

namespace vexo {
namespace {

void SetExpression(CExpression& expression, const char* text) {
  expression.SetText(text);
  expression.SetValues(text);
}

TEST(HitNameReferencesTest, HitTypeDecidesHowTheHitNameIsRead) {
  CIFSModule module("Orders", ModuleType::kIFS);
  CIFSMainProperty main(&module);
  main.SetName("Orders");
  CHitName hit_name(&module);
  hit_name.HitType = 2;
  SetExpression(hit_name.HitName, "Row");
  SetExpression(hit_name.TemplateFile, "Row+Rate");
  hit_name.SetStoneOrTemplate("Row");
  hit_name.SetStoneOrTemplateRef("Lines");
  hit_name.SetIFSView("Orders");

  ReferenceHits hits;
  hit_name.FindStoneOrTemplateRename("Row", "Line", hits);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[0]->PlaceCode, 23);
  EXPECT_EQ(hits[1]->PlaceCode, 24);
  EXPECT_EQ(hits[1]->OwnerClassCode, 18);
  ReferenceHits constants;
  hit_name.FindProjectConstantReferences("Row", constants);
  ASSERT_EQ(constants.size(), 1U);
  EXPECT_EQ(constants[0]->PlaceCode, 27);
  EXPECT_EQ(constants[0]->PropertyIndex, 3);

  for (auto& hit : hits) hit->Selected = {true};
  for (auto& hit : hits) hit_name.ApplyStoneOrTemplateRename("Row", "Line", *hit);
  EXPECT_EQ(hit_name.HitName.GetText(), "Line");
  EXPECT_EQ(hit_name.HitName.GetValues(), "");
  EXPECT_EQ(hit_name.GetStoneOrTemplate(), "Line");
  EXPECT_EQ(hit_name.GetStoneOrTemplateRef(), "Lines");

  hit_name.HitType = 10;
  hits.clear();
  hit_name.FindStoneOrTemplateDelete("Line", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 24);
  hits.clear();
  SetExpression(hit_name.HitName, "Line.Total");
  hit_name.FindEntityRename("Orders", "Line", "Row", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PropertyIndex, 2);

  // Deleting its own IFS does not report the view; renaming it does.
  hits.clear();
  hit_name.FindIFSDelete("Orders", hits);
  EXPECT_TRUE(hits.empty());
  hit_name.FindIFSRename("Orders", "Sales", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 21);
}

}  // namespace
}  // namespace vexo
