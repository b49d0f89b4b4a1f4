/*
 * Checks how delimited text is split into fields and how whole files are opened, decoded and
 * indexed by line. Files are written into a temporary folder, either by Python's csv module or
 * from literal bytes, and then read through the reader's line and field lookups. The encoding is
 * recognised by the byte-order mark, and a file without one is decoded with the ANSI code page.
 * Several tests open one file after another with the same reader, so they also cover replacing its
 * earlier state.
 */
#include "foundation/delimited_text_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Reads a fixed number of fields from each line. GetField gives an empty string past the end of a
// line, so short rows are filled up, and surplus fields go unseen unless the field count is
// checked as well.
Table ReadAll(CDelimitedTextReader& reader, int fields) {
  Table table;
  for (int line = 0; line < reader.GetLineCount(); ++line) {
    std::vector<std::string> row;
    for (int field = 0; field < fields; ++field) row.push_back(reader.GetField(line, field));
    table.push_back(row);
  }
  return table;
}

// Escapes tab, quote and backslash and copies other bytes as they are, which is enough for UTF-8
// text. A cell with a line break or another control character would give invalid JSON.
std::string Json(const Table& table) {
  std::string out = "[";
  for (const auto& row : table) {
    // The text holds just the opening bracket before the first row, so a size above 1 means that a
    // comma is due.
    out += out.size() > 1 ? ",[" : "[";
    for (size_t i = 0; i < row.size(); ++i) {
      out += i ? ",\"" : "\"";
      for (const char c : row[i]) {
        if (c == '\t') {
          out += "\\t";
          continue;
        }
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
      }
      out += '"';
    }
    out += ']';
  }
  return out + "]";
}

// Python's csv writer stores the table, so the files come from a program
// other than ours. UTF-16 files carry their byte-order mark.
const char kWriter[] = R"(
import csv, json, sys
path, encoding, delimiter = sys.argv[1], sys.argv[2], sys.argv[3]
table = json.loads(sys.stdin.buffer.read().decode("utf-8"))
with open(path, "w", newline="", encoding=encoding) as out:
    if encoding.startswith("utf-16"):
        out.write("\ufeff")
    csv.writer(out, delimiter=delimiter, quotechar='"', lineterminator="\r\n").writerows(table)
)";

TEST(CDelimitedTextReader, OneTableReadsBackEqualInEveryEncodingWithSemicolonAndTab) {
  // Every character here exists in code page 1252, so all four encodings can store the table. The
  // cells with a semicolon and a tab make the writer quote under one delimiter or the other. One
  // literal is broken before its final e because a hex escape would otherwise take that letter as
  // another digit.
  const Table table = {
      {"Nummer", "Name", "Ort", "Bemerkung"},
      {"", "", "M\xC3\xBCnchen", "erste Felder leer"},
      {"",
       "Gr\xC3\xB6\xC3\x9F"
       "e",
       "", "Preis \xE2\x82\xAC 5"},
      {"3", "mit ; Semikolon", "mit \t Tab", "sagt \"hallo\""},
      {"4", " Leerzeichen ", "\xC3\x84rger", ""},
  };
  test::TempFolder folder;
  const struct {
    const char* python;
    CDelimitedTextReader::Kind kind;
  } encodings[] = {
      {"cp1252", CDelimitedTextReader::Kind::kAnsi},
      {"utf-8-sig", CDelimitedTextReader::Kind::kUtf8},
      {"utf-16-le", CDelimitedTextReader::Kind::kUtf16Le},
      {"utf-16-be", CDelimitedTextReader::Kind::kUtf16Be},
  };
  for (const char* delimiter : {";", "\t"}) {
    for (const auto& encoding : encodings) {
      SCOPED_TRACE(std::string(encoding.python) + (delimiter[0] == '\t' ? " TAB" : " ;"));
      const std::string path = folder / (std::string(encoding.python) + ".csv");
      const test::ToolResult written =
          test::RunTool("python3", {"-c", kWriter, path, encoding.python, delimiter}, Json(table));
      ASSERT_EQ(written.exit_code, 0) << written.output;

      CDelimitedTextReader reader;
      reader.SetDelimiter(static_cast<char16_t>(delimiter[0]));
      // Needed for the cp1252 file, the one without a byte-order mark; the other three are
      // recognised by theirs.
      reader.SetAnsiCodePage(1252);
      ASSERT_TRUE(reader.Open(path));
      EXPECT_EQ(reader.GetKind(), encoding.kind);
      EXPECT_EQ(reader.ComputeFieldCount(false), 4);
      EXPECT_EQ(reader.GetLineCount(), 5);
      EXPECT_EQ(ReadAll(reader, 4), table);
      // Valid lines are 0 to 4 and valid fields 0 to 3. Positions outside them, even negative
      // ones, give an empty string.
      EXPECT_EQ(reader.GetField(5, 0), "");
      EXPECT_EQ(reader.GetField(1, 4), "");
      EXPECT_EQ(reader.GetField(1, -1), "");
    }
  }
}

