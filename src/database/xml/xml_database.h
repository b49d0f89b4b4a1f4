#pragma once

#include <string>
#include <unordered_set>

#include "database/db_database.h"
#include "repository/er_model_file.h"

namespace vexo {

class CDBStone;

class CDBDatabaseSQLite;
class CDBServerXML;

// A folder of XML files. Open makes the mirror with one table per ER table;
// queries load the rows of the tables they name once, and writes change only
// the mirror.
class CDBDatabaseXML : public CDBDatabase {
 public:
  CDBDatabaseXML(CDBServerXML* server, const CStringEx& folder, const CStringEx& model);
  ~CDBDatabaseXML() override;

  bool Open() override;
  bool CreateTables(const NodeList& nodes, bool drop_first, bool& created) override;
  bool CreateTable(const CStringEx& name, CERNode* node) override;
  bool DropTables(const NodeList& nodes) override;
  bool DropTable(const CStringEx& name) override;
  CDBCursor* CreateCursor() override;
  bool ExecuteSQL(const CStringEx& statement) override;
  bool InsertRecord(const CStringEx& table, const CDBFieldValues& values) override;
  bool WriteRecord(const CStringEx& table, const CDBStone* stone) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;
  [[nodiscard]] CStringEx QuoteName(const CStringEx& name) const override;
  [[nodiscard]] CStringEx MakeLiteral(const CTypedValue& value) const override;
  [[nodiscard]] CStringEx MakeEquality(const CStringEx& quoted_name, const CTypedValue& value,
                                       const CStringEx& own_spelling) const override;
  bool BeginTransaction() override;
  bool CommitTransaction() override;
  bool RollbackTransaction() override;

  [[nodiscard]] CDBDatabaseSQLite* GetMirror() const { return mirror_; }
  [[nodiscard]] CERModelFile& GetModel() { return model_; }
  [[nodiscard]] bool IsTableLoaded(const CStringEx& table) const { return loaded_.count(table) != 0; }
  void AddLoadedTable(const CStringEx& table) { loaded_.insert(table); }

  // Records DB_ERR_DB_SPECIFIC with a native code and a text.
  void Fail(int32_t native_code, const CStringEx& text);

 private:
  [[nodiscard]] bool NoMirror();
  void DropMirror();

  CDBServerXML* xml_server_;
  CDBError error_{DBEngine::kXML};
  CERModelFile model_;
  CDBDatabaseSQLite* mirror_ = nullptr;  // owned; linked into the inner server's list
  std::unordered_set<std::string> loaded_;
};

// Whether a stored path names an existing folder (not a file).
[[nodiscard]] bool IsFolder(const CStringEx& path);

// The text of an engine failure without SQLite.
inline constexpr const char* kSQLiteNotInitialised = "SQLite not initialised";
inline constexpr int32_t kNativeNoSQLite = 18;

}  // namespace vexo
