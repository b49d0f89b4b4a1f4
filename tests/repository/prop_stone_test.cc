/*
 * Checks property stones from their type table up to containers that are saved and loaded again. A
 * stone gets its starting properties from its type, and reading, adding, copying and file
 * functions then work on that list. The container tests write stones to XML text and compare what
 * a second container, and in one case Python's XML parser, gets back. Property order, numeric
 * codes and value types are part of what must survive.
 */
#include "repository/prop_stone.h"

#include <gtest/gtest.h>

#include "repository/prop_stone_types.h"
#include "repository/whole_file.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "support/xml_fixture.h"

namespace vexo {
namespace {

using test::XmlLines;

// Keeps the list order and any duplicates, so a comparison of the result also checks the order of
// the properties.
std::vector<int32_t> Codes(const CPropStone& stone) {
  std::vector<int32_t> codes;
  for (const CPropStoneProperty& property : stone.properties()) codes.push_back(property.Property);
  return codes;
}

TEST(PropStoneTypes, TableOrderNamesAndCodes) {
  EXPECT_EQ(GetPropStoneTypeCount(), 18);
  EXPECT_EQ(GetPropStoneTypeName(2), "PDF-Dokument");
  EXPECT_EQ(GetPropStoneTypeName(18), "");
  EXPECT_EQ(GetPropStoneTypeCode("Excel"), 110);
  // The name lookup is case-sensitive, and a name without a match gives 0.
  EXPECT_EQ(GetPropStoneTypeCode("excel"), 0);
  EXPECT_EQ(StripNonIdentifierChars("Drucken<br><font size=1>(hohe Auflösung)</font>"), "Drucken");
  EXPECT_EQ(StripNonIdentifierChars("Lok. Datei"), "LokDatei");
  // A lone tag loses only its brackets, whereas in the next case the text between two tags
  // disappears along with them.
  EXPECT_EQ(StripNonIdentifierChars("<b>"), "b");
  EXPECT_EQ(StripNonIdentifierChars("<b>x<i>"), "");
}

TEST(PropStone, PdfDefaultsKeepTheirTableOrder) {
  const CPropStone pdf(330, true);
  const std::vector<int32_t> codes = Codes(pdf);
  // Gives the position of a code in the list; a code that is absent gives the list's size, which
  // lies behind every real position.
  const auto at = [&](int32_t code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
  // The table is not sorted by code: 337 stands before 336 and 342 before 341. Sorting the
  // properties numerically would break this order.
  EXPECT_LT(at(337), at(336));
  EXPECT_LT(at(342), at(341));
  EXPECT_EQ(pdf.FindProperty("Erstellt mit")->expression.GetText(), "'Vexo-Layout, Designer'");
  EXPECT_EQ(pdf.GetTypeCategory(), 1);
  // The second constructor argument decides whether default expressions are filled in. With false
  // the property still exists, but its expression is empty.
  const CPropStone plain(330, false);
  EXPECT_TRUE(plain.FindProperty("Erstellt mit")->expression.GetText().empty());
}

TEST(PropStone, ReadingKnowsTheTemplatesOfItsType) {
  struct Case {
    int32_t stored;
    int32_t type;
  };
  // The stored types 115 and 2090 are read as type 0, while 1870 is kept. The type then decides
  // what happens to a stored property that its template lacks: type 0 takes "Extra" in, 1870 drops
  // it and keeps its six template properties.
  for (const Case c : {Case{115, 0}, Case{2090, 0}, Case{1870, 1870}}) {
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocument(XmlLines({"<Properties PropGroup=\"" + std::to_string(c.stored) + "\">",
                                               "<Property InternalName=\"Extra\" Property=\"77\" ValueType=\"200\" "
                                               "ValueValue=\"v\"/>",
                                               "</Properties>"})));
    document.FindElement(nullptr);
    CPropStone stone(nullptr);
    stone.ReadXML(document);
    EXPECT_EQ(stone.GetType(), c.type);
    if (c.type == 0) {
      EXPECT_EQ(Codes(stone), (std::vector<int32_t>{1, 77}));  // "Name" and the stored one
    } else {
      EXPECT_EQ(stone.properties().size(), 6u);
      EXPECT_EQ(stone.FindProperty("Extra"), nullptr);
    }
    // Filling a stone from XML must not count as a change by the user.
    EXPECT_FALSE(stone.IsModified());
  }
}

TEST(PropStone, PropertiesKeepTheirOrderAndValuesAsTheStoneGrows) {
  CPropStone stone(0, false);
  for (int i = 0; i < 40; ++i) {
    CPropStoneProperty property(0);
    property.InternalName = "P" + std::to_string(i);
    // The codes run from 100 to 139 alongside the names P0 to P39, so code 139 later has to find
    // the value 39.
    property.Property = 100 + i;
    ASSERT_TRUE(stone.AddProperty(&property));
    ASSERT_TRUE(stone.SetPropertyValue(property.InternalName, CTypedValue(static_cast<int32_t>(i))));
  }
  // A stone's own property added again: copied before the list grows.
  CPropStoneProperty* first = stone.FindProperty("P0");
  ASSERT_NE(first, nullptr);
  first->expression.SetText("'kept'");
  ASSERT_TRUE(stone.AddProperty(first));
  // Two starting properties, 40 added ones and the second P0 make 43. A name that is already
  // present is therefore appended again, neither refused nor merged.
  ASSERT_EQ(stone.properties().size(), 43u);  // "Name" and "Value" first
  const CPropStoneProperty& again = stone.properties().back();
  EXPECT_EQ(again.InternalName, "P0");
  EXPECT_EQ(again.Property, 100);
  EXPECT_EQ(again.GetValue().GetLong(), 0);
  EXPECT_EQ(again.expression.GetText(), "'kept'");
  EXPECT_EQ(again.owner, &stone);
  CTypedValue value;
  ASSERT_TRUE(stone.GetPropertyValueByCode(139, value));
  EXPECT_EQ(value.GetLong(), 39);

  // A copy has properties of its own.
  CPropStone copy(stone);
  ASSERT_EQ(copy.properties().size(), stone.properties().size());
  // Index 5 is P3, behind "Name", "Value" and P0 to P2. Its owner must be the copy; an owner
  // pointer taken over from the source would still lead to the other stone.
  EXPECT_EQ(copy.properties()[5].owner, &copy);
  ASSERT_TRUE(copy.SetPropertyValue(CStringEx("P4"), CTypedValue(int32_t{-4})));
  ASSERT_TRUE(stone.GetPropertyValue(CStringEx("P4"), value));
  EXPECT_EQ(value.GetLong(), 4);
  // Even after deleting, the "Name" property stays, so the list does not become empty.
  copy.DeleteProperties(true);
  ASSERT_EQ(copy.properties().size(), 1u);
  EXPECT_EQ(copy.properties()[0].InternalName, "Name");
}

TEST(PropStone, FilePropertiesComeFromTheNamedFile) {
  test::TempFolder folder;
  const std::string path = folder.Write("data.bin", "abc");
  CPropStone info(1870, false);
  // The file functions take their path from this property, so it has to be set before any of them
  // is applied.
  info.SetPropertyValue("Dateiname", CTypedValue(path.c_str()));
  ASSERT_TRUE(info.ApplyPropertyFunction(3));
  CTypedValue md5;
  info.GetPropertyValue("FileMD5", md5);
  EXPECT_EQ(md5.GetText(), ContentFingerprint("abc"));
  ASSERT_TRUE(info.ApplyPropertyFunction(5));
  CTypedValue length;
  info.GetPropertyValue("FileLength", length);
  // The length is stored as an integer, not as text; the three bytes of "abc" give 3.
  EXPECT_EQ(length.GetType(), AdoType::kInteger);
  EXPECT_EQ(length.GetLong(), 3);
  ASSERT_TRUE(info.ApplyPropertyFunction(4));
  CTypedValue date;
  info.GetPropertyValue("FileDatum", date);
  EXPECT_EQ(date.GetType(), AdoType::kDate);
  EXPECT_FALSE(info.ApplyPropertyFunction(0));  // not a file property
  info.SetPropertyValue("Dateiname", CTypedValue((folder / "missing").c_str()));
  EXPECT_FALSE(info.ApplyPropertyFunction(3));
  EXPECT_EQ(md5.GetText(), ContentFingerprint("abc"));
}

TEST(PropStoneContainer, TypedObjectsWalkTheStonesOfOneType) {
  CPropStoneContainer container;
  CPropStone first(1650, true);
  first.SetPropertyValue("Seitenzahl", CTypedValue(int32_t{1}));
  CPropStone second(1650, false);
  second.SetPropertyValue("Seitenzahl", CTypedValue(int32_t{2}));
  CPropStone transfer(1760, false);
  container.AddPropStone(&first);
  container.AddPropStone(&transfer);
  container.AddPropStone(&second);
  std::string text;
  container.SaveToString(text);
  CPropStoneContainer loaded;
  loaded.LoadFromString(text);
  ASSERT_EQ(loaded.stones().size(), 3u);
  CPropStone* a = loaded.GetPropStoneByType(1650, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(dynamic_cast<CPropStoneInDesignDocument*>(a), nullptr);
  // The previous result serves as the cursor: null starts the walk, and passing a stone continues
  // behind it. The 1760 stone in between is skipped, and null marks the end.
  CPropStone* b = loaded.GetPropStoneByType(1650, a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(loaded.GetPropStoneByType(1650, b), nullptr);
  // The 1760 stone was loaded, as the count of three shows, yet this lookup does not hand it out.
  EXPECT_EQ(loaded.GetPropStoneByType(1760, nullptr), nullptr);
  CPropStone* free_copy = loaded.GetPropStoneByType(0, nullptr);
  EXPECT_EQ(free_copy, nullptr);
}

// Rows as the panel sends them to the service: every value reads back the
// same through this reader and through Python's, tabs and line ends included.
TEST(PropStoneContainer, ValuesWithTabsAndLineEndsReadBackInAnyConformingReader) {
  // An XML parser turns a raw tab or line end inside an attribute into a space, so these
  // characters survive only when written as character references. The last value holds one
  // backslash and a semicolon.
  const std::vector<std::string> values = {"Pr\teise", "a\r\nb", "a\nb\rc", "\t", "<&>\"'", "x\\;y"};
  CPropStoneContainer container;
  for (const std::string& value : values) {
    CPropStone stone(0, false);
    stone.SetPropertyValue("Value", CTypedValue(std::string_view(value)));
    // The stone ends with this loop pass, before the container is saved, so the container must
    // keep a copy of its own.
    container.AddPropStone(&stone);
  }
  std::string text;
  container.SaveToString(text);
  CPropStoneContainer loaded;
  loaded.LoadFromString(text);
  ASSERT_EQ(loaded.stones().size(), values.size());
  std::string expected;
  for (size_t i = 0; i < values.size(); ++i) {
    CTypedValue value;
    ASSERT_TRUE(loaded.stones()[i]->GetPropertyValue(CStringEx("Value"), value));
    EXPECT_EQ(value.GetText(), values[i]);
    std::string hex;
    // Each byte becomes two hex digits, a tab for instance "09", so line ends inside a value
    // cannot disturb the comparison line by line. The cast keeps bytes above 127 from giving a
    // negative index.
    for (const char c : values[i]) {
      static const char* kDigits = "0123456789abcdef";
      hex += kDigits[static_cast<unsigned char>(c) >> 4];
      hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    expected += hex + "\n";
  }
  test::TempFolder folder;
  const std::string file = folder.Write("rows.xml", text);
  // Python prints one line per stone in document order and filters by name, because a stone
  // carries other properties besides "Value".
  const test::ToolResult python = test::RunTool(
      "python3", {"-c",
                  "import sys, xml.etree.ElementTree as t\n"
                  "for stone in t.parse(sys.argv[1]).getroot().iter('PropStone'):\n"
                  "    for p in stone.iter('Property'):\n"
                  "        if p.get('InternalName') == 'Value': print(p.get('ValueValue').encode().hex())\n",
                  file});
  ASSERT_EQ(python.exit_code, 0) << python.output;
  EXPECT_EQ(python.output, expected) << text;
}

}  // namespace
}  // namespace vexo
