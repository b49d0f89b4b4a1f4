#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/er/er_field.h"
#include "model/er/er_relation.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/module_object.h"
#include "support/xml_fixture.h"

namespace vexo {
namespace {

using test::OpenChild;
using test::StartDocument;
using test::XmlLines;

// A stored expression element whose seven attributes all carry `tag`.
std::string Expr(const std::string& kind, const std::string& tag) {
  return "<" + kind + " Expression=\"" + tag + " &gt; 1\" ExpressionValues=\"" + tag + ";1;&gt;\" " +
         "ExpressionSymbols=\"IDENTIFIER;DECIMAL;&gt;\" ExpressionOffsets=\"1," + std::to_string(tag.size()) +
         "\" LastUsedIFS=\"ifs-" + tag + "\" LastUsedEntity=\"ent-" + tag + "\" LastUsedUseEntityInExpression=\"0\"/>";
}

const std::string kFullNode = XmlLines({
    "<Nodes>",
    "<Node Name=\"Kunden\" Comment=\"Alle Kunden\" Main=\"1\" DebugMode=\"1\" OpenedEntity=\"1\" "
    "OpenedEntityName=\"Offen\" ShowExpanded=\"0\" ShowBehaviour=\"4\" ShowAddCondition=\"0\" "
    "ShowAddFreeSelection=\"0\" ChildExecution=\"1\" TypeOfEntity=\"2\" ReadMethod=\"1\" "
    "ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"__GTBL__:Temp\" Identity=\"KId\" "
    "DontOptimizeCondition=\"1\" WhereClause=\"Ort = &apos;K\xC3\xB6ln&apos;\" SortField=\"Name\" SortDesc=\"1\">",
    Expr("Hit_Condition", "hit"),
    Expr("Port_Condition", "port"),
    Expr("ERTableRealName_Condition", "real"),
    Expr("Main_Condition", "main"),
    "<ConditionVariations ActiveCondition=\"Var2\" UseDetermineViaEntityAndVariable=\"1\" "
    "DetermineViaEntity=\"Kunden\" DetermineViaVariable=\"VarIdx\">",
    "<ConditionVariation Name=\"Var1\" Description=\"erste\" DontOptimizeCondition=\"1\" DontShowCondition=\"1\" "
    "ConditionShowMethod=\"3\" TextFormOfCondition=\"tf1\">",
    Expr("OneConditionVariation_Condition", "var1"),
    "<Constants>",
    "<Constant Name=\"c1\" FieldType=\"3\" Format=\"#0\" MaxChars=\"10\" Background=\"255\" Foreground=\"-1\" "
    "AllowNull=\"1\" Border=\"0\" DefaultText=\"dt\" FontName=\"Courier\" FontHeight=\"-11\" Value=\"v1\" "
    "CompIndInSymbValOffs=\"2\"/>",
    "</Constants>",
    "</ConditionVariation>",
    "<ConditionVariation Name=\"Var2\" Description=\"zweite\" DontOptimizeCondition=\"0\" DontShowCondition=\"0\" "
    "ConditionShowMethod=\"1\" TextFormOfCondition=\"tf2\">",
    Expr("OneConditionVariation_Condition", "var2"),
    "<Constants/>",
    "</ConditionVariation>",
    "</ConditionVariations>",
    "<Parameters Name=\"P\" TextFormOfParameters=\"Ab &lt;MinUmsatz&gt;\" ShowTextForm=\"0\" SPSQLAttached=\"1\">",
    "<ParameterConstants>",
    "<ParameterConstant Name=\"MinUmsatz\" ShowParameter=\"0\" FieldType=\"5\" Format=\"0.00\" MaxChars=\"12\" "
    "Background=\"1\" Foreground=\"2\" AllowNull=\"1\" Border=\"0\" DefaultText=\"100\" FontName=\"Tahoma\" "
    "FontHeight=\"-9\" Value=\"250\">",
    Expr("ParameterForTextForm_Assignment", "param"),
    "</ParameterConstant>",
    "</ParameterConstants>",
    "</Parameters>",
    "<SQLCommandVariations ActiveSQLCommand=\"Alle\" UseDetermineViaEntityAndVariable=\"1\" DetermineViaEntity=\"E2\" "
    "DetermineViaVariable=\"V2\">",
    "<SQLCommandVariation Name=\"Alle\" DescriptionShort=\"kurz\" DescriptionLong=\"lang\" SQLCommand=\"SELECT 1\" "
    "DontShowSQLCommand=\"1\" SQLCommandShowMethod=\"3\">",
    "<FreeSelectionData>frei</FreeSelectionData>",
    "</SQLCommandVariation>",
    "</SQLCommandVariations>",
    "<ParamTableValues FieldName0=\"Jahr\" FieldValue0=\"2026\" FieldName1=\"Land\" FieldValue1=\"DE\"/>",
    "<Fields>",
    "<Field Name=\"Nr\" Comment=\"Nummer\"/>",
    "</Fields>",
    "<Connections>",
    "<Connection Name=\"C1\" Comment=\"c\" Type=\"1\" ParentTable=\"Eltern\" ChildTable=\"Kunden\" ParentType=\"4\" "
    "ChildType=\"3\">",
    "<AllRelationsToUse>",
    "<RelationToUse RelationName=\"R\" ParentTable=\"Eltern\" ChildTable=\"Kunden\">",
    "<FieldInRelation ParentField=\"Id\" ChildField=\"EId\" UseField=\"1\"/>",
    "<FieldInRelation ParentField=\"M\" ChildField=\"M2\" UseField=\"0\"/>",
    "</RelationToUse>",
    "</AllRelationsToUse>",
    "</Connection>",
    "</Connections>",
    "<ConnectionsToChild>",
    "<Connection Name=\"C2\" Comment=\"d\" Type=\"2\" ParentTable=\"Kunden\" ChildTable=\"Auftraege\" "
    "ParentType=\"2\" ChildType=\"4\">",
    "<AllRelationsToUse/>",
    "</Connection>",
    "</ConnectionsToChild>",
    "<HitNames>",
    "<HitName HitType=\"10\" OverloadProperties=\"1\" OverloadPropertiesChanged=\"1\" IFSView=\"View\" "
    "UseIFSView=\"0\" IFSTargetEntity=\"Ziel\" UseIFSTargetEntity=\"0\" StoneOrTemplate=\"Brief\" "
    "UseStoneOrTemplate=\"0\" StoneOrTemplateRef=\"BriefRef\" WorkPaperCopyType=\"6\" "
    "WorkPaperProcessingMode=\"1\" AddOnValue=\"addon\" TargetForTemplate=\"2\" SaveTemplateInFormat=\"20\" "
    "TemplateFileIcon=\"7\" SymbolicDBName=\"Symb\">",
    Expr("HitName_Assignment", "hitname"),
    Expr("Visibility_Condition", "hitvis"),
    Expr("TemplateFileShowName_Assignment", "show"),
    Expr("TemplateFile_Assignment", "file"),
    Expr("TemplateFolder_Assignment", "folder"),
    Expr("TemplateDBName_Assignment", "db"),
    "</HitName>",
    "</HitNames>",
    "<Variables>",
    "<Variable Name=\"Zaehler\" Comment=\"z\" Type=\"20\" DefinedSize=\"8\"/>",
    "</Variables>",
    "<Assignments>",
    "<Assignment Name=\"A1\" Table=\"Kunden\">",
    Expr("Assignment_Assignment", "assign"),
    Expr("AssignField_Assignment", "field"),
    Expr("AssignValue_Assignment", "value"),
    "</Assignment>",
    "</Assignments>",
    "<PreProcesses>",
    "<PreProcess Name=\"Vor\" PrePostProcessStone=\"StartStein\">",
    Expr("Visibility_Condition", "pre"),
    "</PreProcess>",
    "</PreProcesses>",
    "<PostProcesses>",
    "<PostProcess Name=\"Nach\" PrePostProcessStone=\"EndStein\">",
    Expr("Visibility_Condition", "post"),
    "</PostProcess>",
    "</PostProcesses>",
    "<GlobalERTables>",
    "<GlobalERTable Name=\"Temp\" GlobalERTableName=\"TempTable\" TableIsTemporary=\"1\"/>",
    "</GlobalERTables>",
    "<NodeUI X=\"30\" Y=\"40\" CX=\"50\" CY=\"60\" Synchronize=\"1\" Color=\"-2\" ColorBack=\"2\" ColorHeader=\"3\" "
    "ColorHeaderSel=\"4\" ColorHeaderText=\"5\" ColorHeaderSelText=\"6\" ColorSelectedItem=\"7\" Moveable=\"0\" "
    "Selectable=\"0\" Visible=\"0\" Sizeable=\"0\"/>",
    "</Node>",
    "</Nodes>",
});

const std::string kFullMainProperty = XmlLines({
    "<Properties>",
    "<MainProperty ParamTable=\"Parameter\" Name=\"Katalog\" Autor=\"Autorin\" Password=\"pw\" "
    "IFSTypeForThirdParty=\"2\" IFSNameForThirdParty=\"Katalog extern\" ShowOpenedEntitiesHierarchical=\"0\" "
    "ShowOpenedNameAlways=\"0\" ShowExpanded=\"0\" ShowBehaviour=\"3\" ERModelName=\"Vertrieb\" ShowRelNames=\"0\" "
    "ShowHitLines=\"0\">",
    "<IFSPropertyStones>&lt;PropStones/&gt;</IFSPropertyStones>",
    "<IFSDBStones>&lt;DBStones/&gt;</IFSDBStones>",
    "<NodeUI X=\"1\" Y=\"2\" CX=\"3\" CY=\"4\" Color=\"5\" ColorBack=\"6\" Moveable=\"1\" Selectable=\"0\" "
    "Visible=\"0\" Sizeable=\"0\"/>",
    "</MainProperty>",
    "</Properties>",
});

template <class T>
std::string WriteOne(const T& object, const char* root) {
  CXmlDocument out;
  StartDocument(out, root);
  EXPECT_TRUE(object.WriteXML(out));
  return out.text();
}

class IFSModelTest : public ::testing::Test {
 protected:
  CIFSModule module_{"SetGroupNameLater", ModuleType::kIFS};
};

TEST_F(IFSModelTest, FullNodeReadsAndWritesBackByteForByte) {
  CXmlDocument in;
  ASSERT_TRUE(OpenChild(in, kFullNode, "Node"));
  CIFSNode node(&module_);
  EXPECT_TRUE(node.ReadXML(in));
  EXPECT_EQ(WriteOne(node, "Nodes"), kFullNode);

  EXPECT_EQ(node.GetWhereClause(), "Ort = 'K\xF6ln'");
  EXPECT_EQ(node.HitCondition.GetLastUsedEntity(), "ent-hit");
  EXPECT_FALSE(node.MainCondition.use_entity_in_expression);
  EXPECT_EQ(node.GetConditionVariations().FindActiveCondition()->Condition.GetText(), "var2 > 1");
  EXPECT_EQ(node.GetConditionVariations().GetCondition(0)->GetConstant(0)->Display.FontName, "Courier");
  EXPECT_EQ(node.GetParameters().FindParameterConstant("MinUmsatz")->Display.Value, "250");
  EXPECT_EQ(node.GetSQLCommandVariations().FindActiveSQLCommand()->GetFreeSelectionData(), "frei");
  EXPECT_EQ(node.GetConnection(0)->GetAllRelationsToUse().GetAt(0)->GetFields().size(), 2u);
  EXPECT_TRUE(node.GetConnection(0)->GetAllRelationsToUse().UsesAnyField());
  EXPECT_EQ(node.GetHitName(0)->GetNodeName(), "Kunden");
  EXPECT_EQ(node.GetVariable(0)->GetOwnerNode(), &node);
  EXPECT_EQ(node.GetPostProcess(0)->GetObjectType(), ObjectType::kPostProcess);
  EXPECT_EQ(node.GetTableName(), "TempTable");
  CStringEx name;
  EXPECT_TRUE(node.GetParamTableFieldName(1, name));
  EXPECT_EQ(name, "Land");
  EXPECT_FALSE(node.GetParamTableFieldName(2, name));
}

// The parts of a node are read in whatever order the file holds them: the
// parameters after the hits, the display first, the hits last.
TEST_F(IFSModelTest, ANodeReadsItsPartsInAnyOrder) {
  const auto block = [](const std::string& text, const std::string& open, const std::string& close) {
    const size_t start = text.find(open);
    const size_t end = text.find(close, start);
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    return std::pair{start, end + close.size() + 2};  // with its CR LF
  };
  std::string moved = kFullNode;
  const auto [p_start, p_end] = block(moved, "<Parameters ", "</Parameters>");
  const std::string parameters = moved.substr(p_start, p_end - p_start);
  moved.erase(p_start, p_end - p_start);
  const auto [h_start, h_end] = block(moved, "<HitNames>", "</HitNames>");
  const std::string hits = moved.substr(h_start, h_end - h_start);
  moved.erase(h_start, h_end - h_start);
  const auto [u_start, u_end] = block(moved, "<NodeUI ", "/>");
  const std::string display = moved.substr(u_start, u_end - u_start);
  moved.erase(u_start, u_end - u_start);
  const size_t first_child = moved.find('\n', moved.find("<Node ")) + 1;
  moved.insert(first_child, display);
  const size_t last_child = moved.find("</Node>");
  moved.insert(last_child, parameters + hits);
  ASSERT_NE(moved, kFullNode);

  CXmlDocument in;
  ASSERT_TRUE(OpenChild(in, moved, "Node"));
  CIFSNode node(&module_);
  EXPECT_TRUE(node.ReadXML(in));
  EXPECT_EQ(WriteOne(node, "Nodes"), kFullNode);
  ASSERT_NE(node.GetHitName(0), nullptr);
  EXPECT_EQ(node.GetHitName(0)->GetNodeName(), "Kunden");
}

TEST_F(IFSModelTest, FullMainPropertyReadsAndWritesBackByteForByte) {
  CXmlDocument in;
  ASSERT_TRUE(OpenChild(in, kFullMainProperty, "MainProperty"));
  CIFSMainProperty main(&module_);
  EXPECT_TRUE(main.ReadXML(in));
  EXPECT_EQ(WriteOne(main, "Properties"), kFullMainProperty);
  EXPECT_EQ(main.GetIFSPropertyStones(), "<PropStones/>");
  CStringEx name;
  module_.GetIFSName(name);
  EXPECT_EQ(name, "Katalog");
  module_.GetIFSERModelName(name);
  EXPECT_EQ(name, "Vertrieb");
}

TEST_F(IFSModelTest, LegacyFormsComeBackInTheCurrentForm) {
  // Older files: the source under "ERTable", conditions as attributes of
  // their owner, the hit name as "HitName_Condition", the property stones
  // as "IFSStones".
  const std::string legacy_node = XmlLines({
      "<Nodes>",
      "<Node Name=\"Alt\" ERTable=\"Kunden\" Condition=\"Preis &gt; 100\" ExpressionValues=\"Preis;100;&gt;\" "
      "ExpressionSymbols=\"IDENTIFIER;DECIMAL;&gt;\">",
      "<HitNames>",
      "<HitName HitType=\"1\" HitNameText=\"ignored\">",
      "<HitName_Condition Expression=\"Name\" ExpressionValues=\"Name\" ExpressionSymbols=\"IDENTIFIER\" "
      "ExpressionOffsets=\"1,4\" LastUsedIFS=\"I\" LastUsedEntity=\"E\" LastUsedUseEntityInExpression=\"1\"/>",
      "</HitName>",
      "</HitNames>",
      "<NodeUI/>",
      "</Node>",
      "</Nodes>",
  });
  CXmlDocument in;
  ASSERT_TRUE(OpenChild(in, legacy_node, "Node"));
  CIFSNode node(&module_);
  EXPECT_TRUE(node.ReadXML(in));
  EXPECT_EQ(node.GetTableName(), "Kunden");
  EXPECT_TRUE(node.MainCondition.use_entity_in_expression);
  const std::string written = WriteOne(node, "Nodes");
  EXPECT_NE(written.find("ERTableOrGlobalTableOrPropStoneTypeOrDBStoneName=\"Kunden\""), std::string::npos);
  EXPECT_EQ(written.find(" ERTable=\""), std::string::npos);
  EXPECT_NE(written.find("<Main_Condition Expression=\"Preis &gt; 100\" ExpressionValues=\"Preis;100;&gt;\" "
                         "ExpressionSymbols=\"IDENTIFIER;DECIMAL;&gt;\" ExpressionOffsets=\"\" LastUsedIFS=\"\" "
                         "LastUsedEntity=\"\" LastUsedUseEntityInExpression=\"1\"/>"),
            std::string::npos);
  EXPECT_NE(written.find("<HitName_Assignment Expression=\"Name\" ExpressionValues=\"Name\" "
                         "ExpressionSymbols=\"IDENTIFIER\" ExpressionOffsets=\"1,4\" LastUsedIFS=\"I\" "
                         "LastUsedEntity=\"E\" LastUsedUseEntityInExpression=\"1\"/>"),
            std::string::npos);
  EXPECT_EQ(written.find("HitName_Condition"), std::string::npos);

  const std::string legacy_main = XmlLines({
      "<Properties>",
      "<MainProperty Name=\"Alt\">",
      "<IFSStones>stones</IFSStones>",
      "</MainProperty>",
      "</Properties>",
  });
  ASSERT_TRUE(OpenChild(in, legacy_main, "MainProperty"));
  CIFSMainProperty main(&module_);
  EXPECT_FALSE(main.ReadXML(in));
  EXPECT_EQ(main.GetIFSPropertyStones(), "stones");
  const std::string main_written = WriteOne(main, "Properties");
  EXPECT_NE(main_written.find("<IFSPropertyStones>stones</IFSPropertyStones>"), std::string::npos);
  EXPECT_EQ(main_written.find("IFSStones"), std::string::npos);
}

TEST_F(IFSModelTest, ChildEntityFindsItsGlobalTableThroughTheMainNode) {
  CIFSNode child(&module_);
  child.SetGlobalTableSource("Temp");
  EXPECT_TRUE(child.IsGlobalTableSource());
  EXPECT_EQ(child.GetGlobalTableName(), "Temp");
  // Without a main node the table is unknown.
  EXPECT_EQ(child.GetTableName(), "");

  CIFSNode main(&module_);
  main.Main = true;
  CGlobalERTable table(&module_);
  table.SetName("Temp");
  table.SetGlobalERTableName("T_Run");
  main.AddGlobalERTable(&table);
  table.SetName("Other");
  table.SetGlobalERTableName("T_Other");
  main.AddGlobalERTable(&table);
  EXPECT_EQ(child.GetTableName(), "T_Run");
  EXPECT_EQ(module_.FindItemByName(""), &child);

  std::vector<CStringEx> names;
  main.ItemListGlobalERTables(names);
  child.ItemListGlobalERTables(names);
  EXPECT_EQ(names, (std::vector<CStringEx>{"Temp", "Other"}));

  CIFSNode stone(&module_);
  stone.SetSourceName("__PST__: 110");
  EXPECT_EQ(stone.GetPropStoneType(), 110);
  EXPECT_EQ(stone.GetTableName(), "");
  stone.SetDBStoneSource("Preise");
  EXPECT_EQ(stone.GetDBStoneName(), "Preise");
  EXPECT_FALSE(stone.IsPropStoneSource());
  EXPECT_FALSE(stone.IsPlainSource());
}

TEST_F(IFSModelTest, ListsHoldCopiesWithTheirKinds) {
  CIFSNode node(&module_);
  node.SetName("N");
  CPrePostProcess post(false, &module_);
  node.AddPostProcess(&post);
  node.AddPreProcess(nullptr);
  CPrePostProcess copy(*node.GetPostProcess(0));
  EXPECT_EQ(copy.GetObjectType(), ObjectType::kPostProcess);
  EXPECT_EQ(copy.GetItemKind(), static_cast<int32_t>(IFSItemKind::kPostProcess));
  EXPECT_EQ(copy.CRenameListener2::GetListenerCode(), 22);
  EXPECT_FALSE(copy.IsPre());

  CAssignment assignment(&module_);
  assignment.SetName("A");
  assignment.Assignment.SetText("x = 1");
  node.AddAssignment(&assignment);
  assignment.SetName("B");
  node.AddAssignment(&assignment);
  EXPECT_EQ(CAssignment(*node.GetAssignment(1)).GetObjectType(), ObjectType::kAssignment);
  EXPECT_EQ(node.GetAssignment(1)->Assignment.GetText(), "x = 1");
  EXPECT_EQ(node.GetAssignmentTextForm("B"), "Zuweisung(2)");
  EXPECT_EQ(node.GetAssignmentTextForm("none"), "Zuweisung(1)");
  EXPECT_EQ(node.GetPostProcessTextForm(""), "PostProcess(1)");
  EXPECT_TRUE(node.RemoveAssignment(0));
  EXPECT_FALSE(node.RemoveAssignment(1));
  EXPECT_EQ(node.GetAssignment(0)->GetName(), "B");

  CGlobalERTable table(&module_);
  table.SetRunTableName("T2026");
  table.Ready = true;
  node.AddGlobalERTable(&table);
  EXPECT_EQ(node.GetGlobalERTable(0)->GetRunTableName(), "T2026");
  EXPECT_TRUE(node.GetGlobalERTable(0)->Ready);
  EXPECT_EQ(node.GetGlobalERTable(0)->GetOwnerNode(), &node);

  CHitName hit(&module_);
  hit.HitName.SetText("Brief");
  node.AddHitName(&hit);
  hit.HitType = 3;
  EXPECT_FALSE(node.RemoveHitName(&hit));
  hit.HitType = CHitName::kDefaultHitType;
  EXPECT_TRUE(node.RemoveHitName(&hit));
  EXPECT_EQ(hit.GetNodeName(), "");

  CConnection connection(&module_);
  node.AddConnectionToChild(&connection);
  connection.SetChildType(4);
  EXPECT_TRUE(node.RemoveConnectionToChild(&connection));
  EXPECT_FALSE(node.RemoveConnection(&connection));
}

TEST_F(IFSModelTest, SynchronisedDisplayValuesNotifyTheView) {
  struct View : CIFSNodeView {
    void UpdateView() override { ++updates; }
    int updates = 0;
  } view;
  CIFSNode node(&module_);
  node.SetDisplayObject(&view);
  CIFSItem& item = node;
  EXPECT_FALSE(item.ItemSetColor(9));
  EXPECT_EQ(node.GetDisplay().Color, 0);
  node.MutableDisplay().Synchronize = true;
  EXPECT_TRUE(item.ItemSetColor(9));
  EXPECT_TRUE(item.ItemSetSizeable(false));
  EXPECT_EQ(node.GetDisplay().Color, 9);
  EXPECT_FALSE(node.GetDisplay().Sizeable);
  EXPECT_EQ(view.updates, 2);
  item.ItemNotifyWhenMain();
  EXPECT_EQ(view.updates, 2);
  node.SetSourceName("Kunden");
  node.RenameSource("Kunden", "Clients");
  EXPECT_EQ(node.GetPlainSourceName(), "Clients");
  EXPECT_EQ(view.updates, 3);
}

TEST_F(IFSModelTest, VariationsKeepTheirActiveNameTrue) {
  CIFSNode node(&module_);
  CConditionVariations& variations = node.GetConditionVariations();
  EXPECT_EQ(variations.GetActiveConditionName(), "");
  variations.AddCondition()->SetName("Erste");
  variations.AddCondition()->SetName("Zweite");
  variations.SetActiveCondition("Weg");
  CXmlDocument out;
  StartDocument(out, "Node");
  EXPECT_TRUE(variations.WriteXML(out));
  EXPECT_NE(out.text().find("<ConditionVariations ActiveCondition=\"Erste\""), std::string::npos);
  EXPECT_EQ(variations.GetActiveConditionName(), "Erste");
  variations.SetActiveCondition("Zweite");
  EXPECT_EQ(variations.FindActiveCondition(), variations.GetCondition(1));
  EXPECT_EQ(variations.GetCondition(0)->GetOwnerVariations(), &variations);

  CSQLCommandVariations& commands = node.GetSQLCommandVariations();
  CSQLCommand* first = commands.AddSQLCommand();
  first->SetName("S");
  CSQLCommand same(&module_, &commands);
  same.SetName("S");
  same.SetFreeSelectionData("other");
  CSQLCommand elsewhere(&module_, nullptr);
  elsewhere.SetName("S");
  EXPECT_TRUE(first->IsEqual(&same));
  EXPECT_FALSE(first->IsEqual(&elsewhere));
  EXPECT_TRUE(commands.RemoveSQLCommand(&same));
  EXPECT_EQ(commands.GetActiveSQLCommandName(), "");
}

TEST_F(IFSModelTest, ParametersCopyKeepsItsOwnerAndFindsNamesInTheTextForm) {
  CIFSNode first(&module_);
  CIFSNode second(&module_);
  CParameters& source = first.GetParameters();
  source.SetName("P");
  source.SetTextFormOfParameters("ab <Jahr> und <Land>");
  CParameterConstant constant;
  CERParam param(nullptr);
  param.SetName("Jahr");
  param.SetType(3);
  param.SetDefaultValue("2026");
  EXPECT_TRUE(constant.InitFromERParam(&param));
  constant.Display.Format = "0000";
  param.SetDefaultValue("2027");
  EXPECT_TRUE(constant.UpdateFromERParam(&param));
  EXPECT_EQ(constant.Display.Format, "0000");
  EXPECT_EQ(constant.Display.Value, "2027");
  EXPECT_FALSE(constant.InitFromERParam(nullptr));
  EXPECT_TRUE(source.AddParameterConstant(&constant));
  EXPECT_FALSE(source.AddParameterConstant(nullptr));

  CParameters& target = second.GetParameters();
  EXPECT_TRUE(target.CopyFrom(&source));
  EXPECT_FALSE(target.CopyFrom(nullptr));
  EXPECT_EQ(target.GetOwnerNode(), &second);
  EXPECT_EQ(target.FindParameterConstant("Jahr")->Display.DefaultText, "2027");
  EXPECT_NE(target.FindParameterConstant("Jahr"), source.FindParameterConstant("Jahr"));

  int32_t position = 0;
  int32_t length = 0;
  EXPECT_TRUE(target.FindNameInTextForm(MakeBracketedName("Land"), "Land", position, length));
  EXPECT_EQ(position, 15);
  EXPECT_EQ(length, 4);
  EXPECT_FALSE(target.FindInTextForm("<Ort>", position, length));
  EXPECT_EQ(position, -1);
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(target.RemoveParameterConstantByName("Ort"));
  EXPECT_TRUE(target.RemoveParameterConstantByName("Jahr"));
  EXPECT_EQ(target.GetParameterConstantCount(), 0);
}

TEST_F(IFSModelTest, RelationsToUseFollowTheERRelationAndKeepTheirChoices) {
  CERRelation relation(true, nullptr);
  relation.SetName("R");
  relation.SetFieldLists("A@B", "X@Y");
  CAllRelationsToUse all;
  CRelationToUse use;
  use.InitFromRelation(relation);
  use.MutableFields()[1].UseField = true;
  all.Add(use);

  relation.ClearFieldPairs();
  relation.SetFieldLists("B@C", "Y@Z");
  all.UpdateFromRelation(relation);
  const CRelationToUse& updated = *all.FindRelationToUse("R");
  ASSERT_EQ(updated.GetFields().size(), 2u);
  EXPECT_TRUE(updated.UsesField("B", "Y"));
  EXPECT_FALSE(updated.UsesField("C", "Z"));
  EXPECT_FALSE(updated.UsesField("A", "X"));

  CConnection connection(&module_);
  connection.SetParentTable("T");
  connection.SetChildTable("T");
  connection.ItemRenameTable("T", "U");
  EXPECT_EQ(connection.GetParentTable() + connection.GetChildTable(), "UU");
  all.RemoveRelationToUse("R");
  EXPECT_FALSE(all.UsesAnyField());
}

}  // namespace
}  // namespace vexo
