#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "links_project.h"
#include "shop_project.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

using test::RecordingListener;

// Batches keyed by a text and a date, and their items. The keys hold
// quotes, dots, backslashes and NULL; the days are spelt as `day` gives
// them (a printf form of the day of the month).
std::string BatchSql(const char* day) {
  const auto d = [day](int n) {
    char text[40];
    std::snprintf(text, sizeof text, day, n);
    return "'" + std::string(text) + "'";
  };
  return "CREATE TABLE Batch(Code TEXT, Day DATE, Label TEXT);"
         "CREATE TABLE Item(Id INTEGER PRIMARY KEY, BatchCode TEXT, BatchDay DATE, Name TEXT);"
         "INSERT INTO Batch VALUES('O''Brien'," +
         d(1) + ",'b1'),('St. John'," + d(1) + ",'b2'),('a\\b'," + d(2) + ",'b3'),(NULL," + d(1) +
         ",'b4'),('St. John'," + d(2) + ",'b5');INSERT INTO Item VALUES(1,'O''Brien'," + d(1) +
         ",'i1'),(2,'O''Brien'," + d(2) + ",'i2'),(3,'St. John'," + d(1) + ",'i3'),(4,'St. John'," + d(2) +
         ",'i4'),(5,'a\\b'," + d(2) + ",'i5'),(6,NULL," + d(1) + ",'i6'),(7,'St. John'," + d(1) + ",'i7'),(8,'a.b'," +
         d(2) + ",'i8');";
}

std::string WriteProject(const std::filesystem::path& root, const char* day) {
  const std::string project =
      test::WriteLinksProject(root, "DBTypeToUse=\"7\" SQLite_DatabaseFileName=\"links.db\"", 7);
  const test::ToolResult made = test::RunTool("sqlite3", {(root / "links.db").string(), BatchSql(day)});
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return project;
}

TEST(RelationFilters, BothDirectionsWithTwoColumnKeysGiveTheRowsOfAJoin) {
  struct Case {
    std::string ifs;
    std::string outer_field;
    std::string inner_field;
    std::string join;
  };
  const std::vector<Case> cases = {
      {"Down", "Label", "Name",
       "SELECT b.Label || ' ' || i.Name FROM Batch b JOIN Item i ON i.BatchCode = b.Code AND i.BatchDay = b.Day "
       "ORDER BY b.Label, i.Name"},
      {"DownUnsorted", "Label", "Name",
       "SELECT b.Label || ' ' || i.Name FROM Batch b JOIN Item i ON i.BatchCode = b.Code AND i.BatchDay = b.Day "
       "ORDER BY b.rowid, i.Name"},
      {"DownWhere", "Label", "Name",
       "SELECT b.Label || ' ' || i.Name FROM Batch b JOIN Item i ON i.BatchCode = b.Code AND i.BatchDay = b.Day "
       "ORDER BY b.Label, i.Name"},
      {"Up", "Name", "Label",
       "SELECT i.Name || ' ' || b.Label FROM Item i JOIN Batch b ON i.BatchCode = b.Code AND i.BatchDay = b.Day "
       "ORDER BY i.Name, b.Label"},
  };
  // The parent's day is a date whether its rows come as a whole table
  // (DownUnsorted) or from a general query (sorted); the filter matches the
  // day as the file spells it: ISO, ISO with a time, without seconds and with
  // milliseconds, the engine's own form with and without a time, and the
  // regional form.
  const char* const days[] = {
      "2024-03-%02d",       "2024-03-%02d 10:30:00",     "03/%02d/2024 00:00:00", "%02d.03.2024", "03/%02d/2024",
      "2024-03-%02d 10:30", "2024-03-%02d 10:30:00.000", "2024-03-%02dT10:30:00", "3/%d/2024"};
  for (const char* day : days) {
    for (const Case& c : cases) {
      test::TempFolder folder;
      const std::string project = WriteProject(folder.path(), day);
      RecordingListener listener;
      ASSERT_TRUE(test::RunLinksIfs(project, c.ifs, listener)) << ::testing::PrintToString(listener.AllTexts());
      const test::ToolResult join = test::RunTool("sqlite3", {folder / "links.db", c.join});
      ASSERT_EQ(join.exit_code, 0) << join.output;
      EXPECT_EQ(test::LinkedPairs(listener, c.outer_field, c.inner_field), test::SplitLines(join.output))
          << join.output << c.ifs << " " << day << ::testing::PrintToString(listener.TextsOf("SQL-Abfrage"));
    }
  }
}

// A child finds its batch's day in every spelling that reads as that day,
// whichever spelling the batch has: each batch of one day meets the items of
// that day and no other.
TEST(RelationFilters, ADateKeyMatchesEverySpellingOfItsDay) {
  const std::vector<std::string> spellings = {
      "2024-03-05", "2024-03-05 00:00", "2024-03-05T00:00:00", "2024-03-05 00:00:00.000",
      "03/05/2024", "3/5/2024 0:0:0",   "03/05/2024 00:00:00", "05.03.2024",
      "5.3.2024",   "05.03.24",         "05.03.2024 00:00:00"};
  for (const std::string& parent : spellings) {
    test::TempFolder folder;
    const std::string project =
        test::WriteLinksProject(folder.path(), "DBTypeToUse=\"7\" SQLite_DatabaseFileName=\"links.db\"", 7);
    std::string sql =
        "CREATE TABLE Batch(Code TEXT, Day DATE, Label TEXT);"
        "CREATE TABLE Item(Id INTEGER PRIMARY KEY, BatchCode TEXT, BatchDay DATE, Name TEXT);"
        "INSERT INTO Batch VALUES('k','" +
        parent + "','b');INSERT INTO Item VALUES(0,'k','2024-03-06','other day'),(1,'k','06.03.2024','other day 2')";
    std::vector<std::string> expected;
    for (size_t i = 0; i < spellings.size(); ++i) {
      sql += ",(" + std::to_string(i + 2) + ",'k','" + spellings[i] + "','i" + std::to_string(i + 10) + "')";
      expected.push_back("b i" + std::to_string(i + 10));
    }
    const test::ToolResult made = test::RunTool("sqlite3", {(folder / "links.db"), sql + ";"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    RecordingListener listener;
    ASSERT_TRUE(test::RunLinksIfs(project, "Down", listener)) << ::testing::PrintToString(listener.AllTexts());
    EXPECT_EQ(test::LinkedPairs(listener, "Label", "Name"), expected)
        << parent << ::testing::PrintToString(listener.TextsOf("SQL-Abfrage"));
    // The batch's own spelling leads the list.
    const std::vector<std::string> queries = listener.TextsOf("SQL-Abfrage");
    ASSERT_FALSE(queries.empty());
    EXPECT_NE(queries.back().find("IN ('" + parent + "'"), std::string::npos) << queries.back();
  }
}

}  // namespace
}  // namespace vexo::engine
