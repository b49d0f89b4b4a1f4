// What the readers make of absent attributes, values out of range and
// elements out of order (each is read wherever it stands): the values that
// stored files rely on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/database_definitions.h"
#include "model/er/er_main_property.h"
#include "model/er/er_node.h"
#include "model/ifs/ifs_main_property.h"
#include "model/ifs/ifs_node.h"
#include "model/module_object.h"
#include "support/xml_fixture.h"

namespace vexo {
namespace {

using test::OpenChild;
using test::StartDocument;
using test::XmlLines;

// One row of the table: the check runs with the document already positioned on the row's element.
struct InputCase {
  const char* name;
  // Must begin with the tag itself, because the test cuts the element name out of this text.
  std::string element;  // one element below the root
  std::function<void(CXmlDocument&)> check;
};

// Shared by all rows. The objects in a check are locals that attach on construction and detach on
// destruction, so a row leaves nothing behind in the module.
CERModelModule er_module("SetGroupNameLater", ModuleType::kERModel);
CIFSModule ifs_module("SetGroupNameLater", ModuleType::kIFS);

template <class T>
std::string Written(const T& object) {
  // The writers need a current element to write below, so a root is opened first.
  CXmlDocument out;
  StartDocument(out, "Root");
  object.WriteXML(out);
  return out.text();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// For nodes and main properties the result of ReadXML tells whether a NodeUI element was found. A
// false result does not mean that the attributes were skipped: they are read either way, as
// several rows check.
const InputCase kCases[] = {
    {"ER node object type out of range", "<Node ObjectType=\"7\"/>",
     [](CXmlDocument& d) {
       CERNode node(&er_module);
       EXPECT_FALSE(node.ReadXML(d));  // no NodeUI
       EXPECT_EQ(node.GetObjectType(), 0);
     }},
    {"ER node object type negative", "<Node ObjectType=\"-1\"/>",
     [](CXmlDocument& d) {
       CERNode node(&er_module);
       node.ReadXML(d);
       // Too low is treated like too high: -1 and 7 both become 0, while 3 in the next row is
       // kept.
       EXPECT_EQ(node.GetObjectType(), 0);
     }},
    {"ER node object type 3 stays", "<Node ObjectType=\"3\"><NodeUI/></Node>",
     [](CXmlDocument& d) {
       CERNode node(&er_module);
       EXPECT_TRUE(node.ReadXML(d));
       EXPECT_EQ(node.GetObjectType(), 3);
       // An empty NodeUI reads as zeros, not as the defaults.
       EXPECT_FALSE(node.GetDisplay().Visible);
     }},
    {"ER node with parameters before fields finds both",
     "<Node><Params><Param Name=\"P\"/></Params><Fields><Field Name=\"F\"/></Fields></Node>",
     [](CXmlDocument& d) {
       CERNode node(&er_module);
       // Each list is looked up by name from the start of the node. A search that only moved
       // forward would miss Fields once it had gone past Params.
       node.ReadXML(d);
       EXPECT_EQ(node.GetFieldCount(), 1);
       EXPECT_EQ(node.GetParamCount(), 1);
     }},
    {"ER field without attributes reads zeros, not its defaults", "<Node><Fields><Field/></Fields></Node>",
     [](CXmlDocument& d) {
       CERNode node(&er_module);
       node.ReadXML(d);
       ASSERT_EQ(node.GetFieldCount(), 1);
       // The reader assigns every one of these members, so what the constructor had set is lost,
       // and type 0 is shown as "Empty".
       EXPECT_EQ(node.GetField(0)->GetType(), 0);
       EXPECT_EQ(node.GetField(0)->GetDefinedSize(), 0);
       EXPECT_EQ(node.GetField(0)->GetTypeText(), "Empty");
     }},
    {"ER node display: negative size, any non-zero flag",
     "<Node><NodeUI CX=\"-120\" CY=\"-2147483648\" Visible=\"5\" Synchronize=\"-3\"/></Node>",
     [](CXmlDocument& d) {
       CERNode node(&er_module);
       EXPECT_TRUE(node.ReadXML(d));
       // Sizes lose their sign on reading.
       EXPECT_EQ(node.GetDisplay().CX, 120);
       // The lowest 32-bit value has no positive counterpart, so it is capped at the highest one;
       // plain negation would overflow.
       EXPECT_EQ(node.GetDisplay().CY, 2147483647);
       EXPECT_TRUE(node.GetDisplay().Visible);
       EXPECT_TRUE(node.GetDisplay().Synchronize);
       const std::string text = Written(node);
       // Flags are reduced to true or false on reading, so 5 and -3 are both written back as 1.
       EXPECT_TRUE(Contains(text, " Synchronize=\"1\""));
       EXPECT_TRUE(Contains(text, " Visible=\"1\""));
     }},
    {"ER free-select list ends at the first gap",
     "<Node><NodeTablesForFreeSelect TableForFreeSelect0=\"A\" TableForFreeSelect1=\"\" "
     "TableForFreeSelect2=\"C\"/></Node>",
     [](CXmlDocument& d) {
       CERNode node(&er_module);
       node.ReadXML(d);
       // Table 1 is empty, which ends the list, so "C" at index 2 is never reached.
       EXPECT_EQ(node.GetFreeSelectTables().GetCount(), 1);
       EXPECT_EQ(node.GetFreeSelectTables().GetTable(0), "A");
     }},
    {"ER relation with more parent than child fields",
     "<Node><Relations><Relation ParentFields=\"A@B@C\" ChildFields=\"X@Y\"/></Relations></Node>",
     [](CXmlDocument& d) {
       CERNode node(&er_module);
       node.ReadXML(d);
       ASSERT_EQ(node.GetRelationCount(), 1);
       // Fields are paired by position and the shorter side sets the count: A with X and B with Y.
       // The unpaired C is dropped and is also gone from the written text.
       EXPECT_EQ(node.GetRelation(0)->GetFieldPairCount(), 2);
       EXPECT_EQ(node.GetRelation(0)->GetParentTable(), "");
       EXPECT_TRUE(Contains(Written(node), "ParentFields=\"A@B\" ChildFields=\"X@Y\""));
     }},
    {"ER main property without NodeUI keeps its diagram values",
     "<MainProperty Name=\"M\" DBNameTest=\"T\" ShowRelNames=\"2\"/>",
     [](CXmlDocument& d) {
       CERMainProperty main(&er_module);
       // False only because NodeUI is missing; the attributes checked next were read all the same.
       EXPECT_FALSE(main.ReadXML(d));
       EXPECT_EQ(main.GetDBNameTest(), "T");
       EXPECT_TRUE(main.GetShowRelNames());
       // These are the constructor's values for the box, since there was no NodeUI to overwrite
       // them.
       EXPECT_FALSE(main.GetDisplay().Moveable);
       EXPECT_TRUE(main.GetDisplay().Sizeable);
       EXPECT_TRUE(Contains(Written(main), "ShowRelNames=\"1\""));
     }},
    {"ER main property height", "<MainProperty><NodeUI CY=\"-40\"/></MainProperty>",
     [](CXmlDocument& d) {
       CERMainProperty main(&er_module);
       EXPECT_TRUE(main.ReadXML(d));
       EXPECT_EQ(main.GetDisplay().CY, 40);
       // NodeUI is present but lacks this attribute, so it reads as false.
       EXPECT_FALSE(main.GetDisplay().Selectable);
     }},
    {"IFS main property ranges",
     "<MainProperty IFSTypeForThirdParty=\"-1\" ShowBehaviour=\"7\"><NodeUI CX=\"-120\"/></MainProperty>",
     [](CXmlDocument& d) {
       CIFSMainProperty main(&ifs_module);
       EXPECT_TRUE(main.ReadXML(d));
       // Both numbers fall outside their ranges, one below and one above, and become 0. The next
       // row shows that 4 is still accepted for ShowBehaviour.
       EXPECT_EQ(main.IFSTypeForThirdParty, 0);
       EXPECT_EQ(main.ShowBehaviour, 0);
       EXPECT_EQ(main.GetDisplay().CX, 120);
       EXPECT_FALSE(main.ShowRelNames);
     }},
    {"IFS main property without NodeUI keeps the box defaults", "<MainProperty ShowBehaviour=\"4\"/>",
     [](CXmlDocument& d) {
       CIFSMainProperty main(&ifs_module);
       EXPECT_FALSE(main.ReadXML(d));
       EXPECT_EQ(main.ShowBehaviour, 4);
       EXPECT_FALSE(main.GetDisplay().Moveable);
       // Stays true because NodeUI is absent; an empty NodeUI would have turned it off, as in the
       // ER node row above.
       EXPECT_TRUE(main.GetDisplay().Visible);
     }},
    {"IFS node ranges",
     "<Node Main=\"0\" ShowBehaviour=\"7\" TypeOfEntity=\"-1\" ReadMethod=\"2\" ChildExecution=\"5\" SubIFS=\"Sub\">"
     "<NodeUI CX=\"-40\"/></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       EXPECT_TRUE(node.ReadXML(d));
       // Each of the four numbers lies outside its own range and falls back to 0 independently of
       // the others.
       EXPECT_EQ(node.ShowBehaviour, 0);
       EXPECT_EQ(node.TypeOfEntity, 0);
       EXPECT_EQ(node.ReadMethod, 0);
       EXPECT_EQ(node.ChildExecution, 0);
       // Main is 0 here, so the sub-IFS is both read and written, and no parameter-table values
       // appear in the output. The next row shows the reverse for a main node.
       EXPECT_EQ(node.GetSubIFS(), "Sub");
       EXPECT_EQ(node.GetDisplay().CX, 40);
       EXPECT_FALSE(node.ShowExpanded);
       const std::string text = Written(node);
       EXPECT_TRUE(Contains(text, " SubIFS=\"Sub\""));
       EXPECT_FALSE(Contains(text, "ParamTableValues"));
     }},
    {"IFS main node ignores a sub-IFS; other nodes ignore parameter-table values",
     "<Node Main=\"1\" SubIFS=\"Sub\"><ParamTableValues FieldName0=\"B\" FieldValue0=\"2\" FieldName1=\"A\" "
     "FieldValue1=\"1\" FieldName3=\"D\" FieldValue3=\"4\"/></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       EXPECT_FALSE(node.ReadXML(d));
       // Dropped while reading, not merely left out when writing.
       EXPECT_EQ(node.GetSubIFS(), "");
       // Index 2 is missing, so reading stops there and the pair D with 4 is lost.
       EXPECT_EQ(node.GetParamTableValues().size(), 2u);
       const std::string text = Written(node);
       EXPECT_FALSE(Contains(text, "SubIFS"));
       // The pairs come out ordered by field name and are numbered afresh: A was stored at index 1
       // and is written at index 0.
       EXPECT_TRUE(Contains(text,
                            "<ParamTableValues FieldName0=\"A\" FieldValue0=\"1\" FieldName1=\"B\" "
                            "FieldValue1=\"2\"/>"));
       // The writer looks at Main at the moment of writing, so switching it off after the read is
       // enough to suppress the element.
       node.Main = false;
       EXPECT_FALSE(Contains(Written(node), "ParamTableValues"));
     }},
    {"IFS parameter-table values keep the first of a repeated name",
     "<Node Main=\"1\"><ParamTableValues FieldName0=\"A\" FieldValue0=\"1\" FieldName1=\"A\" FieldValue1=\"2\"/>"
     "</Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       CStringEx value;
       // Index 0 still gives "1", so the second A did not overwrite the first.
       EXPECT_TRUE(node.GetParamTableFieldValue(0, value));
       EXPECT_EQ(value, "1");
       // Adding follows the same rule as reading and refuses a name that is already there.
       EXPECT_FALSE(node.AddParamTableValue("A", "3"));
     }},
    {"IFS node with a property-stone source of an older name",
     "<Node ERTableOrPropStoneType=\"__PST__:110\" ERTable=\"Ignored\"/>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       // The number after the colon becomes the property-stone type. With such a source the
       // ERTable attribute is not taken over, hence the empty table name below.
       EXPECT_EQ(node.GetPropStoneType(), 110);
       EXPECT_TRUE(node.IsPropStoneSource());
       EXPECT_EQ(node.GetTableName(), "");
     }},
    {"IFS node without variations or parameters keeps their start values", "<Node Name=\"N\"/>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       // Added before the read to show that a missing ConditionVariations element leaves the
       // present conditions in place instead of clearing them.
       node.GetConditionVariations().AddCondition();
       node.ReadXML(d);
       EXPECT_EQ(node.GetConditionVariations().GetConditionCount(), 1);
       // True by default and untouched, since Parameters is missing. Where that element is present
       // without the attribute, a later row expects false.
       EXPECT_TRUE(node.GetParameters().ShowTextForm);
       EXPECT_EQ(node.GetParameters().GetParameterConstantCount(), 0);
     }},
    {"IFS node lists out of order are all read",
     "<Node><Variables><Variable Name=\"V\" Type=\"999\"/></Variables><Fields><Field/></Fields></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       // Fields stands behind Variables in this input and is found all the same.
       EXPECT_EQ(node.GetFieldCount(), 1);
       EXPECT_EQ(node.GetField(0)->GetName(), "");  // absent, not "Field"
       EXPECT_EQ(node.GetVariableCount(), 1);
     }},
    {"IFS variable type is not range-tested", "<Node><Variables><Variable Name=\"V\" Type=\"999\"/></Variables></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       ASSERT_EQ(node.GetVariableCount(), 1);
       // Kept exactly as stored, unlike the node's object type, so code that uses a variable's
       // type can meet numbers outside the known ones.
       EXPECT_EQ(node.GetVariable(0)->GetType(), 999);
       EXPECT_EQ(node.GetVariable(0)->GetDefinedSize(), 0);
     }},
    {"IFS hit ranges",
     "<Node><HitNames><HitName HitType=\"0\" SaveTemplateInFormat=\"21\" WorkPaperCopyType=\"6\"/>"
     "<HitName HitType=\"11\" WorkPaperCopyType=\"7\" WorkPaperProcessingMode=\"2\" TargetForTemplate=\"3\"/>"
     "<HitName/><HitName HitType=\"10\"/></HitNames></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       ASSERT_EQ(node.GetHitNameCount(), 4);
       // The fallback for the hit type is 2, not 0. It applies to 0, to 11 and to a missing
       // attribute, while 10 is kept.
       EXPECT_EQ(node.GetHitName(0)->HitType, 2);
       EXPECT_EQ(node.GetHitName(0)->SaveTemplateInFormat, 0);
       // The upper limit is 6: the second hit has 7 and gets 0.
       EXPECT_EQ(node.GetHitName(0)->WorkPaperCopyType, 6);
       EXPECT_EQ(node.GetHitName(1)->HitType, 2);
       EXPECT_EQ(node.GetHitName(1)->WorkPaperCopyType, 0);
       EXPECT_EQ(node.GetHitName(1)->WorkPaperProcessingMode, 0);
       EXPECT_EQ(node.GetHitName(1)->TargetForTemplate, 0);
       EXPECT_EQ(node.GetHitName(2)->HitType, 2);
       EXPECT_FALSE(node.GetHitName(2)->GetUseIFSView());
       EXPECT_EQ(node.GetHitName(3)->HitType, 10);
     }},
    {"IFS connection types",
     "<Node><Connections><Connection ParentType=\"1\" ChildType=\"0\"/><Connection ParentType=\"5\" "
     "ChildType=\"7\"/><Connection ParentType=\"4\" ChildType=\"4\"/></Connections></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       ASSERT_EQ(node.GetConnectionCount(), 3);
       // Parent and child have different fallbacks, 3 and 2. The pairs 1/0 and 5/7 both end as
       // 3/2, and 4/4 is kept.
       EXPECT_EQ(node.GetConnection(0)->GetParentType(), 3);
       EXPECT_EQ(node.GetConnection(0)->GetChildType(), 2);
       EXPECT_EQ(node.GetConnection(1)->GetParentType(), 3);
       EXPECT_EQ(node.GetConnection(1)->GetChildType(), 2);
       EXPECT_EQ(node.GetConnection(2)->GetParentType(), 4);
       EXPECT_EQ(node.GetConnection(2)->GetChildType(), 4);
       EXPECT_EQ(node.GetConnection(0)->GetName(), "");
       // The inner element is written even when it is empty, so a connection is never closed in
       // its own start tag.
       EXPECT_TRUE(Contains(Written(node), "ChildType=\"4\">\r\n<AllRelationsToUse/>\r\n</Connection>"));
     }},
    {"IFS condition show method",
     "<Node><ConditionVariations><ConditionVariation ConditionShowMethod=\"0\"/><ConditionVariation "
     "ConditionShowMethod=\"4\"/><ConditionVariation ConditionShowMethod=\"3\"/></ConditionVariations></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       const CConditionVariations& variations = node.GetConditionVariations();
       ASSERT_EQ(variations.GetConditionCount(), 3);
       // The fallback is 2 on either side of the range: 0 and 4 are replaced and 3 is kept.
       EXPECT_EQ(variations.GetCondition(0)->ConditionShowMethod, 2);
       EXPECT_EQ(variations.GetCondition(1)->ConditionShowMethod, 2);
       EXPECT_EQ(variations.GetCondition(2)->ConditionShowMethod, 3);
     }},
    {"IFS parameter constant without font reads it empty",
     "<Node><Parameters><ParameterConstants><ParameterConstant Name=\"P\"/></ParameterConstants></Parameters></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       const CParameterConstant* constant = node.GetParameters().GetParameterConstant(0);
       ASSERT_NE(constant, nullptr);
       // The constant was read from an element without a font name, so the name is empty and not a
       // default font.
       EXPECT_EQ(constant->Display.FontName, "");
       EXPECT_FALSE(constant->ShowParameter);
       EXPECT_FALSE(node.GetParameters().ShowTextForm);
     }},
    {"IFS global table run state is not stored",
     "<Node><GlobalERTables><GlobalERTable Name=\"G\" TableIsTemporary=\"3\"/></GlobalERTables></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       ASSERT_EQ(node.GetGlobalERTableCount(), 1);
       // Any number other than zero sets the flag, here 3.
       EXPECT_TRUE(node.GetGlobalERTable(0)->TableIsTemporary);
       // The run table name and the ready flag come from no attribute, so they keep their unset
       // state after a read.
       EXPECT_EQ(node.GetGlobalERTable(0)->GetRunTableName(), "");
       EXPECT_FALSE(node.GetGlobalERTable(0)->Ready);
     }},
    {"IFS expression without its flag attribute reads false", "<Node><Main_Condition Expression=\"a\"/></Node>",
     [](CXmlDocument& d) {
       CIFSNode node(&ifs_module);
       node.ReadXML(d);
       EXPECT_EQ(node.MainCondition.GetText(), "a");
       // The element is present, so a missing flag means false whatever a new expression starts
       // with.
       EXPECT_FALSE(node.MainCondition.use_entity_in_expression);
     }},
    {"database definitions: type and port",
     "<DBDefinitions><DBDefinition Name=\"A\"/><DBDefinition Name=\"B\" DBTypeToUse=\"8\"/>"
     "<DBDefinition Name=\"A\" DBTypeToUse=\"7\" MySQL_DBCompress=\"9\"/></DBDefinitions>",
     [](CXmlDocument& d) {
       // The list reader looks for its element below the current one.
       d.SetDocument(d.text());
       // Loading the text again gives up the position on DBDefinitions. The root then becomes
       // current, and the list is a child of it again.
       d.FindElement(nullptr);
       CDBDefinitions definitions;
       EXPECT_TRUE(definitions.ReadXML(d));
       ASSERT_EQ(definitions.GetCount(), 3);
       // A missing type falls back to 2, and so does the 8 of the second entry; 7 is accepted.
       EXPECT_EQ(definitions.GetAt(0)->DBTypeToUse, 2);
       // A missing port reads as 0, although a new definition starts with 3306. The in-memory flag
       // likewise reads as false where a new definition has true.
       EXPECT_EQ(definitions.GetAt(0)->MySQL_DBPort, 0);
       EXPECT_FALSE(definitions.GetAt(0)->XMLEngine_UseInMemoryDatabase);
       EXPECT_EQ(definitions.GetAt(1)->DBTypeToUse, 2);
       EXPECT_EQ(definitions.GetAt(2)->DBTypeToUse, 7);
       EXPECT_TRUE(definitions.GetAt(2)->MySQL_DBCompress);
       // The list accepts two entries of the same name, and the lookup returns the earlier one.
       EXPECT_EQ(definitions.FindByName("A"), definitions.GetAt(0));
     }},
};

