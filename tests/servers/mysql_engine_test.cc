/*
 * Runs the MySQL engine against a live MariaDB server, with the server's command line client as
 * the second party: the client fills tables that the engine reads, and it reads back what the
 * engine has written. The address comes from a state file that is read once per process.
 * MakeDatabase drops and creates a database, the fixture logs in, and Open and Query lead to a
 * cursor with rows. The databases stay on the server after a test, which is why tests use
 * different names. Two tests work without the fixture: one changes which library is loaded, the
 * other starts a server of its own and stops it.
 */
#include "database/mysql/mysql_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/defined_database.h"
#include "database/engine_value.h"
#include "database/er_model_builder.h"
#include "database/published_settings.h"
#include "database/reading_cases.h"
#include "database/stone_builder.h"
#include "model/database_definitions.h"
#include "repository/er_model_file.h"
#include "support/outside_tool.h"

namespace vexo {
namespace {

using test::ERModelBuilder;
using test::PublishedSettings;

// The port stays text because it goes into the client's command line as it is; an empty port means
// that no server was found.
struct ServerState {
  std::string dir;
  std::string port;
};

// The folder and port that the fixture wrote.
ServerState ReadState(const std::string& path) {
  // Reads lines of the form KEY=value. The offsets 12 and 13 are the lengths of the two prefixes
  // with their equals signs. If the file is absent the loop ends at once and both texts stay
  // empty; of repeated keys the last one counts.
  ServerState state;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("MARIADB_DIR=", 0) == 0) state.dir = line.substr(12);
    if (line.rfind("MARIADB_PORT=", 0) == 0) state.port = line.substr(13);
  }
  return state;
}

// The static is filled at the first call and kept for the life of the process, so a state file
// that changes later is not noticed.
const ServerState& Server() {
  static const ServerState state = ReadState(VEXO_MARIADB_STATE);
  return state;
}

// An empty port gives 0, so SetUp checks the text before this number is used.
int32_t Port() { return std::atoi(Server().port.c_str()); }

