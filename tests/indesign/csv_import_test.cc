/*
 * Imports small delimited files into SQLite databases and reads the results back with the sqlite3
 * command line tool, so that the database is judged by a separate program. Import sets up a reader
 * and hands it to ImportCsvIntoSQLite, whose returned text is compared with the expected message;
 * Query then reads the table from the same database file. Databases are reused within a test,
 * which shows that a good import replaces the old table and a failed one leaves it alone.
 */
#include "indesign/ui/csv_import.h"

#include <gtest/gtest.h>

#include "foundation/delimited_text_reader.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// High byte first, so U+00E4 becomes 00 E4 behind the mark FE FF.
std::string Utf16Be(const std::u16string& text) {
  std::string bytes = "\xFE\xFF";
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

// A reader that failed to open is still passed on, which is how the open error reaches the caller.
// The fields are counted last, since the count depends on the delimiter and the quote character.
// Code page 1252 is set for each opened file, yet files with a byte order mark must still be read
// in their own encoding.
CStringEx Import(const std::string& file, const std::string& database, bool names, char16_t delimiter = u';') {
  CDelimitedTextReader reader;
  if (reader.Open(file)) {
    reader.SetAnsiCodePage(1252);
    reader.SetDelimiter(delimiter);
    reader.SetQuoteChar(u'"');
    reader.ComputeFieldCount(names);
  }
  return ImportCsvIntoSQLite(reader, database, names);
}

std::string Query(const std::string& database, const std::string& sql) {
  const test::ToolResult result = test::RunTool("sqlite3", {"-separator", "|", database, sql});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

TEST(CsvImportTest, TextFilesIn1252Utf8AndUtf16WithSqlInAHeaderCellAreReadBackBySqlite) {
  test::TempFolder folder;
  const std::string database = folder / "import.db";
  // The same table in three encodings. The doubled quote in the header stands for one quote, which
  // would end a quoted SQL identifier early if it were not escaped again.
  const struct {
    const char* name;
    std::string bytes;
  } kFiles[] = {
      {"ansi.csv", "id;\"n\"\"); DROP TABLE x; --\";K\xE4se\r\n1;a;\xE4\r\n2;b;c\r\n"},
      {"utf8.csv", "\xEF\xBB\xBFid;\"n\"\"); DROP TABLE x; --\";K\xC3\xA4se\r\n1;a;\xC3\xA4\r\n2;b;c\r\n"},
      {"utf16.csv", Utf16Be(u"id;\"n\"\"); DROP TABLE x; --\";K\u00E4se\r\n1;a;\u00E4\r\n2;b;c\r\n")},
  };
  // All three files go into one database; two rows after each import, not four or six, show that
  // the table is replaced.
  for (const auto& file : kFiles) {
    EXPECT_EQ(Import(folder.Write(file.name, file.bytes), database, true), "") << file.name;
    EXPECT_EQ(Query(database, "SELECT name FROM pragma_table_info('ImportedTable');"),
              "id\nn\"); DROP TABLE x; --\nKäse\n")
        << file.name;
    EXPECT_EQ(Query(database, "SELECT * FROM ImportedTable;"), "1|a|ä\n2|b|c\n") << file.name;
  }
}

TEST(CsvImportTest, ColumnsAreNumberedWithoutNamesAndShortLinesGiveEmptyTexts) {
  test::TempFolder folder;
  const std::string database = folder / "import.db";
  // The lines have 2, 3 and 1 fields, so the longest one gives three columns. Without names the
  // first line is data.
  EXPECT_EQ(Import(folder.Write("a.csv", "a\tb\r\nc\td\te\r\nf\r\n"), database, false, u'\t'), "");
  EXPECT_EQ(Query(database, "SELECT name FROM pragma_table_info('ImportedTable');"), "Field0\nField1\nField2\n");
  EXPECT_EQ(Query(database, "SELECT Field0, Field1, Field2 FROM ImportedTable;"), "a|b|\nc|d|e\nf||\n");
  // A column whose header cell is empty is written too.
  EXPECT_EQ(Import(folder.Write("b.csv", "x;;z\r\n1;2;3\r\n"), database, true), "");
  // Selecting * avoids having to know what the unnamed column is called.
  EXPECT_EQ(Query(database, "SELECT * FROM ImportedTable;"), "1|2|3\n");
}

TEST(CsvImportTest, AFailedImportLeavesTheOldDatabase) {
  test::TempFolder folder;
  const std::string database = folder / "import.db";
  ASSERT_EQ(Import(folder.Write("good.csv", "a;b\r\n1;2\r\n"), database, true), "");
  // Each case fails at a different point: a duplicate column name, no content, and an encoding the
  // reader refuses. The last one needs its length of 8, as the bytes contain zeros that would
  // otherwise end the string.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } kCases[] = {
      {"twice.csv", "a;a\r\n1;2\r\n", "Error in CreateTable!"},
      {"empty.csv", "", "Nothing in CSV file!"},
      {"utf32.csv", std::string("\xFF\xFE\0\0a\0\0\0", 8), "Error on CSV file open!"},
  };
  for (const auto& test_case : kCases) {
    EXPECT_EQ(Import(folder.Write(test_case.name, test_case.bytes), database, true), test_case.message);
    EXPECT_EQ(Query(database, "SELECT * FROM ImportedTable;"), "1|2\n") << test_case.name;
  }
  EXPECT_EQ(Import(folder / "missing.csv", database, true), "Error on CSV file open!");
  // A database that cannot be written leaves nothing behind.
  EXPECT_EQ(Import(folder / "good.csv", folder / "no/such/folder/x.db", true), "Error in InitialiseDatabase!");
}

}  // namespace
}  // namespace vexo
