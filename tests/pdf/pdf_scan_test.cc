/*
 * Exercises the functions that find keys, values and tokens in raw PDF text by feeding them short
 * literals. The key searches come first, then the readers that turn the value behind a key into a
 * number, rectangle, colour, string or name, then the edits, which change the string they are
 * given. Tokens, escapes, number texts and the cross-reference section follow. A failed lookup
 * shows as -1 or as an empty optional, depending on the function.
 */
#include "pdf/reader/pdf_scan.h"

#include <gtest/gtest.h>

#include "pdf/reader/pdf_file.h"

namespace vexo::pdf {
namespace {

TEST(PdfScan, KeysAreFoundOnlyWhereTheyAreKeysOfTheOwnDictionary) {
  struct Case {
    const char* text;
    const char* key;
    // -1 means that no integer was found for the key.
    int64_t value;
  };
  // The near misses differ: a longer key that starts with the wanted one, a key of a nested
  // dictionary, or key text inside a string, an array, a comment or stream data. In the /T row the
  // escaped parenthesis does not close the string and (x) nests in it, so the string runs to the
  // last parenthesis and 9 is read, not 5.
  const Case cases[] = {
      {"<< /Length 42 >>", "/Length", 42},
      {"<< /Length2 5 >>", "/Length", -1},
      {"<</Parent 3 0 R/P 7>>", "/P", 7},
      {"<< /Parent 3 0 R >>", "/P", -1},
      {"<< /A << /B << /Length 3 >> >> >>", "/Length", -1},
      {"<< /A << /Length 3 >> /Length 4 >>", "/Length", 4},
      {"<< /T (a /Length 5 \\) (x) ) /Length 9 >>", "/Length", 9},
      {"<< /X [/Length 4 [/Length 5]] /Length 6>>", "/Length", 6},
      {"<< /N /Length /Length 8 >>", "/Length", 8},  // a name as a value is no key
      {"<< /C <414243> % /Length 1\n/Length 2 >>", "/Length", 2},
      {"7 0 obj\n<< /Length 3 >>stream\n/Length 5\nendstream endobj", "/Length", 3},
      {"7 0 obj << /Type /XObject >>\nstream\n/Length 5\nendstream endobj", "/Length", -1},
      {"/F1 5 0 R /Size -12", "/Size", -12},
  };
  for (const Case& c : cases) EXPECT_EQ(GetIntValue(c.text, c.key), c.value) << c.text;
  EXPECT_FALSE(FindDictKey("<< /Type /Page >>", "/Typ"));
  // FindKey gives the offset of the key's slash, here 17, past the nested /K at 9. FindArrayKey
  // gives the offset just behind the key, 19. FindNumberKey finds nothing, because the outer value
  // is an array and the nested 1 does not count.
  EXPECT_EQ(FindKey("<< /A << /K 1 >> /K [2] >>", "/K"), 17);
  EXPECT_EQ(FindArrayKey("<< /A << /K 1 >> /K [2] >>", "/K"), 19);
  EXPECT_EQ(FindNumberKey("<< /A << /K 1 >> /K [2] >>", "/K"), -1);
  // The result counts from the start of the text, not from the offset 2 where the search begins.
  EXPECT_EQ(FindKeyFrom("/K 1 /L 2", 2, "/L"), 5);
}

TEST(PdfScan, ValuesBehindKeys) {
  // Starts at a value that neither call below produces, so both 0 and -1 prove that the function
  // wrote it.
  int32_t generation = -2;
  EXPECT_EQ(GetReference("<< /Pages 12 0 R >>", "/Pages", &generation), 12);
  EXPECT_EQ(generation, 0);
  EXPECT_EQ(GetReference("<< /Pages 0 0 R >>", "/Pages", &generation), -1);
  EXPECT_EQ(generation, -1);
  EXPECT_EQ(GetReference("<< /Count 3 /Kids [] >>", "/Count"), -1);

  const PdfRect box = GetRectValue("<< /MediaBox [0 0 595 842] >>", "/MediaBox");
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 842);
  EXPECT_EQ(box.bottom, 0);
  EXPECT_EQ(box.right, 595);
  // One entry that is no number spoils the whole rectangle: the top reads 0 although 842 is valid.
  EXPECT_EQ(GetRectValue("<< /MediaBox [0 0 /x 842] >>", "/MediaBox").top, 0);

  const PdfRgb colour = GetColorValue("<< /BG [1 0.5 0] >>", "/BG");
  EXPECT_EQ(colour.green, 0.5);
  EXPECT_EQ(GetColorValue("<< /BG [1 -0.5 0] >>", "/BG").red, -1);

