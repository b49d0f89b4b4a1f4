/*
 * Checks how an IFS entity node and its parameter list answer changes to the names they refer to:
 * tables, fields, relations, entities, variables, parameters and sources. A Find call appends hits
 * to the caller's vector; the test then sets the Selected flags and hands each hit to an Apply
 * call, which rewrites the place that the hit names. The fixtures put two nodes, Head and Lines,
 * into one module, and the nodes learn the IFS and model names through that shared module. As Find
 * appends, a test clears the vector before it starts counting afresh.
 */
#include <gtest/gtest.h>

#include "model/er/er_field.h"
#include "model/er/er_relation.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/module_object.h"

namespace vexo {
namespace {

// Text and values receive the same string. Offsets are not given here, so a condition whose
// offsets matter needs its own SetOffsets call afterwards.
void SetExpression(CExpression& expression, const char* text) {
  expression.SetText(text);
  expression.SetValues(text);
}

// Selected has one flag per occurrence inside the hit, so its length must stay as Find made it. A
// hit on "Top.Qty > Qty" carries two flags, and both become true.
void SelectAll(ReferenceHits& hits) {
  for (auto& hit : hits) hit->Selected.assign(hit->Selected.size(), true);
}

// Each entry of fields is parent field, child field and a flag: {"Id", "OrderId", true} pairs Id
// of the parent table with OrderId of the child table.
CRelationToUse Relation(const char* name, const char* parent, const char* child, std::vector<CFieldInRelation> fields) {
  CRelationToUse relation;
  relation.RelationName = name;
  relation.ParentTable = parent;
  relation.ChildTable = child;
  relation.MutableFields() = std::move(fields);
  return relation;
}

// An IFS "Orders" over the model "Shop": the entity Lines reads OrderLine,
// has a parent connection to Head (reading Order) and a child connection.
class IFSNodeReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_.SetName("Orders");
    // The nodes are given no model name of their own; they reach this one through module_. That is
    // why a search for the model "Other" finds nothing in Lines.
    main_.SetERModelName("Shop");
    head_.SetName("Head");
    head_.SetSourceName("Order");
    lines_.SetName("Lines");
    lines_.SetSourceName("OrderLine");
    lines_.SetSubIFS("Details");
    lines_.SetIdentity("Head");
    SetExpression(lines_.MainCondition, "Head.Qty > Qty");
    // The offsets mark the first operand: "Head.Qty" starts at position 1 and is 8 characters
    // long.
    lines_.MainCondition.SetOffsets("1,8");
    SetExpression(lines_.PortCondition, "Qty > 1");
    lines_.PortCondition.SetOffsets("1,3");
    // Holds an entity name and no field, so an entity rename reports this condition while a rename
    // of Qty passes it by.
    SetExpression(lines_.HitCondition, "Head");
    lines_.AddParamTableValue("Qty", "5");
    lines_.AddParamTableValue("Price", "1");

    // This local ends with SetUp, yet the tests read the connection later through GetConnection,
    // so they depend on the node keeping its own copy.
    CConnection to_head(&module_);
    to_head.SetParentTable("Head");
    to_head.SetChildTable("Lines");
    to_head.MutableAllRelationsToUse().Add(Relation("R1", "Order", "OrderLine", {{"Id", "OrderId", true}}));
    // Qty is the child field of both pairs and also the parent field of the first. A rename of
    // OrderLine.Qty must therefore change two child sides and leave the parent side as it is.
    to_head.MutableAllRelationsToUse().Add(
        Relation("R2", "Order", "OrderLine", {{"Qty", "Qty", true}, {"Id", "Qty", false}}));
    lines_.AddConnection(&to_head);
    CConnection to_child(&module_);
    to_child.SetParentTable("Lines");
    to_child.SetChildTable("Head");
    // The roles are swapped against the connection above: here OrderLine is the parent table and
    // Order the child, so renaming Order has to change ChildTable here and ParentTable there.
    to_child.MutableAllRelationsToUse().Add(Relation("R1", "OrderLine", "Order", {{"OrderId", "Id", true}}));
    lines_.AddConnectionToChild(&to_child);
  }