TEST(StoredInput, ReadsTheValuesThatStoredFilesRelyOn) {
  for (const InputCase& row : kCases) {
    // Adds the row's name to each failure message, since the checks share one test.
    SCOPED_TRACE(row.name);
    CXmlDocument document;
    const std::string text = XmlLines({"<Root>", row.element, "</Root>"});
    // Takes the characters after the opening bracket up to the first space, slash or closing
    // bracket: "<Node ObjectType=..." gives "Node".
    const std::string element = row.element.substr(1, row.element.find_first_of(" />") - 1);
    // A failure here ends the whole test. An ASSERT inside a check only leaves that check, and the
    // remaining rows still run.
    ASSERT_TRUE(OpenChild(document, text, element.c_str()));
    row.check(document);
  }
}

TEST(StoredInput, ProjectWithoutDefinitionsReadsAnEmptyList) {
  CXmlDocument document;
  document.SetDocument(XmlLines({"<Vexo-Layout-Project/>"}));
  document.FindElement(nullptr);
  CDBDefinitions definitions;
  CDBDefinition definition;
  // Filled beforehand so that the count of 0 proves that reading empties the list even when the
  // project has no DBDefinitions element. That case also counts as success.
  definitions.Add(&definition);
  EXPECT_TRUE(definitions.ReadXML(document));
  EXPECT_EQ(definitions.GetCount(), 0);
}