// Runs statements with the server's own client.
std::string Client(const std::string& sql, const std::string& database = "", const std::string& port = "") {
  // --no-defaults has to be the first option. The last two options give bare rows: tabs between
  // the columns, no heading, NULL as a word and a backslash printed as two. The exact comparisons
  // in the tests count on this form.
  std::vector<std::string> arguments{
      "--no-defaults", "-h127.0.0.1",        "-P" + (port.empty() ? Server().port : port), "-utest", "-ptestpw",
      "--batch",       "--skip-column-names"};
  if (!database.empty()) arguments.push_back(database);
  const test::ToolResult result = test::RunTool("mariadb", arguments, sql);
  // EXPECT and not ASSERT, because the function returns a value; the output is returned even after
  // a failure.
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

// A fresh database of that name, filled by the client.
void MakeDatabase(const std::string& name, const std::string& sql = "") {
  // The name goes into the statement without quotes, so it must be a plain identifier. The filling
  // is a second run, since the client can select the database only after it exists.
  Client("DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + " CHARACTER SET utf8mb4;");
  if (!sql.empty()) Client(sql, name);
}

class MySQLEngine : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test's body from running, so the bodies can use the server
  // without a check.
  void SetUp() override {
    ASSERT_FALSE(Server().port.empty()) << "the MariaDB server of the tests is not running";
    server.reset(CreateDBServerMySQL("127.0.0.1", Port(), "test", "testpw", false));
    ASSERT_TRUE(server->Initialise()) << server->GetError().GetText();
  }
  // Gives null when the server does not list the name. When only the connection fails the object
  // is returned all the same, with the failure recorded.
  CDBDatabase* Open(const std::string& name) {
    CDBDatabase* database = server->OpenDatabase(name, "");
    EXPECT_NE(database, nullptr) << server->GetErrorCode();
    if (database != nullptr) {
      EXPECT_TRUE(database->Open()) << database->GetError().GetText();
    }
    return database;
  }
  // The database must be open, since CreateCursor gives null on a closed one. The new cursor
  // belongs to the database until the caller deletes it; tests that want it gone earlier put it
  // into a unique_ptr.
  static CDBCursor* Query(CDBDatabase* database, const std::string& statement) {
    CDBCursor* cursor = database->CreateCursor();
    EXPECT_TRUE(cursor->SetStatement(statement));
    EXPECT_TRUE(cursor->Open()) << statement << ": " << cursor->GetError().GetText();
    return cursor;
  }
  std::unique_ptr<CDBServer> server;
};

// CHAR(3) serves here because MySQL strips the trailing blanks of such a column when it is read.
// Types without a case of their own share VARCHAR(100).
std::string ColumnType(AdoType type) {
  switch (type) {
    case AdoType::kDouble:
      return "DOUBLE";
    case AdoType::kInteger:
      return "INT";
    case AdoType::kBigInt:
      return "BIGINT";
    case AdoType::kDate:
      return "DATETIME";
    case AdoType::kChar:
      return "CHAR(3)";
    case AdoType::kLongVarChar:
      return "TEXT";
    default:
      return "VARCHAR(100)";
  }
}

// What the client stores for a case: dates in the server's own form.
std::string Stored(const test::ReadingCase& c) {
  // "12/31/1999 08:00:00" becomes "1999-12-31 08:00:00". The slash at index 2 is looked at for
  // date columns alone.
  if (c.column_type == AdoType::kDate && c.stored[2] == '/') {
    return c.stored.substr(6, 4) + "-" + c.stored.substr(0, 2) + "-" + c.stored.substr(3, 2) + c.stored.substr(10);
  }
  std::string quoted;
  for (const char ch : c.stored) {
    // Both characters are doubled, because MySQL takes a backslash inside a literal as an escape:
    // it's becomes it''s, and a\b becomes a\\b.
    if (ch == '\'' || ch == '\\') quoted += ch;
    quoted += ch;
  }
  return quoted;
}

// One table with a column for each case is filled once and read under two regions. Row 1 holds the
// stored texts, row 2 just its number.
TEST_F(MySQLEngine, ReadingCasesFilledByTheClientGiveTheSameValuesUnderBothRegions) {
  const auto cases = test::ReadingCases();
  std::string columns = "`Row` INT";
  std::string names = "`Row`";
  std::string values = "1";
  for (const auto& c : cases) {
    // The backticks are needed, as names of cases can be reserved words; decimal is one.
    columns += std::string(", `") + c.name + "` " + ColumnType(c.column_type);
    names += std::string(", `") + c.name + "`";
    values += ", '" + Stored(c) + "'";
  }
  MakeDatabase("reading", "CREATE TABLE Cases(" + columns + "); INSERT INTO Cases(" + names + ") VALUES(" + values +
                              "); INSERT INTO Cases(`Row`) VALUES(2);");
  for (const auto region : {PublishedSettings::Region::kGerman, PublishedSettings::Region::kEnglish}) {
    PublishedSettings settings(region);
    CDBDatabase* database = Open("reading");
    ASSERT_NE(database, nullptr);
    // Lives for one round, so the cursor is gone before the region changes and the database is
    // opened anew.
    std::unique_ptr<CDBCursor> cursor(Query(database, "select * from Cases order by `Row`"));
    EXPECT_EQ(cursor->GetRowCount(), 2);
    ASSERT_TRUE(cursor->MoveFirst());
    for (const auto& c : cases) {
      CTypedValue value;
      ASSERT_TRUE(cursor->GetFieldValue(c.name, value)) << c.name;
      EXPECT_EQ(value.GetType(), c.expected_type) << c.name;
      // Integers and doubles are both compared as doubles; whatever is not named here is compared
      // by its text.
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
    // Both columns are NULL in row 2. As a number that reads as 0 and as a text it reads as "",
    // and nothing of row 1 may be left in the variable.
    ASSERT_TRUE(cursor->GetFieldValue("decimal", value));
    EXPECT_EQ(value.GetLong(), 0);
    ASSERT_TRUE(cursor->GetFieldValue("umlauts", value));
    EXPECT_EQ(value.GetText(), "");
    // The end of the rows: false, with the connection's number 0.
    EXPECT_FALSE(cursor->MoveNext());
    EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_DB_SPECIFIC);
    EXPECT_EQ(cursor->GetNativeErrorCode(), 0);
    // MoveFirst rewinds.
    ASSERT_TRUE(cursor->MoveFirst());
    ASSERT_TRUE(cursor->GetFieldValue(int32_t{0}, value));
    // The 1 shows that the cursor stands on the first row again, after it had run past the second.
    EXPECT_EQ(value.GetLong(), 1);
  }
}

// Two lookups with different rules: the engine finds a name whatever its case, while the server
// wants it exactly. So "Shop" yields an object that keeps the name as given, and the mismatch
// appears only when it connects.
TEST_F(MySQLEngine, NamesAreListedInLowerCaseAndTheDatabaseConnectsUnderTheNameAsGiven) {
  MakeDatabase("shop", "CREATE TABLE t(a INT); INSERT INTO t VALUES(7);");
  std::vector<CStringEx> names;
  ASSERT_TRUE(server->ListDatabases(names));
  EXPECT_NE(std::find(names.begin(), names.end(), CStringEx("shop")), names.end());
  // Found in lower case, but the server's names are case-sensitive here.
  CDBDatabase* database = server->OpenDatabase("Shop", "");
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->GetName(), "Shop");
  EXPECT_FALSE(database->Open());
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(database->GetNativeErrorCode(), 1049);
  // A name that is not in the list gives no object at all, so the code is found on the server and
  // not on a database.
  EXPECT_EQ(server->OpenDatabase("nowhere", ""), nullptr);
  EXPECT_EQ(server->GetErrorCode(), DB_ERR_DATABASE_NOT_FOUND);

  database = Open("shop");
  // The statement is sent with " FOR UPDATE", which a statement without
  // rows to lock refuses.
  CDBCursor* cursor = database->CreateCursor();
  // SetStatement accepts the text without asking the server; the refusal comes with Open.
  ASSERT_TRUE(cursor->SetStatement("show tables"));
  EXPECT_FALSE(cursor->Open());
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(cursor->GetNativeErrorCode(), 1064);
  EXPECT_FALSE(cursor->IsOpen());

  // A stored statement that ends in semicolons reads its rows all the same.
  for (const char* statement : {"SELECT a FROM t;", "SELECT a FROM t ; ;\r\n", "SELECT a FROM t"}) {
    // With " FOR UPDATE" added behind it, a semicolon left at the end would cut the statement in
    // two. The second text shows that blanks and line breaks between semicolons do no harm either.
    CDBCursor* reading = database->CreateCursor();
    ASSERT_TRUE(reading->SetStatement(statement));
    ASSERT_TRUE(reading->Open()) << statement << " " << reading->GetError().GetText();
    ASSERT_TRUE(reading->MoveFirst()) << statement;
    CTypedValue value;
    ASSERT_TRUE(reading->GetFieldValue(int32_t{0}, value));
    EXPECT_EQ(value.GetLong(), 7) << statement;
  }
}

