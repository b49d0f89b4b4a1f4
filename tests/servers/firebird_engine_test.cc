/*
 * Runs the Firebird engine through its server, database and cursor objects against real Firebird
 * databases. The fixture makes a new embedded database in a temporary folder, isql fills it, and
 * the engine then reads it, so the expected values do not depend on the engine's own writing. A
 * test fills first, then calls Open, sets a statement on a cursor, opens the cursor and moves to a
 * row before it asks for values. The server object owns the databases and cursors made through it,
 * so raw pointers to them end when it is reset or replaced. The last test does without the fixture
 * and reaches a running server by TCP.
 */
#include "database/firebird/firebird_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "database/published_settings.h"
#include "database/reading_cases.h"
#include "servers/odbc_setup.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

// Firebird's client loads and unloads plug-ins with thread-local data of their
// own; the leak checker of sanitizer builds then meets a stale dynamic TLS
// entry while it walks the threads at exit and stops with a fault. Thread-local
// storage is left out of its roots here, which only makes it stricter.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }  // NOLINT

namespace vexo {
namespace {

using test::PublishedSettings;

// An embedded database made and filled by Firebird's own isql.
class FirebirdEngine : public ::testing::Test {
 protected:
  // Lock and temporary files are directed into the test's own folder. The folders are made before
  // the variables name them, and both come before the first call of isql or the engine.
  void SetUp() override {
    std::filesystem::create_directories(folder.path() / "lock");
    std::filesystem::create_directories(folder.path() / "tmp");
    setenv("FIREBIRD_LOCK", (folder / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", (folder / "tmp").c_str(), 1);
    file = folder / "t.fdb";
    // No connection is asked for, because the file does not exist until this statement has run.
    // UTF8 as default gives a character up to four bytes, which the padded char column of the
    // first test relies on.
    Isql("create database '" + file + "' default character set UTF8;", false);
  }
  // Passes the statements to isql with a closing newline, by default connected to the test's file.
  // The assertions inside leave only this helper: after a failure here the calling test still goes
  // on.
  void Isql(const std::string& sql, bool connect = true) {
    std::vector<std::string> arguments{"-q", "-user", "SYSDBA"};
    if (connect) arguments.push_back(file);
    const test::ToolResult result = test::RunTool("isql-fb", arguments, sql + "\n");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    // isql can report a failing statement and continue, so the exit code alone does not prove that
    // the table was filled.
    ASSERT_EQ(result.output.find("Statement failed"), std::string::npos) << result.output;
  }
  // Replaces the fixture's server, which ends whatever the previous one had opened; pointers from
  // an earlier call must no longer be used. The checks are EXPECT because ASSERT cannot stand in a
  // function that returns a value.
  CDBDatabase* Open() {
    server.reset(CreateDBServerFirebird("", "SYSDBA", ""));
    EXPECT_TRUE(server->Initialise());
    CDBDatabase* database = server->OpenDatabase(file, "");
    EXPECT_NE(database, nullptr);
    EXPECT_TRUE(database->Open()) << database->GetError().GetText();
    return database;
  }
  // Declared before the server, hence destroyed after it: the connections are closed before the
  // folder with the database file goes.
  test::TempFolder folder;
  std::string file;
  std::unique_ptr<CDBServer> server;
};

// One row holds a value of each difficult kind, the second has nothing but its id. The body of
// 100000 bytes is longer than the 65535 that one blob segment can hold, so it has to be joined
// from several. The number 9007199254740993 is 2^53 + 1, which a double cannot hold; on the way
// through one it would lose its last digit.
TEST_F(FirebirdEngine, BlobsNumericsTimesAndTextsReadWhole) {
  Isql(
      "create table kinds(id integer, body blob sub_type text, price numeric(10,2), at_time time, code char(5), "
      "flag boolean, big bigint, name varchar(40), made timestamp);"
      "insert into kinds values(1, rpad(cast('' as blob sub_type text), 100000, 'x'), -12.05, '13:45:10', 'ab', true, "
      "9007199254740993, 'Müller', '2006-03-03 14:05:09');"
      "insert into kinds(id) values(2); commit;");
  // In force before the reading starts. German settings write a decimal comma, and -12.05 must
  // come out the same in spite of that.
  PublishedSettings settings(PublishedSettings::Region::kGerman);
  CDBDatabase* database = Open();
  CDBCursor* cursor = database->CreateCursor();
  ASSERT_TRUE(
      cursor->SetStatement("select id, body, price, at_time, code, flag, big, name as NAME, made from kinds "
                           "order by id"))
      << cursor->GetError().GetText();
  ASSERT_TRUE(cursor->Open()) << cursor->GetError().GetText();
  // The count is known right after Open, before the caller has moved to a row.
  EXPECT_EQ(cursor->GetRowCount(), 2);
  ASSERT_TRUE(cursor->MoveFirst());
  CTypedValue value;
  // Firebird folds unquoted names to upper case, so the column is called BODY on the server's
  // side.
  ASSERT_TRUE(cursor->GetFieldValue("body", value)) << cursor->GetError().GetText();
  EXPECT_EQ(value.GetText(), std::string(100000, 'x'));
  ASSERT_TRUE(cursor->GetFieldValue("price", value));
  EXPECT_DOUBLE_EQ(value.GetDouble(), -12.05);
  ASSERT_TRUE(cursor->GetFieldValue("at_time", value));
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, value.GetDateTime().GetTicks());
  // Packs the clock into one number: 13 * 10000 + 45 * 100 + 10 = 134510. The column holds no
  // date, so only these three parts are compared.
  EXPECT_EQ(parts.hour * 10000 + parts.minute * 100 + parts.second, 134510);
  // Five characters of up to four bytes make 20 bytes: "ab" is followed by 18 blanks.
  ASSERT_TRUE(cursor->GetFieldValue("code", value));
  EXPECT_EQ(value.GetText().size(), 20U);             // blank-padded to its bytes
  ASSERT_TRUE(cursor->GetFieldValue("name", value));  // ignoring case
  EXPECT_EQ(value.GetText(), "Müller");
  ASSERT_TRUE(cursor->GetFieldValue("made", value));
  EXPECT_EQ(value.GetDateTime().GetTicks(), test::TicksOf(2006, 3, 3, 14, 5, 9));
  ASSERT_TRUE(cursor->GetFieldValue("big", value));
  EXPECT_EQ(value.GetText(), "9007199254740993");
  // Starts at a value other than the expected 0, so that an untouched variable cannot pass.
  int32_t type = -1;
  ASSERT_TRUE(cursor->GetFieldTypeByName("flag", type));
  EXPECT_EQ(type, 0);  // the other kind
  ASSERT_TRUE(cursor->MoveNext());
  // The variable still holds the big number of the first row; a NULL must clear it, not leave it
  // standing.
  ASSERT_TRUE(cursor->GetFieldValue("price", value));
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_FALSE(cursor->MoveNext());
  CStringEx name;
  // The nine columns have the indexes 0 to 8, so 9 is the first one outside.
  EXPECT_FALSE(cursor->GetFieldName(9, name));
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_INDEX_OUT_OF_SCOPE);
  EXPECT_FALSE(cursor->GetFieldValue("missing", value));
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_INDEX_OUT_OF_SCOPE);

