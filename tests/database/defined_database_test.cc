/*
 * Opens databases from a project's definition, in which a number picks the engine, and checks the
 * result: a server and a database, or a code, native code and text that tell why there is none.
 * File names are first put behind the project folder by one rule, which the first test checks
 * alone. The second test works in one folder and creates files between its calls, so its steps
 * depend on their order.
 */
#include "database/defined_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/er_model_builder.h"
#include "model/database_definitions.h"
#include "platform/os/file_system.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// A plain name is appended to the folder as it stands, while a name with a slash or backslash in
// it counts as a path and is kept, even a relative one such as "data/orders.db".
TEST(DefinedDatabase, TheProjectFolderRuleAddsNoSeparatorAndKeepsPaths) {
  EXPECT_EQ(ApplyProjectFolderRule("/p/", "orders.mdb"), "/p/orders.mdb");
  EXPECT_EQ(ApplyProjectFolderRule("/p/", "C:\\data\\orders.mdb"), "C:\\data\\orders.mdb");
  EXPECT_EQ(ApplyProjectFolderRule("/p/", "data/orders.db"), "data/orders.db");
  EXPECT_EQ(ApplyProjectFolderRule("/p/", ""), "/p/");
}

TEST(DefinedDatabase, OpensSQLiteAndXMLFilesOfAProjectByEngineCode) {
  test::TempFolder folder;
  // The rule adds no separator, so the folder has to bring its own.
  const CStringEx project = folder.path().string() + "/";
  folder.Write("items.xml", "<Items><Item Name=\"a\"/><Item Name=\"b\"/></Items>");
  const std::string model =
      test::ERModelBuilder().Add({"Item", {{"Name", 200}}, "items.xml", "/Items/Item", {}, {}}).Text();

  CDBDefinition sqlite;
  sqlite.DBTypeToUse = 7;
  sqlite.SQLite_DatabaseFileName = "orders.db";
  // A file that is not there fails by its name, and none is made.
  DefinedDatabase opened = OpenDefinedDatabase(sqlite, project, model);
  EXPECT_EQ(opened.database, nullptr);
  EXPECT_EQ(opened.error_code, DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(opened.native_code, 14);
  EXPECT_EQ(opened.error_text, "unable to open database file: " + project + "orders.db");
  EXPECT_FALSE(std::filesystem::exists(folder / "orders.db"));
  // SQLite takes a file of zero length for an empty database, so its being there is enough.
  folder.Write("orders.db", "");
  opened = OpenDefinedDatabase(sqlite, project, model);
  ASSERT_NE(opened.database, nullptr) << opened.error_text;
  EXPECT_EQ(opened.database->GetName(), project + "orders.db");

  CDBDefinition xml;
  xml.DBTypeToUse = 6;
  xml.XMLEngine_UseInMemoryDatabase = false;
  // An empty mirror file name is the project folder itself, which SQLite cannot open.
  opened = OpenDefinedDatabase(xml, project, model);
  EXPECT_EQ(opened.database, nullptr);
  EXPECT_EQ(opened.error_code, DB_ERR_DB_SPECIFIC);
  EXPECT_EQ(opened.native_code, 14);

  // The mirror's name follows the folder rule too and ends up as the project folder plus
  // "mirror.db". The database itself is named after the folder in which the XML files lie.
  xml.XMLEngine_TempDatabaseFileName = "mirror.db";
  opened = OpenDefinedDatabase(xml, project, model);
  ASSERT_NE(opened.database, nullptr) << opened.error_text;
  EXPECT_EQ(opened.database->GetName(), project);
  CDBCursor* cursor = opened.database->CreateCursor();
  ASSERT_TRUE(cursor->SetStatement("select * from Item"));
  ASSERT_TRUE(cursor->Open()) << cursor->GetError().GetText();
  // The path "/Items/Item" of the model matches two elements of items.xml, and each gives one row.
  EXPECT_EQ(cursor->GetRowCount(), 2);
  EXPECT_TRUE(PathExists(project + "mirror.db"));

  xml.XMLEngine_Folder = project + "missing";
  opened = OpenDefinedDatabase(xml, project, model);
  EXPECT_EQ(opened.database, nullptr);
  EXPECT_EQ(opened.native_code, 1);

  CDBDefinition imdb;
  imdb.DBTypeToUse = 3;
  // The process id keeps test runs that go on at the same time from sharing one memory block.
  imdb.IMDB_SharedMemoryName = "DefinedDatabaseTest" + std::to_string(::getpid());
  opened = OpenDefinedDatabase(imdb, project, model);
  EXPECT_NE(opened.server, nullptr);
  EXPECT_NE(opened.database, nullptr) << opened.error_code << " " << opened.error_text;

  CDBDefinition unknown;
  unknown.DBTypeToUse = 8;
  // No engine belongs to 8, so the failure comes before there is a server.
  opened = OpenDefinedDatabase(unknown, project, model);
  EXPECT_EQ(opened.server, nullptr);
  EXPECT_EQ(opened.error_code, DB_ERR_CANNOT_CREATE_OBJECT);
}

}  // namespace
}  // namespace vexo
