// The key mapping resolves key fields through the project's key file, with
// the values that xmllint finds in it.
#include "engine/run/key_mapping_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

// Builds the key file that the tests load: two records whose Text the caller sets, one whose Land
// holds an apostrophe, and a second table that uses Nr 42 again. Both values go in unescaped, so
// they must be valid XML text. The last letter of the second table's name is spelt \x65 because a
// plain e after \x9f would be read as a further hex digit of that escape.
std::string KeyFile(const char* value42, const char* valueZero) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tables>\n"
             " <table name=\"Farbe\">\n"
             "  <record><Nr>42</Nr><Land>DE</Land><Text>") +
         value42 +
         "</Text></record>\n"
         "  <record><Nr>0</Nr><Land>DE</Land><Text>" +
         valueZero +
         "</Text></record>\n"
         "  <record><Nr>7</Nr><Land>O'Neil</Land><Text>irisch</Text></record>\n"
         " </table>\n"
         " <table name=\"Gr\xc3\xb6\xc3\x9f\x65\"><record><Nr>42</Nr><Text>XL</Text></record></table>\n"
         "</tables>\n";
}

CKeyValuePair Key(const char* column, const CTypedValue& value) { return {CStringEx(column), value}; }

CTypedValue Number(int32_t n) {
  CTypedValue v;
  v.SetLong(n);
  return v;
}

CTypedValue Text(const char* text) {
  CTypedValue v;
  v.SetString(text);
  return v;
}

// Folds both outcomes of Lookup into one string, so that a single comparison tells a value from a
// refusal. A lookup that succeeds without a value gives "", not a text starting with "failed: ".
std::string Look(CKeyMappingTable& table, const char* name, const std::vector<CKeyValuePair>& keys) {
  CTypedValue value;
  if (!table.Lookup(CStringEx(name), CStringEx("Text"), keys, value)) return "failed: " + table.GetLastError();
  return value.GetText();
}

TEST(KeyMappingTable, ResolvesKeysFromAnAbsolutePathWithUmlauts) {
  test::TempFolder folder;
  const std::string file = folder.Write("Schl\xc3\xbcssel/keys.xml", KeyFile("rot \xc3\xa4", "schwarz"));
  // xmllint reads the same file independently, so the expected value does not rest on the code
  // under test.
  std::string judged =
      test::RunTool("xmllint", {"--xpath", "string(/tables/table[@name='Farbe']/record[Nr='42']/Text)", file}).output;
  // The tool ends its output with a line end that is not part of the value.
  if (!judged.empty() && judged.back() == '\n') judged.pop_back();
  CKeyMappingTable table;
  ASSERT_TRUE(table.Load(CStringEx(folder / "Schl\xc3\xbcssel"), CStringEx("keys.xml")));
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Number(42))}), judged);
  // 0 is a key like 42 and must not be taken for a missing one.
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Number(0))}), "schwarz");
  // Blanks around a text key do not keep it from matching the number in the file.
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Text(" 42 ")), Key("Land", Text("DE"))}), judged);
  // The apostrophe would end an XPath literal that is quoted with apostrophes.
  EXPECT_EQ(Look(table, "Farbe", {Key("Land", Text("O'Neil"))}), "irisch");
  EXPECT_EQ(Look(table, "Gr\xc3\xb6\xc3\x9f\x65", {Key("Nr", Number(42))}), "XL");
  // No record: an empty value, and the reason.
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Number(5))}), "");
  // Look returned "" and not "failed: ", so Lookup itself succeeded and still left this reason
  // behind.
  EXPECT_EQ(table.GetLastError(), "Es wurde kein Umschlüsselungswert gefunden.");
  EXPECT_EQ(Look(table, "Farbe", {}), "failed: Es sind keine Zugriffsschlüssel definiert.");
  // A column that is no element name must be refused; only the prefix is compared, which leaves
  // the wording open.
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr']/x", Number(1))}).substr(0, 7), "failed:");

  // Loaded again from a changed file, it gives the new values.
  folder.Write("Schl\xc3\xbcssel/keys.xml", KeyFile("blau", "wei\xc3\x9f"));
  // The second Load comes without a Drop before it, on the same path, so values kept from the
  // first file would show here.
  ASSERT_TRUE(table.Load(CStringEx(folder / "Schl\xc3\xbcssel"), CStringEx("keys.xml")));
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Number(42))}), "blau");
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Number(0))}), "wei\xc3\x9f");
  EXPECT_TRUE(table.Drop());
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Number(42))}), "failed: Objekt wurde nicht korrekt initialisiert.");
}

TEST(KeyMappingTable, AFileThatDoesNotLoadIsTheLookupsError) {
  test::TempFolder folder;
  CKeyMappingTable table;
  EXPECT_FALSE(table.Load(CStringEx(folder.path().string()), CStringEx("")));
  // Load refuses an empty file name at once but accepts a missing file, whose error comes with the
  // first lookup.
  ASSERT_TRUE(table.Load(CStringEx(folder.path().string()), CStringEx("missing.xml")));
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Number(42))}), "failed: X-Error: XML file not found");
  folder.Write("cut.xml", "<tables><table name=\"Farbe\">");
  ASSERT_TRUE(table.Load(CStringEx(folder.path().string()), CStringEx("cut.xml")));
  EXPECT_EQ(Look(table, "Farbe", {Key("Nr", Number(42))}).substr(0, 15), "failed: X-Error");
}

}  // namespace
}  // namespace vexo::engine