  // Must stay the first member. The others take its address when they are constructed, and members
  // are destroyed in reverse order, so the module outlives them.
  CIFSModule module_{"Orders", ModuleType::kIFS};
  CIFSMainProperty main_{&module_};
  CIFSNode head_{&module_};
  CIFSNode lines_{&module_};
};

TEST_F(IFSNodeReferencesTest, TableRenameReachesTheSourceAndEveryRelationToUse) {
  ReferenceHits hits;
  lines_.FindERTableRename("Other", "OrderLine", "Line", hits);
  EXPECT_TRUE(hits.empty());
  lines_.FindERTableRename("Shop", "Order", "Head", hits);
  ASSERT_EQ(hits.size(), 3U);  // no source hit: Lines reads OrderLine
  // A relation's index is 200000 for connections to a parent or 400000 for those to a child, plus
  // 1000 times the connection's position, plus the entry's position. R2, entry 1 of connection 0,
  // thus gives 200001.
  EXPECT_EQ(hits[0]->PropertyIndex, 200000);
  EXPECT_EQ(hits[1]->PropertyIndex, 200001);
  EXPECT_EQ(hits[2]->PropertyIndex, 400000);
  EXPECT_EQ(hits[2]->PlaceCode, 11);
  EXPECT_EQ(hits[2]->MatchedText, "Order");
  EXPECT_EQ(hits[2]->OwnerClassCode, 17);
  EXPECT_EQ(hits[2]->EntityName, "Lines");
  SelectAll(hits);
  // Clears the one flag of R2's hit. Apply must then leave that entry alone, so R2 keeps "Order"
  // below while R1 changes.
  hits[1]->Selected = {false};
  for (auto& hit : hits) lines_.ApplyERTableRename("Shop", "Order", "Head", *hit);
  EXPECT_EQ(lines_.GetConnection(0)->GetAllRelationsToUse().GetAt(0)->ParentTable, "Head");
  EXPECT_EQ(lines_.GetConnection(0)->GetAllRelationsToUse().GetAt(1)->ParentTable, "Order");
  EXPECT_EQ(lines_.GetConnectionToChild(0)->GetAllRelationsToUse().GetAt(0)->ChildTable, "Head");

  hits.clear();
  lines_.FindERTableDelete("Shop", "OrderLine", hits);
  ASSERT_EQ(hits.size(), 1U);  // relations are never reported by a delete
  EXPECT_EQ(hits[0]->PlaceCode, 4);
  SelectAll(hits);
  head_.ApplyERTableDelete("Shop", "OrderLine", *hits[0]);  // another node's hit
  EXPECT_EQ(lines_.GetSourceName(), "OrderLine");
  lines_.ApplyERTableDelete("Shop", "OrderLine", *hits[0]);
  EXPECT_EQ(lines_.GetSourceName(), "");

  // A prefixed source is not a table, whatever follows the prefix.
  head_.SetGlobalTableSource("Order");
  hits.clear();
  head_.FindERTableRename("Shop", "Order", "X", hits);
  EXPECT_TRUE(hits.empty());

  // A relation-to-use beyond what the index form can name is not reported,
  // so that no index ever names another entry; its connection still is.
  CConnection far(&module_);
  far.MutableAllRelationsToUse().Add(Relation("Far", "Order", "OrderLine", {}));
  // Gives connections 0 to 100. The last index still reported is 200000 + 99 * 1000 = 299000;
  // connection 100 gets no table hit.
  for (int i = 0; i < 101; ++i) head_.AddConnection(&far);
  hits.clear();
  head_.FindERTableRename("Shop", "Order", "Head", hits);
  EXPECT_EQ(hits.size(), 100U);  // connections 0 to 99, no source: it has a prefix
  EXPECT_EQ(hits.back()->PropertyIndex, 200000 + 99 * 1000);
  hits.clear();
  // Each of the 101 connections holds one Far entry, and here connection 100 is reported as well.
  head_.FindERRelationDelete("Shop", "", "", "Far", hits);
  EXPECT_EQ(hits.size(), 101U);
}