// Creates a table from a model node and lets the client report the types that came out. Different
// type numbers can share a column type: 3 and 11 both give int(11), 131 and 5 both give double.
TEST_F(MySQLEngine, TablesFromAnERModelGetTheirColumnTypes) {
  MakeDatabase("made");
  std::string model = ERModelBuilder()
                          .Add({"Item",
                                {{"Id", 3},
                                 {"Title", 200},
                                 {"Notes", 201},
                                 {"Flag", 11},
                                 {"Made", 7},
                                 {"Big", 20},
                                 {"Price", 131},
                                 {"Rate", 5},
                                 {"Picture", 205}},
                                "",
                                "",
                                {},
                                {}})
                          .Text();
  // Finds the field by its name and then replaces the first size of 255 behind it; 17 is the
  // length of DefinedSize="255" with its quotes. It works once for a field: a second call would no
  // longer find 255 there and would change a later field.
  const auto size = [&model](const std::string& field, const std::string& defined) {
    const std::string from = "Name=\"" + field + "\" Type=";
    const size_t at = model.find(from);
    const size_t size_at = model.find("DefinedSize=\"255\"", at);
    model.replace(size_at, 17, "DefinedSize=\"" + defined + "\"");
  };
  size("Title", "40");
  size("Notes", "0");
  CERModelFile nodes("test", false);
  // The sizes have to be set before this call, which hands over the text as it is at that moment.
  nodes.SetXMLText(model);
  CDBDatabase* database = Open("made");
  ASSERT_TRUE(database->CreateTable("Item", nodes.FindNode("Item"))) << database->GetError().GetText();
  // ORDINAL_POSITION keeps the order of the model, so the comparison covers the sequence of the
  // columns too.
  EXPECT_EQ(Client("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'made' "
                   "ORDER BY ORDINAL_POSITION"),
            "Id\tint(11)\nTitle\tvarchar(40)\nNotes\ttext\nFlag\tint(11)\nMade\tdatetime\nBig\tbigint(20)\n"
            "Price\tdouble\nRate\tdouble\nPicture\tblob\n");
  EXPECT_TRUE(database->DropTable("Item"));
  EXPECT_TRUE(database->DropTable("Item"));  // IF EXISTS
  bool created = false;
  std::vector<CERNode*> list{nodes.FindNode("Item")};
  // The table has just been dropped, so it is really created here. The next call passes false,
  // meets the existing table and hands on the server's 1050.
  ASSERT_TRUE(database->CreateTables(list, true, created));
  EXPECT_TRUE(created);
  EXPECT_FALSE(database->CreateTables(list, false, created));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(database->GetNativeErrorCode(), 1050);
}

