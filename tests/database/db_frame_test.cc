/*
 * Exercises the parts that database engines have in common, with SQLite standing in as the engine:
 * error records, the lists that a server keeps of its databases and a database of its cursors, and
 * the helpers that quote names and cut up a SELECT. A failing call returns false or null and
 * leaves its code on the object that was asked, where the tests read it afterwards. Databases and
 * cursors come back as raw pointers that belong to their server or database, yet may also be
 * deleted directly, and the lists must follow either way.
 */
#include <gtest/gtest.h>

#include <memory>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/db_error.h"
#include "database/sql_text.h"
#include "database/sqlite/sqlite_server.h"

namespace vexo {
namespace {

// SetCode comes last because it decides what survives: DB_ERR_DB_SPECIFIC keeps the native code
// and text set before it, while the other codes tried here replace both.
TEST(DBError, CodesTakeTheirNamesAndSpecificErrorsKeepTheEngineText) {
  CDBError error(DBEngine::kSQLite);
  error.SetNativeCode(1064);
  error.SetText("You have an error");
  error.SetCode(DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(error.GetCode(), 6);
  EXPECT_EQ(error.GetNativeCode(), 1064);
  EXPECT_EQ(error.GetText(), "You have an error");

  // Coming from the specific error above, this drops the 1064 and puts the code's own name where
  // the engine's text stood.
  error.SetCode(DB_ERR_NO_DATA);
  EXPECT_EQ(error.GetNativeCode(), 0);
  EXPECT_EQ(error.GetText(), "DB_ERR_NO_DATA");
  error.SetCode(DB_ERR_INDEX_OUT_OF_SCOPE);
  EXPECT_EQ(error.GetText(), "DB_ERR_INDEX_OUT_OF_SCOPE");
  // These codes have no name, so the text becomes empty. The 5 and "x" are set again on each pass,
  // since otherwise the clearing by the pass before would hide a failure.
  for (const int32_t code : {0, 18, -1}) {
    error.SetNativeCode(5);
    error.SetText("x");
    error.SetCode(code);
    EXPECT_EQ(error.GetText(), "") << code;
    EXPECT_EQ(error.GetNativeCode(), 0) << code;
  }
  error.SetNativeCode(7);
  error.SetText("message");
  // A native code of 0 empties the text as well, so a text has to be set after the native code
  // that it goes with.
  error.SetNativeCode(0);
  EXPECT_EQ(error.GetText(), "");

  CDBErrorHolder holder(DBEngine::kSQLite);
  holder.SetError(DB_ERR_NO_DATA);
  // The native error leaves the code in place but takes away the text: DB_ERR_NO_DATA can still be
  // read, its name cannot.
  holder.SetNativeError(3);
  EXPECT_EQ(holder.GetErrorCode(), DB_ERR_NO_DATA);
  EXPECT_EQ(holder.GetNativeErrorCode(), 3);
  EXPECT_EQ(holder.GetError().GetText(), "");
}

// Two names that differ in case alone make two databases, and a search in a third spelling gives
// the one opened first. OpenDatabase does not touch the file, so neither name needs one.
TEST(DBServer, FindsDatabasesIgnoringCaseInOpeningOrder) {
  std::unique_ptr<CDBServer> server(CreateDBServerSQLite());
  CDBDatabase* first = server->OpenDatabase("sales.mdb", "");
  CDBDatabase* second = server->OpenDatabase("SALES.mdb", "");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(server->FindDatabase("Sales.MDB"), first);
  EXPECT_EQ(server->FindDatabase("other"), nullptr);
  EXPECT_EQ(server->GetErrorCode(), DB_ERR_DATABASE_NOT_FOUND);
  EXPECT_EQ(server->GetError().GetText(), "DB_ERR_DATABASE_NOT_FOUND");
}

TEST(DBServer, CloseCursorRefusesACursorOfAnotherDatabase) {
  std::unique_ptr<CDBServer> server(CreateDBServerSQLite());
  CDBDatabase* a = server->OpenDatabase(":memory:", "");
  CDBDatabase* b = server->OpenDatabase(":memory:", "");
  CDBCursor* cursor = b->CreateCursor();
  ASSERT_NE(cursor, nullptr);
  // The refusal is recorded on a, which was asked, and the cursor stays in b's list, so b still
  // owns it.
  EXPECT_FALSE(a->CloseCursor(cursor));
  EXPECT_EQ(a->GetErrorCode(), DB_ERR_INVALID_OBJECT);
  EXPECT_EQ(a->GetNativeErrorCode(), 0);
  EXPECT_EQ(b->GetCursorList().size(), 1U);
}

// Every order of deletion leaves nothing behind (the sanitizers judge).
TEST(DBServer, ServersDatabasesAndCursorsDeleteInAnyOrder) {
  // Order 0 leaves everything to the server, 1 deletes a cursor first, 2 a database and then a
  // cursor of the other one, 3 a database and then a cursor of the one that stays. a1 and b1 hold
  // open statements, a2 was not opened.
  for (int order = 0; order < 4; ++order) {
    std::unique_ptr<CDBServer> server(CreateDBServerSQLite());
    CDBDatabase* a = server->OpenDatabase(":memory:", "");
    CDBDatabase* b = server->OpenDatabase(":memory:", "");
    ASSERT_TRUE(a->Open());
    ASSERT_TRUE(b->Open());
    CDBCursor* a1 = a->CreateCursor();
    CDBCursor* a2 = a->CreateCursor();
    CDBCursor* b1 = b->CreateCursor();
    ASSERT_TRUE(a1->SetStatement("select 1"));
    ASSERT_TRUE(a1->Open());
    ASSERT_TRUE(b1->SetStatement("select 2 as x from (select 1)"));
    ASSERT_TRUE(b1->Open());
    switch (order) {
      case 0:
        break;
      case 1:
        delete a2;
        // Two cursors became one without a call to CloseCursor, so a cursor leaves its database's
        // list by itself when it is deleted.
        EXPECT_EQ(a->GetCursorList().size(), 1U);
        EXPECT_EQ(a->GetErrorCode(), 0);
        break;
      case 2:
        delete a;
        EXPECT_EQ(server->GetDatabaseList().size(), 1U);
        delete b1;
        break;
      case 3:
        delete b;
        delete a1;
        EXPECT_EQ(a->GetCursorList().size(), 1U);
        break;
    }
    // The server goes last and takes the remaining databases and cursors along; the raw pointers
    // above are dead from here on.
    server.reset();
  }
}

// An inner quote is doubled, a name already in quotes or brackets stays as it is, and a dotted
// name is quoted part by part.
TEST(SqlText, QuotesNamesAndFindsWholeWordsOutsideQuotes) {
  EXPECT_EQ(QuoteSqlName("Order"), "\"Order\"");
  EXPECT_EQ(QuoteSqlName("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(QuoteSqlName("\"Quoted\""), "\"Quoted\"");
  EXPECT_EQ(QuoteSqlName("[x y]"), "[x y]");
  EXPECT_EQ(QuoteSqlName("main.t"), "\"main\".\"t\"");

  struct Case {
    const char* statement;
    bool found;
    const char* columns;
    const char* tables;
    const char* condition;
  };
  // A search for bare letters would cut "fromage" and "somewhere" in the wrong place, and quoted
  // words must not count as keywords. An update has no parts, so its other fields are not
  // compared.
  const Case cases[] = {
      {"SELECT a, b FROM t WHERE a > 1", true, "a, b", "t", "a > 1"},
      {"select * from somewhere", true, "*", "somewhere", ""},
      {"select fromage from t", true, "fromage", "t", ""},
      {"select 'from' from t where x='where'", true, "'from'", "t", "x='where'"},
      {"select \"where\" from t", true, "\"where\"", "t", ""},
      {"update t set a = 1 where b = 2", false, "", "", ""},
      {"select a from t1, t2 where t1.a = t2.a", true, "a", "t1, t2", "t1.a = t2.a"},
  };
  for (const Case& c : cases) {
    const SqlSelectParts parts = SplitSqlSelect(c.statement);
    EXPECT_EQ(parts.found, c.found) << c.statement;
    if (!c.found) continue;
    EXPECT_EQ(parts.columns, c.columns) << c.statement;
    EXPECT_EQ(parts.tables, c.tables) << c.statement;
    EXPECT_EQ(parts.condition, c.condition) << c.statement;
  }
}

}  // namespace
}  // namespace vexo