TEST_F(IFSNodeReferencesTest, FieldRenameReachesConditionsParameterTableAndFieldPairs) {
  ReferenceHits hits;
  lines_.FindERFieldRename("Shop", "OrderLine", "Qty", "Count", hits);
  ASSERT_EQ(hits.size(), 4U);
  EXPECT_EQ(hits[0]->PropertyIndex, 1);  // Main_Condition: the bare Qty
  EXPECT_EQ(hits[0]->PlaceCode, 5);
  EXPECT_EQ(hits[1]->PropertyIndex, 2);
  EXPECT_EQ(hits[2]->PropertyIndex, 4);
  EXPECT_EQ(hits[2]->PlaceCode, 8);
  EXPECT_EQ(hits[3]->PropertyIndex, 200001);  // two pairs of R2 use it: one hit
  SelectAll(hits);
  for (auto& hit : hits) lines_.ApplyERFieldRename("Shop", "OrderLine", "Qty", "Count", *hit);
  EXPECT_EQ(lines_.MainCondition.GetText(), "Head.Count > Count");
  // "Count" is two characters longer than "Qty", so the marked operand grows from 8 to 10 while
  // its start stays at 1.
  EXPECT_EQ(lines_.MainCondition.GetOffsets(), "1,10");  // the main condition's offsets follow
  EXPECT_EQ(lines_.PortCondition.GetText(), "Count > 1");
  EXPECT_EQ(lines_.PortCondition.GetOffsets(), "1,3");  // the others' do not
  EXPECT_EQ(lines_.GetParamTableValues().count("Count"), 1U);
  EXPECT_EQ(lines_.GetParamTableValues().count("Qty"), 0U);
  const auto& pairs = lines_.GetConnection(0)->GetAllRelationsToUse().GetAt(1)->GetFields();
  EXPECT_EQ(pairs[0].ChildField, "Count");
  EXPECT_EQ(pairs[1].ChildField, "Count");
  EXPECT_EQ(pairs[0].ParentField, "Qty");  // the parent side is another table

  // The parameter table answers for any table; a delete leaves relations.
  hits.clear();
  lines_.FindERFieldDelete("Shop", "Elsewhere", "Price", hits);
  ASSERT_EQ(hits.size(), 1U);
  SelectAll(hits);
  lines_.ApplyERFieldDelete("Shop", "Elsewhere", "Price", *hits[0]);
  // Of the keys Qty and Price, the first is now Count and the second is gone, which leaves one.
  EXPECT_EQ(lines_.GetParamTableValues().size(), 1U);
  hits.clear();
  // Id is a parent field in both R1 and R2, so a rename would have pairs to change here; the
  // delete reports none.
  lines_.FindERFieldDelete("Shop", "Order", "Id", hits);
  EXPECT_TRUE(hits.empty());
}

