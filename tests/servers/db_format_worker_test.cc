/*
 * Runs database format workers from template and stones to a finished database, in a SQLite file
 * and on a PostgreSQL server, and reads the rows back with the sqlite3 and psql tools instead of
 * the worker's own connection. A template worker first gets its project callback, target, format
 * and serialized template, then takes stones through InsertWorkPaper, and WriteOutputDatabase
 * completes the run. The database comes into being with the first insert, so a wrong target or
 * engine shows up there as a thrown text. What a release does to the database depends on the
 * template's delete flags and on whether output was written.
 */
#include "workpaper/worker/db_format_worker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "database/er_model_builder.h"
#include "model/database_definitions.h"
#include "repository/db_stone.h"
#include "repository/db_template_file.h"
#include "repository/er_model_file.h"
#include "servers/odbc_setup.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

using test::ERModelBuilder;

std::string PostgresPort() { return test::StateValue(VEXO_POSTGRESQL_STATE, "POSTGRESQL_PORT"); }

// Resolves only the model "Shop" and the definition "Out"; any other name gives null, which the
// last test uses to get its "nicht gefunden" texts. The pointers lead into this object, so they
// are valid only while it lives.
class Project final : public CProjectAccess {
 public:
  Project(std::string folder, CDBDefinition definition) : folder_(std::move(folder)), definition_(definition) {
    model_.SetXMLText(ERModelBuilder()
                          .Add({"Kunde", {{"KundeId", 3}, {"Name", 200}}, "", "", {}, {}})
                          .Add({"Notiz", {{"Text", 200}}, "", "", {}, {}})
                          .Text());
  }
  CERModelFile* FindERModelFile(const std::string& name) override { return name == "Shop" ? &model_ : nullptr; }
  CDBDefinition* FindDBDefinition(const std::string& name) override { return name == "Out" ? &definition_ : nullptr; }
  std::string GetUser() override { return {}; }
  std::string GetProjectFolder() override { return folder_ + "/"; }
  std::string GetSessionId() override { return {}; }

 private:
  std::string folder_;
  CDBDefinition definition_;
  CERModelFile model_{"Shop", false};
};

// A database template that renames Kunde to Client and leaves Notiz out.
std::string TemplateText(bool delete_after_no_hit) {
  CDBTemplateFile file(nullptr);
  file.SetERModelName("Shop");
  file.DropTables = false;
  // Both delete flags follow the one parameter: true lets a release without output remove the
  // database, false is for the PostgreSQL server, whose database is not the test's own.
  file.DeleteDBAfterNoHit = delete_after_no_hit;
  file.DeleteDBTablesAfterNoHit = delete_after_no_hit;
  CDBTemplateTable client(&file, nullptr);
  client.SetTableName("Kunde");
  client.value.SetText("Client");
  file.AddTable(client);
  CDBTemplateTable note(&file, nullptr);
  note.SetTableName("Notiz");
  note.CreateTable = false;
  file.AddTable(note);
  std::string text;
  file.SaveToString(text);
  return text;
}

// With with_name false the Name field is still added with its value, but has no expression. The
// first test relies on this to provoke the NOT NULL error.
std::string StoneText(int32_t id, const char* name, bool with_name = true) {
  CDBStone stone(nullptr);
  stone.SetTableName("Kunde");
  const auto add = [&stone](const char* field_name, const CTypedValue& value, bool computed) {
    CDBStoneField field(&stone, nullptr);
    field.SetFieldName(field_name);
    if (computed) field.expression.SetText("value");
    field.SetValue(value);
    stone.AddField(field);
  };
  add("KundeId", CTypedValue(id), true);
  add("Name", CTypedValue(name), with_name);
  // The model has no such field, yet the inserts must succeed, so every stone also checks that an
  // unknown field does not stop its row.
  add("NotInTheModel", CTypedValue("x"), true);
  std::string text;
  stone.SaveToString(text);
  return text;
}

class DBFormatWorker : public ::testing::Test {
 protected:
  void SetUp() override { test::UseTestDrivers(folder.path().string()); }
  std::unique_ptr<Project> SqliteProject() {
    CDBDefinition definition;
    definition.DBTypeToUse = 2;
    definition.MSADO_DBProvider = "SQLite3";
    // A bare file name: the tests expect the file in the folder that GetProjectFolder returns.
    definition.MSADO_DBName = "result.db";
    return std::make_unique<Project>(folder.path().string(), definition);
  }
  // Worker number 2 must be the database format worker, because the static_cast does not check it.
  // An empty db_name leaves the name from the definition in force; a given one takes its place.
  CDBFormatWorker* Template(Project& project, bool delete_after_no_hit, const std::string& db_name = "") {
    auto* worker = static_cast<CDBFormatWorker*>(add_on.CreateWorker(2));
    worker->SetCallbackContext(nullptr, &project);
    worker->SetDBTarget("Shop", "Out", db_name, "Ergebnis");
    worker->SetSaveTemplateInFormat(5);
    worker->SetData(TemplateText(delete_after_no_hit));
    return worker;
  }
  CFormatWorker* Stone(int32_t id, const char* name, bool with_name = true) {
    CFormatWorker* stone = add_on.CreateWorker(1);
    stone->SetData(StoneText(id, name, with_name));
    return stone;
  }
  // Members are destroyed in reverse order, so the add-on goes first, while the folder object
  // still exists.
  test::TempFolder folder;
  CDBFormatAddOn add_on{nullptr};
};

