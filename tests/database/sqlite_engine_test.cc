/*
 * Runs the SQLite engine on real files and checks it against the sqlite3 command line tool, in
 * both directions: the tool prints what the engine wrote, and the engine reads what the tool made.
 * Queries go from an opened database through a cursor that works in table mode or in statement
 * mode, and several tests put the same question to both because the answers must agree. Column
 * types come from the ER model where it knows the table, else from the declaration in the file.
 * Regional settings are published before a file is opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/er_model_builder.h"
#include "database/published_settings.h"
#include "database/reading_cases.h"
#include "database/sqlite/sqlite_cursor.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_server.h"
#include "database/stone_builder.h"
#include "platform/os/file_system.h"
#include "repository/er_model_file.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::ERModelBuilder;
using test::PublishedSettings;

// Gives back what the tool prints, with "|" between columns and a line end after each row, which
// is the form the expected texts have. A failing tool is reported but does not end the test.
std::string Sqlite(const std::string& file, const std::string& sql) {
  const test::ToolResult result = test::RunTool("sqlite3", {file, sql});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  return result.output;
}

// A server with one open database on a file of the folder.
struct OpenedFile {
  // The cast holds because the server is the SQLite one. A failure is noted with EXPECT, since
  // gtest's ASSERT macros return from the function and cannot stand in a constructor.
  explicit OpenedFile(const std::string& path, const std::string& model = "") : server(CreateDBServerSQLite()) {
    database = static_cast<CDBDatabaseSQLite*>(server->OpenDatabase(path, model));
    EXPECT_TRUE(database->Open()) << database->GetError().GetText();
  }
  // The cursor belongs to the database until a caller deletes it or puts it into a unique_ptr. It
  // comes back even when a step failed, so that its error can still be looked at.
  CDBCursor* Query(const std::string& statement) const {
    CDBCursor* cursor = database->CreateCursor();
    EXPECT_TRUE(cursor->SetStatement(statement));
    EXPECT_TRUE(cursor->Open()) << statement << ": " << cursor->GetError().GetText();
    return cursor;
  }
  // Owns the database below, which is a plain pointer into it and ends with it.
  std::unique_ptr<CDBServer> server;
  CDBDatabaseSQLite* database = nullptr;
};

std::string PeopleModel() {
  return ERModelBuilder()
      .Add({"People",
            {{"Id", 3}, {"Name", 200}, {"Salary", 5}, {"Born", 7}, {"Code", 129}, {"Share", 131}},
            "",
            "",
            {},
            {}})
      .Text();
}

TEST(SqliteEngine, TablesMadeFromAnERModelShowTheirColumnsInTheSqliteTool) {
  test::TempFolder folder;
  const std::string path = folder / "made.db";
  // Starts with the opposite of what is expected, so that the false below can come only from the
  // call.
  bool existed = true;
  std::unique_ptr<CDBServer> server(CreateDBServerSQLite());
  CDBDatabase* database = server->CreateDatabase(path, PeopleModel(), existed);
  EXPECT_FALSE(existed);
  ASSERT_TRUE(database->Open());
  CERModelFile model("test", false);
  model.SetXMLText(PeopleModel());
  bool created = false;
  ASSERT_TRUE(database->CreateTables({model.FindNode("People")}, false, created));
  EXPECT_TRUE(created);
  // The types 3, 5 and 131 are declared NUMERIC, and 200, 7 and 129 TEXT: a date column holds text
  // in the file.
  EXPECT_EQ(Sqlite(path, "select name || ' ' || type from pragma_table_info('People')"),
            "Id NUMERIC\nName TEXT\nSalary NUMERIC\nBorn TEXT\nCode TEXT\nShare NUMERIC\n");
  // Dropping first needs the table; a missing table fails.
  EXPECT_TRUE(database->CreateTables({model.FindNode("People")}, true, created));
  EXPECT_FALSE(database->DropTable("Missing"));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  // 1 is SQLite's general error code, so the text has to tell which failure it was.
  EXPECT_EQ(database->GetNativeErrorCode(), 1);
  EXPECT_NE(database->GetError().GetText().find("no such table"), std::string::npos);
  EXPECT_FALSE(server->DropDatabase(path + ".missing"));
  // Closes the first connection, so the second server learns of the database from the file on disk
  // and nothing holds the file when it is dropped.
  server.reset();
  std::unique_ptr<CDBServer> again(CreateDBServerSQLite());
  EXPECT_NE(again->CreateDatabase(path, "", existed), nullptr);
  EXPECT_TRUE(existed);
  EXPECT_FALSE(again->DropDatabase(path));
  EXPECT_FALSE(PathExists(path));
}

// Follows one table through insert, update and delete, looking at the stored form with the tool
// and then at the read form with cursors, under both regions.
TEST(SqliteEngine, WrittenRowsArriveAsNumbersAndTextsAndReadBackEqualInBothModesAndRegions) {
  for (const auto region : {PublishedSettings::Region::kGerman, PublishedSettings::Region::kEnglish}) {
    PublishedSettings settings(region);
    test::TempFolder folder;
    const std::string path = folder / "people.db";
    OpenedFile file(path, PeopleModel());
    CERModelFile model("test", false);
    model.SetXMLText(PeopleModel());
    ASSERT_TRUE(file.database->CreateTable("People", model.FindNode("People")));

    CTypedValue salary;
    salary = 1234.5;
    const CDateTime born(test::TicksOf(2006, 3, 3, 14, 5, 9));
    CTypedValue share("12,5", AdoType::kNumeric);  // a scaled column keeps its fraction
    share.SetDouble(12.5);
    // The number given to StoneBuilder selects the operation: 1 inserts, 2 updates and 3 deletes.
    // The builder is returned by value, so what get() yields in the calls below is good until the
    // end of that statement.
    const auto insert = [&](int32_t id, const char* name) {
      return test::StoneBuilder(1)
          .Field("Id", CTypedValue(id), true)
          .Field("Name", CTypedValue(name))
          .Field("Salary", salary)
          .Field("Born", CTypedValue(born))
          .Field("Code", CTypedValue("AB"))
          .Field("Share", share);
    };
    ASSERT_TRUE(file.database->WriteRecord("People", insert(1, "O'Neil Müller").get()))
        << file.database->GetError().GetText();
    ASSERT_TRUE(file.database->WriteRecord("People", insert(2, "Zweiter").get()));

    // The stored form must not follow the region: the decimal point and the month/day/year date
    // are the same under German settings. The typeof calls show that numbers are kept as numbers
    // and not as text.
    EXPECT_EQ(Sqlite(path,
                     "select typeof(Id), typeof(Name), typeof(Salary), Salary, Born, Share from People "
                     "where Id = 1"),
              "integer|text|real|1234.5|03/03/2006 14:05:09|12.5\n");

    CTypedValue raised;
    raised = 2000.25;
    // Id, marked with true, picks the row and Salary is changed. Name has false as its last
    // argument and is left out, which the tool confirms further down by still printing "O'Neil
    // Müller".
    const test::StoneBuilder update = test::StoneBuilder(2)
                                          .Field("Id", CTypedValue(int32_t{1}), true)
                                          .Field("Salary", raised)
                                          .Field("Name", CTypedValue("not written"), false, false);
    ASSERT_TRUE(file.database->WriteRecord("People", update.get())) << file.database->GetError().GetText();
    const test::StoneBuilder remove = test::StoneBuilder(3).Field("Id", CTypedValue(int32_t{2}), true);
    ASSERT_TRUE(file.database->WriteRecord("People", remove.get()));
    // 4 is refused by the engine itself, hence a code of its own and not DB_ERR_DB_SPECIFIC, which
    // reports failures from SQLite.
    const test::StoneBuilder other = test::StoneBuilder(4).Field("Id", CTypedValue(int32_t{2}));
    EXPECT_FALSE(file.database->WriteRecord("People", other.get()));
    EXPECT_EQ(file.database->GetErrorCode(), DB_ERR_CALL_NOT_IMPLEMENTED);
    // An insert without any computed field has empty lists, which SQLite refuses.
    const test::StoneBuilder empty = test::StoneBuilder(1).Field("Id", CTypedValue(int32_t{3}), true, false);
    EXPECT_FALSE(file.database->WriteRecord("People", empty.get()));
    EXPECT_EQ(file.database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
    // One row is left: row 2 was deleted, row 1 has its new salary, and the two refused records
    // changed nothing.
    EXPECT_EQ(Sqlite(path, "select Id, Name, Salary from People"), "1|O'Neil Müller|2000.25\n");

    // The first statement is read in table mode; the ORDER BY of the second leads to statement
    // mode. Both must give the same types and values.
    for (const char* statement : {"select * from People where Id = 1", "select * from People order by Id"}) {
      CDBCursor* cursor = file.Query(statement);
      ASSERT_EQ(cursor->GetRowCount(), 1) << statement;
      ASSERT_TRUE(cursor->MoveFirst());
      CTypedValue value;
      ASSERT_TRUE(cursor->GetFieldValue("Name", value));
      EXPECT_EQ(value.GetText(), "O'Neil Müller");
      ASSERT_TRUE(cursor->GetFieldValue("Salary", value));
      EXPECT_EQ(value.GetType(), AdoType::kDouble) << statement;
      EXPECT_DOUBLE_EQ(value.GetDouble(), 2000.25) << statement;
      ASSERT_TRUE(cursor->GetFieldValue("Share", value));
      EXPECT_DOUBLE_EQ(value.GetDouble(), 12.5) << statement;
      ASSERT_TRUE(cursor->GetFieldValue("Id", value));
      EXPECT_EQ(value.GetType(), AdoType::kInteger);
      EXPECT_EQ(value.GetLong(), 1);
      ASSERT_TRUE(cursor->GetFieldValue("Born", value));
      EXPECT_EQ(value.GetType(), AdoType::kDate) << statement;
      // The date written as text has to come back as the very moment it was made from, whichever
      // region is published.
      EXPECT_EQ(value.GetDateTime(), born) << statement;
      delete cursor;
    }
  }
}

// Stores the shared reading cases as one row, a column for each case, and reads them back under
// both regions and in both modes.
TEST(SqliteEngine, ReadingCasesGiveTheSameValuesUnderBothRegions) {
  const auto cases = test::ReadingCases();
  ERModelBuilder::Table table{"Cases", {{"Row", 3}}, "", "", {}, {}};
  // Column names are the case names, which lets the loops below find a value by its case.
  for (const auto& c : cases) table.fields.push_back({c.name, static_cast<int>(c.column_type)});
  const std::string model = ERModelBuilder().Add(table).Text();
  test::TempFolder folder;
  const std::string path = folder / "cases.db";
  {
    // This scope ends the connection once the table is made, before the tool writes to the file.
    OpenedFile file(path, model);
    CERModelFile nodes("test", false);
    nodes.SetXMLText(model);
    ASSERT_TRUE(file.database->CreateTable("Cases", nodes.FindNode("Cases")));
  }
  // Written by the tool, as another program would; row 2 is all NULL.
  std::string columns = "Row";
  std::string values = "1";
  for (const auto& c : cases) {
    columns += std::string(", ") + c.name;
    std::string quoted;
    // A single quote inside an SQL text is doubled: O'Neil is sent as O''Neil.
    for (const char ch : c.stored) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    // Numbers are sent in quotes too; a NUMERIC column turns a text such as '12.5' into a number
    // on storing it.
    values += ", '" + quoted + "'";
  }
  Sqlite(path, "insert into Cases(" + columns + ") values(" + values + "); insert into Cases(Row) values(2);");

  for (const auto region : {PublishedSettings::Region::kGerman, PublishedSettings::Region::kEnglish}) {
    PublishedSettings settings(region);
    OpenedFile file(path, model);
    for (const char* statement : {"select * from Cases", "select * from Cases order by Row"}) {
      std::unique_ptr<CDBCursor> cursor(file.Query(statement));
      // Asked of the cursor because the expected outcome for NULL in row 2 depends on the mode.
      const bool table_mode = static_cast<CDBCursorSQLite*>(cursor.get())->IsTableMode();
      ASSERT_TRUE(cursor->MoveFirst());
      for (const auto& c : cases) {
        CTypedValue value;
        ASSERT_TRUE(cursor->GetFieldValue(c.name, value)) << c.name;
        EXPECT_EQ(value.GetType(), c.expected_type) << c.name << " " << statement;
        // Picks the comparison by expected type. The case "key_64" falls to the text branch:
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a comparison as numbers
        // would miss a lost last digit.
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
      // Moves on to row 2, where the tool filled in nothing but Row.
      ASSERT_TRUE(cursor->MoveNext());
      CTypedValue value;
      ASSERT_TRUE(cursor->GetFieldValue("decimal", value));
      // NULL: empty in table mode, 0 or "" in statement mode.
      if (table_mode) {
        EXPECT_TRUE(value.IsEmpty());
      } else {
        EXPECT_EQ(value.GetLong(), 0);
        ASSERT_TRUE(cursor->GetFieldValue("umlauts", value));
        EXPECT_EQ(value.GetType(), AdoType::kVarChar);
        EXPECT_EQ(value.GetText(), "");
      }
    }
  }
}

// A number column reports one type whichever statement reads it: its ER
// field's type when the model has its table, else 20.
TEST(SqliteEngine, ANumberColumnReportsTheSameTypeInEveryStatement) {
  test::TempFolder folder;
  const std::string path = folder / "types.db";
  // p and q declare Id, Name and Price alike, but the model below knows p alone, so differing
  // types can be traced to the model.
  Sqlite(path,
         "create table p(Id INTEGER, Name TEXT, Price NUMERIC); insert into p values(1, 'Stuhl', 12.5);"
         "create table q(Id INTEGER, Name TEXT, Price NUMERIC, Note BLOB); insert into q values(1, 'Tisch', 7.5, "
         "x'00');");
  const std::string model =
      ERModelBuilder().Add({"p", {{"Id", 3}, {"Name", 200}, {"Price", 5}}, "", "", {}, {}}).Text();
  OpenedFile file(path, model);
  struct Case {
    std::string statement;
    bool table_mode;
    std::vector<int32_t> types;  // of the columns Id, Name, Price
    double price;                // the third column, a double in every case
  };
  // A WHERE clause and renamed columns still allow table mode, while ORDER BY and a join of two
  // tables do not. Price read as Amount keeps its type 5, so the type follows the source column
  // and not the name shown. For q, NUMERIC and INTEGER both report 20.
  const std::vector<Case> cases = {
      {"SELECT * FROM p", true, {3, 200, 5}, 12.5},
      {"SELECT * FROM p ORDER BY Price", false, {3, 200, 5}, 12.5},
      {"SELECT Id, Name, Price FROM p WHERE Price > 1", true, {3, 200, 5}, 12.5},
      {"SELECT p.Id, p.Name, p.Price FROM p, q WHERE p.Id = q.Id", false, {3, 200, 5}, 12.5},
      {"SELECT Id, Name AS N, Price AS Amount FROM p", true, {3, 200, 5}, 12.5},
      // Not in the model: the declared types.
      {"SELECT * FROM q", true, {20, 200, 20, 205}, 7.5},
      {"SELECT * FROM q ORDER BY Price", false, {20, 200, 20, 205}, 7.5},
      // An expression has no declared type and is text.
      {"SELECT Id, Name, Price * 2 FROM p ORDER BY Id", false, {3, 200, 200}, 25.0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CDBCursor> cursor(file.Query(c.statement));
    EXPECT_EQ(static_cast<CDBCursorSQLite*>(cursor.get())->IsTableMode(), c.table_mode) << c.statement;
    ASSERT_TRUE(cursor->MoveFirst()) << c.statement;
    std::vector<int32_t> types;
    for (int32_t i = 0; i < cursor->GetFieldCount(); ++i) {
      int32_t type = -1;
      EXPECT_TRUE(cursor->GetFieldType(i, type));
      CStringEx name;
      EXPECT_TRUE(cursor->GetFieldName(i, name));
      int32_t by_name = -1;
      // Asks with the name that the cursor itself reports, so a renamed column is looked up by its
      // new name and must give the same type as by index.
      EXPECT_TRUE(cursor->GetFieldTypeByName(name.c_str(), by_name));
      EXPECT_EQ(by_name, type) << c.statement << " " << name;
      types.push_back(type);
    }
    EXPECT_EQ(types, c.types) << c.statement;
    CTypedValue price;
    ASSERT_TRUE(cursor->GetFieldValue(2, price));
    EXPECT_DOUBLE_EQ(price.GetDouble(), c.price) << c.statement;
  }
}

// Every column reports one type and one value whichever statement reads it:
// the ER field's type when the model has the column's table and field, else
// the type its declaration names (0 for a name outside the list).
TEST(SqliteEngine, EveryColumnReportsTheSameTypeAndValueInEveryStatement) {
  test::TempFolder folder;
  const std::string path = folder / "columns.db";
  // m and u have the same columns and the same row; the model describes m alone, so u shows what
  // the declarations by themselves yield.
  Sqlite(path,
         "create table m(Id INTEGER, Made TEXT, Due DATE, Rate REAL, Label VARCHAR(20), Raw BLOB, Loose);"
         "insert into m values(1, '2024-03-01', '2024-03-02 10:30:00', 0.5, 'a', x'00', 'x');"
         "create table u(Id INTEGER, Made TEXT, Due DATE, Rate REAL, Label VARCHAR(20), Raw BLOB, Loose);"
         "insert into u values(1, '2024-03-01', '2024-03-02 10:30:00', 0.5, 'a', x'00', 'x');");
  const std::string model =
      ERModelBuilder()
          .Add({"m",
                {{"Id", 3}, {"Made", 7}, {"Due", 7}, {"Rate", 5}, {"Label", 200}, {"Raw", 205}, {"Loose", 200}},
                "",
                "",
                {},
                {}})
          .Text();
  OpenedFile file(path, model);
  struct Shape {
    std::string table;
    std::vector<int32_t> types;  // of Id, Made, Due, Rate, Label, Raw, Loose
  };
  // In u the names DATE, REAL and VARCHAR(20) are outside the mapped list and give 0, while Loose,
  // which declares no type, counts as text with 200.
  const std::vector<Shape> shapes = {
      {"m", {3, 7, 7, 5, 200, 205, 200}},
      // Not in the model: the declared types.
      {"u", {20, 200, 0, 0, 0, 205, 200}},
  };
  for (const Shape& shape : shapes) {
    const std::string& t = shape.table;
    // Five ways to reach the same single row. The last one joins the table to itself but selects
    // the columns of one side, so the count stays at 7 and does not become 14.
    const std::vector<std::string> statements = {
        "SELECT * FROM " + t,
        "SELECT * FROM " + t + " WHERE Id = 1",
        "SELECT * FROM " + t + " ORDER BY Id",
        "SELECT DISTINCT * FROM " + t,
        "SELECT " + t + ".* FROM " + t + " JOIN " + t + " AS o ON o.Id = " + t + ".Id",
    };
    // Set up anew for each table; the values from the first statement become the measure for the
    // other four.
    std::vector<std::string> first_values;
    for (const std::string& statement : statements) {
      std::unique_ptr<CDBCursor> cursor(file.Query(statement));
      ASSERT_TRUE(cursor->MoveFirst()) << statement;
      ASSERT_EQ(cursor->GetFieldCount(), 7) << statement;
      std::vector<int32_t> types;
      std::vector<std::string> values;
      for (int32_t i = 0; i < cursor->GetFieldCount(); ++i) {
        int32_t type = -1;
        EXPECT_TRUE(cursor->GetFieldType(i, type));
        types.push_back(type);
        CTypedValue value;
        EXPECT_TRUE(cursor->GetFieldValue(i, value));
        // Joins type and text, so that equal texts delivered under different types count as a
        // difference.
        values.push_back(std::to_string(static_cast<int>(value.GetType())) + ":" + value.GetText());
      }
      EXPECT_EQ(types, shape.types) << statement;
      if (first_values.empty()) first_values = values;
      EXPECT_EQ(values, first_values) << statement;
    }
    // Holds for m alone: its model gives Made and Due the type 7, whereas u knows them by their
    // declarations.
    if (t == "m") {
      // Dates kept as text are dates wherever the model says so.
      EXPECT_EQ(first_values[1].substr(0, 2), "7:") << first_values[1];
      EXPECT_EQ(first_values[2].substr(0, 2), "7:") << first_values[2];
    }
  }
}

TEST(SqliteEngine, AFileMadeByTheSqliteToolReadsRightAndAWriteBackChangesOneRow) {
  test::TempFolder folder;
  const std::string path = folder / "tool.db";
  // Collects shapes that the engine does not make itself in these tests: an integer primary key, a
  // view, a table without row ids, and a table and columns named after keywords.
  Sqlite(path,
         "create table Product(id INTEGER PRIMARY KEY, big INTEGER, price REAL, name VARCHAR(20), made TEXT);"
         "insert into Product values(1, 9223372036854775807, 12.5, 'Stuhl', '2006-03-03 14:05:09');"
         "insert into Product values(2, -5, 3.0, 'Tisch', '2024-12-31');"
         "create view Cheap as select name, price from Product where price < 10;"
         "create table Tag(k TEXT PRIMARY KEY, v REAL) WITHOUT ROWID;"
         "insert into Tag values('a', 0.1);"
         "create table \"Order\"(\"from\" TEXT, \"select\" NUMERIC);"
         "insert into \"Order\" values('x', 7);");
  // Describes Product alone, so the view, Tag and "Order" are read without a model.
  const std::string model =
      ERModelBuilder()
          .Add({"Product", {{"id", 20}, {"big", 20}, {"price", 5}, {"name", 200}, {"made", 135}}, "", "", {}, {}})
          .Text();
  OpenedFile file(path, model);

  std::unique_ptr<CDBCursor> cursor(file.Query("SELECT * FROM Product WHERE id >= 1"));
  EXPECT_EQ(cursor->GetFieldCount(), 5);
  ASSERT_EQ(cursor->GetRowCount(), 2);
  ASSERT_TRUE(cursor->MoveFirst());
  CTypedValue value;
  ASSERT_TRUE(cursor->GetFieldValue("big", value));
  // The largest 64-bit integer does not fit into 32 bits and comes as text, with no digit lost.
  EXPECT_EQ(value.GetType(), AdoType::kVarChar);
  EXPECT_EQ(value.GetText(), "9223372036854775807");
  ASSERT_TRUE(cursor->GetFieldValue("PRICE", value));  // case is ignored after an exact miss
  EXPECT_DOUBLE_EQ(value.GetDouble(), 12.5);
  ASSERT_TRUE(cursor->GetFieldValue("made", value));
  EXPECT_EQ(value.GetType(), AdoType::kDate);
  EXPECT_EQ(value.GetDateTime().GetTicks(), test::TicksOf(2006, 3, 3, 14, 5, 9));
  EXPECT_FALSE(cursor->GetFieldValue("nothing", value));
  // An unknown name and, below, an index past the last column share one code.
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_INDEX_OUT_OF_SCOPE);
  EXPECT_FALSE(cursor->SetFieldValue("nothing", value));
  CStringEx name;
  EXPECT_FALSE(cursor->GetFieldName(9, name));
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_INDEX_OUT_OF_SCOPE);

  // SetFieldValue writes to the row on which the cursor stands, so this move makes row 2 the
  // target.
  ASSERT_TRUE(cursor->MoveNext());
  CTypedValue renamed("Bank");
  // The change goes to the file at once: the tool, a process of its own, sees it in row 2 while
  // row 1 keeps its name.
  ASSERT_TRUE(cursor->SetFieldValue("name", renamed)) << cursor->GetError().GetText();
  EXPECT_EQ(Sqlite(path, "select id, name from Product order by id"), "1|Stuhl\n2|Bank\n");
  CTypedValue cheaper;
  cheaper = 2.75;
  // Fields count from 0, so 2 is price. The "real" printed by the tool shows that the number was
  // not stored as text.
  ASSERT_TRUE(cursor->SetFieldValue(2, cheaper));
  EXPECT_EQ(Sqlite(path, "select typeof(price), price from Product where id = 2"), "real|2.75\n");
  EXPECT_FALSE(cursor->MoveNext());  // wraps to the first row
  ASSERT_TRUE(cursor->GetFieldValue("id", value));
  EXPECT_EQ(value.GetLong(), 1);

  struct Query {
    const char* statement;
    int rows;
    int fields;
    const char* first;
  };
  // The expected rows rest on the writes above: product 2 is now called "Bank" and costs 2.75,
  // which makes it the one row of Cheap, as 12.5 is not below 10.
  const Query queries[] = {
      {"select * from Cheap", 1, 2, "Bank"},  // a view reads like a table
      {"select k, v from Tag", 1, 2, "a"},    // WITHOUT ROWID: read as given
      {"select name from Product where id = 1 union select 'z' from Tag", 2, 1, "Stuhl"},
      {"select \"from\", \"select\" from \"Order\"", 1, 2, "x"},  // quoted keywords as names
      {"select distinct name from Product", 2, 1, "Stuhl"},
      {"select * from Product where id > 99", 0, 5, ""},
  };
  for (const Query& q : queries) {
    std::unique_ptr<CDBCursor> other(file.Query(q.statement));
    EXPECT_EQ(other->GetRowCount(), q.rows) << q.statement;
    EXPECT_EQ(other->GetFieldCount(), q.fields) << q.statement;
    // A result without rows still knows its five fields, but has no first row to compare.
    if (q.rows == 0) continue;
    ASSERT_TRUE(other->MoveFirst());
    ASSERT_TRUE(other->GetFieldValue(0, value));
    EXPECT_EQ(value.GetText(), q.first) << q.statement;
  }
  std::unique_ptr<CDBCursor> distinct(file.Query("select distinct name from Product"));
  ASSERT_TRUE(distinct->MoveFirst());
  // A row of a DISTINCT result can stand for several stored rows, so there is no single one to
  // write to and the engine refuses.
  EXPECT_FALSE(distinct->SetFieldValue(0, renamed));
  EXPECT_EQ(distinct->GetErrorCode(), DB_ERR_CALL_NOT_IMPLEMENTED);
}

TEST(SqliteEngine, StatementModeCountsOnceAndFailsOnStepErrors) {
  test::TempFolder folder;
  const std::string path = folder / "steps.db";
  Sqlite(path, "create table t(a NUMERIC, b REAL); insert into t values(1, 2); insert into t values(2.5, 3);");
  OpenedFile file(path);
  // Joining t to itself on a pairs each row with itself, which gives (1, 2) and (2.5, 3). No model
  // is passed, so the types come from the declarations.
  std::unique_ptr<CDBCursor> join(file.Query("select t1.a, t2.b from t t1, t t2 where t1.a = t2.a"));
  EXPECT_EQ(join->GetRowCount(), 2);
  int32_t type = 0;
  ASSERT_TRUE(join->GetFieldType(0, type));
  // The column's type is that of its declaration, NUMERIC, even though the second row below
  // delivers a double from it.
  EXPECT_EQ(type, 20);
  ASSERT_TRUE(join->GetFieldType(1, type));
  EXPECT_EQ(type, 0);  // REAL is not one of the declared types the engine maps
  ASSERT_TRUE(join->MoveFirst());
  ASSERT_TRUE(join->MoveNext());
  CTypedValue value;
  ASSERT_TRUE(join->GetFieldValue(0, value));
  EXPECT_EQ(value.GetType(), AdoType::kDouble);  // a stored fraction in a NUMERIC column
  EXPECT_DOUBLE_EQ(value.GetDouble(), 2.5);
  EXPECT_FALSE(join->MoveNext());
  // 101 is SQLite's code for a statement that has finished, which tells the end of the rows from a
  // real failure.
  EXPECT_EQ(join->GetNativeErrorCode(), 101);
  EXPECT_FALSE(join->GetFieldValue("missing", value));

  // A statement without rows runs once, in Open.
  std::unique_ptr<CDBCursor> update(file.Query("update t set b = b + 1"));
  EXPECT_EQ(update->GetRowCount(), 0);
  EXPECT_FALSE(update->MoveFirst());
  EXPECT_FALSE(update->MoveFirst());
  // The update ran exactly once: b went from 2 to 3 and from 3 to 4. Had one of the MoveFirst
  // calls run it again, the tool would print 4.0 and 5.0.
  EXPECT_EQ(Sqlite(path, "select b from t order by a"), "3.0\n4.0\n");

  CDBCursor* failing = file.database->CreateCursor();
  // The smallest 64-bit integer has no positive counterpart, so abs fails while a row is computed.
  // The statement itself is valid, and the error shows in Open.
  ASSERT_TRUE(failing->SetStatement("select abs(-9223372036854775808) from t order by a"));
  EXPECT_FALSE(failing->Open());
  EXPECT_EQ(failing->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_NE(failing->GetError().GetText().find("overflow"), std::string::npos);
  // The same cursor takes a new statement after a failed Open. This one is bad SQL, which also
  // surfaces in Open and not in SetStatement.
  ASSERT_TRUE(failing->SetStatement("select nonsense from"));
  EXPECT_FALSE(failing->Open());
  EXPECT_EQ(failing->GetNativeErrorCode(), 1);
  EXPECT_FALSE(file.database->ExecuteSQL("delete from t"));
  EXPECT_EQ(file.database->GetErrorCode(), DB_ERR_CALL_NOT_IMPLEMENTED);
}

// Checks both ends of a transaction with the tool, which is a separate process and sees nothing
// but what was committed.
TEST(SqliteEngine, WritesInATransactionRollBackTogether) {
  test::TempFolder folder;
  const std::string path = folder / "batch.db";
  Sqlite(path, "create table t(a NUMERIC);");
  OpenedFile file(path);
  ASSERT_TRUE(file.database->BeginTransaction());
  for (int32_t i = 0; i < 3; ++i) {
    const test::StoneBuilder row = test::StoneBuilder(1).Field("a", CTypedValue(i));
    ASSERT_TRUE(file.database->WriteRecord("t", row.get()));
  }
  // The three inserts each reported success, yet none may be left after this.
  ASSERT_TRUE(file.database->RollbackTransaction());
  EXPECT_EQ(Sqlite(path, "select count(*) from t"), "0\n");
  // The connection has to be ready for a new transaction right after a rollback.
  ASSERT_TRUE(file.database->BeginTransaction());
  const test::StoneBuilder row = test::StoneBuilder(1).Field("a", CTypedValue(int32_t{5}));
  ASSERT_TRUE(file.database->WriteRecord("t", row.get()));
  ASSERT_TRUE(file.database->CommitTransaction());
  EXPECT_EQ(Sqlite(path, "select a from t"), "5\n");
  EXPECT_EQ(file.database->QuoteName("t"), "\"t\"");
}

TEST(SqliteEngine, ACursorMadeBeforeOpenTakesTheConnectionOrFailsWithItsCode) {
  test::TempFolder folder;
  std::unique_ptr<CDBServer> server(CreateDBServerSQLite());
  CDBDatabase* database = server->OpenDatabase(folder / "late.db", "");
  // The cursor is created while the database has no connection yet; it keeps its statement through
  // the failed Open below.
  CDBCursor* cursor = database->CreateCursor();
  ASSERT_TRUE(cursor->SetStatement("select 1 as one"));
  EXPECT_FALSE(cursor->Open());
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_DATABASE_NOT_INITIALISED);
  CStringEx name;
  EXPECT_FALSE(cursor->GetFieldName(0, name));
  // A different code from the one above: that told of the missing connection, this one of a cursor
  // that has not been opened.
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_CURSOR_NOT_INITIALISED);
  ASSERT_TRUE(database->Open());
  // The cursor picks up the connection when it opens, not when it is created, so it need not be
  // made again.
  EXPECT_TRUE(cursor->Open());
  EXPECT_EQ(cursor->GetRowCount(), 1);
}

TEST(SqliteEngine, AFileLockedByAnotherProcessMakesOpenFailWithItsCode) {
  test::TempFolder folder;
  const std::string path = folder / "locked.db";
  Sqlite(path, "create table t(a TEXT); insert into t values('x');");
  // The holder says on a named pipe when it has the lock, so that our reader
  // cannot come first: the pipe's text ends when it goes back to its output.
  const std::string ready = folder / "ready";
  ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
  // Opened for writing: the test feeds commands to a running tool, which keeps its lock until it
  // is told to let go.
  FILE* holder = ::popen(("sqlite3 '" + path + "'").c_str(), "w");
  ASSERT_NE(holder, nullptr);
  // BEGIN EXCLUSIVE takes the lock before the tool reaches the later lines, so "ready" can come
  // out only once the lock is held.
  std::fputs(("BEGIN EXCLUSIVE; insert into t values('y');\n.output '" + ready + "'\nselect 'ready';\n.output stdout\n")
                 .c_str(),
             holder);
  // Without this the commands could stay in our buffer, and the read of the pipe below would wait
  // without end.
  std::fflush(holder);
  ASSERT_EQ(test::ReadFile(ready), "ready\n");

  // Opening the database succeeds despite the lock, which is first met when a cursor runs a
  // statement.
  OpenedFile file(path);
  CDBCursor* cursor = file.database->CreateCursor();
  ASSERT_TRUE(cursor->SetStatement("select * from t"));
  // Kept in a variable and checked with EXPECT, so that a wrong result does not leave the test
  // before the tool is told to stop.
  const bool failed = !cursor->Open();
  EXPECT_TRUE(failed);
  EXPECT_EQ(cursor->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(cursor->GetNativeErrorCode(), 5);  // busy, not retried
  EXPECT_EQ(cursor->GetError().GetText(), "database is locked");
  std::fputs("ROLLBACK;\n.quit\n", holder);
  // Waits for the tool to end, so the lock is certainly gone before the cursor tries again.
  EXPECT_EQ(::pclose(holder), 0);
  EXPECT_TRUE(cursor->Open());
  // The holder's 'y' was rolled back, which leaves the row 'x'.
  EXPECT_EQ(cursor->GetRowCount(), 1);
}

}  // namespace
}  // namespace vexo
