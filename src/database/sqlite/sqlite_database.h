#pragma once

#include "database/db_database.h"
#include "repository/er_model_file.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vexo {

class CDBStone;

class CDBCursorSQLite;

// One SQLite database. Tables made from ER nodes have NUMERIC columns for
// numbers and TEXT columns for everything else.
class CDBDatabaseSQLite : public CDBDatabase {
 public:
  CDBDatabaseSQLite(CDBServer* server, const CStringEx& name, const CStringEx& parameter);
  ~CDBDatabaseSQLite() override;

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
  // SQLite keeps a date as text: a date equals each spelling that reads as
  // it (ISO with and without its time, the form this engine writes, the
  // regional form).
  // A date matches each spelling that the readers of dates take as that
  // date, `own_spelling` first.
  [[nodiscard]] CStringEx MakeEquality(const CStringEx& quoted_name, const CTypedValue& value,
                                       const CStringEx& own_spelling) const override;
  bool BeginTransaction() override;
  bool CommitTransaction() override;
  bool RollbackTransaction() override;
  // A named savepoint, which also nests inside a caller's transaction.
  bool Savepoint(const CStringEx& name);
  bool ReleaseSavepoint(const CStringEx& name);
  bool RollbackToSavepoint(const CStringEx& name);

  // The table of an XML tree: the node's fields, plus "NodeID_Child" for a
  // child and "NodeID_Parent" for a parent table (added to the node), with
  // indexes on the NodeID columns.
  bool CreateTreeTable(CERNode* node);

  [[nodiscard]] sqlite3* GetHandle() const { return handle_; }
  // Whether Open makes the file when it is missing (it does unless told
  // otherwise); the database of a project's definition must be there.
  void SetCreateWhenMissing(bool create) { create_when_missing_ = create; }
  [[nodiscard]] CERModelFile& GetModel() { return model_; }
  // Records a failing call: DB_ERR_DB_SPECIFIC, its result and the
  // connection's message.
  void EngineError(int result);

 private:
  bool Exec(const CStringEx& statement);
  bool RunBound(const CStringEx& statement, const std::vector<const CTypedValue*>& values);

  sqlite3* handle_ = nullptr;
  bool create_when_missing_ = true;
  CERModelFile model_;
  CDBError error_{DBEngine::kSQLite};
};

// Binds a value the way it is stored: doubles and scaled numbers as doubles,
// integers as integers, dates as month/day/year text, everything else as its
// text. The statement takes a copy.
int BindSqliteValue(sqlite3_stmt* statement, int position, const CTypedValue& value);

// The column list of a table made from an ER node.
[[nodiscard]] CStringEx SqliteColumnList(const CERNode& node);

}  // namespace vexo
