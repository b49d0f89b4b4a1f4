/*
 * Checks how the main properties of templates and stones find and change the names they refer to.
 * A find call appends one hit per place, with a place code and a property index; the test marks
 * occurrences in the hit's Selected list and passes the hit to the matching apply call. Finds
 * append to the list they are given, so a list is cleared before it is used for another question.
 * The numbers expected here are fixed per place and per kind of search.
 */
#include <gtest/gtest.h>

#include "model/module_object.h"
#include "repository/work_paper_main_property.h"

namespace vexo {
namespace {

// Text and values are set directly to the same string, without a parser.
void SetExpression(CExpression& expression, const char* text) {
  expression.SetText(text);
  expression.SetValues(text);
}

// The find has already sized Selected, so the size is kept and only the flags change.
void SelectAll(ReferenceHits& hits) {
  for (auto& hit : hits) hit->Selected.assign(hit->Selected.size(), true);
}

// Two places name the entity: IFSTargetEntity with place 64 and the tag with place 71. The
// property index depends on the search as well as the place: the same tag is index 6 when the
// entity is searched and 5 when its variable is.
TEST(WorkPaperMainPropertyReferencesTest, TemplateEntityHitsCarryTheirIndexesAndPlaces) {
  CWorkPaperModule module("Invoice", ModuleType::kTemplate);
  CTemplateMainProperty main(&module);
  main.Name = "Invoice";
  main.IFSView = "Orders";
  main.IFSTargetEntity = "Customer";
  SetExpression(main.tag, "Customer.Name");
  SetExpression(main.db_name, "Customer");  // never searched
  SetExpression(main.folder, "Rate");
  ReferenceHits rename;
  ReferenceHits del;
  main.FindEntityRename("Orders", "Customer", "Client", rename);
  main.FindEntityDelete("Orders", "Customer", del);
  ASSERT_EQ(rename.size(), 2U);
  ASSERT_EQ(del.size(), 2U);
  // Rename and delete must describe the same places in the same order.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rename[i]->PropertyIndex, del[i]->PropertyIndex);
    EXPECT_EQ(rename[i]->PlaceCode, del[i]->PlaceCode);
    EXPECT_EQ(rename[i]->Kind, 4);
    EXPECT_EQ(rename[i]->OwnerClassCode, 4);
  }
  EXPECT_EQ(rename[0]->PlaceCode, 64);
  EXPECT_EQ(rename[1]->PropertyIndex, 6);
  EXPECT_EQ(rename[1]->PlaceCode, 71);
  ReferenceHits other;
  // The entity name alone is not enough; under another IFS view it is a different entity.
  main.FindEntityRename("Elsewhere", "Customer", "Client", other);
  EXPECT_TRUE(other.empty());
  main.FindVariableRename("Orders", "Customer", "Name", "Title", other);
  ASSERT_EQ(other.size(), 1U);
  EXPECT_EQ(other[0]->PropertyIndex, 5);
  other.clear();
  main.FindProjectConstantReferences("Rate", other);
  ASSERT_EQ(other.size(), 1U);
  EXPECT_EQ(other[0]->PlaceCode, 68);
  EXPECT_EQ(other[0]->PropertyIndex, 3);

  SelectAll(rename);
  for (auto& hit : rename) main.ApplyEntityRename("Orders", "Customer", "Client", *hit);
  EXPECT_EQ(main.IFSTargetEntity, "Client");
  EXPECT_EQ(main.tag.GetText(), "Client.Name");
  EXPECT_EQ(main.db_name.GetText(), "Customer");

  // The IFS rename reaches the items' IFS views.
  main.keys.push_back(std::make_unique<CWorkPaperKey>(4, "Orders", &module));
  ReferenceHits ifs;
  // The main property and the key both name "Orders", yet there is one hit. Applying it once
  // changes both.
  main.FindIFSReferences("Orders", ifs);
  ASSERT_EQ(ifs.size(), 1U);
  EXPECT_EQ(ifs[0]->PlaceCode, 63);
  main.ApplyIFSDelete("Orders", *ifs[0]);
  EXPECT_EQ(main.IFSView, "Orders");  // not selected
  SelectAll(ifs);
  main.ApplyIFSRename("Orders", "Sales", *ifs[0]);
  EXPECT_EQ(main.IFSView, "Sales");
  EXPECT_EQ(main.keys[0]->GetIFSView(), "Sales");
}

// A reference name counts only together with its owner, so "Lines" under "Report" finds nothing.
// Renaming the owner to "Bill" later leaves the reference "Rows" as it is.
TEST(WorkPaperMainPropertyReferencesTest, StoneRefNeedsItsStoneOrTemplate) {
  CWorkPaperModule module("Row", ModuleType::kStone);
  CStoneMainProperty main(&module);
  main.StoneOrTemplate = "Invoice";
  main.StoneOrTemplateRef = "Lines";
  SetExpression(main.tag, "OrderLine.Total");
  ReferenceHits hits;
  main.FindStoneOrTemplateRefDelete("Report", "Lines", hits);
  EXPECT_TRUE(hits.empty());
  main.FindStoneOrTemplateRefRename("Invoice", "Lines", "Rows", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 39);
  EXPECT_EQ(hits[0]->Kind, 3);
  SelectAll(hits);
  main.ApplyStoneOrTemplateRefRename("Invoice", "Lines", "Rows", *hits[0]);
  EXPECT_EQ(main.StoneOrTemplateRef, "Rows");
  hits.clear();
  main.FindStoneOrTemplateReferences("Invoice", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 38);
  SelectAll(hits);
  main.ApplyStoneOrTemplateRename("Invoice", "Bill", *hits[0]);
  EXPECT_EQ(main.StoneOrTemplate, "Bill");
  EXPECT_EQ(main.StoneOrTemplateRef, "Rows");
  hits.clear();
  // The database search adds nothing for a stone, so the single hit counted below comes from the
  // variable search.
  main.FindDatabaseReferences("Live", hits);
  main.FindVariableReferences("", "OrderLine", "Total", hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PropertyIndex, 2);
  EXPECT_EQ(hits[0]->PlaceCode, 41);
  // Expression applies take any selection.
  hits[0]->Selected = {true};
  // The IFS view is empty here because main.IFSView was never set. Only the variable goes:
  // "OrderLine.Total" keeps its entity and dot.
  main.ApplyVariableDelete("", "OrderLine", "Total", *hits[0]);
  EXPECT_EQ(main.tag.GetText(), "OrderLine.");
}

}  // namespace
}  // namespace vexo