TEST(DatabaseDefinitions, NewDefinitionsWriteTheirDefaultsAndCopiesTellChanges) {
  CDBDefinitions definitions;
  CDBDefinition definition;
  definition.Name = "Prod";
  EXPECT_TRUE(definitions.Add(&definition));
  EXPECT_FALSE(definitions.Add(nullptr));
  CXmlDocument out;
  StartDocument(out, "Vexo-Layout-Project");
  EXPECT_TRUE(definitions.WriteXML(out));
  // Compares the whole text, so the attribute names, their order and the defaults are all fixed
  // here: type 2, port 3306 and the in-memory flag set.
  EXPECT_EQ(out.text(),
            XmlLines({
                "<Vexo-Layout-Project>",
                "<DBDefinitions>",
                "<DBDefinition Name=\"Prod\" DBTypeToUse=\"2\" MySQL_DBName=\"\" MySQL_DBUser=\"\" "
                "MySQL_DBPassword=\"\" MySQL_DBHostNameOrIP=\"\" MySQL_DBPort=\"3306\" MySQL_DBCompress=\"0\" "
                "MSADO_DBName=\"\" MSADO_DBUser=\"\" MSADO_DBPassword=\"\" MSADO_DBProvider=\"\" "
                "IMDB_SharedMemoryName=\"\" DataProvider_Provider=\"\" DataProvider_ProviderSpecific=\"\" "
                "Firebird_ServerName=\"\" Firebird_DatabaseName=\"\" Firebird_UserName=\"\" "
                "Firebird_UserPassword=\"\" XMLEngine_Folder=\"\" XMLEngine_UseInMemoryDatabase=\"1\" "
                "XMLEngine_TempDatabaseFileName=\"\" SQLite_DatabaseFileName=\"\"/>",
                "</DBDefinitions>",
                "</Vexo-Layout-Project>",
            }));

  // Read back, every member is as written.
  out.SetDocument(out.text());
  // The reader looks below the current element, so the root has to be selected after loading.
  out.FindElement(nullptr);
  CDBDefinitions read;
  read.ReadXML(out);
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_TRUE(*read.GetAt(0) == definition);

  // Starts as true so that the false after the first copy must have been set by CopyFrom.
  bool changed = true;
  CDBDefinition copy;
  copy.Name = "Prod";
  // Both definitions hold the same values, so the copy succeeds and reports no change. After one
  // flag differs, the same call reports a change.
  EXPECT_TRUE(copy.CopyFrom(&definition, changed));
  EXPECT_FALSE(changed);
  definition.MySQL_DBCompress = true;
  EXPECT_TRUE(copy.CopyFrom(&definition, changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(copy.MySQL_DBCompress);
  EXPECT_FALSE(copy.CopyFrom(nullptr, changed));
  // A null source fails and also resets the flag, which was still true from the copy before.
  EXPECT_FALSE(changed);
  copy.Clear();
  // Clear brings back the constructor's values, so the port is 3306 and not the 0 that a missing
  // attribute gives.
  EXPECT_EQ(copy.MySQL_DBPort, 3306);
  EXPECT_EQ(copy.Name, "");

  CDBDefinitions other;
  EXPECT_TRUE(other.CopyFrom(&definitions));
  EXPECT_FALSE(other.CopyFrom(nullptr));
  EXPECT_EQ(other.FindByName("Prod")->DBTypeToUse, 2);
  // Names are compared with regard to case.
  EXPECT_EQ(other.FindByName("prod"), nullptr);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// The document is loaded, but FindElement is never called, so no element is current. The writers
// must then leave the text alone instead of adding to the wrong place.
TEST(StoredInput, WritersWithoutACurrentElementWriteNothing) {
  CXmlDocument document;
  document.SetDocument(XmlLines({"<Root/>"}));
  const std::string before = document.text();
  CERNode er_node(&er_module);
  CERMainProperty er_main(&er_module);
  CIFSNode ifs_node(&ifs_module);
  CIFSMainProperty ifs_main(&ifs_module);
  CHitName hit(&ifs_module);
  CConnection connection(&ifs_module);
  EXPECT_FALSE(er_node.WriteXML(document));
  EXPECT_FALSE(er_main.WriteXML(document));
  EXPECT_FALSE(ifs_node.WriteXML(document));
  EXPECT_FALSE(ifs_main.WriteXML(document));
  EXPECT_FALSE(hit.WriteXML(document));
  EXPECT_FALSE(connection.WriteXML(document));
  CDBDefinitions definitions;
  // Unlike the writers above, an empty definition list reports success here; the comparison below
  // shows that it wrote nothing either.
  EXPECT_TRUE(definitions.WriteXML(document));
  EXPECT_EQ(document.text(), before);
}

}  // namespace
}  // namespace vexo
