/*
 * Checks how conditions and variation selectors follow a rename or deletion of an entity or
 * variable. The work has two steps: a Find call collects hits without changing anything, then the
 * caller marks entries in Selected and hands each hit to the matching Apply call. The first
 * argument must fit the module that was set up, so calls with "Other" find nothing.
 */
#include <gtest/gtest.h>

#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/module_object.h"

namespace vexo {
namespace {

// Text, values and offsets describe the same three operands and must change together, or an offset
// would point at the wrong word.
TEST(ConditionReferencesTest, ConditionsKeepTheirOffsetsInStep) {
  CIFSModule module("Orders", ModuleType::kIFS);
  CIFSMainProperty main(&module);
  main.SetName("Orders");
  main.SetERModelName("Shop");
  CIFSNode node(&module);
  node.SetName("Root");
  CCondition* condition = node.GetConditionVariations().AddCondition();
  condition->SetName("Big");
  condition->Condition.SetText("Customer.Total > Limit and Total < 9");
  condition->Condition.SetValues("Customer.Total;Limit;Total");
  // Each pair is a start counted from 1 and a length: Customer.Total is 1,14, Limit is 18,5 and
  // the last Total is 28,5. The mixed separators are deliberate input, since a rename has to keep
  // them.
  condition->Condition.SetOffsets("1,14 18,5;28,5");
  ReferenceHits hits;
  condition->FindERFieldDelete("Other", "Customer", "Total", hits);
  EXPECT_TRUE(hits.empty());
  condition->FindVariableRename("Orders", "Customer", "Total", "Amount", hits);
  // The condition gives a single hit although the variable occurs twice; Selected then holds one
  // flag for each occurrence.
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 17);
  EXPECT_EQ(hits[0]->OwnerClassCode, 23);
  EXPECT_EQ(hits[0]->EntityName, "Root");
  EXPECT_EQ(hits[0]->ObjectName, "Big");
  // Only the second occurrence is chosen, so Customer.Total stays while the bare Total changes.
  hits[0]->Selected = {false, true};
  condition->ApplyVariableRename("Orders", "Customer", "Total", "Amount", *hits[0]);
  EXPECT_EQ(condition->Condition.GetText(), "Customer.Total > Limit and Amount < 9");
  EXPECT_EQ(condition->Condition.GetValues(), "Customer.Total;Limit;Amount");
  // Amount has six letters, so 28,5 becomes 28,6; no operand follows whose start would have to
  // move.
  EXPECT_EQ(condition->Condition.GetOffsets(), "1,14 18,5;28,6");
}

TEST(ConditionReferencesTest, SelectorsAreRenamedOrClearedTogether) {
  CIFSModule module("Orders", ModuleType::kIFS);
  CIFSMainProperty main(&module);
  main.SetName("Orders");
  CIFSNode node(&module);
  node.SetName("Root");
  for (bool sql : {false, true}) {
    // The two branches have different types; the casts to the common base let one reference serve
    // both.
    CRenameListener4& listener = sql ? static_cast<CRenameListener4&>(node.GetSQLCommandVariations())
                                     : static_cast<CRenameListener4&>(node.GetConditionVariations());
    auto set = [&](const char* entity, const char* variable) {
      // A generic lambda, because the two variation lists are separate types that merely share
      // these member names.
      const auto fill = [&](auto& list) {
        list.DetermineViaEntity = entity;
        list.DetermineViaVariable = variable;
        list.UseDetermineViaEntityAndVariable = true;
      };
      if (sql) {
        fill(node.GetSQLCommandVariations().variations());
      } else {
        fill(node.GetConditionVariations().variations());
      }
    };
    const auto entity = [&] {
      return sql ? node.GetSQLCommandVariations().variations().DetermineViaEntity
                 : node.GetConditionVariations().variations().DetermineViaEntity;
    };
    const auto variable = [&] {
      return sql ? node.GetSQLCommandVariations().variations().DetermineViaVariable
                 : node.GetConditionVariations().variations().DetermineViaVariable;
    };
    set("Customer", "Kind");
    // Neither another entity with the same variable nor another module may count as a reference.
    ReferenceHits hits;
    listener.FindVariableReferences("Orders", "Supplier", "Kind", hits);
    listener.FindEntityReferences("Other", "Customer", hits);
    EXPECT_TRUE(hits.empty());
    // Both searches run before any change, while the selector still holds the old names.
    listener.FindEntityRename("Orders", "Customer", "Client", hits);
    listener.FindVariableRename("Orders", "Customer", "Kind", "Sort", hits);
    ASSERT_EQ(hits.size(), 2U);
    EXPECT_EQ(hits[0]->PlaceCode, sql ? 14 : 12);
    EXPECT_EQ(hits[1]->PlaceCode, sql ? 15 : 13);
    EXPECT_EQ(hits[0]->OwnerClassCode, sql ? 26 : 25);
    for (auto& hit : hits) hit->Selected = {true};
    listener.ApplyEntityRename("Orders", "Customer", "Client", *hits[0]);
    // The entity is already Client here, yet the call still passes Customer, as the hit was found
    // under that name.
    listener.ApplyVariableRename("Orders", "Customer", "Kind", "Sort", *hits[1]);
    EXPECT_EQ(entity(), "Client");
    EXPECT_EQ(variable(), "Sort");
    // Deleting the variable clears the entity too, so no half-filled selector remains.
    listener.ApplyVariableDelete("Orders", "Client", "Sort", *hits[1]);
    EXPECT_EQ(entity(), "");
    EXPECT_EQ(variable(), "");
  }
}

}  // namespace
}  // namespace vexo