TEST_F(IFSNodeReferencesTest, RelationsAreRenamedDeletedAndUpdatedPerConnection) {
  ReferenceHits hits;
  // Both table names are empty and the entries are still found, so the relation's name decides the
  // match. R1 occurs once in each direction.
  lines_.FindERRelationRename("Shop", "", "", "R1", "Link", hits);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[0]->PropertyIndex, 200000);
  EXPECT_EQ(hits[1]->PropertyIndex, 400000);
  SelectAll(hits);
  for (auto& hit : hits) lines_.ApplyERRelationRename("Shop", "", "", "R1", "Link", *hit);
  EXPECT_EQ(lines_.GetConnection(0)->GetAllRelationsToUse().GetAt(0)->RelationName, "Link");
  EXPECT_EQ(lines_.GetConnectionToChild(0)->GetAllRelationsToUse().GetAt(0)->RelationName, "Link");
  // Applied twice, the second time finds no entry of the old name.
  lines_.ApplyERRelationRename("Shop", "", "", "R1", "Other", *hits[0]);
  EXPECT_EQ(lines_.GetConnection(0)->GetAllRelationsToUse().GetAt(0)->RelationName, "Link");

  hits.clear();
  lines_.FindERRelationDelete("Shop", "", "", "R2", hits);
  ASSERT_EQ(hits.size(), 1U);
  SelectAll(hits);
  lines_.ApplyERRelationDelete("Shop", "", "", "R2", *hits[0]);
  EXPECT_EQ(lines_.GetConnection(0)->GetAllRelationsToUse().GetCount(), 1);

  // An update finds connections by the tables of their two entities, in
  // either order, with or without an entry of that name.
  CERRelation relation(true, nullptr);
  relation.SetName("R9");
  hits.clear();
  lines_.FindERRelationUpdate("Shop", "OrderLine", "Order", "R9", &relation, hits);
  lines_.FindERRelationUpdate("Shop", "Order", "OrderLine", "R9", nullptr, hits);
  ASSERT_EQ(hits.size(), 2U);
  SelectAll(hits);
  // Lines has no entry called R9, and applying the update does not add one: the renamed Link stays
  // the single entry.
  lines_.ApplyERRelationUpdate("Shop", "OrderLine", "Order", "R9", &relation, *hits[0]);
  EXPECT_EQ(lines_.GetConnection(0)->GetAllRelationsToUse().GetCount(), 1);
}

TEST_F(IFSNodeReferencesTest, NamesOfIFSEntitiesVariablesAndSources) {
  ReferenceHits hits;
  lines_.FindIFSRename("Details", "Positions", hits);
  lines_.FindEntityRename("Elsewhere", "Head", "Top", hits);  // another IFS
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 9);
  // Appends to the hit of the IFS rename, so the entity's own hits start at position 1.
  lines_.FindEntityRename("Orders", "Head", "Top", hits);
  ASSERT_EQ(hits.size(), 4U);
  EXPECT_EQ(hits[1]->PlaceCode, 10);  // the identity first
  // Index numbers belong to the kind of search. The main condition has index 1 in a field rename,
  // but neither condition hit has it here, so a hit must go to the Apply that pairs with its Find.
  EXPECT_EQ(hits[2]->PropertyIndex, 2);
  EXPECT_EQ(hits[3]->PropertyIndex, 4);
  SelectAll(hits);
  lines_.ApplyIFSRename("Details", "Positions", *hits[0]);
  // Starts at 1 because hit 0 belongs to the IFS rename. The IFS name is tested by Find; Apply
  // works even with "Anything".
  for (size_t i = 1; i < hits.size(); ++i) lines_.ApplyEntityRename("Anything", "Head", "Top", *hits[i]);
  EXPECT_EQ(lines_.GetSubIFS(), "Positions");
  EXPECT_EQ(lines_.GetIdentity(), "Top");
  EXPECT_EQ(lines_.MainCondition.GetText(), "Top.Qty > Qty");
  EXPECT_EQ(lines_.HitCondition.GetText(), "Top");

  hits.clear();
  lines_.FindVariableRename("Orders", "Top", "Qty", "Amount", hits);
  ASSERT_EQ(hits.size(), 2U);  // bare or after the entity: main and port condition
  // Flags follow the order of the occurrences in "Top.Qty > Qty": the qualified name is changed
  // and the bare one stays.
  hits[0]->Selected = {true, false};
  hits[1]->Selected = {true};
  for (auto& hit : hits) lines_.ApplyVariableRename("Orders", "Top", "Qty", "Amount", *hit);
  EXPECT_EQ(lines_.MainCondition.GetText(), "Top.Amount > Qty");
  EXPECT_EQ(lines_.PortCondition.GetText(), "Amount > 1");

  // Global tables and DB stones need their prefix, so the empty name
  // matches no node of another source.
  hits.clear();
  lines_.FindGlobalERTableDelete("Orders", "", hits);
  lines_.FindStoneOrTemplateDelete("", hits);
  EXPECT_TRUE(hits.empty());
  head_.SetGlobalTableSource("Totals");
  lines_.SetDBStoneSource("Feed");
  head_.FindGlobalERTableRename("Orders", "Totals", "Sums", hits);
  lines_.FindStoneOrTemplateRename("Feed", "Input", hits);
  ASSERT_EQ(hits.size(), 2U);
  // The matched text leaves out the source's prefix, and the rename below puts the new name behind
  // the same prefix.
  EXPECT_EQ(hits[0]->MatchedText, "Totals");
  SelectAll(hits);
  head_.ApplyGlobalERTableRename("Orders", "Totals", "Sums", *hits[0]);
  lines_.ApplyStoneOrTemplateRename("Feed", "Input", *hits[1]);
  EXPECT_EQ(head_.GetSourceName(), "__GTBL__:Sums");
  EXPECT_EQ(lines_.GetSourceName(), "__DBST__:Input");
  // This hit came from the search for "Feed" but is reused here. It gives the place, while the
  // name to compare comes from the argument, by now "Input". The delete clears the prefix too.
  lines_.ApplyStoneOrTemplateDelete("Input", *hits[1]);
  EXPECT_EQ(lines_.GetSourceName(), "");
}

