#pragma once

#include <cstdint>
#include <vector>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/db_server.h"
#include "database/mysql/mysql_library.h"

namespace vexo {

// Engine 1: databases on a MySQL or MariaDB server. The server keeps one
// connection for listing databases; each database and each cursor connects
// on its own.
class CDBServerMySQL : public CDBServer {
 public:
  CDBServerMySQL(const CStringEx& host, int32_t port, const CStringEx& user, const CStringEx& password, bool compress);
  ~CDBServerMySQL() override;

  bool Initialise() override;
  bool ListDatabases(std::vector<CStringEx>& names) override;
  CDBDatabase* OpenDatabase(const CStringEx& name, const CStringEx& parameter) override;
  CDBDatabase* CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& flag) override;
  bool DropDatabase(const CStringEx& name) override;
  CDBErrorHolder* GetErrorHolder() override { return &holder_; }
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  // Connects a new client connection to the server, to the database when one
  // is named; null with the engine's error in the record given.
  st_mysql* Connect(const CStringEx& database, CDBError& record, int32_t init_failure) const;

 private:
  st_mysql* connection_ = nullptr;
  CStringEx host_;
  int32_t port_;
  CStringEx user_;
  CStringEx password_;
  bool compress_;
  CDBError error_{DBEngine::kMySQL};
  CDBErrorHolder holder_{DBEngine::kMySQL};
};

class CDBDatabaseMySQL : public CDBDatabase {
 public:
  CDBDatabaseMySQL(CDBServerMySQL* server, const CStringEx& name, const CStringEx& parameter);
  ~CDBDatabaseMySQL() override;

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
  // Back-quoted names and literals with backslash and quote escaped.
  [[nodiscard]] CStringEx QuoteName(const CStringEx& name) const override;
  [[nodiscard]] CStringEx MakeLiteral(const CTypedValue& value) const override;
  bool BeginTransaction() override { return ExecuteSQL("START TRANSACTION"); }
  bool CommitTransaction() override { return ExecuteSQL("COMMIT"); }
  bool RollbackTransaction() override { return ExecuteSQL("ROLLBACK"); }

  [[nodiscard]] CDBServerMySQL* GetMySQLServer() const { return static_cast<CDBServerMySQL*>(GetServer()); }

 private:
  // Prepares the statement and runs it with the texts bound in order.
  bool RunBound(const CStringEx& statement, const std::vector<CStringEx>& texts);

  st_mysql* connection_ = nullptr;
  CDBError error_{DBEngine::kMySQL};
};

class CDBCursorMySQL : public CDBCursor {
 public:
  explicit CDBCursorMySQL(CDBDatabaseMySQL* database);
  ~CDBCursorMySQL() override;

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
  [[nodiscard]] bool IsOpen() override { return connection_ != nullptr; }
  [[nodiscard]] int32_t GetRowCount() override;
  bool MoveFirst() override;
  bool MoveNext() override;
  bool GetFieldNames(std::vector<CStringEx>& names) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  // Closes the cursor's connection and releases its result.
  void Release();
  // The result only; the connection stays for the next statement.
  void ReleaseResult();

 private:
  [[nodiscard]] int32_t FindField(const char* name) const;

  st_mysql* connection_ = nullptr;
  CDBError error_{DBEngine::kMySQL};
  std::vector<CStringEx> field_names_;
  std::vector<int32_t> field_types_;
  st_mysql_res* result_ = nullptr;
  char** row_ = nullptr;
  CStringEx statement_;
};

// Null when memory runs out.
[[nodiscard]] CDBServer* CreateDBServerMySQL(const CStringEx& host, int32_t port, const CStringEx& user,
                                             const CStringEx& password, bool compress);
// Port and flag as texts: the port an unsigned decimal number, the flag set
// when the text reads as a non-zero number.
[[nodiscard]] CDBServer* CreateDBServerMySQLFromText(const CStringEx& host, const CStringEx& port,
                                                     const CStringEx& user, const CStringEx& password,
                                                     const CStringEx& compress);

}  // namespace vexo