TEST_F(DBFormatWorker, ATemplateCreatesItsRenamedTablesAndRowsThroughADO) {
  auto project = SqliteProject();
  CDBFormatWorker* worker = Template(*project, true);
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  ASSERT_TRUE(worker->InsertWorkPaper(Stone(1, "Anna"), not_found, inserted, total));
  ASSERT_TRUE(worker->InsertWorkPaper(Stone(2, "Bärbel"), not_found, inserted, total));
  // The same variables pass through both calls and hold running totals: two stones of one row each
  // give 2, not 1.
  EXPECT_EQ(inserted, 2);
  EXPECT_EQ(total, 2);
  // A stone without the NOT NULL name throws the driver's description only.
  try {
    worker->InsertWorkPaper(Stone(3, "", false), not_found, inserted, total);
    ADD_FAILURE() << "no text thrown";
  } catch (const CStringEx& text) {
    EXPECT_EQ(text.find("Ado Error"), std::string::npos) << text;
    EXPECT_NE(text.find("NOT NULL"), std::string::npos) << text;
  }

  CGeneratedFileList files;
  ASSERT_TRUE(worker->WriteOutputDatabase(files));
  ASSERT_EQ(files.size(), 1u);
  const std::string file = folder / "result.db";
  EXPECT_EQ(files[0].full_name, file);
  EXPECT_EQ(files[0].show_name, "Ergebnis");
  EXPECT_EQ(files[0].saved_in_format, 5);
  add_on.ReleaseAllWorkers();  // after the output nothing is dropped

  // Only Client may appear: Kunde was renamed and Notiz has CreateTable off. The later row query
  // also shows that the failed third stone left nothing behind.
  const test::ToolResult tables =
      test::RunTool("sqlite3", {file, "SELECT name FROM sqlite_master WHERE type = 'table'"});
  EXPECT_EQ(tables.output, "Client\n");
  const test::ToolResult rows = test::RunTool("sqlite3", {file, "SELECT KundeId || ' ' || Name FROM Client"});
  EXPECT_EQ(rows.output, "1 Anna\n2 Bärbel\n");
}

TEST_F(DBFormatWorker, ATemplateReleasedWithoutOutputDropsTheDatabaseItMade) {
  auto project = SqliteProject();
  CDBFormatWorker* worker = Template(*project, true);
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  ASSERT_TRUE(worker->InsertWorkPaper(Stone(1, "Anna"), not_found, inserted, total));
  const std::string file = folder / "result.db";
  EXPECT_TRUE(std::filesystem::exists(file));
  add_on.ReleaseAllWorkers();
  EXPECT_FALSE(std::filesystem::exists(file));

  // A template into which nothing was inserted prepared nothing.
  Template(*project, true);
  add_on.ReleaseAllWorkers();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DBFormatWorker, ADuplicateTakesOverTheOpenDatabase) {
  auto project = SqliteProject();
  CDBFormatWorker* worker = Template(*project, true);
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  ASSERT_TRUE(worker->InsertWorkPaper(Stone(1, "Anna"), not_found, inserted, total));
  auto* copy = static_cast<CDBFormatWorker*>(add_on.DuplicateWorker(worker));
  EXPECT_EQ(worker->GetDatabase(), nullptr);
  ASSERT_NE(copy->GetDatabase(), nullptr);
  EXPECT_EQ(copy->GetTableRenames().at("Kunde"), "Client");
  // The copy must go on in the database it took over, not start a new one: one row from the
  // original and one from here make the final count of 2.
  ASSERT_TRUE(copy->InsertWorkPaper(Stone(2, "Bert"), not_found, inserted, total));
  CGeneratedFileList files;
  EXPECT_FALSE(worker->WriteOutputDatabase(files));  // the original holds no server now
  ASSERT_TRUE(copy->WriteOutputDatabase(files));
  add_on.ReleaseAllWorkers();
  EXPECT_EQ(test::RunTool("sqlite3", {folder / "result.db", "SELECT count(*) FROM Client"}).output, "2\n");
}

