/*
 * Declares a server, a database and a cursor through which SQL reads reach the in-memory database
 * behind the engine-neutral base classes. Control passes down the three levels: the server hands
 * out databases, a database hands out cursors, and a cursor holds the statement together with the
 * facade that runs it. Each level has an error record of its own, tagged kIMDB, and its GetError
 * returns that record, not one shared by all three.
 */
#pragma once

#include <memory>
#include <vector>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/db_server.h"

namespace vexo {

namespace imdb {
// Declared only, so that this header does not pull in the facade's own; CDBCursorIMDB holds it
// through a pointer.
class CImdb;
}

// Engine 3: read-only queries on an instance of the in-memory database. A
// database is the name of a shared-memory instance; each cursor opens its own
// facade on it and runs one SQL statement.
class CDBServerIMDB : public CDBServer {
 public:
  CDBServerIMDB();
  ~CDBServerIMDB() override;

  // There is nothing to load or connect at this level, so it cannot fail.
  bool Initialise() override { return true; }
  bool ListDatabases(std::vector<CStringEx>& names) override;
  CDBDatabase* OpenDatabase(const CStringEx& name, const CStringEx& parameter) override;
  CDBDatabase* CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& flag) override;
  bool DropDatabase(const CStringEx& name) override;
  CDBErrorHolder* GetErrorHolder() override { return &holder_; }
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

 private:
  CDBError error_{DBEngine::kIMDB};
  CDBErrorHolder holder_{DBEngine::kIMDB};
};

class CDBDatabaseIMDB : public CDBDatabase {
 public:
  CDBDatabaseIMDB(CDBServer* server, const CStringEx& name, const CStringEx& parameter);
  ~CDBDatabaseIMDB() override;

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
  // The in-memory dialect has no quoted names: a plain name stands as it is,
  // any other becomes a text, as a table name may be written.
  [[nodiscard]] CStringEx QuoteName(const CStringEx& name) const override;

  // A reference into this object: it must not be kept beyond the database's life.
  [[nodiscard]] const CStringEx& InstanceName() const { return instance_name_; }

 private:
  // Lets a refused call record its error and return in one statement; the result is false each
  // time.
  bool NotImplemented() {
    SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
    return false;
  }

  CDBError error_{DBEngine::kIMDB};
  CStringEx instance_name_;
};

class CDBCursorIMDB : public CDBCursor {
 public:
  explicit CDBCursorIMDB(CDBDatabaseIMDB* database);
  // Defined out of line because destroying facade_ needs the complete CImdb, which this header
  // only declares.
  ~CDBCursorIMDB() override;

  bool SetStatement(const CStringEx& statement) override;
  [[nodiscard]] int32_t GetFieldCount() override;
  bool GetFieldName(int32_t index, CStringEx& name) override;
  bool GetFieldTypeByName(const char* name, int32_t& type) override;
  bool GetFieldType(int32_t index, int32_t& type) override;
  // This and the index form below would hide the base class's other GetFieldValue overloads; the
  // using declaration keeps them callable on this type.
  bool GetFieldValue(const char* name, CTypedValue& value) override;
  using CDBCursor::GetFieldValue;
  bool GetFieldValue(int32_t index, CTypedValue& value) override;
  bool SetFieldValue(const char* name, const CTypedValue& value) override;
  using CDBCursor::SetFieldValue;
  bool SetFieldValue(int32_t index, const CTypedValue& value) override;
  bool InsertRow(const CDBFieldValues& values) override;
  bool ReservedOperation(void* argument) override;
  bool ExecuteProcedure(const CStringEx& procedure, const std::vector<CProcedureParameter>& parameters) override;
  bool Open() override;
  // True even before Open or after a failed one, so it cannot serve as a test for a present
  // result.
  [[nodiscard]] bool IsOpen() override { return true; }
  [[nodiscard]] int32_t GetRowCount() override;
  bool MoveFirst() override;
  bool MoveNext() override;
  bool GetFieldNames(std::vector<CStringEx>& names) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

 private:
  // Records DB_ERR_DB_SPECIFIC with the facade's code and text.
  bool FacadeError();
  bool ReadValue(int32_t column, int32_t kind, CTypedValue& value);

  // Owned by this cursor alone and destroyed with it.
  std::unique_ptr<imdb::CImdb> facade_;
  CDBError error_{DBEngine::kIMDB};
  CStringEx statement_;
};

[[nodiscard]] CDBServer* CreateDBServerIMDB();

}  // namespace vexo
