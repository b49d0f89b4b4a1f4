/*
 * Drives the database engine over ODBC against SQLite files and a PostgreSQL server, and checks
 * much of the outcome through sqlite3 and psql. These clients prepare most tables and read back
 * what the engine wrote, so a mistake made alike in its reading and writing still shows. The
 * fixture holds one server object at a time, which Open replaces. The keyed tests compute their
 * expected rows from the same array that fills the table. The tests that write records use German
 * regional settings, where a decimal comma could slip in wherever a number passes through text.
 */
#include "database/ado/ado_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/engine_value.h"
#include "database/published_settings.h"
#include "database/reading_cases.h"
#include "database/stone_builder.h"
#include "platform/os/file_system.h"
#include "servers/odbc_setup.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::PublishedSettings;

// An empty answer means that no server is running; the tests that need one assert on this before
// their first Psql call.
std::string PostgresPort() { return test::StateValue(VEXO_POSTGRESQL_STATE, "POSTGRESQL_PORT"); }

// The options -A and -t reduce the output to bare rows with | between the columns, and -X skips
// the user's start-up file, so results compare as plain strings. ON_ERROR_STOP turns a failed
// statement into an exit code that the check below sees.
std::string Psql(const std::string& sql) {
  const test::ToolResult result = test::RunTool("psql", {"-h", "127.0.0.1", "-p", PostgresPort(), "-U", "test", "-d",
                                                         "shop", "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c", sql});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

// Gives rows in the same form as Psql, with | between columns and a line end after each row. The
// client also creates the file if it does not exist yet.
std::string Sqlite(const std::string& file, const std::string& sql) {
  const test::ToolResult result = test::RunTool("sqlite3", {file, sql});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

class AdoEngine : public ::testing::Test {
 protected:
  void SetUp() override { test::UseTestDrivers(folder.path().string()); }
  // A data-source file that reaches the PostgreSQL server of the tests.
  std::string PostgresLink() {
    const std::string link = folder / "shop.dsn";
    // BoolsAsChar=0 keeps the driver from presenting boolean columns as character data, which
    // matters where a boolean serves as a key.
    std::ofstream(link) << "[ODBC]\nDriver=PostgreSQL Unicode\nServer=127.0.0.1\nPort=" << PostgresPort()
                        << "\nDatabase=shop\nUID=test\nBoolsAsChar=0\n";
    return link;
  }
  // Resetting the pointer destroys the server of an earlier call, so a database obtained from that
  // call must not be used afterwards. An empty provider goes together with the path of a
  // data-source file as the name.
  CDBDatabase* Open(const std::string& provider, const std::string& name) {
    server.reset(CreateDBServerADO(provider, "", ""));
    EXPECT_TRUE(server->Initialise());
    CDBDatabase* database = server->OpenDatabase(name, "");
    EXPECT_TRUE(database->Open()) << database->GetError().GetText();
    return database;
  }
  // The caller owns the cursor and deletes it; the tests here put it into a unique_ptr.
  static CDBCursor* Query(CDBDatabase* database, const std::string& statement) {
    CDBCursor* cursor = database->CreateCursor();
    EXPECT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->SetStatement(statement));
    EXPECT_TRUE(cursor->Open()) << statement << ": " << cursor->GetError().GetText();
    return cursor;
  }
  test::TempFolder folder;
  std::unique_ptr<CDBServer> server;
};

// Picks type names that both products accept, so one list of cases can describe the table for
// either of them.
std::string SqlType(AdoType type, bool postgres) {
  switch (type) {
    case AdoType::kDouble:
      return "DOUBLE PRECISION";
    case AdoType::kInteger:
      return "INTEGER";
    case AdoType::kBigInt:
      return "BIGINT";
    case AdoType::kDate:
      return "TIMESTAMP";
    case AdoType::kChar:
      return "CHAR(3)";
    default:
      return postgres ? "VARCHAR(6000)" : "VARCHAR(6000)";
  }
}

std::string Stored(const test::ReadingCase& c) {
  std::string text = c.stored;
  // Month-first dates are turned into ISO order: 03/04/2006 14:05:09 becomes 2006-03-04 14:05:09,
  // with everything from position 10 on kept as it is. A date without a slash at position 2 passes
  // unchanged.
  if (c.column_type == AdoType::kDate && text[2] == '/') {
    text = text.substr(6, 4) + "-" + text.substr(0, 2) + "-" + text.substr(3, 2) + text.substr(10);
  }
  std::string quoted;
  // Doubles single quotes, as SQL literals require: O'Neil becomes 'O''Neil'. Numbers are quoted
  // as well and converted by the type of their column.
  for (const char ch : text) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  return "'" + quoted + "'";
}

// Reads the same table once under German and once under English settings and expects identical
// values, so the region must not influence how stored data is read.
void CheckCases(CDBDatabase* database) {
  const auto cases = test::ReadingCases();
  for (const auto region : {PublishedSettings::Region::kGerman, PublishedSettings::Region::kEnglish}) {
    PublishedSettings settings(region);
    CDBCursor* cursor = database->CreateCursor();
    // The order matters, because row 1 holds the values of all cases and row 2 has nothing but its
    // number.
    ASSERT_TRUE(cursor->SetStatement("select * from cases order by row_number"));
    ASSERT_TRUE(cursor->Open()) << cursor->GetError().GetText();
    EXPECT_EQ(cursor->GetRowCount(), 2);
    ASSERT_TRUE(cursor->MoveFirst());
    for (const auto& c : cases) {
      CTypedValue value;
      ASSERT_TRUE(cursor->GetFieldValue(c.name, value)) << c.name << cursor->GetError().GetText();
      EXPECT_EQ(value.GetType(), c.expected_type) << c.name;
      switch (c.expected_type) {
        case AdoType::kDouble:
        case AdoType::kInteger:
          EXPECT_DOUBLE_EQ(value.GetDouble(), c.expected_number) << c.name;
          break;
        case AdoType::kDate:
          EXPECT_EQ(value.GetDateTime().GetTicks(), c.expected_ticks) << c.name;
          break;
        default:
          EXPECT_EQ(value.GetText(), c.expected_text) << c.name;
      }
    }
    ASSERT_TRUE(cursor->MoveNext());
    CTypedValue value;
    // In row 2 this column is NULL, and the read still succeeds and yields the empty text.
    ASSERT_TRUE(cursor->GetFieldValue("umlauts", value));
    EXPECT_EQ(value.GetText(), "");
    EXPECT_FALSE(cursor->MoveNext());
    // Deleted by hand, as CreateCursor hands over a raw pointer and the next region makes a new
    // cursor.
    delete cursor;
  }
}

// Extends the three lists in step, so column, name and value of a case share one position. The
// script drops an older table first and can therefore run repeatedly on the lasting PostgreSQL
// database.
std::string CasesTable(bool postgres) {
  std::string columns = "row_number INTEGER";
  std::string names = "row_number";
  std::string values = "1";
  for (const auto& c : test::ReadingCases()) {
    columns += std::string(", ") + c.name + " " + SqlType(c.column_type, postgres);
    names += std::string(", ") + c.name;
    values += ", " + Stored(c);
  }
  return "DROP TABLE IF EXISTS cases; CREATE TABLE cases(" + columns + "); INSERT INTO cases(" + names + ") VALUES(" +
         values + "); INSERT INTO cases(row_number) VALUES(2);";
}

TEST_F(AdoEngine, ReadingCasesFilledByEachClientReadAlikeOnSqliteAndPostgresql) {
  const std::string file = folder / "cases.db";
  Sqlite(file, CasesTable(false));
  CheckCases(Open("SQLite3", file));
  ASSERT_FALSE(PostgresPort().empty()) << "the PostgreSQL server of the tests is not running";
  Psql(CasesTable(true));
  CheckCases(Open("", PostgresLink()));
}

TEST_F(AdoEngine, DatabasesAreCreatedAndDroppedAndUnsafeNamesAreRefused) {
  const std::string file = folder / "made.db";
  server.reset(CreateDBServerADO("SQLite3", "", ""));
  ASSERT_TRUE(server->Initialise());
  bool created = false;
  CDBDatabase* database = server->CreateDatabase(file, "", created);
  ASSERT_NE(database, nullptr) << server->GetError().GetText();
  EXPECT_TRUE(created);
  EXPECT_TRUE(PathExists(file));
  ASSERT_TRUE(database->Open()) << database->GetError().GetText();
  ASSERT_TRUE(database->ExecuteSQL("create table t(a integer)"));
  // A second call for an existing file still returns a database, and only the flag tells that
  // nothing was created.
  EXPECT_NE(server->CreateDatabase(file, "", created), nullptr);
  EXPECT_FALSE(created);
  EXPECT_TRUE(server->DropDatabase(file));
  EXPECT_FALSE(PathExists(file));

  // A missing file is not made by Open.
  CDBDatabase* missing = server->OpenDatabase(folder / "missing.db", "");
  EXPECT_FALSE(missing->Open());
  EXPECT_EQ(missing->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(missing->GetError().GetText().rfind("Ado Error / Code = 80004005 / Code meaning = ", 0), 0U)
      << missing->GetError().GetText();
  EXPECT_FALSE(PathExists(folder / "missing.db"));
  // A semicolon separates the parts of an ODBC connection string, so a name that holds one could
  // add a part of its own. Open refuses it with a path error, distinct from the driver error for a
  // missing file.
  CDBDatabase* hostile = server->OpenDatabase(folder / "x.db;Driver=other", "");
  EXPECT_FALSE(hostile->Open());
  EXPECT_EQ(hostile->GetErrorCode(), DB_ERR_INVALID_PATH);
  // CreateDatabase refuses such a name too, but returns null and leaves the error on the server,
  // as there is no database object to ask.
  EXPECT_EQ(server->CreateDatabase(folder / "y.db;NoCreat=0", "", created), nullptr);
  EXPECT_EQ(server->GetErrorCode(), DB_ERR_INVALID_PATH);
}

TEST_F(AdoEngine, KeyedUpdateAndDeleteWithADateKeyAndWriteBackOnPostgresql) {
  ASSERT_FALSE(PostgresPort().empty()) << "the PostgreSQL server of the tests is not running";
  Psql(
      "DROP TABLE IF EXISTS visit; CREATE TABLE visit(day timestamp, score double precision, note varchar(40), "
      "ok boolean); INSERT INTO visit VALUES ('2006-03-03 14:05:09', 1.5, 'a', true), "
      "('2006-03-04 00:00:00', 2.5, 'b', false), ('2006-03-05 00:00:00', 3.5, 'c', true);");
  PublishedSettings settings(PublishedSettings::Region::kGerman);
  CDBDatabase* database = Open("", PostgresLink());
  CDateTime day;
  ASSERT_TRUE(ReadIsoDate("2006-03-04 00:00:00", day));
  CTypedValue score;
  score.SetDouble(12.25);
  // The stone of type 2 is an update: the field marked true selects the row and the other two are
  // written. The value 12.25 must arrive intact although the regional settings use a decimal
  // comma.
  ASSERT_TRUE(database->WriteRecord("visit", test::StoneBuilder(2)
                                                 .Field("day", CTypedValue(day), true)
                                                 .Field("score", score)
                                                 .Field("note", CTypedValue("Grüße"))
                                                 .get()))
      << database->GetError().GetText();
  EXPECT_EQ(Psql("SELECT note, score FROM visit ORDER BY day"), "a|1.5\nGrüße|12.25\nc|3.5\n");
  // A boolean key and a double key, by value.
  ASSERT_TRUE(database->WriteRecord("visit", test::StoneBuilder(3).Field("ok", CTypedValue(true), true).get()));
  EXPECT_EQ(Psql("SELECT note FROM visit ORDER BY day"), "Grüße\n");
  // A text that is no number for a number column fails the call.
  EXPECT_FALSE(database->WriteRecord(
      "visit", test::StoneBuilder(2).Field("day", CTypedValue(day), true).Field("score", CTypedValue("many")).get()));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);

  // Write-back through a cursor, stored when it moves on or closes.
  std::unique_ptr<CDBCursor> cursor(Query(database, "select * from visit"));
  ASSERT_TRUE(cursor->MoveFirst());
  ASSERT_TRUE(cursor->SetFieldValue("note", CTypedValue("zurück")));
  // Destroying the cursor stores the pending change, so it has to happen before psql reads the
  // table.
  cursor.reset();
  EXPECT_EQ(Psql("SELECT note FROM visit"), "zurück\n");

  // A #date# filter of the engine's dialect.
  std::unique_ptr<CDBCursor> filtered(
      Query(database, "select note from visit where day = #3/4/2006 00:00:00# and note <> '#1/1/2000#'"));
  EXPECT_EQ(filtered->GetRowCount(), 1);
  EXPECT_TRUE(database->ExecuteSQL("insert into visit(day, note) values(#12/24/2006 18:30:00#, 'x')"));
  EXPECT_EQ(Psql("SELECT day FROM visit WHERE note = 'x'"), "2006-12-24 18:30:00\n");
}

// Rows of a keyed table whose keys share parts: n numbers the rows, b is the
// field that the update stones change. An empty cell is NULL.
struct KeyedRow {
  const char* n;
  const char* k;
  const char* d;
  const char* t;
  const char* v;
  const char* day;
  const char* memo;
  const char* b;
};
// The keys overlap on purpose: k = 1 matches rows 1 to 3, while adding t = a leaves rows 1 and 2.
// Row 5 is NULL throughout its key columns, row 6 has empty texts and row 7 has zeros, which
// separates NULL, empty and 0.
constexpr KeyedRow kKeyedRows[] = {
    {"1", "1", "1.5", "a", "x", "2006-03-03", "lang A", "p"},
    {"2", "1", "1.5", "a", "y", "2006-03-04", "lang B", "q"},
    {"3", "1", "2.5", "b", "x", "2006-03-03", "lang A", "r"},
    {"4", "2", "1.5", "a", "x", "2006-03-04", "lang B", "s"},
    {"5", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "t"},
    {"6", "3", "3.5", "", "", "2006-03-05", "", "u"},
    {"7", "0", "0", "0", "0", nullptr, "0", "w"},
};

// One key field of a stone: the column, its value, and the text that a row's
// cell must hold to match (NULL reads as the empty text).
struct KeyPart {
  const char* column;
  CTypedValue value;
  // May differ from the value: the key 01 carries the text 1, because the integer cell holds 1.
  // The text "no row" equals no cell and so stands for a key without a match.
  std::string text;
};

// An unknown column also gives the empty text and would pass for NULL, so the key sets may use
// only the six names listed here.
std::string Cell(const KeyedRow& row, const std::string& column) {
  const std::pair<const char*, const char*> cells[] = {{"k", row.k}, {"d", row.d},     {"t", row.t},
                                                       {"v", row.v}, {"day", row.day}, {"memo", row.memo}};
  for (const auto& [name, value] : cells) {
    if (column == name) return value == nullptr ? "" : value;
  }
  return {};
}

// NULL has to stay unquoted, or it would be stored as a word. Quotes within a cell are not
// doubled, so the rows above must not contain any.
std::string Literal(const char* cell, bool quoted) {
  if (cell == nullptr) return "NULL";
  return quoted ? "'" + std::string(cell) + "'" : std::string(cell);
}

// The table in one product's words: `keyed` gives n a primary key, `shape`
// is what the product adds after the columns (SQLite's WITHOUT ROWID).
std::string KeyedTable(bool postgres, bool keyed, const std::string& shape) {
  const std::string n = keyed ? "n INTEGER PRIMARY KEY" : "n INTEGER";
  const std::string columns =
      postgres ? n + ", k integer, d double precision, t text, v varchar(20), day date, memo text, b text"
               : n + ", k INTEGER, d DOUBLE, t TEXT, v VARCHAR(20), day DATE, memo TEXT, b TEXT";
  // The view goes first, since PostgreSQL refuses to drop a table that a view depends on.
  std::string sql = std::string(postgres ? "DROP VIEW IF EXISTS w_view; " : "") + "DROP TABLE IF EXISTS w; " +
                    "CREATE TABLE w(" + columns + ")" + shape + "; INSERT INTO w VALUES ";
  for (const KeyedRow& row : kKeyedRows) {
    // The loop variable is a reference, so its address equals the start of the array for the first
    // row only, which gets no comma before it.
    if (&row != kKeyedRows) sql += ", ";
    sql += "(" + Literal(row.n, false) + ", " + Literal(row.k, false) + ", " + Literal(row.d, false) + ", " +
           Literal(row.t, true) + ", " + Literal(row.v, true) + ", " + Literal(row.day, true) + ", " +
           Literal(row.memo, true) + ", " + Literal(row.b, true) + ")";
  }
  return sql + (postgres ? "; CREATE VIEW w_view AS SELECT * FROM w;" : ";");
}

// Covers single keys of each column type, combined keys and keys without a match. For example,
// memo = lang B finds rows 2 and 4, and v = y narrows that to row 2; an empty t finds rows 5 and
// 6.
std::vector<std::vector<KeyPart>> KeySets() {
  CDateTime march3;
  CDateTime march4;
  EXPECT_TRUE(ReadIsoDate("2006-03-03", march3));
  EXPECT_TRUE(ReadIsoDate("2006-03-04", march4));
  CTypedValue one_and_a_half;
  one_and_a_half.SetDouble(1.5);
  return {
      {{"k", CTypedValue(1), "1"}},
      {{"d", one_and_a_half, "1.5"}},
      {{"t", CTypedValue("a"), "a"}},
      {{"v", CTypedValue("x"), "x"}},
      {{"day", CTypedValue(march3), "2006-03-03"}},
      {{"memo", CTypedValue("lang A"), "lang A"}},
      {{"k", CTypedValue(1), "1"}, {"t", CTypedValue("a"), "a"}},
      {{"t", CTypedValue("a"), "a"}, {"v", CTypedValue("x"), "x"}},
      {{"k", CTypedValue(1), "1"}, {"d", one_and_a_half, "1.5"}, {"day", CTypedValue(march4), "2006-03-04"}},
      {{"memo", CTypedValue("lang B"), "lang B"}, {"v", CTypedValue("y"), "y"}},
      {{"t", CTypedValue(""), ""}},  // NULL reads as ""
      {{"k", CTypedValue(9), "9"}},
      // An empty key finds NULL, never the number 0; 0 finds 0 in each
      // spelling that reads as it, and a blank or a word finds nothing.
      {{"k", CTypedValue(""), ""}},
      {{"d", CTypedValue(""), ""}},
      {{"k", CTypedValue(""), ""}, {"d", CTypedValue(""), ""}},
      {{"k", CTypedValue(0), "0"}},
      {{"k", CTypedValue("0"), "0"}},
      {{"d", CTypedValue("0"), "0"}},
      {{"k", CTypedValue(" "), "no row"}},
      {{"k", CTypedValue("abc"), "no row"}},
      {{"d", CTypedValue("zero"), "no row"}},
      {{"t", CTypedValue("0"), "0"}},
      {{"k", CTypedValue("01"), "1"}},
      {{"k", CTypedValue(" 2 "), "2"}},
  };
}

// The "n|b" lines that a stone with these keys leaves.
std::string Expected(const std::vector<KeyPart>& keys, int32_t processing_type) {
  std::string lines;
  for (const KeyedRow& row : kKeyedRows) {
    bool match = true;
    for (const KeyPart& key : keys) match = match && Cell(row, key.column) == key.text;
    if (match && processing_type == 3) continue;
    lines += std::string(row.n) + "|" + (match ? "z" : row.b) + "\n";
  }
  return lines;
}

std::string Describe(const std::vector<KeyPart>& keys) {
  std::string text;
  for (const KeyPart& key : keys) text += std::string(key.column) + "='" + key.text + "' ";
  return text;
}

// Runs every key set as an update and as a delete stone on a fresh table
// and lets the product's own client read what is left.
void CheckKeyedStones(const std::function<CDBDatabase*()>& open, const std::function<void()>& make_table,
                      const std::string& table, const std::function<std::string()>& read_back,
                      const std::string& variant) {
  for (const std::vector<KeyPart>& keys : KeySets()) {
    for (const int32_t processing_type : {2, 3}) {
      // The stone before has changed or removed rows, so the table is rebuilt first. Only then is
      // a connection opened, which therefore meets the new table.
      make_table();
      CDBDatabase* database = open();
      test::StoneBuilder stone(processing_type);
      // The move is only a cast and empties nothing by itself; the same builder goes on collecting
      // fields until get is called.
      for (const KeyPart& key : keys) std::move(stone).Field(key.column, key.value, true);
      // Only the update carries a new value; the delete stone consists of keys alone.
      if (processing_type == 2) std::move(stone).Field("b", CTypedValue("z"));
      EXPECT_TRUE(database->WriteRecord(table, stone.get()))
          << variant << Describe(keys) << database->GetError().GetText();
      EXPECT_EQ(read_back(), Expected(keys, processing_type))
          << variant << (processing_type == 2 ? "update " : "delete ") << Describe(keys);
    }
  }
}

TEST_F(AdoEngine, UpdateAndDeleteStonesChangeExactlyTheRowsWhoseKeysMatchOnSqlite) {
  PublishedSettings settings(PublishedSettings::Region::kGerman);
  const std::string file = folder / "keyed.db";
  const auto open = [&] { return Open("SQLite3", file); };
  // Sorted by n, because Expected lists the rows in the order of the array.
  const auto read_back = [&] { return Sqlite(file, "SELECT n, b FROM w ORDER BY n"); };
  // WITHOUT ROWID demands a primary key in SQLite, hence no variant has it without one. Such a
  // table offers no rowid to find a row by.
  for (const auto& [keyed, shape] : {std::pair{false, ""}, std::pair{true, ""}, std::pair{true, " WITHOUT ROWID"}}) {
    const std::string sql = KeyedTable(false, keyed, shape);
    CheckKeyedStones(
        open, [&] { Sqlite(file, sql); }, "w", read_back, std::string(keyed ? "primary key" : "no key") + shape + ": ");
  }

  // A table of long texts alone, with two rows alike in every column.
  const std::string texts = folder / "texts.db";
  for (const int32_t processing_type : {2, 3}) {
    Sqlite(texts,
           "DROP TABLE IF EXISTS w; CREATE TABLE w (a TEXT, b TEXT);"
           "INSERT INTO w VALUES ('a','p'), ('a','p'), ('b','q');");
    CDBDatabase* database = Open("SQLite3", texts);
    test::StoneBuilder stone(processing_type);
    // Both rows with a must change, though nothing tells them apart. The delete stone carries b =
    // z as well, which is no key and must not narrow the match.
    std::move(stone).Field("a", CTypedValue("a"), true).Field("b", CTypedValue("z"));
    EXPECT_TRUE(database->WriteRecord("w", stone.get())) << database->GetError().GetText();
    EXPECT_EQ(Sqlite(texts, "SELECT a, b FROM w ORDER BY a, b"), processing_type == 2 ? "a|z\na|z\nb|q\n" : "b|q\n");
  }
}

TEST_F(AdoEngine, UpdateAndDeleteStonesChangeExactlyTheRowsWhoseKeysMatchOnPostgresql) {
  ASSERT_FALSE(PostgresPort().empty()) << "the PostgreSQL server of the tests is not running";
  PublishedSettings settings(PublishedSettings::Region::kGerman);
  const auto open = [&] { return Open("", PostgresLink()); };
  const auto read_back = [&] { return Psql("SELECT n, b FROM w ORDER BY n"); };
  // A view has no row identity and no key: its rows are found by all values.
  for (const auto& [keyed, table] : {std::pair{false, "w"}, std::pair{true, "w"}, std::pair{false, "w_view"}}) {
    const std::string sql = KeyedTable(true, keyed, "");
    CheckKeyedStones(
        open, [&] { Psql(sql); }, table, read_back, std::string(keyed ? "primary key " : "no key ") + table + ": ");
  }

  for (const char* table : {"w", "w_view"}) {
    for (const int32_t processing_type : {2, 3}) {
      Psql(
          "DROP VIEW IF EXISTS w_view; DROP TABLE IF EXISTS w; CREATE TABLE w (a text, b text);"
          "INSERT INTO w VALUES ('a','p'), ('a','p'), ('b','q'); CREATE VIEW w_view AS SELECT * FROM w;");
      CDBDatabase* database = Open("", PostgresLink());
      test::StoneBuilder stone(processing_type);
      std::move(stone).Field("a", CTypedValue("a"), true).Field("b", CTypedValue("z"));
      // Through the view the two equal rows cannot be told apart by their values, yet an update
      // must turn both into a|z and a delete must remove both.
      EXPECT_TRUE(database->WriteRecord(table, stone.get())) << table << database->GetError().GetText();
      EXPECT_EQ(Psql("SELECT a, b FROM w ORDER BY a, b"), processing_type == 2 ? "a|z\na|z\nb|q\n" : "b|q\n") << table;
    }
  }
  // The PostgreSQL database outlives the test, unlike the SQLite files in the temporary folder, so
  // the table is removed here, view first.
  Psql("DROP VIEW IF EXISTS w_view; DROP TABLE IF EXISTS w;");
}

TEST_F(AdoEngine, AStoredProcedureGivesItsRowsAndErrorsKeepTheDriversText) {
  ASSERT_FALSE(PostgresPort().empty()) << "the PostgreSQL server of the tests is not running";
  // CASCADE also drops the function left by an earlier run. Its result type depends on the table,
  // and a plain drop would be refused.
  Psql(
      "DROP TABLE IF EXISTS member CASCADE; CREATE TABLE member(id integer, name text);"
      "INSERT INTO member VALUES (1, 'Anna'), (2, 'Bert'), (3, 'Carl');"
      "CREATE OR REPLACE FUNCTION members_above(n integer) RETURNS SETOF member AS "
      "$$ SELECT * FROM member WHERE id > n ORDER BY id $$ LANGUAGE sql;");
  CDBDatabase* database = Open("", PostgresLink());
  CDBCursor* cursor = database->CreateCursor();
  CProcedureParameter above;
  above.name = "n";
  above.field_type = 3;
  above.value = CTypedValue(1);
  ASSERT_TRUE(cursor->ExecuteProcedure("members_above", {above})) << cursor->GetError().GetText();
  // With the parameter 1 the function returns the ids above 1, so Bert and Carl remain, in the
  // order of their ids.
  EXPECT_EQ(cursor->GetRowCount(), 2);
  ASSERT_TRUE(cursor->MoveFirst());
  CTypedValue value;
  // Columns count from 0: index 1 is the name, and index 2 is already outside the two columns.
  ASSERT_TRUE(cursor->GetFieldValue(1, value));
  EXPECT_EQ(value.GetText(), "Bert");
  EXPECT_FALSE(cursor->GetFieldValue(2, value));
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_INDEX_OUT_OF_SCOPE);

  EXPECT_FALSE(database->ExecuteSQL("select * from nowhere"));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  // The native code is signed, so it is cast before the comparison with the unsigned hexadecimal
  // form.
  EXPECT_EQ(static_cast<uint32_t>(database->GetNativeErrorCode()), 0x80004005U);
  const std::string text = database->GetError().GetText();
  // 42P01 is the PostgreSQL state for an undefined table, so the server's own diagnosis must
  // survive in the message.
  EXPECT_NE(text.find("/  Description = [42P01]"), std::string::npos) << text;
  std::vector<CStringEx> names;
  CDBCursor* closed = database->CreateCursor();
  // This cursor was created but not opened, so it has no fields to name and must report that
  // state.
  EXPECT_FALSE(closed->GetFieldNames(names));
  EXPECT_EQ(closed->GetErrorCode(), DB_ERR_CURSOR_NOT_INITIALISED);
}

