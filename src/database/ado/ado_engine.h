#pragma once

#include <vector>

#include "database/ado/ado_recordset.h"
#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/db_server.h"

namespace vexo {

// Engine 2: data sources reached through a driver of the data-access layer.
// The provider names the driver; an empty provider takes the database name as
// a data-source file. All databases and cursors of a server share its one
// connection.
class CDBServerADO : public CDBServer {
 public:
  CDBServerADO(const CStringEx& provider, const CStringEx& user, const CStringEx& password);
  ~CDBServerADO() override;

  bool Initialise() override;
  bool ListDatabases(std::vector<CStringEx>& names) override;
  CDBDatabase* OpenDatabase(const CStringEx& name, const CStringEx& parameter) override;
  // created tells whether a new database was made.
  CDBDatabase* CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& created) override;
  // False when the file stayed.
  bool DropDatabase(const CStringEx& name) override;
  CDBErrorHolder* GetErrorHolder() override { return &holder_; }
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  [[nodiscard]] CDBConnectionADO& GetConnection() { return connection_; }
  [[nodiscard]] const CDBConnectionADO& GetConnection() const { return connection_; }
  [[nodiscard]] const CStringEx& GetProvider() const { return provider_; }
  [[nodiscard]] const CStringEx& GetUser() const { return user_; }
  [[nodiscard]] const CStringEx& GetPassword() const { return password_; }
  // The connection string for a database name; false when the name cannot be
  // passed safely. `create` lets the driver make a missing file.
  bool MakeConnectionString(const CStringEx& name, bool create, CStringEx& text) const;

 private:
  CDBConnectionADO connection_;
  CStringEx provider_;
  CStringEx user_;
  CStringEx password_;
  CDBError error_{DBEngine::kADO};
  CDBErrorHolder holder_{DBEngine::kADO};
};

class CDBDatabaseADO : public CDBDatabase {
 public:
  CDBDatabaseADO(CDBServerADO* server, const CStringEx& name, const CStringEx& parameter);
  ~CDBDatabaseADO() override;

  bool Open() override;
  bool CreateTables(const NodeList& nodes, bool drop_first, bool& created) override;
  bool CreateTable(const CStringEx& name, CERNode* node) override;
  bool DropTables(const NodeList& nodes) override;
  bool DropTable(const CStringEx& name) override;
  CDBCursor* CreateCursor() override;
  bool CloseCursor(CDBCursor* cursor) override;
  bool ExecuteSQL(const CStringEx& statement) override;
  bool InsertRecord(const CStringEx& table, const CDBFieldValues& values) override;
  bool WriteRecord(const CStringEx& table, const CDBStone* stone) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;
  // A plain name is folded as the product folds an unquoted one (PostgreSQL:
  // lower case) before it is quoted.
  [[nodiscard]] CStringEx QuoteName(const CStringEx& name) const override;

  [[nodiscard]] CDBServerADO* GetADOServer() const { return static_cast<CDBServerADO*>(GetServer()); }

 private:
  // The open connection for a catalog; without one the error is recorded.
  ado::Connection* CatalogConnection();

  CDBError error_{DBEngine::kADO};
};

class CDBCursorADO : public CDBCursor {
 public:
  explicit CDBCursorADO(CDBDatabaseADO* database);
  ~CDBCursorADO() override;

  bool SetStatement(const CStringEx& statement) override;
  [[nodiscard]] int32_t GetFieldCount() override;
  bool GetFieldName(int32_t index, CStringEx& name) override;
  bool GetFieldTypeByName(const char* name, int32_t& type) override;
  bool GetFieldType(int32_t index, int32_t& type) override;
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
  [[nodiscard]] bool IsOpen() override { return recordset_.IsOpen(); }
  [[nodiscard]] int32_t GetRowCount() override;
  bool MoveFirst() override;
  bool MoveNext() override;
  bool GetFieldNames(std::vector<CStringEx>& names) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  // Stores a pending change and closes the record set.
  bool CloseRecordset();

 private:
  bool NotOpen();
  bool Failed(const ado::Error& error);
  bool FailedRecordset();

  CDBError error_{DBEngine::kADO};
  CDBRecordsetADOCursor recordset_;
  CStringEx statement_;
};

// The error record's text for an error of the data-access layer, under
// DB_ERR_DB_SPECIFIC with the HRESULT as native code.
void SetAdoError(CDBError& record, const ado::Error& error);
// "#m/d/y h:m:s#" outside quotes becomes "{ts 'yyyy-mm-dd hh:mm:ss'}".
[[nodiscard]] CStringEx RewriteDateLiterals(const CStringEx& statement);

[[nodiscard]] CDBServer* CreateDBServerADO(const CStringEx& provider, const CStringEx& user, const CStringEx& password);

}  // namespace vexo