TEST(SplitArguments, FollowsTheQuotingRules) {
  // Empty text has no fields, but a lone separator has two empty ones. Quotes may open in the
  // middle of a field, so a"b;c"d is the single field ab;cd. A doubled quote inside quotes stands
  // for one, and an unclosed quote runs to the end of the text.
  const struct {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {"a;;b;", {"a", "", "b", ""}},
      {"\"x;y\" z;w", {"x;y z", "w"}},
      {"\"say \"\"hi\"\"\";2", {"say \"hi\"", "2"}},
      {"a\"b;c\"d;e", {"ab;cd", "e"}},
      {" a ; b ", {" a ", " b "}},
      {";", {"", ""}},
      {"\"open;end", {"open;end"}},
  };
  // Shared by all cases, so each call has to replace the fields of the one before.
  CArgumentList list;
  for (const auto& c : cases) {
    EXPECT_EQ(SplitArguments<char>(c.text, CSplitSettings{}, list), static_cast<int>(c.fields.size())) << c.text;
    std::vector<std::string> fields;
    for (int i = 0; i < list.Count(); ++i) fields.emplace_back(list[i]);
    EXPECT_EQ(fields, c.fields) << c.text;
  }
  CArgumentListW wide;
  EXPECT_EQ(SplitArguments<char16_t>(u"\"a|b\"|c", CSplitSettingsW{u'|', u'"'}, wide), 2);
  EXPECT_EQ(wide[0], u"a|b");
  EXPECT_EQ(wide[1], u"c");
}

TEST(CDelimitedTextReader, IndexesLinesAndDropsEmptyOnes) {
  test::TempFolder folder;
  CDelimitedTextReader reader;
  ASSERT_TRUE(reader.Open(folder.Write("a.csv", "a;b\r\n\r\n\nc;d")));
  EXPECT_EQ(reader.GetLineCount(), 2);
  EXPECT_EQ(reader.GetField(1, 1), "d");
  EXPECT_EQ(reader.GetField(0, 0), "a");

  // A line break ends the record even inside quotes.
  ASSERT_TRUE(reader.Open(folder.Write("q.csv", "\"x\ny\";z\n")));
  EXPECT_EQ(reader.GetLineCount(), 2);
  EXPECT_EQ(reader.GetField(0, 0), "x");
  // The second line is y";z. Its quote opens after y and never closes, so the semicolon belongs to
  // the text and the line has one field.
  EXPECT_EQ(reader.GetField(1, 0), "y;z");

  ASSERT_TRUE(reader.Open(folder.Write("lead.csv", "\r\n1;2;3\n  4;5  \n")));
  EXPECT_EQ(reader.GetLineCount(), 3);
  EXPECT_EQ(reader.ComputeFieldCount(true), 0);
  EXPECT_EQ(reader.ComputeFieldCount(false), 3);
  EXPECT_EQ(reader.GetField(2, 0), "4");
  EXPECT_EQ(reader.GetField(2, 1), "5");
}

// Walking the folder opens a descriptor that is counted too, so only differences between two calls
// mean anything.
size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(CDelimitedTextReader, ReleasesTheFileWhenRefusingUtf32AndWhenDestroyed) {
  test::TempFolder folder;
  // The explicit length keeps the zero bytes, at which a plain C string would end. The first two
  // bytes equal the UTF-16 little-endian mark, so only the two zeros after them tell UTF-32 apart.
  const std::string utf32 = folder.Write("u32.csv", std::string("\xFF\xFE\0\0a\0\0\0", 8));
  const std::string plain = folder.Write("plain.csv", "a;b\n");
  const size_t before = OpenDescriptors();
  {
    CDelimitedTextReader refused;
    EXPECT_FALSE(refused.Open(utf32));
    // The refused reader is still alive here, so Open itself must have given the file back, not
    // the destructor.
    EXPECT_EQ(OpenDescriptors(), before);
    CDelimitedTextReader open;
    ASSERT_TRUE(open.Open(plain));
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(CDelimitedTextReader, ConvertsByKindAndRefusesUtf32) {
  test::TempFolder folder;
  CDelimitedTextReader reader;
  ASSERT_TRUE(reader.Open(folder.Write("u8.csv", "\xEF\xBB\xBF\xC3\xA4;x")));
  EXPECT_EQ(reader.GetField(0, 0), "\xC3\xA4");
  reader.SetAnsiCodePage(1252);
  ASSERT_TRUE(reader.Open(folder.Write("ansi.csv", "\xE4;\x80")));
  EXPECT_EQ(reader.GetField(0, 0), "\xC3\xA4");
  EXPECT_EQ(reader.GetField(0, 1), "\xE2\x82\xAC");
  // Valid UTF-8 without a byte-order mark is still ANSI.
  ASSERT_TRUE(reader.Open(folder.Write("nobom.csv", "\xC3\xA4")));
  // Each byte is decoded by itself: C3 becomes U+00C3 and A4 becomes U+00A4, which take two bytes
  // each in UTF-8.
  EXPECT_EQ(reader.GetField(0, 0), "\xC3\x83\xC2\xA4");

  EXPECT_FALSE(reader.Open(folder.Write("u32.csv", std::string("\xFF\xFE\0\0a\0\0\0", 8))));
  // A failed Open also clears the kind left by the file opened before.
  EXPECT_EQ(reader.GetKind(), CDelimitedTextReader::Kind::kNone);
  EXPECT_FALSE(reader.Open(folder.Write("u32be.csv", std::string("\0\0\xFE\xFF\0\0\0a", 8))));
  EXPECT_FALSE(reader.Open(folder / "missing.csv"));
  EXPECT_FALSE(reader.Open(""));
  EXPECT_EQ(reader.GetField(0, 0), "");

  // An empty file is not an error: it opens and has no lines.
  ASSERT_TRUE(reader.Open(folder.Write("empty.csv", "")));
  EXPECT_EQ(reader.GetLineCount(), 0);
  EXPECT_EQ(reader.ComputeFieldCount(false), 0);
  EXPECT_EQ(reader.GetField(0, 0), "");
  EXPECT_TRUE(reader.Close());
  EXPECT_EQ(reader.GetFieldCount(), 0);
}

}  // namespace
}  // namespace vexo