TEST_F(AdoEngine, ARecordSetWritesTimesAndTextsAndKnowsWhatItCannotRead) {
  const std::string file = folder / "times.db";
  // Apart from id and data the row is NULL, so the times, numbers and texts read later stem from
  // the writes below.
  Sqlite(file,
         "create table t(id integer primary key, at timestamp, n double, label varchar(20), data blob);"
         "insert into t(id, data) values(1, x'010203');");
  CDBConnectionADO connection;
  connection.CreateInstance();
  connection.Get()->Open("Driver=SQLite3;Database=" + file + ";NoCreat=1", "", "");
  PublishedSettings settings(PublishedSettings::Region::kGerman);
  {
    // Lives in an inner block, so the record set is gone before sqlite3 reads the file at the end.
    CDBRecordsetADO rows(connection);
    rows.OpenTable("t");
    ASSERT_TRUE(rows.IsOpen());
    rows.MoveFirst();
    EXPECT_TRUE(rows.SetTime(1141394709, "at"));  // a moment of 3 March 2006
    EXPECT_TRUE(rows.SetText("12,5", "n", 0));    // in the regional form
    // The literal is split because e is a hexadecimal digit and would otherwise be taken into the
    // escape before it.
    EXPECT_TRUE(
        rows.SetText("Gr\xfc\xdf"
                     "e",
                     "label", 0));  // ANSI text
    EXPECT_FALSE(rows.SetText("viele", "n", 0));
    rows.Update();
    int64_t back = 0;
    ASSERT_TRUE(rows.GetTime(back, "at", -1));
    EXPECT_EQ(back, 1141394709);
    ado::Value value;
    // The call returns true even for an unknown column and puts the failure into the value, so a
    // caller has to look at its type.
    EXPECT_TRUE(rows.GetVariantByName("missing", value));
    EXPECT_EQ(value.type, ado::Value::kError);
    EXPECT_EQ(value.integer, ado::kItemNotFound);
    // The column holds text, so both forms of the call, with a list and with a pointer and length,
    // must refuse bytes.
    EXPECT_FALSE(rows.SetBinary({1, 2}, "label"));
    const uint8_t raw[2] = {1, 2};
    EXPECT_FALSE(rows.SetBinary(raw, 2, "label"));

    // A date value comes as it is stored, with a valid status.
    CDBDateTimeValue date;
    ASSERT_TRUE(rows.GetDateTime(date, "at", -1));
    EXPECT_EQ(date.status, 0);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ado::DateToParts(date.date, year, month, day, hour, minute, second);
    EXPECT_EQ(year * 10000 + month * 100 + day, 20060303);
    // Byte arrays fit into a buffer or give false.
    uint8_t buffer[3] = {};
    EXPECT_TRUE(rows.GetBinary(buffer, 3, "data", -1));
    // Packs the three bytes into one number: 1 + 2 * 10 + 3 * 100 = 321, which also proves their
    // order.
    EXPECT_EQ(buffer[0] + buffer[1] * 10 + buffer[2] * 100, 321);
    // Three stored bytes do not fit into a length of 2, and the call gives false instead of a
    // partial result.
    EXPECT_FALSE(rows.GetBinary(buffer, 2, "data", -1));
    EXPECT_FALSE(rows.GetBinary(buffer, 3, "label", -1));
    // A date is a count of days with the time as a fraction, so 38779.5 is noon on 3 March 2006.
    // In a number column it is stored as that number.
    EXPECT_TRUE(rows.SetDateTime(CDBDateTimeValue{38779.5, 0}, "n"));
    rows.Update();
    double written = 0;
    ASSERT_TRUE(rows.GetDouble(written, "n", -1));
    EXPECT_EQ(written, 38779.5);
    // Puts 12.5 back in place of the day count, which the final comparison expects.
    EXPECT_TRUE(rows.SetText("12,5", "n", 0));
    rows.Update();
  }
  // The name was given in ANSI bytes and must come out of the file as UTF-8, just as the decimal
  // comma must have become a point.
  EXPECT_EQ(Sqlite(file, "select n, label from t"), "12.5|Grüße\n");
}

}  // namespace
}  // namespace vexo
