/*
 * Checks that assignments and pre- and post-processes inside a node report where a name is used
 * and then rename or delete it there. A Find call appends hits to a list, the caller marks
 * occurrences in each hit's Selected flags, and the matching Apply call changes only what is
 * marked. The fixture builds one node with repeated entry names, because hits label an entry by
 * its number within the node.
 */
#include <gtest/gtest.h>

#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/ifs/ifs_node_items.h"
#include "model/module_object.h"

namespace vexo {
namespace {

// Fills both strings, since the search and the replacement work on the expression text and its
// values together.
void SetExpression(CExpression& expression, const char* text) {
  expression.SetText(text);
  expression.SetValues(text);
}

class NodeEntryReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_.SetName("Orders");
    node_.SetName("Root");
    for (const char* name : {"Load", "Export", "Export"}) {
      CAssignment assignment(&module_);
      assignment.SetName(name);
      assignment.SetTable("Customer");
      SetExpression(assignment.AssignField, "Customer.Rate+Rate");
      // The local assignment dies at the end of each pass, yet the tests fetch entries later, so
      // the node must hold its own copy.
      node_.AddAssignment(&assignment);
      CPrePostProcess post(false, &module_);
      post.SetName(name);
      post.SetPrePostProcessStone("Mailer");
      SetExpression(post.Visibility, "Customer.Vip");
      node_.AddPostProcess(&post);
    }
    CPrePostProcess pre(true, &module_);
    pre.SetName("Export");
    node_.AddPreProcess(&pre);
  }

  // Declared first so that it exists before the items take its address and is destroyed after
  // them.
  CIFSModule module_{"Orders", ModuleType::kIFS};
  CIFSMainProperty main_{&module_};
  CIFSNode node_{&module_};
};

TEST_F(NodeEntryReferencesTest, AssignmentsNumberTheirEntityHitsOneHigher) {
  CAssignment* second = node_.GetAssignment(1);
  ReferenceHits hits;
  // The module name has to match as well: the same entity under "Other" gives no hit, under
  // "Orders" it gives two.
  second->FindEntityRename("Other", "Customer", "Client", hits);
  EXPECT_TRUE(hits.empty());
  second->FindEntityRename("Orders", "Customer", "Client", hits);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[0]->PlaceCode, 30);
  EXPECT_EQ(hits[0]->PropertyIndex, 1);
  EXPECT_EQ(hits[1]->PlaceCode, 32);
  // AssignField reports 3 in an entity search, while the constant search below reports 2 for the
  // same field.
  EXPECT_EQ(hits[1]->PropertyIndex, 3);
  EXPECT_EQ(hits[1]->ObjectName, "Zuweisung(2)");
  EXPECT_EQ(node_.GetAssignment(2)->GetIFSName(), "Orders");
  ReferenceHits third;
  node_.GetAssignment(2)->FindProjectConstantReferences("Rate", third);
  ASSERT_EQ(third.size(), 1U);
  EXPECT_EQ(third[0]->ObjectName, "Zuweisung(2)");  // equal names show the first number
  EXPECT_EQ(third[0]->PropertyIndex, 2);
  EXPECT_EQ(third[0]->OwnerClassCode, 19);
  EXPECT_EQ(third[0]->EntityName, "Root");

  // With its only occurrence unmarked, the delete leaves the table name as it was.
  hits[0]->Selected = {false};
  second->ApplyEntityDelete("Orders", "Customer", *hits[0]);
  EXPECT_EQ(second->GetTable(), "Customer");
  hits[0]->Selected = {true};
  hits[1]->Selected = {true};
  for (auto& hit : hits) second->ApplyEntityRename("Orders", "Customer", "Client", *hit);
  EXPECT_EQ(second->GetTable(), "Client");
  EXPECT_EQ(second->AssignField.GetText(), "Client.Rate+Rate");

  // An assignment outside a node is shown with the first number.
  CAssignment loose(&module_);
  SetExpression(loose.Assignment, "Rate");
  ReferenceHits lone;
  loose.FindProjectConstantDelete("Rate", lone);
  ASSERT_EQ(lone.size(), 1U);
  EXPECT_EQ(lone[0]->ObjectName, "Zuweisung(1)");
  EXPECT_EQ(lone[0]->EntityName, "");
}

TEST_F(NodeEntryReferencesTest, ProcessesAnswerForTheirConditionAndStone) {
  CPrePostProcess* export_post = node_.GetPostProcess(1);
  ReferenceHits hits;
  // "Mail" is only the beginning of "Mailer", and stone names are compared as a whole.
  export_post->FindStoneOrTemplateReferences("Mail", hits);
  EXPECT_TRUE(hits.empty());
  export_post->FindStoneOrTemplateRename("Mailer", "Sender", hits);
  // Appends to the list that already holds the stone hit, so hits[0] belongs to the stone and
  // hits[1] to the condition.
  export_post->FindVariableDelete("Orders", "Customer", "Vip", hits);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[0]->PlaceCode, 35);
  EXPECT_EQ(hits[0]->ObjectName, "PostProcess(2)");
  EXPECT_EQ(hits[0]->OwnerClassCode, 22);
  EXPECT_EQ(hits[1]->PlaceCode, 34);
  // Keeps the length of Selected, which has one flag per occurrence.
  for (auto& hit : hits) hit->Selected.assign(hit->Selected.size(), true);
  export_post->ApplyStoneOrTemplateRename("Mailer", "Sender", *hits[0]);
  export_post->ApplyVariableDelete("Orders", "Customer", "Vip", *hits[1]);
  EXPECT_EQ(export_post->GetPrePostProcessStone(), "Sender");
  // Only the variable's own name is cut out; its qualifier and the dot stay.
  EXPECT_EQ(export_post->Visibility.GetText(), "Customer.");
  ReferenceHits pre;
  // The pre-process never got a stone, so its empty stone name equals the empty search name and
  // counts as a hit.
  node_.GetPreProcess(0)->FindStoneOrTemplateDelete("", pre);
  ASSERT_EQ(pre.size(), 1U);
  EXPECT_EQ(pre[0]->ObjectName, "PreProcess(1)");
  EXPECT_EQ(pre[0]->OwnerClassCode, 21);
}

}  // namespace
}  // namespace vexo