// The parameter list of Lines mirrors the ER parameters of OrderLine.
class ParameterReferencesTest : public IFSNodeReferencesTest {
 protected:
  void SetUp() override {
    IFSNodeReferencesTest::SetUp();
    CParameters& parameters = lines_.GetParameters();
    parameters.SetName("P");
    parameters.SetTextFormOfParameters("from <From> to <To>, again <From>");
    // From becomes constant 0 and To constant 1. Both get the same expression, so a search for
    // Head or Rate must report two hits that differ by position.
    for (const char* name : {"From", "To"}) {
      CParameterConstant constant;
      constant.Name = name;
      SetExpression(constant.TextForm, "Head.Qty + Rate");
      parameters.AddParameterConstant(&constant);
    }
  }
};

TEST_F(ParameterReferencesTest, ARenameChangesTheFirstBracketedNameThenTheConstant) {
  CParameters& parameters = lines_.GetParameters();
  ReferenceHits hits;
  parameters.FindERParamRename("Shop", "Order", "From", "Start", hits);
  EXPECT_TRUE(hits.empty());  // the entity reads another table
  parameters.FindERParamRename("Shop", "OrderLine", "From", "Start", hits);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[0]->PlaceCode, 18);
  // Counted from zero: "from " fills 0 to 4, the "<" is at 5 and the name begins at 6.
  EXPECT_EQ(hits[0]->TextOffsets[0], 6);  // one past the "<"
  EXPECT_EQ(hits[0]->ObjectName, "P");
  EXPECT_EQ(hits[1]->PropertyIndex, 2000);
  EXPECT_EQ(hits[1]->ObjectName, "From/P");
  SelectAll(hits);
  // In reverse order the constant is renamed first, and the text form stays.
  for (size_t i = hits.size(); i-- > 0;) parameters.ApplyERParamRename("Shop", "OrderLine", "From", "Start", *hits[i]);
  EXPECT_EQ(parameters.GetTextFormOfParameters(), "from <From> to <To>, again <From>");
  // Restores the old name so that the same hits can be applied again, this time in the order
  // found. The text form changes only while a constant still has the old name, so its hit has to
  // come first.
  parameters.GetParameterConstant(0)->Name = "From";
  for (auto& hit : hits) parameters.ApplyERParamRename("Shop", "OrderLine", "From", "Start", *hit);
  EXPECT_EQ(parameters.GetTextFormOfParameters(), "from <Start> to <To>, again <From>");
  EXPECT_EQ(parameters.GetParameterConstant(0)->Name, "Start");

  hits.clear();
  parameters.FindERParamDelete("Shop", "OrderLine", "To", hits);
  SelectAll(hits);
  for (auto& hit : hits) parameters.ApplyERParamDelete("Shop", "OrderLine", "To", *hit);
  // The brackets go with the name, but the text around them stays, which leaves the space before
  // the comma.
  EXPECT_EQ(parameters.GetTextFormOfParameters(), "from <Start> to , again <From>");
  EXPECT_EQ(parameters.GetParameterConstantCount(), 1);
}