// Values full of quotes, backslashes and comment marks must stay data, both as contents and in the
// condition that picks the row. The client checks the whole table after the writes, so a change to
// a neighbouring row would show.
TEST_F(MySQLEngine, HostileValuesChangeOnlyTheirOwnRow) {
  MakeDatabase("hostile",
               "CREATE TABLE People(id VARCHAR(40) PRIMARY KEY, name VARCHAR(100), born DATETIME, salary DOUBLE);"
               "INSERT INTO People VALUES('a', 'Anna', NULL, 1), ('b', 'Bert', NULL, 2), ('c', 'Carl', NULL, 3);");
  PublishedSettings settings(PublishedSettings::Region::kGerman);
  CDBDatabase* database = Open("hostile");
  // The text is x\' or 1=1 -- with a blank at its end. Doubling the quote alone would not do: in
  // \'' the backslash takes the first quote and the second one ends the literal.
  const std::string hostile = "x\\' or 1=1 -- ";
  CTypedValue salary;
  salary.SetDouble(12.5);
  CDateTime born;
  ASSERT_TRUE(ReadIsoDate("1970-05-06 07:08:09", born));
  // Insert, then update and delete by a key that tries to break out.
  ASSERT_TRUE(database->WriteRecord("People", test::StoneBuilder(1)
                                                  .Field("id", CTypedValue(CStringEx(hostile)))
                                                  .Field("name", CTypedValue(CStringEx("O'Neil \\ \"q\"")))
                                                  .Field("born", CTypedValue(born))
                                                  .Field("salary", salary)
                                                  .get()))
      << database->GetError().GetText();
  // The builder's number chooses the action: 1 inserts, 2 updates, 3 deletes. The third argument
  // true makes a field part of the condition instead of a new value. Birth date and salary are not
  // given here, and the row keeps them.
  ASSERT_TRUE(database->WriteRecord("People", test::StoneBuilder(2)
                                                  .Field("id", CTypedValue(CStringEx(hostile)), true)
                                                  .Field("name", CTypedValue(CStringEx("Zed' where 1=1 -- ")))
                                                  .get()));
  // The four backslashes in this literal are two in the client's output, and these stand for one
  // in the table.
  EXPECT_EQ(Client("SELECT id, name, born, salary FROM People ORDER BY id", "hostile"),
            "a\tAnna\tNULL\t1\nb\tBert\tNULL\t2\nc\tCarl\tNULL\t3\nx\\\\' or 1=1 -- \tZed' where 1=1 -- \t"
            "1970-05-06 07:08:09\t12.5\n");
  // No row has this key, and a delete that matches nothing still succeeds. Taken as a condition
  // the text would be true for every row; the list below shows that just b has gone, by the second
  // call.
  ASSERT_TRUE(database->WriteRecord(
      "People", test::StoneBuilder(3).Field("id", CTypedValue(CStringEx("b' or '1'='1")), true).get()));
  ASSERT_TRUE(
      database->WriteRecord("People", test::StoneBuilder(3).Field("id", CTypedValue(CStringEx("b")), true).get()));
  EXPECT_EQ(Client("SELECT id FROM People ORDER BY id", "hostile"), "a\nc\nx\\\\' or 1=1 -- \n");
  // Without a key field the condition is empty and the server refuses it.
  EXPECT_FALSE(database->WriteRecord("People", test::StoneBuilder(3).Field("name", CTypedValue(CStringEx("a"))).get()));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(database->GetNativeErrorCode(), 1234);
  // The refused delete has removed nothing: a, c and the inserted row are left.
  EXPECT_EQ(Client("SELECT COUNT(*) FROM People", "hostile"), "3\n");
  // The builder's number 4 is refused by the engine with its own code, not with one from the
  // server.
  EXPECT_FALSE(database->WriteRecord("People", test::StoneBuilder(4).Field("id", CTypedValue(1)).get()));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_CALL_NOT_IMPLEMENTED);
  // A literal of the dialect also keeps the value to itself.
  ASSERT_TRUE(
      database->ExecuteSQL("UPDATE People SET name = " + database->MakeLiteral(CTypedValue(CStringEx(hostile))) +
                           " WHERE " + database->QuoteName("id") + " = 'a'"));
  EXPECT_EQ(Client("SELECT name FROM People WHERE id = 'a'", "hostile"), "x\\\\' or 1=1 -- \n");
}

