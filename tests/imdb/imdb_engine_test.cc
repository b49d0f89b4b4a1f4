#include "database/imdb/imdb_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "foundation/ado_type.h"
#include "imdb/imdb.h"
#include "imdb_fixture.h"
#include "support/outside_tool.h"

namespace vexo {
namespace {

// Engine 3 reads an instance that another process filled, with an inner
// cursor made and deleted while an outer one walks its rows.
TEST(ImdbEngineTest, CursorsReadAnInstanceFilledByAnotherProcess) {
  const std::string base = imdb::test::UniqueBaseName("engine");
  imdb::CImdb holder;  // keeps the instance alive between the processes
  ASSERT_EQ(holder.Open(nullptr, base.c_str()), 1);
  const test::ToolResult filled =
      test::RunTool(IMDB_QUERY, {"--base", base},
                    "create shared table people (id int, name varchar(20), score double, flag bool)\n"
                    "insert into people values (1, 'Ann', 1.5, true)\n"
                    "insert into people values (2, 'Bob', 2.5, false)\n"
                    "insert into people values (3, 'Cy', null, true)\n");
  ASSERT_EQ(filled.exit_code, 0) << filled.output;
  ASSERT_EQ(filled.output, "ok\nok\nok\nok\n");

  std::unique_ptr<CDBServer> server(CreateDBServerIMDB());
  ASSERT_TRUE(server->Initialise());
  CDBDatabase* database = server->OpenDatabase(CStringEx(base), CStringEx());
  ASSERT_NE(database, nullptr);
  ASSERT_TRUE(database->Open());
  CDBCursor* outer = database->CreateCursor();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->GetFieldCount(), 0);
  ASSERT_TRUE(outer->SetStatement(CStringEx("select id, name, score from people order by id")));
  ASSERT_TRUE(outer->Open()) << outer->GetError().GetText();
  EXPECT_EQ(outer->GetRowCount(), 3);
  std::vector<CStringEx> names;
  ASSERT_TRUE(outer->GetFieldNames(names));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2], CStringEx("score"));
  int32_t type = 0;
  ASSERT_TRUE(outer->GetFieldType(1, type));
  EXPECT_EQ(type, static_cast<int32_t>(AdoType::kVarChar));
  std::vector<std::string> seen;
  ASSERT_TRUE(outer->MoveFirst());
  do {
    CTypedValue id, name, score;
    ASSERT_TRUE(outer->GetFieldValue(0, id));
    ASSERT_TRUE(outer->GetFieldValue(CStringEx("name"), name));
    EXPECT_FALSE(outer->GetFieldValue(2, score));  // doubles have no reader
    EXPECT_EQ(outer->GetError().GetCode(), DB_ERR_DB_SPECIFIC);
    seen.push_back(std::to_string(id.GetLong()) + name.GetText());
    // An inner cursor made and deleted under the outer one.
    CDBCursor* inner = database->CreateCursor();
    ASSERT_TRUE(inner->SetStatement(CStringEx("select name from people where id = " + std::to_string(id.GetLong()))));
    ASSERT_TRUE(inner->Open()) << inner->GetError().GetText();
    ASSERT_TRUE(inner->MoveFirst());
    CTypedValue again;
    ASSERT_TRUE(inner->GetFieldValue(0, again));
    EXPECT_EQ(again.GetText(), name.GetText());
    ASSERT_TRUE(database->CloseCursor(inner));
    delete inner;
  } while (outer->MoveNext());
  EXPECT_EQ(seen, (std::vector<std::string>{"1Ann", "2Bob", "3Cy"}));
  // Past the end the facade's code is recorded.
  EXPECT_EQ(outer->GetError().GetCode(), DB_ERR_DB_SPECIFIC);
  CTypedValue missing;
  EXPECT_FALSE(outer->GetFieldValue("nothing", missing));
  EXPECT_EQ(outer->GetError().GetNativeCode(), 34);

  // A placeholder stands for its column's cleared value; one between two
  // values alone is refused with the database's code.
  CDBCursor* prepared = database->CreateCursor();
  ASSERT_TRUE(prepared->SetStatement(CStringEx("select count(*) from people where flag = ? or id = ?")));
  ASSERT_TRUE(prepared->Open()) << prepared->GetError().GetText();
  ASSERT_TRUE(prepared->MoveFirst());
  CTypedValue count;
  ASSERT_TRUE(prepared->GetFieldValue(0, count));
  EXPECT_EQ(count.GetLong(), 1);
  ASSERT_TRUE(database->CloseCursor(prepared));
  ASSERT_TRUE(prepared->SetStatement(CStringEx("select id from people where ? = 1")));
  EXPECT_FALSE(prepared->Open());
  EXPECT_EQ(prepared->GetError().GetNativeCode(), 535);
  delete prepared;

  // A second, different instance name is an error, not the first instance.
  CDBDatabase* other = server->OpenDatabase(CStringEx(base + "other"), CStringEx());
  ASSERT_TRUE(other->Open());
  CDBCursor* foreign = other->CreateCursor();
  ASSERT_TRUE(foreign->SetStatement(CStringEx("select id from people")));
  EXPECT_FALSE(foreign->Open());
  EXPECT_EQ(foreign->GetError().GetNativeCode(), 1);
}

}  // namespace
}  // namespace vexo