TEST_F(ParameterReferencesTest, InsertAndUpdateFollowTheERParameter) {
  CParameters& parameters = lines_.GetParameters();
  CERParam param(nullptr);
  param.SetName("To");
  param.SetDefaultValue("9");
  ReferenceHits hits;
  parameters.FindERParamUpdate("Shop", "OrderLine", "Missing", &param, hits);
  EXPECT_TRUE(hits.empty());
  parameters.FindERParamUpdate("Shop", "OrderLine", "To", &param, hits);
  ASSERT_EQ(hits.size(), 1U);
  EXPECT_EQ(hits[0]->PlaceCode, 19);
  // To is constant 1, yet the index is a plain 1000, so it does not carry the constant's position.
  EXPECT_EQ(hits[0]->PropertyIndex, 1000);
  SelectAll(hits);
  parameters.ApplyERParamUpdate("Shop", "OrderLine", "To", &param, *hits[0]);
  EXPECT_EQ(parameters.GetParameterConstant(1)->Name, "To");

  // An insert does not look for a constant of that name.
  hits.clear();
  parameters.FindERParamInsert("Shop", "OrderLine", "To", &param, hits);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[1]->ObjectName, "Lines");
  SelectAll(hits);
  for (auto& hit : hits) parameters.ApplyERParamInsert("Shop", "OrderLine", "To", &param, *hit);
  // The new name is added at the very end with no separator, although "<To>" already occurs
  // earlier in the text.
  EXPECT_EQ(parameters.GetTextFormOfParameters(), "from <From> to <To>, again <From><To>");
  ASSERT_EQ(parameters.GetParameterConstantCount(), 3);
  EXPECT_EQ(parameters.GetParameterConstant(2)->Name, "To");
}

TEST_F(ParameterReferencesTest, ConstantExpressionsAreFoundByPosition) {
  CParameters& parameters = lines_.GetParameters();
  ReferenceHits hits;
  parameters.FindEntityRename("Orders", "Head", "Top", hits);
  ASSERT_EQ(hits.size(), 2U);
  // For expressions the index is the constant's position, so 1 means To.
  EXPECT_EQ(hits[1]->PropertyIndex, 1);
  EXPECT_EQ(hits[1]->PlaceCode, 20);
  EXPECT_EQ(hits[1]->ObjectName, "To/P");
  EXPECT_EQ(hits[1]->EntityName, "Lines");
  SelectAll(hits);
  // An index that names no constant must be ignored by Apply: constant 0 keeps Head and constant 1
  // still changes.
  hits[0]->PropertyIndex = -1;
  for (auto& hit : hits) parameters.ApplyEntityRename("Orders", "Head", "Top", *hit);
  EXPECT_EQ(parameters.GetParameterConstant(0)->TextForm.GetText(), "Head.Qty + Rate");
  EXPECT_EQ(parameters.GetParameterConstant(1)->TextForm.GetText(), "Top.Qty + Rate");

  // Without an owning entity the expressions still answer, the ER
  // parameters do not; unattached, nothing answers.
  CParameters loose(&module_);
  loose.CopyFrom(&parameters);
  hits.clear();
  loose.FindProjectConstantRename("Rate", "Tax", hits);
  ASSERT_EQ(hits.size(), 2U);
  EXPECT_EQ(hits[0]->EntityName, "");
  hits.clear();
  // The empty table name does not stand in for the missing entity: with no entity to read a source
  // from, no ER parameter matches.
  loose.FindERParamRename("Shop", "", "From", "Start", hits);
  EXPECT_TRUE(hits.empty());
  CParameters unattached(nullptr);
  unattached.CopyFrom(&parameters);
  unattached.FindProjectConstantRename("Rate", "Tax", hits);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace vexo
