/*
 * Drives the ado connection and recordset classes against real SQLite and PostgreSQL engines
 * through ODBC. The fixture sets up the test drivers; each test then opens a connection, loads a
 * table into a recordset and edits rows through it. Stored rows are read back with the sqlite3 or
 * psql tool, so the layer does not vouch for its own writes. The SQLite test has a file in its own
 * folder, while the PostgreSQL test works in the server's shop database.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ado/ado.h"
#include "servers/odbc_setup.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

std::string PostgresPort() { return test::StateValue(VEXO_POSTGRESQL_STATE, "POSTGRESQL_PORT"); }

// With -A and -t the output is bare values, one row to a line, so whole strings can be compared. A
// nonzero exit code is reported, but the test goes on.
std::string Psql(const std::string& sql) {
  const test::ToolResult result = test::RunTool("psql", {"-h", "127.0.0.1", "-p", PostgresPort(), "-U", "test", "-d",
                                                         "shop", "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c", sql});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

class AdoLayer : public ::testing::Test {
 protected:
  void SetUp() override { test::UseTestDrivers(folder.path().string()); }
  test::TempFolder folder;
};

TEST_F(AdoLayer, RowsOfASqliteTableAreReadChangedAndFoundAgainByTheirKey) {
  const std::string file = folder / "shop.db";
  ado::Connection connection;
  connection.Open("Driver=SQLite3;Database=" + file + ";FKSupport=1;BigInt=1", "", "");
  ASSERT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.GetProductName(), "SQLite");
  connection.Execute("CREATE TABLE Item(id INTEGER PRIMARY KEY, name VARCHAR(40), price DOUBLE, made TIMESTAMP)");
  ado::Recordset items;
  items.OpenTable(connection, "Item");
  // An empty table opens at its end and must still accept new rows.
  EXPECT_EQ(items.GetRecordCount(), 0);
  EXPECT_TRUE(items.IsEOF());
  for (int i = 1; i <= 3; ++i) {
    items.AddNew();
    ado::Value id;
    id.type = ado::Value::kLong;
    id.integer = i;
    // ID and Name find the columns declared as id and name: the lookup ignores case.
    items.SetValue(items.FindField("ID"), id);
    // Row 2 has an apostrophe, double quotes and non-ASCII letters, so wrong quoting or a wrong
    // encoding shows in the output below.
    items.SetValue(items.FindField("Name"), ado::Value::String(i == 2 ? "Müller's \"Straße\"" : "plain"));
    ado::Value made;
    made.type = ado::Value::kDate;
    made.real = ado::DateFromParts(2006, 3, i, 14, 5, 9);
    items.SetValue(items.FindField("made"), made);
    items.Update();
  }
  // Another process reads the file while the connection is still open, so the rows must be
  // committed by now.
  EXPECT_EQ(test::RunTool("sqlite3", {file, "select id, name, made from Item order by id"}).output,
            "1|plain|2006-03-01 14:05:09.000\n2|Müller's \"Straße\"|2006-03-02 14:05:09.000\n3|plain|2006-03-03 "
            "14:05:09.000\n");

  ado::Recordset again;
  again.OpenTable(connection, "Item");
  ASSERT_EQ(again.GetRecordCount(), 3);
  again.MoveFirst();
  again.MoveNext();
  EXPECT_EQ(again.GetValue(again.FindField("name")).text, "Müller's \"Straße\"");
  // Columns count from 0: id, name, price, made.
  const ado::Value& made = again.GetValue(3);
  EXPECT_EQ(made.type, ado::Value::kDate);
  int year, month, day, hour, minute, second;
  ado::DateToParts(made.real, year, month, day, hour, minute, second);
  EXPECT_EQ(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
                std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second),
            "2006-3-2 14:5:9");
  again.SetValue(again.FindField("name"), ado::Value::String("renamed"));
  again.MoveNext();  // stores the change
  // The move left the cursor on id 3, so this deletes that row and keeps the renamed one.
  again.Delete();
  EXPECT_EQ(test::RunTool("sqlite3", {file, "select id, name from Item order by id"}).output, "1|plain\n2|renamed\n");
  try {
    static_cast<void>(again.FindField("missing"));
    ADD_FAILURE();
  } catch (const ado::Error& error) {
    EXPECT_EQ(error.GetHResult(), ado::kItemNotFound);
  }
  try {
    connection.Execute("insert into Nowhere values(1)");
    ADD_FAILURE();
  } catch (const ado::Error& error) {
    EXPECT_EQ(error.GetHResult(), ado::kFail);
    EXPECT_NE(error.GetDescription().find("no such table"), std::string::npos) << error.GetDescription();
  }
}

TEST_F(AdoLayer, APostgresqlTableWithoutKeyIsChangedByItsOldValuesAndAProcedureGivesRows) {
  ASSERT_FALSE(PostgresPort().empty()) << "the PostgreSQL server of the tests is not running";
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; it comes back intact only if it
  // stays an integer.
  Psql(
      "DROP TABLE IF EXISTS layer_people; CREATE TABLE layer_people(name text, born timestamp, score numeric(10,2), "
      "big bigint, ok boolean);"
      "INSERT INTO layer_people VALUES ('Anna', '2006-03-03 14:05:09', 12.05, 9007199254740993, true), "
      "('Bert', NULL, -1.5, 2, false);"
      "CREATE OR REPLACE FUNCTION layer_older(n text) RETURNS SETOF layer_people AS "
      "$$ SELECT * FROM layer_people WHERE name <> n ORDER BY name $$ LANGUAGE sql;");
  ado::Connection connection;
  connection.Open("Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=" + PostgresPort() + ";Database=shop;BoolsAsChar=0",
                  "test", "");
  EXPECT_EQ(connection.GetProductName(), "PostgreSQL");
  ado::Recordset people;
  people.OpenTable(connection, "layer_people");
  ASSERT_EQ(people.GetRecordCount(), 2);
  people.MoveFirst();
  EXPECT_EQ(people.GetValue(2).type, ado::Value::kDecimal);
  EXPECT_EQ(people.GetValue(2).text, "12.05");
  EXPECT_EQ(people.GetValue(3).integer, 9007199254740993);
  EXPECT_EQ(people.GetValue(4).type, ado::Value::kBool);
  // True is stored as -1, not 1.
  EXPECT_EQ(people.GetValue(4).integer, -1);
  people.MoveNext();
  EXPECT_EQ(people.GetValue(1).type, ado::Value::kNull);
  // Bert's born is NULL, which no plain = comparison matches, so finding this row by its old
  // values needs a NULL test.
  people.SetValue(0, ado::Value::String("Bärbel"));
  people.Update();
  EXPECT_EQ(Psql("SELECT name FROM layer_people ORDER BY name"), "Anna\nBärbel\n");
  // The row now holds Bärbel, so the delete must compare with the values just stored, not with
  // those first loaded.
  people.Delete();
  EXPECT_EQ(Psql("SELECT count(*) FROM layer_people"), "1\n");

  ado::Recordset rows;
  // No name equals "nobody", so the function's filter keeps the one row left, Anna.
  rows.OpenProcedure(connection, "layer_older", {ado::Value::String("nobody")});
  ASSERT_EQ(rows.GetRecordCount(), 1);
  rows.MoveFirst();
  EXPECT_EQ(rows.GetValue(rows.FindField("NAME")).text, "Anna");
  try {
    connection.Execute("DROP TABLE nowhere");
    ADD_FAILURE();
  } catch (const ado::Error& error) {
    EXPECT_EQ(error.GetHResult(), ado::kFail);
    // 42P01 is PostgreSQL's SQLSTATE for an undefined table.
    EXPECT_NE(error.GetDescription().find("42P01"), std::string::npos) << error.GetDescription();
  }
}

}  // namespace
}  // namespace vexo