TEST_F(DBFormatWorker, PostgreSQLThroughItsLinkFileGetsTheRenamedTableAndKeepsItAfterOutput) {
  const std::string link = folder / "shop.dsn";
  // The temporary stream is destroyed at the end of this statement, so the link file is flushed
  // and closed before the worker needs it.
  std::ofstream(link) << "[ODBC]\nDriver=PostgreSQL Unicode\nServer=127.0.0.1\nPort=" << PostgresPort()
                      << "\nDatabase=shop\nUID=test\nBoolsAsChar=0\n";
  // -X ignores a user's psqlrc, -A and -t drop alignment, headings and row count, so the output is
  // the bare value and a line feed.
  const auto psql = [](const std::string& sql) {
    return test::RunTool("psql", {"-h", "127.0.0.1", "-p", PostgresPort(), "-U", "test", "-d", "shop", "-X", "-A", "-t",
                                  "-c", sql})
        .output;
  };
  // The server keeps its tables between runs, so a table left by an earlier one has to go first.
  psql("DROP TABLE IF EXISTS client");
  CDBDefinition definition;
  definition.DBTypeToUse = 2;
  definition.MSADO_DBName = link;
  Project project(folder.path().string(), definition);
  CDBFormatWorker* worker = Template(project, false);
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  ASSERT_TRUE(worker->InsertWorkPaper(Stone(7, "Zoë"), not_found, inserted, total));
  CGeneratedFileList files;
  ASSERT_TRUE(worker->WriteOutputDatabase(files));
  add_on.ReleaseAllWorkers();
  // PostgreSQL folds unquoted names to lower case, so this query finds the table and columns only
  // under lower-case names.
  EXPECT_EQ(psql("SELECT kundeid || ' ' || name FROM client"), "7 Zoë\n");
}

TEST_F(DBFormatWorker, UnsupportedEnginesAndMissingNamesThrowTheirTexts) {
  CDBDefinition definition;
  definition.DBTypeToUse = 7;
  Project project(folder.path().string(), definition);
  CDBFormatWorker* worker = Template(project, true);
  bool not_found = false;
  int32_t inserted = 0;
  int32_t total = 0;
  // Turns the outcome of an insert into text for comparison. A plain return, true or false, gives
  // "nothing thrown"; an exception of another type is not caught here and fails the test.
  const auto text_of = [&](CFormatWorker* target) {
    try {
      target->InsertWorkPaper(Stone(1, "Anna"), not_found, inserted, total);
    } catch (const CStringEx& text) {
      return std::string(text);
    }
    return std::string("nothing thrown");
  };
  EXPECT_EQ(text_of(worker), "Datenbanktyp wird nicht unterstützt");
  // The second call on the same worker gets a different text: the failed preparation left no
  // database, and its name is still empty.
  EXPECT_EQ(text_of(worker), "Datenbank '' ist nicht initialisiert.");

  CDBFormatWorker* unnamed = Template(project, true);
  unnamed->SetDBTarget("Nowhere", "Out", "", "");
  // The definition "Out" still has the unsupported engine 7, so this text also shows that the
  // model is looked up before the engine is judged.
  EXPECT_EQ(text_of(unnamed), "ERModel 'Nowhere' nicht gefunden!");
  CDBFormatWorker* undefined = Template(project, true);
  undefined->SetDBTarget("Shop", "Missing", "", "");
  EXPECT_EQ(text_of(undefined), "Symbolische Datenbankname 'Missing' nicht gefunden!");

  // A database name from the data that would change the connection string
  // is refused.
  auto sqlite = SqliteProject();
  CDBFormatWorker* hostile = Template(*sqlite, true, "x.db;Database=other.db");
  // rfind with position 0 can match only at the start, so this compares the beginning of the text
  // and leaves the reason after it open.
  EXPECT_EQ(text_of(hostile).rfind("Datenbank '" + (folder / "x.db;Database=other.db") + "' nicht erzeugt! ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "other.db"));

  // A stone worker never prepares; another format is refused.
  CFormatWorker* stone = add_on.CreateWorker(1);
  stone->SetSaveTemplateInFormat(5);
  EXPECT_EQ(text_of(stone), "Datenbank '' ist nicht initialisiert.");
  stone->SetSaveTemplateInFormat(0);
  // The worker that just threw with format 5 now returns false, so the format is checked before
  // the database.
  EXPECT_FALSE(stone->InsertWorkPaper(Stone(1, "Anna"), not_found, inserted, total));
  // Throws a number, not a text, so a handler for CStringEx would not catch it.
  EXPECT_THROW(worker->ReplaceTextField("a", "b"), int32_t);
}

}  // namespace
}  // namespace vexo
