/*
 * Checks the entity-relationship model objects: reading and writing XML, type names, field lookup,
 * relations and display values. For the round trips an object reads from a document placed on its
 * element, and the written text must equal the input byte for byte. Nodes store copies of what is
 * added, so the later tests change one local object and add it again. Objects are built with a
 * pointer to the fixture's module, from which the model's name is read back.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/er/ado_types.h"
#include "model/er/er_main_property.h"
#include "model/er/er_node.h"
#include "model/module_object.h"
#include "support/xml_fixture.h"

namespace vexo {
namespace {

using test::OpenChild;
using test::StartDocument;
using test::XmlLines;

// A node with every list filled and no attribute at its default; escaped
// characters, text in the local code page and a colour with the top bit set.
const std::string kFullNode = XmlLines({
    "<ERModel>",
    "<Node ObjectType=\"2\" Name=\"Kunden\" Comment=\"Alle Kunden &amp; Interessenten\" "
    "SQLCommand=\"SELECT * FROM Kunden WHERE Ort &lt;&gt; &apos;&apos;\" DLLName=\"bridge.dll\" "
    "DLLInterface=\"IKunden\" XMLFile=\"kunden.xml\" XMLPath=\"/Kunden/Kunde\" Flags=\"7\" "
    "PersistentData=\"pd-node\" ImportTableDefFile=\"import.def\" ImportTableDefName=\"KundenDef\">",
    "<FreeSelectionData>Gr\xC3\xB6\xC3\x9F"
    "e &gt; 3</FreeSelectionData>",
    "<Fields>",
    "<Field Name=\"Id\" Comment=\"Schl\xC3\xBCssel\" Type=\"3\" DefinedSize=\"4\" Attributes=\"1\" "
    "ImportTableDefStructName=\"KStruct\" ImportTableDefStructFieldIndex=\"5\" Flags=\"9\" PersistentData=\"pd-id\"/>",
    "<Field Name=\"Ort\" Comment=\"Wohnort\" Type=\"202\" DefinedSize=\"80\" Attributes=\"2\" "
    "ImportTableDefStructName=\"OStruct\" ImportTableDefStructFieldIndex=\"6\" Flags=\"10\" "
    "PersistentData=\"pd-ort\"/>",
    "</Fields>",
    "<Params>",
    "<Param Name=\"MinUmsatz\" Comment=\"ab Umsatz\" Type=\"5\" DefinedSize=\"8\" DefaultValue=\"1000\" Flags=\"11\" "
    "PersistentData=\"pd-param\"/>",
    "</Params>",
    "<Relations>",
    "<Relation Name=\"KundeAuftrag\" Comment=\"r1\" Type=\"2\" ParentTable=\"Auftraege\" ChildTable=\"Kunden\" "
    "ParentUpdateRule=\"1\" ParentDeleteRule=\"2\" ChildUpdateRule=\"3\" ChildDeleteRule=\"1\" "
    "ParentFields=\"KId@Mandant\" ChildFields=\"Id@MandantNr\" Flags=\"12\" PersistentData=\"pd-r1\"/>",
    "</Relations>",
    "<RelationsToChild>",
    "<Relation Name=\"KundeRechnung\" Comment=\"r2\" Type=\"3\" ParentTable=\"Kunden\" ChildTable=\"Rechnungen\" "
    "ParentUpdateRule=\"2\" ParentDeleteRule=\"3\" ChildUpdateRule=\"1\" ChildDeleteRule=\"2\" ParentFields=\"Id\" "
    "ChildFields=\"KundeId\" Flags=\"13\" PersistentData=\"pd-r2\"/>",
    "</RelationsToChild>",
    "<Hierarchies>",
    "<Relation Name=\"Gruppe\" Comment=\"h1\" Type=\"4\" ParentTable=\"Gruppen\" ChildTable=\"Kunden\" "
    "ParentUpdateRule=\"3\" ParentDeleteRule=\"0\" ChildUpdateRule=\"2\" ChildDeleteRule=\"3\" "
    "ParentFields=\"GId\" ChildFields=\"Gruppe\" Flags=\"14\" PersistentData=\"pd-h1\"/>",
    "</Hierarchies>",
    "<HierarchiesToChild>",
    "<Relation Name=\"Kontakt\" Comment=\"h2\" Type=\"5\" ParentTable=\"Kunden\" ChildTable=\"Kontakte\" "
    "ParentUpdateRule=\"1\" ParentDeleteRule=\"1\" ChildUpdateRule=\"1\" ChildDeleteRule=\"1\" "
    "ParentFields=\"Id@@Typ\" ChildFields=\"KId@Leer@KTyp\" Flags=\"15\" PersistentData=\"pd-h2\"/>",
    "</HierarchiesToChild>",
    "<NodeUI X=\"10\" Y=\"-20\" CX=\"120\" CY=\"80\" Synchronize=\"1\" Color=\"-16777216\" ColorBack=\"16777215\" "
    "ColorHeader=\"255\" ColorHeaderSel=\"65280\" ColorHeaderText=\"11\" ColorHeaderSelText=\"12\" "
    "ColorSelectedItem=\"13\" Moveable=\"0\" Selectable=\"0\" Visible=\"0\" Sizeable=\"0\"/>",
    "<NodeTablesForFreeSelect TableForFreeSelect0=\"Auftraege\" TableForFreeSelect1=\"Artikel\"/>",
    "</Node>",
    "</ERModel>",
});

const std::string kFullMainProperty = XmlLines({
    "<ERModel>",
    "<MainProperty Name=\"Vertrieb\" Autor=\"M. M\xC3\xBCller\" Password=\"geheim\" DBNameProduction=\"Prod\" "
    "DBNameTest=\"Test\" ShowRelNames=\"1\">",
    "<NodeUI X=\"1\" Y=\"2\" CX=\"3\" CY=\"4\" Color=\"-1\" ColorBack=\"6\" Moveable=\"1\" Selectable=\"0\" "
    "Visible=\"0\" Sizeable=\"0\"/>",
    "</MainProperty>",
    "</ERModel>",
});

template <class T>
std::string WriteOne(const T& object) {
  // Each call uses a new document and opens the root first, because an object writes only its own
  // element. A failed write is reported but does not stop the test, so the text comparison still
  // shows how far it got.
  CXmlDocument out;
  StartDocument(out, "ERModel");
  EXPECT_TRUE(object.WriteXML(out));
  return out.text();
}

// The module is declared in the fixture, so it outlives the nodes, relations and main properties
// that the test bodies create with its address.
class ERModelTest : public ::testing::Test {
 protected:
  CERModelModule module_{"SetGroupNameLater", ModuleType::kERModel};
};

// No attribute of the input stands at its default, so one that is skipped in reading comes back
// with its default value and breaks the comparison.
TEST_F(ERModelTest, FullNodeReadsAndWritesBackByteForByte) {
  CXmlDocument in;
  // Places the document on the Node element, where ReadXML expects it; going on after a failure
  // would make no sense.
  ASSERT_TRUE(OpenChild(in, kFullNode, "Node"));
  CERNode node(&module_);
  EXPECT_TRUE(node.ReadXML(in));
  EXPECT_EQ(WriteOne(node), kFullNode);

  // The getters are checked as well, since two members swapped in both reading and writing would
  // still give the same text.
  EXPECT_EQ(node.GetObjectType(), 2);
  // The two UTF-8 pairs C3 B6 and C3 9F become the single bytes F6 and DF. The literal is split
  // because the compiler would otherwise take the following e as part of the hex escape.
  EXPECT_EQ(node.GetFreeSelectionData(),
            "Gr\xF6\xDF"
            "e > 3");  // local code page 1252
  ASSERT_EQ(node.GetFieldCount(), 2);
  // The lookup returns the very object in the list, not a second copy.
  EXPECT_EQ(node.FindField("Ort"), node.GetField(1));
  EXPECT_EQ(node.GetField(1)->GetOwnerNode(), &node);
  EXPECT_EQ(node.GetField(1)->GetTypeText(), "VarWChar(80)");
  EXPECT_EQ(node.FindParam("MinUmsatz")->GetDefaultValue(), "1000");
  // The side comes from the list an element stands in: Relations gives the parent side,
  // RelationsToChild the other.
  EXPECT_TRUE(node.GetRelation(0)->IsParentSide());
  EXPECT_FALSE(node.GetRelationToChild(0)->IsParentSide());
  // Id@@Typ splits into Id, an empty name and Typ, so the empty middle counts and matches the
  // three child fields.
  EXPECT_EQ(node.GetHierarchyToChild(0)->GetFieldPairCount(), 3);
  // The colour is a signed 32-bit value: with only the top eight bits set it reads as -16777216
  // and must be written that way too.
  EXPECT_EQ(node.GetDisplay().Color, -16777216);
  EXPECT_EQ(node.GetFreeSelectTables().GetTable(1), "Artikel");
  // An index past the last table gives an empty text.
  EXPECT_EQ(node.GetFreeSelectTables().GetTable(2), "");
}

TEST_F(ERModelTest, FullMainPropertyReadsAndWritesBackByteForByte) {
  CXmlDocument in;
  ASSERT_TRUE(OpenChild(in, kFullMainProperty, "MainProperty"));
  CERMainProperty main(&module_);
  EXPECT_TRUE(main.ReadXML(in));
  EXPECT_EQ(WriteOne(main), kFullMainProperty);
  CStringEx name;
  // Works on the same document after ReadXML, which has therefore left it on the MainProperty
  // element.
  EXPECT_TRUE(CERMainProperty::ReadName(in, name));
  EXPECT_EQ(name, "Vertrieb");
  // The main property names the module and its databases.
  module_.GetERModelName(name);
  EXPECT_EQ(name, "Vertrieb");
  EXPECT_EQ(main.ItemDBNameTest(), "Test");
}

// Pins down what a new object writes. An empty list still appears, as an element without content,
// and a new relation has table names and a ParentDeleteRule of 1 rather than blanks and zeros.
TEST_F(ERModelTest, NewObjectsWriteTheirDefaults) {
  CERNode node(&module_);
  CERRelation relation(true, &module_);
  node.AddRelation(&relation);
  EXPECT_EQ(WriteOne(node),
            XmlLines({
                "<ERModel>",
                "<Node ObjectType=\"0\" Name=\"\" Comment=\"\" SQLCommand=\"\" DLLName=\"\" DLLInterface=\"\" "
                "XMLFile=\"\" XMLPath=\"\" Flags=\"0\" PersistentData=\"\" ImportTableDefFile=\"\" "
                "ImportTableDefName=\"\">",
                "<FreeSelectionData/>",
                "<Fields/>",
                "<Params/>",
                "<Relations>",
                "<Relation Name=\"\" Comment=\"\" Type=\"1\" ParentTable=\"ParentTable\" ChildTable=\"ChildTable\" "
                "ParentUpdateRule=\"0\" ParentDeleteRule=\"1\" ChildUpdateRule=\"0\" ChildDeleteRule=\"0\" "
                "ParentFields=\"\" ChildFields=\"\" Flags=\"0\" PersistentData=\"\"/>",
                "</Relations>",
                "<RelationsToChild/>",
                "<Hierarchies/>",
                "<HierarchiesToChild/>",
                "<NodeUI X=\"0\" Y=\"0\" CX=\"0\" CY=\"0\" Synchronize=\"0\" Color=\"0\" ColorBack=\"0\" "
                "ColorHeader=\"0\" ColorHeaderSel=\"0\" ColorHeaderText=\"0\" ColorHeaderSelText=\"0\" "
                "ColorSelectedItem=\"0\" Moveable=\"1\" Selectable=\"1\" Visible=\"1\" Sizeable=\"1\"/>",
                "<NodeTablesForFreeSelect/>",
                "</Node>",
                "</ERModel>",
            }));
  CERMainProperty main(&module_);
  // The main property's display differs from a node's: it is not moveable by default and has
  // neither Synchronize nor the header colours.
  EXPECT_EQ(WriteOne(main), XmlLines({
                                "<ERModel>",
                                "<MainProperty Name=\"\" Autor=\"\" Password=\"\" DBNameProduction=\"\" "
                                "DBNameTest=\"\" ShowRelNames=\"0\">",
                                "<NodeUI X=\"0\" Y=\"0\" CX=\"0\" CY=\"0\" Color=\"0\" ColorBack=\"0\" Moveable=\"0\" "
                                "Selectable=\"1\" Visible=\"1\" Sizeable=\"1\"/>",
                                "</MainProperty>",
                                "</ERModel>",
                            }));
  // A new field and a new parameter differ in size: 255 for the field, 20 for the parameter.
  CERField field(&module_);
  CERParam param(&module_);
  EXPECT_EQ(field.GetTypeText(), "VarChar(255)");
  EXPECT_EQ(param.GetType(), 200);
  EXPECT_EQ(param.GetDefinedSize(), 20);
}

TEST_F(ERModelTest, TypeNamesAndClasses) {
  // One type code with its size and the expected answer of each of the four functions.
  struct Row {
    int32_t code;
    int32_t size;
    const char* text;
    bool with_size, string, date;
  };
  // The size shows in the text only for types that carry one: LongVarChar ignores the 9 though it
  // is a string type, and VarBinary prints its 4 though it is none. The date class is narrower
  // than the names suggest: 7 and 134 belong to it, 135 does not. An unlisted code such as 99
  // gives UNKNOWN.
  const Row rows[] = {
      {200, 255, "VarChar(255)", true, true, false},
      {201, 9, "LongVarChar", false, true, false},
      {99, 1, "UNKNOWN", false, false, false},
      {8, 12, "BSTR(12)", true, true, false},
      {7, 0, "Date", false, false, true},
      {135, 0, "DBTimeStamp", false, false, false},
      {134, 0, "DBTime", false, false, true},
      {205, 4, "LongVarBinary", false, false, false},
      {204, 4, "VarBinary(4)", true, false, false},
      {0, 0, "Empty", false, false, false},
  };
  for (const Row& row : rows) {
    // Names the type code in a failure message, as the checks below are the same for every row.
    SCOPED_TRACE(row.code);
    EXPECT_EQ(ADOTypeText(row.code, row.size), row.text);
    EXPECT_EQ(IsADOTypeWithSize(row.code), row.with_size);
    EXPECT_EQ(IsADOStringType(row.code), row.string);
    EXPECT_EQ(IsADODateType(row.code), row.date);
  }
}

// A node keeps its fields in a list and finds them by name through a map; each step below changes
// the list and checks that the map still agrees.
TEST_F(ERModelTest, FieldMapStaysTrueToTheList) {
  CERNode node(&module_);
  node.SetName("Kunden");
  CERField field(&module_);
  field.SetName("Name");
  field.SetComment("first");
  node.AddField(&field);
  field.SetComment("second");
  node.AddField(&field);
  field.SetName("Ort");
  // A null pointer is ignored, so the count below is 3 and not 4.
  node.AddField(nullptr);
  node.AddField(&field);
  ASSERT_EQ(node.GetFieldCount(), 3);
  // The caller keeps its object; the node holds copies.
  EXPECT_NE(node.GetField(0), &field);
  // Of two fields with one name the later is found, and names are case-sensitive.
  EXPECT_EQ(node.FindField("Name")->GetComment(), "second");
  EXPECT_EQ(node.FindField("name"), nullptr);

  // Removing the later of two fields of one name finds the earlier again.
  EXPECT_TRUE(node.RemoveField(1));
  ASSERT_NE(node.FindField("Name"), nullptr);
  EXPECT_EQ(node.FindField("Name")->GetComment(), "first");

  // A rename enters the field under its new name; removing it afterwards
  // leaves nothing behind.
  node.ItemRenameField("Kunden", "Name", "Nachname");
  EXPECT_EQ(node.FindField("Name"), nullptr);
  EXPECT_EQ(node.FindField("Nachname"), node.GetField(0));
  // The table name does not fit this node, so its field Ort keeps its name.
  node.ItemRenameField("Andere", "Ort", "Stadt");
  EXPECT_NE(node.FindField("Ort"), nullptr);
  EXPECT_TRUE(node.RemoveField(0));
  EXPECT_EQ(node.FindField("Nachname"), nullptr);
  // Removing the first field moved Ort from index 1 to 0, and the lookup follows.
  EXPECT_EQ(node.FindField("Ort"), node.GetField(0));

  // The count itself is the first index out of range; reading there gives null and removing is
  // refused.
  EXPECT_EQ(node.GetField(node.GetFieldCount()), nullptr);
  EXPECT_FALSE(node.RemoveField(node.GetFieldCount()));
  EXPECT_FALSE(node.RemoveField(-1));
  node.RemoveAllFields();
  EXPECT_EQ(node.FindField("Ort"), nullptr);
}

TEST_F(ERModelTest, RelationsPairFieldsAndMatchExactly) {
  CERRelation relation(true, &module_);
  // Three parent fields meet two child fields. Pairs are formed up to the shorter list, so C is
  // dropped and pair 1 is B with Y.
  relation.SetFieldLists("A@B@C", "X@Y");
  CStringEx parent, child;
  ASSERT_EQ(relation.GetFieldPairCount(), 2);
  EXPECT_TRUE(relation.GetFieldPair(1, parent, child));
  EXPECT_EQ(parent + child, "BY");
  // Past the end the pair is refused and the outputs stay.
  EXPECT_FALSE(relation.GetFieldPair(2, parent, child));
  EXPECT_FALSE(relation.GetFieldPair(-1, parent, child));
  EXPECT_EQ(parent + child, "BY");

  CERRelation none(false, &module_);
  // With no parent field there is nothing to pair X with.
  none.SetFieldLists("", "X");
  EXPECT_EQ(none.GetFieldPairCount(), 0);

  CERNode node(&module_);
  node.SetName("Customers");
  relation.SetName("R");
  relation.SetParentTable("Orders");
  // Both lists receive their own copy, so later changes to the local relation or to one list do
  // not reach the other.
  node.AddRelation(&relation);
  node.AddRelationToChild(&relation);
  CERRelation other(true, &module_);
  other.CopyFrom(&relation);
  other.ClearFieldPairs();
  // Only the last child field differs, Z instead of Y. Removal compares field pairs as well as
  // names, so this near match must leave the list alone.
  other.SetFieldLists("A@B", "X@Z");
  EXPECT_FALSE(node.RemoveRelation(&other));
  EXPECT_EQ(node.GetRelationCount(), 1);

  // Only a relation of the parent side claims its name.
  EXPECT_FALSE(node.GetRelation(0)->ItemCheckRelationName("ChildTable", "Orders", "", "R"));
  EXPECT_TRUE(node.GetRelationToChild(0)->ItemCheckRelationName("ChildTable", "Orders", "", "R"));
  // The lookup takes the relation's name with its child table; Orders is the parent table here and
  // finds nothing.
  EXPECT_EQ(node.FindRelationToChild("R", "ChildTable"), node.GetRelationToChild(0));
  EXPECT_EQ(node.FindRelationToChild("R", "Orders"), nullptr);

  // Renames the table wherever a relation refers to it, in both lists; the node's own name and the
  // child table differ from Orders and stay.
  node.RenameTable("Orders", "Order");
  EXPECT_EQ(node.GetName(), "Customers");
  EXPECT_EQ(node.FindRelation("R")->GetParentTable(), "Order");
  EXPECT_EQ(node.GetRelationToChild(0)->GetChildTable(), "ChildTable");
  // Order is now the parent table, so the parent half of the pair is renamed.
  node.GetRelation(0)->ItemRenameField("Order", "B", "B2");
  node.GetRelation(0)->GetFieldPair(1, parent, child);
  EXPECT_EQ(parent, "B2");
  node.GetRelation(0)->ItemRenameRelation("ChildTable", "Order", "R", "R2");
  EXPECT_EQ(node.GetRelation(0)->GetName(), "R2");
  // The stored copy has had the parent table Order since RenameTable, while the local relation
  // still says Orders. Removal succeeds only once the two agree again.
  EXPECT_FALSE(node.RemoveRelationToChild(&relation));
  relation.SetParentTable("Order");
  EXPECT_TRUE(node.RemoveRelationToChild(&relation));
  EXPECT_EQ(node.GetRelationToChild(0), nullptr);
}

// The diagram passes its values through the CERModelItem interface, and the node takes them over
// only while Synchronize is set.
TEST_F(ERModelTest, DisplayValuesFollowTheDiagramOnlyWhenSynchronised) {
  CERNode node(&module_);
  CERModelItem& item = node;
  item.ItemSetMoveable(false);
  item.ItemSetColor(5);
  item.ItemSetDisplayText("shown", 3);
  // Synchronize is off in a new node, so the three calls above left the defaults: moveable, colour
  // 0 and no text.
  EXPECT_TRUE(node.GetDisplay().Moveable);
  EXPECT_EQ(node.GetDisplay().Color, 0);
  EXPECT_EQ(node.GetDisplayText(), "");
  node.MutableDisplay().Synchronize = true;
  item.ItemSetMoveable(false);
  item.ItemSetColorSelectedItem(-2);
  item.ItemSetDisplayText("shown", 3);
  EXPECT_FALSE(node.GetDisplay().Moveable);
  EXPECT_EQ(node.GetDisplay().ColorSelectedItem, -2);
  EXPECT_EQ(node.GetDisplayNumber(), 3);
  EXPECT_EQ(item.ItemERNode(), &node);
  // A new node has an empty name, and the comparison treats that like any other name.
  EXPECT_TRUE(node.IsTableNamed(""));

  // The list ends as C and B: the rename replaces A in its place, the removal of A leaves those
  // two alone, and the repeated A adds no third entry.
  CERFreeSelectTables& tables = node.MutableFreeSelectTables();
  tables.AddTable("A");
  tables.AddTable("B");
  tables.AddTable("A");
  tables.ItemRenameTable("A", "C");
  tables.ItemRemoveTable("A");
  EXPECT_EQ(tables.GetCount(), 2);
  EXPECT_EQ(tables.GetTable(0), "C");
  EXPECT_TRUE(tables.Contains("B"));
  EXPECT_FALSE(tables.Contains("A"));
}

}  // namespace
}  // namespace vexo