// Each call comes before the step it depends on, or with an argument out of range, and must fail
// with a code of the kit instead of reaching for something that is not there.
TEST_F(MySQLEngine, CallsOutOfOrderGiveTheirCodes) {
  MakeDatabase("order_codes", "CREATE TABLE t(a INT); INSERT INTO t VALUES(1);");
  std::unique_ptr<CDBServer> fresh(CreateDBServerMySQL("127.0.0.1", Port(), "test", "testpw", false));
  std::vector<CStringEx> names;
  EXPECT_FALSE(fresh->ListDatabases(names));
  EXPECT_EQ(fresh->GetErrorCode(), DB_ERR_SERVER_NOT_INITIALISED);
  // Before Initialise no name can be found, so the code speaks of the database and not of the
  // server, unlike the listing above.
  EXPECT_EQ(fresh->OpenDatabase("order_codes", ""), nullptr);
  EXPECT_EQ(fresh->GetErrorCode(), DB_ERR_DATABASE_NOT_FOUND);
  bool flag = false;
  EXPECT_EQ(server->CreateDatabase("x", "", flag), nullptr);
  EXPECT_EQ(server->GetErrorCode(), DB_ERR_CALL_NOT_IMPLEMENTED);

  // OpenDatabase gives an object that is not connected yet; cursors need its Open first.
  CDBDatabase* closed = server->OpenDatabase("order_codes", "");
  EXPECT_EQ(closed->CreateCursor(), nullptr);
  EXPECT_EQ(closed->GetErrorCode(), DB_ERR_DATABASE_NOT_INITIALISED);
  CDBDatabase* database = Open("order_codes");
  CDBCursor* cursor = database->CreateCursor();
  EXPECT_FALSE(cursor->Open());
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_CURSOR_NOT_INITIALISED);
  CStringEx name;
  EXPECT_FALSE(cursor->GetFieldName(0, name));
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_CURSOR_NOT_INITIALISED);
  EXPECT_FALSE(cursor->MoveFirst());
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_CURSOR_NOT_INITIALISED);
  ASSERT_TRUE(cursor->SetStatement("select a from t"));
  ASSERT_TRUE(cursor->Open());
  // The number of columns is known once the cursor is open, although no row has been fetched.
  EXPECT_EQ(cursor->GetFieldCount(), 1);
  CTypedValue value;
  EXPECT_FALSE(cursor->GetFieldValue(int32_t{0}, value));  // no current row yet
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_CURSOR_NOT_INITIALISED);
  ASSERT_TRUE(cursor->MoveFirst());
  // The single column has index 0, so 1 is already outside. An unknown name gets the same code as
  // an index out of range.
  EXPECT_FALSE(cursor->GetFieldName(1, name));
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_INDEX_OUT_OF_SCOPE);
  EXPECT_FALSE(cursor->GetFieldValue("b", value));
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_INDEX_OUT_OF_SCOPE);
  // Rows cannot be changed through a cursor here; writing goes through WriteRecord or ExecuteSQL.
  EXPECT_FALSE(cursor->SetFieldValue(int32_t{0}, value));
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_CALL_NOT_IMPLEMENTED);

  // A cursor of another database is refused; a closed one gives up its
  // connection.
  CDBDatabase* other = Open("order_codes");
  // Both objects stand for the same database on the server, so it is the object that counts and
  // not its name. The code is set on the database that was asked.
  EXPECT_FALSE(other->CloseCursor(cursor));
  EXPECT_EQ(other->GetErrorCode(), DB_ERR_INVALID_OBJECT);
  ASSERT_TRUE(database->CloseCursor(cursor));
  EXPECT_FALSE(cursor->IsOpen());
  // CloseCursor ends the reading but leaves the object to the caller, who still has to delete it.
  delete cursor;
}