  EXPECT_EQ(GetStringValue("<< /T (a (b) c\\) d) >>", "/T").value(), "a (b) c\\) d");
  EXPECT_EQ(GetHexStringValue("<< /ID [<0A1B> <FF>] >>", "/ID").value(), "0A1B");
  // The bytes come decoded and from the first string of the array, while GetHexStringValue above
  // hands out the digits as written.
  EXPECT_EQ(GetStringBytes("<< /ID [<0A1B> <FF>] >>", "/ID").value(), "\x0A\x1B");
  EXPECT_EQ(GetStringBytes("<< /T (x\\051\\\\) >>", "/T").value(), "x)\\");
  EXPECT_EQ(GetNameValue("<< /Subtype/Type1>>", "/Subtype").value(), "/Type1");
  EXPECT_FALSE(GetNameValue("<< /Subtype 5 >>", "/Subtype"));
}

// A key that stands twice is read as its last copy, whatever kind of value
// either copy holds; an edit leaves one copy.
TEST(PdfScan, DuplicatedKeysAreReadAsTheirLastCopy) {
  const std::string text = "<< /Helv 5 0 R /T (alt) /Helv 9 0 R /N 1 /T <4E4555> /N /Name >>";
  EXPECT_EQ(GetReference(text, "/Helv"), 9);
  EXPECT_EQ(GetStringBytes(text, "/T").value(), "NEU");
  // The last /T is a hex string, and the search does not fall back to the earlier literal one.
  EXPECT_FALSE(GetStringValue(text, "/T"));
  EXPECT_EQ(GetIntValue(text, "/N"), -1);
  EXPECT_EQ(GetNameValue(text, "/N").value(), "/Name");
  EXPECT_EQ(FindAllDictKeys(text, "/Helv").size(), 2U);
  const auto span = FindValueSpan(text, "/Helv");
  ASSERT_TRUE(span);
  EXPECT_EQ(text.substr(span->first, span->second - span->first), "9 0 R");

  std::string edited = text;
  ASSERT_TRUE(SetDictionaryValue(edited, "/Helv", "7 0 R"));
  EXPECT_EQ(FindAllDictKeys(edited, "/Helv").size(), 1U);
  EXPECT_EQ(GetReference(edited, "/Helv"), 7);
  ASSERT_TRUE(RemoveDictionaryEntry(edited, "/T"));
  EXPECT_FALSE(FindDictKey(edited, "/T"));
  EXPECT_EQ(GetNameValue(edited, "/N").value(), "/Name");
}

TEST(PdfScan, TokensAndStrings) {
  size_t position = 0;
  EXPECT_EQ(NextToken("  /Name next", position), "/Name");
  EXPECT_EQ(position, 7u);
  position = 0;
  const std::string_view text = "[1 [2 (])] 3] (a\\)b) <<x>>";
  // The bracket inside the parentheses belongs to a string, so it does not close the inner array.
  EXPECT_EQ(NextToken(text, position), "[1 [2 (])] 3]");
  EXPECT_EQ(NextToken(text, position), "(a\\)b)");
  EXPECT_EQ(NextToken(text, position), "<<x>>");
  EXPECT_EQ(NextToken(text, position), "");

  // Covers each kind of escape in one pass: parentheses, octal 101 for "A", a newline, a doubled
  // backslash, an unknown escape that loses its backslash, and a lone backslash at the end that
  // stays.
  std::string escaped = "\\(a\\)\\101\\n\\\\\\q\\";
  UnescapePdfString(escaped);
  EXPECT_EQ(escaped, "(a)A\n\\q\\");

  EXPECT_EQ(ParseHex("1aF"), 0x1AF);
  EXPECT_EQ(ParseHex("1G"), 0);
  EXPECT_EQ(ParseOctal("017"), 15);
  EXPECT_EQ(ParseOctal("08"), 0);
  std::string hex = "0FFF";
  IncrementHexText(hex);
  EXPECT_EQ(hex, "1000");
  hex = "FF";
  IncrementHexText(hex);
  EXPECT_EQ(hex, "100");
  std::string lower = "abc/Z";
  ToUpperText(lower);
  EXPECT_EQ(lower, "ABC/Z");

  // The offset is that of the name behind its slash: /F1 stands at 14, so 15. /F10 at 3 is passed
  // over as a longer name.
  EXPECT_EQ(FindFontInContent("BT /F10 12 Tf /F1 9 Tf ET", "F1"), 15);
  EXPECT_EQ(FindImageInContent("q (/Im1) Tj Q", "/Im1"), -1);
}

TEST(PdfScan, CrossReferenceSectionRunsThroughTheTrailer) {
  const std::string file =
      "junk xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /ID [<01> <02>] /X << >> >>\nstartxref";
  const auto section = FindXrefSection(file, 5);
  ASSERT_TRUE(section);
  EXPECT_EQ(section->substr(0, 4), "xref");
  EXPECT_EQ(section->substr(section->size() - 8), "<< >> >>");
  EXPECT_FALSE(FindXrefSection(file, 5, 40));
  // The offset must point at the keyword itself; the function does not search onward from "junk".
  EXPECT_FALSE(FindXrefSection(file, 0));
}

}  // namespace
}  // namespace vexo::pdf
