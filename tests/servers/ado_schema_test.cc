/*
 * Creates and drops a small table model through the ADO engine on PostgreSQL and SQLite, and reads
 * the resulting catalogs with psql or sqlite3. Model builds the nodes and owns them; the fixture
 * owns the server and hands out the database opened from it. Both engine tests take the same
 * course: create the tables, inspect keys and indexes, try a cascade, create again, then drop
 * while a foreign table blocks Kunde and once more after it is gone. A last test covers failures
 * that need no such model.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/ado/ado_engine.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "model/er/er_relation.h"
#include "servers/odbc_setup.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

std::string PostgresPort() { return test::StateValue(VEXO_POSTGRESQL_STATE, "POSTGRESQL_PORT"); }

// Four tables: Kunde is the parent of Auftrag (type 1, deletes cascade) and
// of Notiz (type 2, over a column that is no key); Auftrag is the parent of
// Posten (type 0).
class Model {
 public:
  // Tables come first because Relate looks up the child node by name and uses it at once.
  Model() {
    // Each field gives name, type and attributes. The checks below expect type 3 as integer and
    // type 200 as text of up to 50 characters.
    Table("Kunde", {{"KundeId", 3, 0}, {"Name", 200, 2}});
    Table("Auftrag", {{"AuftragId", 3, 0}, {"KundeId", 3, 0}, {"Text", 200, 2}});
    Table("Posten", {{"PostenId", 3, 0}, {"AuftragId", 3, 0}});
    Table("Notiz", {{"NotizId", 3, 0}, {"Name", 200, 2}});
    // The last argument is the delete rule: the catalogs show 1 as CASCADE and 0 as NO ACTION.
    Relate("Kunde2Auftrag", 1, "Kunde", "Auftrag", "KundeId", 1);
    Relate("Auftrag2Posten", 0, "Auftrag", "Posten", "AuftragId", 0);
    Relate("Kunde2Notiz", 2, "Kunde", "Notiz", "Name", 0);
  }
  // The pointers stay owned by the model, so it must outlive every use of the list. Parents come
  // before their children.
  [[nodiscard]] CDBDatabase::NodeList Nodes() const {
    CDBDatabase::NodeList list;
    for (const auto& node : nodes_) list.push_back(node.get());
    return list;
  }
  // The comparison is exact, including case; an unknown name gives null.
  CERNode* Find(const std::string& name) const {
    for (const auto& node : nodes_) {
      if (node->GetName() == name) return node.get();
    }
    return nullptr;
  }

 private:
  struct Field {
    const char* name;
    int32_t type;
    int32_t attributes;
  };
  void Table(const char* name, const std::vector<Field>& fields) {
    auto node = std::make_unique<CERNode>(nullptr);
    node->SetName(name);
    for (const Field& f : fields) {
      CERField field(nullptr);
      field.SetName(f.name);
      field.SetType(f.type);
      field.SetDefinedSize(50);
      field.SetAttributes(f.attributes);
      // The field is a local that ends with this pass of the loop, so its address must not be
      // needed later.
      node->AddField(&field);
    }
    nodes_.push_back(std::move(node));
  }
  // The relation is attached to the child's node, and the same column name serves on both sides.
  void Relate(const char* name, int32_t type, const char* parent, const char* child, const char* field,
              int32_t delete_rule) {
    CERRelation relation(true, nullptr);
    relation.SetName(name);
    relation.SetType(type);
    relation.SetParentTable(parent);
    relation.SetChildTable(child);
    relation.AddFieldPair(field, field);
    relation.SetChildDeleteRule(delete_rule);
    relation.SetChildUpdateRule(0);
    Find(child)->AddRelation(&relation);
  }
  std::vector<std::unique_ptr<CERNode>> nodes_;
};

class AdoSchema : public ::testing::Test {
 protected:
  void SetUp() override { test::UseTestDrivers(folder.path().string()); }
  // A second call in one test would destroy the server of the first. The checks are EXPECT because
  // ASSERT needs a function that returns void.
  CDBDatabase* Open(const std::string& provider, const std::string& name) {
    server.reset(CreateDBServerADO(provider, "", ""));
    EXPECT_TRUE(server->Initialise());
    bool made = false;
    CDBDatabase* database = server->CreateDatabase(name, "", made);
    EXPECT_NE(database, nullptr) << server->GetError().GetText();
    EXPECT_TRUE(database->Open()) << database->GetError().GetText();
    return database;
  }
  // Writes an ODBC file data source and returns its path, which the test passes as the database
  // name together with an empty provider.
  std::string PostgresLink() {
    const std::string link = folder / "shop.dsn";
    // The unnamed stream is destroyed at the end of this statement, so the file is complete and
    // closed before its path is used.
    std::ofstream(link) << "[ODBC]\nDriver=PostgreSQL Unicode\nServer=127.0.0.1\nPort=" << PostgresPort()
                        << "\nDatabase=shop\nUID=test\nBoolsAsChar=0\n";
    return link;
  }
  // Members are destroyed in reverse order, so the server goes before the folder that holds its
  // files.
  test::TempFolder folder;
  std::unique_ptr<CDBServer> server;
};

// psql sends the whole string as one request, so when a later statement fails, the earlier ones
// are undone too.
std::string Psql(const std::string& sql, int expected_exit = 0) {
  const test::ToolResult result = test::RunTool("psql", {"-h", "127.0.0.1", "-p", PostgresPort(), "-U", "test", "-d",
                                                         "shop", "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c", sql});
  EXPECT_EQ(result.exit_code, expected_exit) << sql << ": " << result.output;
  return result.output;
}

std::string Sqlite(const std::string& file, const std::string& sql, int expected_exit = 0) {
  const test::ToolResult result = test::RunTool("sqlite3", {file, sql});
  EXPECT_EQ(result.exit_code, expected_exit) << sql << ": " << result.output;
  return result.output;
}

TEST_F(AdoSchema, PostgreSQLGetsKeysIndexesAndCascadesAndASecondCallSucceeds) {
  // The server's database outlasts a test run, so leftovers go first, including sperre from a run
  // that stopped early.
  Psql("DROP TABLE IF EXISTS sperre, posten, notiz, auftrag, kunde CASCADE");
  CDBDatabase* database = Open("", PostgresLink());
  const Model model;
  bool created = false;
  ASSERT_TRUE(database->CreateTables(model.Nodes(), false, created)) << database->GetError().GetText();
  EXPECT_TRUE(created);

  // contype is p for primary, u for unique and f for foreign keys; confdeltype is c for cascade
  // and a for no action. It is a blank for other keys, hence the two spaces after p and u. The
  // type 0 relation makes the child's column unique, and the type 2 relation yields no constraint,
  // so notiz is absent.
  EXPECT_EQ(Psql("SELECT conrelid::regclass || ' ' || conname || ' ' || contype::text || ' ' || confdeltype::text FROM "
                 "pg_constraint "
                 "WHERE conrelid::regclass::text IN ('kunde', 'auftrag', 'posten', 'notiz') ORDER BY 1"),
            "auftrag auftrag_primarykey p  \n"
            "auftrag kunde2auftrag_auftrag f c\n"
            "kunde kunde_primarykey p  \n"
            "posten auftrag2posten_chtkey u  \n"
            "posten auftrag2posten_posten f a\n");
  // The filter drops the indexes behind primary and unique keys, whose names end in key. What
  // remains is one index for the type 1 relation and two for type 2.
  EXPECT_EQ(Psql("SELECT indexname FROM pg_indexes WHERE tablename IN ('kunde', 'auftrag', 'posten', 'notiz') AND "
                 "indexname NOT LIKE '%key' ORDER BY 1"),
            "kunde2auftrag_chtindex\nkunde2notiz_chtindex\nkunde2notiz_ptindex\n");
  // Only attributes 2 make a column nullable.
  EXPECT_EQ(Psql("SELECT column_name || ' ' || is_nullable || ' ' || data_type || coalesce(' ' || "
                 "character_maximum_length, '') FROM information_schema.columns WHERE table_name = 'auftrag' "
                 "ORDER BY ordinal_position"),
            "auftragid NO integer\nkundeid NO integer\ntext YES character varying 50\n");

  Psql("INSERT INTO kunde VALUES (1, 'Anna'), (2, 'Bert'); INSERT INTO auftrag VALUES (10, 1, 'a'), (11, 2, 'b');");
  // Deleting Anna must take order 10 with her and leave Bert's order 11.
  Psql("DELETE FROM kunde WHERE kundeid = 1");
  EXPECT_EQ(Psql("SELECT auftragid FROM auftrag"), "11\n");

  // Rows written through the engine reach the folded tables.
  CDBFieldValues row;
  row["KundeId"] = CTypedValue(int32_t{3});
  row["Name"] = CTypedValue("Cora");
  EXPECT_TRUE(database->InsertRecord("Kunde", row)) << database->GetError().GetText();
  EXPECT_EQ(Psql("SELECT name FROM kunde WHERE kundeid = 3"), "Cora\n");

  // Preset to true, so that the false below proves the call wrote it.
  created = true;
  EXPECT_TRUE(database->CreateTables(model.Nodes(), false, created)) << database->GetError().GetText();
  EXPECT_FALSE(created);

  // A table outside the model still refers to Kunde: the passes stop.
  Psql("CREATE TABLE sperre (kundeid integer REFERENCES kunde (kundeid))");
  // The list starts with kunde, which cannot go while auftrag refers to it, so dropping in list
  // order takes more than one pass.
  EXPECT_FALSE(database->DropTables(model.Nodes()));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  // 2BP01 is PostgreSQL's SQLSTATE for objects that others still depend on.
  EXPECT_NE(database->GetError().GetText().find("2BP01"), std::string::npos) << database->GetError().GetText();
  // A failed drop is not undone: the other three tables are gone and only the blocked one stays.
  EXPECT_EQ(Psql("SELECT string_agg(tablename, ' ' ORDER BY tablename) FROM pg_tables WHERE tablename IN "
                 "('kunde', 'auftrag', 'posten', 'notiz')"),
            "kunde\n");
  Psql("DROP TABLE sperre");
  // Three of the four tables are already missing, which must not count as an error.
  EXPECT_TRUE(database->DropTables(model.Nodes())) << database->GetError().GetText();
  EXPECT_TRUE(database->DropTable("Kunde"));  // missing: no error
}

TEST_F(AdoSchema, SQLiteCollectsEachTableAndRebuildsOneThatGainsKeys) {
  const std::string file = folder / "schema.db";
  CDBDatabase* database = Open("SQLite3", file);
  const Model model;
  // Kunde exists with a row and without keys before the model is made.
  ASSERT_TRUE(database->CreateTable("Kunde", model.Find("Kunde"))) << database->GetError().GetText();
  // Creating a single table that exists fails, whereas CreateTables accepts existing ones.
  EXPECT_FALSE(database->CreateTable("Kunde", model.Find("Kunde")));
  // SQLite cannot add a primary key to an existing table, so Kunde has to be rebuilt. This row and
  // this index show whether its contents survive.
  Sqlite(file, "INSERT INTO Kunde VALUES (1, 'Anna'); CREATE INDEX KundeName ON Kunde (Name);");

  bool created = false;
  ASSERT_TRUE(database->CreateTables(model.Nodes(), false, created)) << database->GetError().GetText();
  EXPECT_TRUE(created);
  EXPECT_EQ(Sqlite(file, "SELECT KundeId || Name FROM Kunde"), "1Anna\n");
  // Indexes that SQLite makes itself for constraints have no SQL text, so the condition leaves
  // them out.
  EXPECT_EQ(Sqlite(file, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
            "Kunde2Auftrag_ChTIndex\nKunde2Notiz_ChTIndex\nKunde2Notiz_PTIndex\nKundeName\n");
  // Origin u marks an index that comes from a UNIQUE constraint, here the one of the type 0
  // relation.
  EXPECT_EQ(Sqlite(file, "SELECT name FROM pragma_index_list('Posten') WHERE origin = 'u'"),
            "sqlite_autoindex_Posten_1\n");
  EXPECT_EQ(Sqlite(file, "SELECT name FROM pragma_table_info('Kunde') WHERE pk = 1"), "KundeId\n");
  EXPECT_EQ(
      Sqlite(file, "SELECT \"table\" || ' ' || \"from\" || ' ' || on_delete FROM pragma_foreign_key_list('Auftrag')"),
      "Kunde KundeId CASCADE\n");
  EXPECT_EQ(Sqlite(file, "SELECT \"table\" || ' ' || on_delete FROM pragma_foreign_key_list('Posten')"),
            "Auftrag NO ACTION\n");
  EXPECT_EQ(Sqlite(file, "SELECT count(*) FROM pragma_foreign_key_list('Notiz')"), "0\n");  // no unique parent key
  EXPECT_EQ(Sqlite(file, "SELECT \"notnull\" FROM pragma_table_info('Auftrag') ORDER BY cid"), "1\n1\n0\n");

  // SQLite enforces foreign keys per connection, so this separate process has to switch them on
  // for the cascade to run. Anna, key 1, is already there from before the rebuild.
  Sqlite(file,
         "PRAGMA foreign_keys = ON; INSERT INTO Kunde VALUES (2, 'Bert'); INSERT INTO Auftrag VALUES (10, 1, 'a'), "
         "(11, 2, 'b'); DELETE FROM Kunde WHERE KundeId = 1;");
  EXPECT_EQ(Sqlite(file, "SELECT AuftragId FROM Auftrag"), "11\n");

  created = true;
  EXPECT_TRUE(database->CreateTables(model.Nodes(), false, created)) << database->GetError().GetText();
  EXPECT_FALSE(created);
  // Creating again must not add the foreign key a second time.
  EXPECT_EQ(Sqlite(file, "SELECT count(*) FROM pragma_foreign_key_list('Auftrag')"), "1\n");

  // A row of a table outside the model refers to Kunde: the passes stop.
  Sqlite(file, "CREATE TABLE Sperre (KundeId INTEGER REFERENCES Kunde (KundeId)); INSERT INTO Sperre VALUES (2);");
  // With foreign keys enforced, SQLite refuses to drop a parent only while a row still refers to
  // it. That is why Sperre needs the row 2, which points at Bert; on PostgreSQL the empty table
  // was enough.
  EXPECT_FALSE(database->DropTables(model.Nodes()));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  EXPECT_NE(database->GetError().GetText().find("FOREIGN KEY"), std::string::npos) << database->GetError().GetText();
  EXPECT_EQ(Sqlite(file, "SELECT group_concat(name, ' ') FROM sqlite_master WHERE type = 'table'"), "Kunde Sperre\n");
  Sqlite(file, "DROP TABLE Sperre");
  EXPECT_TRUE(database->DropTables(model.Nodes())) << database->GetError().GetText();
  EXPECT_EQ(Sqlite(file, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "0\n");
}

TEST_F(AdoSchema, UnknownTypesAndAClosedConnectionAreRecorded) {
  CDBDatabase* database = Open("SQLite3", folder / "types.db");
  auto node = std::make_unique<CERNode>(nullptr);
  node->SetName("Odd");
  CERField field(nullptr);
  field.SetName("Value");
  // No column type is known for 999, so creating the table must fail and leave an error record.
  field.SetType(999);
  node->AddField(&field);
  bool created = false;
  EXPECT_FALSE(database->CreateTables({node.get()}, false, created));
  EXPECT_EQ(database->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  // 80004005 is the general COM failure code, E_FAIL.
  EXPECT_NE(database->GetError().GetText().find("Ado Error / Code = 80004005"), std::string::npos);

  auto unopened = std::unique_ptr<CDBServer>(CreateDBServerADO("SQLite3", "", ""));
  ASSERT_TRUE(unopened->Initialise());
  // OpenDatabase only hands out the object; its own Open is never called here, so there is no
  // connection to work on.
  CDBDatabase* closed = unopened->OpenDatabase(folder / "none.db", "");
  EXPECT_FALSE(closed->DropTables({node.get()}));
  EXPECT_EQ(closed->GetErrorCode(), DB_ERR_DB_SPECIFIC);
  // Only some text is required, not a certain wording.
  EXPECT_FALSE(closed->GetError().GetText().empty());
}

}  // namespace
}  // namespace vexo