// The connections that the server counts for one database.
int Connections(const std::string& database) {
  // The client runs without a database of its own here, so its connection is not part of the
  // count.
  return std::atoi(Client("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + database + "'").c_str());
}

// Counts connections on the server's side to show when they begin and end. A database holds one,
// and a cursor has its own from Open until the next SetStatement or its end.
TEST_F(MySQLEngine, ConnectionsAreReleasedAndServersLiveOnWithoutEachOther) {
  MakeDatabase("lifetimes", "CREATE TABLE t(a INT); INSERT INTO t VALUES(1), (2);");
  CDBDatabase* database = Open("lifetimes");
  CDBCursor* cursor = Query(database, "select a from t");
  // Opening again must not pile up connections: after six calls of Open the cursor still has one.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(cursor->Open());
  EXPECT_EQ(Connections("lifetimes"), 2);  // the database's and the cursor's
  // A new statement gives up the cursor's connection at once, which leaves the database's alone;
  // the next Open makes another.
  ASSERT_TRUE(cursor->SetStatement("select a from t where a = 2"));
  EXPECT_EQ(Connections("lifetimes"), 1);
  ASSERT_TRUE(cursor->Open());
  ASSERT_TRUE(cursor->MoveFirst());

  // A second server ends; the first one's connections go on working.
  {
    std::unique_ptr<CDBServer> second(CreateDBServerMySQL("127.0.0.1", Port(), "test", "testpw", true));
    ASSERT_TRUE(second->Initialise());
    CDBDatabase* compressed = second->OpenDatabase("lifetimes", "");
    ASSERT_TRUE(compressed->Open()) << compressed->GetError().GetText();
    // Declared after its server and thus deleted before it, as a cursor has to be that a
    // unique_ptr owns.
    std::unique_ptr<CDBCursor> rows(Query(compressed, "select a from t"));
    EXPECT_EQ(rows->GetRowCount(), 2);
  }
  EXPECT_EQ(Connections("lifetimes"), 2);
  CTypedValue value;
  // The row was reached before the second server came and went, and it can still be read.
  ASSERT_TRUE(cursor->GetFieldValue("a", value));
  EXPECT_EQ(value.GetLong(), 2);
  ASSERT_TRUE(database->ExecuteSQL("INSERT INTO t VALUES(3)"));
  std::unique_ptr<CDBCursor> count(Query(database, "select count(*) as n from t"));
  ASSERT_TRUE(count->MoveFirst());
  ASSERT_TRUE(count->GetFieldValue("n", value));
  EXPECT_EQ(value.GetLong(), 3);
  // Has to go before the server does, which would otherwise delete it as well.
  count.reset();
  // Deleting the server deletes database and cursors and closes them all.
  server.reset();
  // Zero means that the raw pointers database and cursor have lost their objects too; neither may
  // be used after the reset.
  EXPECT_EQ(Connections("lifetimes"), 0);
}

TEST_F(MySQLEngine, AWrongPasswordGivesTheServersCode) {
  std::unique_ptr<CDBServer> wrong(CreateDBServerMySQL("localhost", Port(), "test", "nottheone", false));
  // This engine logs in during Initialise, so a wrong password shows here and not when a database
  // is opened.
  EXPECT_FALSE(wrong->Initialise());
  EXPECT_EQ(wrong->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(wrong->GetNativeErrorCode(), 1045);
  EXPECT_NE(wrong->GetError().GetText().find("Access denied"), std::string::npos) << wrong->GetError().GetText();

  // Through a project's database definition, port and flag as texts.
  std::unique_ptr<CDBServer> texts(CreateDBServerMySQLFromText("", CStringEx(Server().port), "test", "testpw", "0"));
  // The port and the last flag arrive as text and are converted; an empty host still leads to the
  // server.
  EXPECT_TRUE(texts->Initialise()) << texts->GetError().GetText();
  MakeDatabase("defined", "CREATE TABLE t(a INT);");
  CDBDefinition definition;
  // With this type the MySQL fields of the definition are used, so only they are filled in.
  definition.DBTypeToUse = 1;
  definition.MySQL_DBName = "defined";
  definition.MySQL_DBUser = "test";
  definition.MySQL_DBPassword = "testpw";
  definition.MySQL_DBHostNameOrIP = "127.0.0.1";
  definition.MySQL_DBPort = Port();
  DefinedDatabase opened = OpenDefinedDatabase(definition, "/project/", "");
  ASSERT_NE(opened.database, nullptr) << opened.error_text;
  EXPECT_EQ(opened.database->GetName(), "defined");
  definition.MySQL_DBPassword = "nottheone";
  // The same definition with a different password: the result carries no database, and the
  // server's number has come through unchanged.
  opened = OpenDefinedDatabase(definition, "/project/", "");
  EXPECT_EQ(opened.database, nullptr);
  EXPECT_EQ(opened.native_code, 1045);
}

// Every test runs in a process of its own, so the library is still unloaded.
TEST(MySQLEngineLibrary, AMissingLibraryFailsInitialiseAndTheNextServerLoadsItAgain) {
  // The name applies to the whole process and matters when Initialise loads the library, so it is
  // set before each of the two servers is made.
  SetMySQLLibraryFileName("libmariadb-missing.so.3");
  std::unique_ptr<CDBServer> missing(CreateDBServerMySQL("127.0.0.1", Port(), "test", "testpw", false));
  EXPECT_FALSE(missing->Initialise());
  EXPECT_EQ(missing->GetErrorCode(), DB_ERR_DB_LIBRARY_NOT_LOADED);
  SetMySQLLibraryFileName("libmariadb.so.3");
  std::unique_ptr<CDBServer> loaded(CreateDBServerMySQL("127.0.0.1", Port(), "test", "testpw", false));
  // A failed load is not remembered: with the right name the next server succeeds, while the first
  // one still exists.
  EXPECT_TRUE(loaded->Initialise()) << loaded->GetError().GetText();
}

// Starts a server of its own, because stopping the shared one would make the other tests fail.
TEST(MySQLEngineServerLoss, AServerThatDiesDuringARunGivesTheClientsCode) {
  const std::string script = std::string(VEXO_SERVER_SCRIPTS) + "/mariadb_server.sh";
  const std::string state = ::testing::TempDir() + "/dying_mariadb.state";
  ASSERT_EQ(test::RunTool(script, {"start", state}).exit_code, 0);
  // Read after the start, since the script writes the port into this file while it brings the
  // server up.
  const ServerState dying = ReadState(state);
  // Sent without a selected database, as run is only created by these statements; the table is
  // therefore named in full.
  Client("CREATE DATABASE run; CREATE TABLE run.t(a INT); INSERT INTO run.t VALUES(1);", "", dying.port);
  std::unique_ptr<CDBServer> server(
      CreateDBServerMySQL("127.0.0.1", std::atoi(dying.port.c_str()), "test", "testpw", false));
  ASSERT_TRUE(server->Initialise());
  CDBDatabase* database = server->OpenDatabase("run", "");
  ASSERT_TRUE(database->Open());
  // Proves that the connection works before the stop, so the failure below can only come from the
  // loss of the server.
  ASSERT_TRUE(database->ExecuteSQL("INSERT INTO t VALUES(2)"));
  ASSERT_EQ(test::RunTool(script, {"stop", state}).exit_code, 0);
  EXPECT_FALSE(database->ExecuteSQL("INSERT INTO t VALUES(3)"));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  // Which of the two numbers comes depends on when the client notices the loss: while sending the
  // statement or while waiting for the answer.
  EXPECT_TRUE(database->GetNativeErrorCode() == 2006 || database->GetNativeErrorCode() == 2013)
      << database->GetNativeErrorCode();
  CDBCursor* cursor = database->CreateCursor();
  ASSERT_TRUE(cursor->SetStatement("select a from t"));
  EXPECT_FALSE(cursor->Open());
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  // SetStatement needs no server, but Open makes a new connection for the cursor. That attempt
  // fails, so the number differs from those of a connection lost in use.
  EXPECT_EQ(cursor->GetNativeErrorCode(), 2002);
}

}  // namespace
}  // namespace vexo