  CDBCursor* broken = database->CreateCursor();
  // Without a statement Open has nothing to run. The unknown table below is reported by
  // SetStatement already, since this engine prepares the statement there.
  EXPECT_FALSE(broken->Open());
  EXPECT_EQ(broken->GetErrorCode(), DB_ERR_CURSOR_NOT_INITIALISED);
  EXPECT_FALSE(broken->SetStatement("select * from nowhere"));
  EXPECT_EQ(broken->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(broken->GetNativeErrorCode(), -204);
  // Deleting the server deletes the cursors before the connection.
  server.reset();
}

// Column type for a reading case. Three-character texts become VARCHAR, not CHAR, so they come
// back without blank padding. Types without a case of their own share VARCHAR(100), which limits
// such values to 100 characters.
std::string FirebirdType(AdoType type) {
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
      return "VARCHAR(3)";
    case AdoType::kLongVarChar:
      return "BLOB SUB_TYPE TEXT";
    default:
      return "VARCHAR(100)";
  }
}

// Builds one table with a column for each case. Values go in as quoted text, which Firebird
// converts to the column's type; row 2 gets its number alone, so its other columns are NULL.
TEST_F(FirebirdEngine, ReadingCasesFilledByIsqlGiveTheSameValuesUnderBothRegions) {
  const auto cases = test::ReadingCases();
  std::string columns = "row_number INTEGER";
  std::string names = "row_number";
  std::string values = "1";
  for (const auto& c : cases) {
    // Quoted: some names of the cases are words of the language.
    columns += std::string(", \"") + c.name + "\" " + FirebirdType(c.column_type);
    names += std::string(", \"") + c.name + "\"";
    std::string text = c.stored;
    // Turns month/day/year into year-month-day: "03/04/2006 10:00:00" becomes "2006-03-04
    // 10:00:00". Dates without a slash at index 2 stay as they are.
    if (c.column_type == AdoType::kDate && text[2] == '/') {
      text = text.substr(6, 4) + "-" + text.substr(0, 2) + "-" + text.substr(3, 2) + text.substr(10);
    }
    std::string quoted;
    // A quote inside a literal is written twice: O'Neil becomes O''Neil. Backslashes have no
    // special meaning to Firebird and are copied.
    for (const char ch : text) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    // isql reads one line of at most 32 KB; a long text is put together.
    if (quoted.size() > 1000) {
      // The cast at the front makes the whole chain a blob; joined as plain strings it would meet
      // the length limit of VARCHAR. A quoted text of 2500 characters gives pieces of 1000, 1000
      // and 500.
      values += ", cast('' as blob sub_type text) || '" + quoted.substr(0, 1000) + "'";
      for (size_t at = 1000; at < quoted.size(); at += 1000) values += " || '" + quoted.substr(at, 1000) + "'";
    } else {
      values += ", '" + quoted + "'";
    }
  }
  // The commit after the table comes first, because Firebird lets rows into a new table only once
  // its creation is committed.
  Isql("create table cases(" + columns + "); commit; insert into cases(" + names + ") values(" + values +
       "); insert into cases(row_number) values(2); commit;");
  for (const auto region : {PublishedSettings::Region::kGerman, PublishedSettings::Region::kEnglish}) {
    PublishedSettings settings(region);
    CDBDatabase* database = Open();
    // Deleted at the end of each round, before the next Open replaces the server. Were it still
    // alive then, the server would delete it too.
    std::unique_ptr<CDBCursor> cursor(database->CreateCursor());
    ASSERT_TRUE(cursor->SetStatement("select * from cases order by row_number"));
    ASSERT_TRUE(cursor->Open()) << cursor->GetError().GetText();
    ASSERT_TRUE(cursor->MoveFirst());
    for (const auto& c : cases) {
      CTypedValue value;
      ASSERT_TRUE(cursor->GetFieldValue(c.name, value)) << c.name << cursor->GetError().GetText();
      EXPECT_EQ(value.GetType(), c.expected_type) << c.name;
      // Integers are compared as doubles as well. Types not named here, kBigInt among them, are
      // compared by their text.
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
    ASSERT_TRUE(cursor->GetFieldValue("umlauts", value));
    EXPECT_TRUE(value.IsEmpty());
  }
}

// Calls Open on a database that is open already. Its cursors stay in the list; one with a
// statement gets it prepared on the new connection, one without stays closed.
TEST_F(FirebirdEngine, ASecondOpenKeepsTheCallersCursorsAndPreparesTheirStatementsAgain) {
  Isql(
      "create table r(id integer); insert into r values(1); insert into r values(2);"
      "create table s(name varchar(10)); insert into s values('x'); commit;");
  CDBDatabase* database = Open();
  CDBCursor* reading = database->CreateCursor();
  ASSERT_TRUE(reading->SetStatement("select id from r order by id"));
  ASSERT_TRUE(reading->Open());
  ASSERT_TRUE(reading->MoveFirst());
  CDBCursor* unused = database->CreateCursor();

  ASSERT_TRUE(database->Open()) << database->GetError().GetText();
  ASSERT_EQ(database->GetCursorList().size(), 2U);
  // The statement is prepared on the new connection; the caller opens it.
  CTypedValue value;
  // Being open means here that a statement is prepared, not that rows can be read: the value below
  // is refused until the caller opens the cursor again.
  EXPECT_TRUE(reading->IsOpen());
  EXPECT_FALSE(reading->GetFieldValue(0, value));
  EXPECT_FALSE(unused->IsOpen());
  // A deleted cursor takes itself out of the database's list, so the server will not delete it a
  // second time.
  delete reading;
  delete unused;
  EXPECT_TRUE(database->GetCursorList().empty());

  // A connection that fails leaves the cursors without a statement.
  std::unique_ptr<CDBCursor> stranded(database->CreateCursor());
  ASSERT_TRUE(stranded->SetStatement("select id from r"));
  // Moving the file away makes the next connection fail while the data is kept for the Open that
  // follows the move back.
  std::filesystem::rename(file, file + ".away");
  EXPECT_FALSE(database->Open());
  EXPECT_FALSE(stranded->IsOpen());
  EXPECT_FALSE(stranded->Open());
  // The same code as for a cursor that never had a statement. The later successful Open does not
  // change what this cursor has lost; it is dropped, and a new one is made.
  EXPECT_EQ(stranded->GetErrorCode(), DB_ERR_CURSOR_NOT_INITIALISED);
  std::filesystem::rename(file + ".away", file);
  ASSERT_TRUE(database->Open()) << database->GetError().GetText();
  stranded.reset();

  std::unique_ptr<CDBCursor> after(database->CreateCursor());
  ASSERT_TRUE(after->SetStatement("select name from s"));
  ASSERT_TRUE(after->Open());
  // Before the first row and after the last there is no value.
  EXPECT_FALSE(after->GetFieldValue(0, value));
  EXPECT_EQ(after->GetErrorCode(), DB_ERR_NO_DATA);
  ASSERT_TRUE(after->MoveFirst());
  ASSERT_TRUE(after->GetFieldValue("name", value));
  EXPECT_EQ(value.GetText(), "x");
  EXPECT_FALSE(after->MoveNext());
  EXPECT_FALSE(after->GetFieldValue("name", value));
  EXPECT_EQ(after->GetErrorCode(), DB_ERR_NO_DATA);
}

// After the second connection the caller needs just Open on the cursor, not SetStatement: the
// count and the row are there again.
TEST_F(FirebirdEngine, ACursorKeptOverASecondOpenReadsItsRowsAgain) {
  Isql("create table r(id integer); insert into r values(7); commit;");
  CDBDatabase* database = Open();
  std::unique_ptr<CDBCursor> cursor(database->CreateCursor());
  ASSERT_TRUE(cursor->SetStatement("select id from r"));
  ASSERT_TRUE(cursor->Open());
  ASSERT_TRUE(cursor->MoveFirst());
  ASSERT_TRUE(database->Open());
  ASSERT_TRUE(cursor->IsOpen());
  ASSERT_TRUE(cursor->Open()) << cursor->GetError().GetText();
  EXPECT_EQ(cursor->GetRowCount(), 1);
  ASSERT_TRUE(cursor->MoveFirst());
  CTypedValue value;
  ASSERT_TRUE(cursor->GetFieldValue(0, value));
  EXPECT_EQ(value.GetLong(), 7);
  // Must come before the server's reset, which would otherwise delete a cursor that this pointer
  // still owns.
  cursor.reset();
  server.reset();
}

// OpenDatabase hands out an object without looking for the file; the absence shows in Open.
// CreateCursor then returns null and puts its own code in place of the first.
TEST_F(FirebirdEngine, AMissingDatabaseGivesTheKitsCode) {
  server.reset(CreateDBServerFirebird("", "SYSDBA", ""));
  ASSERT_TRUE(server->Initialise());
  CDBDatabase* database = server->OpenDatabase(folder / "missing.fdb", "");
  EXPECT_FALSE(database->Open());
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(database->GetNativeErrorCode(), -902);
  EXPECT_EQ(database->CreateCursor(), nullptr);
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DATABASE_NOT_INITIALISED);
}

// Needs a running server whose port and folder stand in the state file, and a database there that
// has no table tcp_kinds yet.
TEST(FirebirdServer, ADatabaseByTcpReadsItsValuesAndAWrongPasswordGivesItsCode) {
  const std::string port = test::StateValue(VEXO_FIREBIRD_STATE, "FIREBIRD_PORT");
  const std::string dir = test::StateValue(VEXO_FIREBIRD_STATE, "FIREBIRD_DIR");
  ASSERT_FALSE(port.empty()) << "the Firebird server of the tests is not running";
  const std::string server_name = "127.0.0.1/" + port;
  const std::string file = dir + "/fb/t.fdb";
  const test::ToolResult filled = test::RunTool(
      "isql-fb", {"-q", "-user", "SYSDBA", "-password", "testpw", server_name + ":" + file},
      "create table tcp_kinds(body blob sub_type text, price numeric(10,2), at_time time);\n"
      "insert into tcp_kinds values(rpad(cast('' as blob sub_type text), 100000, 'y'), 1234.5, '23:59:58');\n"
      "commit;\n");
  ASSERT_EQ(filled.exit_code, 0) << filled.output;
  ASSERT_EQ(filled.output.find("failed"), std::string::npos) << filled.output;

  // Here the path is a path on the server's side, and the host and port go in the server name as
  // host/port.
  std::unique_ptr<CDBServer> server(CreateDBServerFirebird(server_name, "SYSDBA", "testpw"));
  ASSERT_TRUE(server->Initialise());
  CDBDatabase* database = server->OpenDatabase(file, "");
  ASSERT_TRUE(database->Open()) << database->GetError().GetText();
  CDBCursor* cursor = database->CreateCursor();
  ASSERT_TRUE(cursor->SetStatement("select * from tcp_kinds")) << cursor->GetError().GetText();
  ASSERT_TRUE(cursor->Open());
  EXPECT_EQ(cursor->GetRowCount(), 1);
  ASSERT_TRUE(cursor->MoveFirst());
  CTypedValue value;
  ASSERT_TRUE(cursor->GetFieldValue("BODY", value));
  EXPECT_EQ(value.GetText(), std::string(100000, 'y'));
  ASSERT_TRUE(cursor->GetFieldValue("PRICE", value));
  EXPECT_DOUBLE_EQ(value.GetDouble(), 1234.5);
  ASSERT_TRUE(cursor->GetFieldValue("AT_TIME", value));
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, value.GetDateTime().GetTicks());
  // 23 * 10000 + 59 * 100 + 58 = 235958.
  EXPECT_EQ(parts.hour * 10000 + parts.minute * 100 + parts.second, 235958);

  std::unique_ptr<CDBServer> wrong(CreateDBServerFirebird(server_name, "SYSDBA", "nottheone"));
  // Initialise succeeds even with a wrong password, since the login takes place when the database
  // is opened.
  ASSERT_TRUE(wrong->Initialise());
  CDBDatabase* refused = wrong->OpenDatabase(file, "");
  EXPECT_FALSE(refused->Open());
  EXPECT_EQ(refused->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  // The missing file of the embedded test gives this number too, so the message has to show that
  // the password was the cause.
  EXPECT_EQ(refused->GetNativeErrorCode(), -902);
  EXPECT_NE(refused->GetError().GetText().find("password"), std::string::npos) << refused->GetError().GetText();
}

}  // namespace
}  // namespace vexo
