/*
 * Declares the Firebird server, database and cursor, each reached by callers through its
 * engine-neutral base class. A server hands out databases and a database hands out cursors, and
 * the maker keeps hold of what it made, so callers get plain pointers. Each of the three has its
 * own error record: a failed fetch is found in the cursor, a failed connection in the database.
 */
#pragma once

#include <memory>
#include <vector>

#include "database/db_cursor.h"
#include "database/db_database.h"
#include "database/db_server.h"
#include "platform/firebird/firebird_kit.h"

namespace vexo {

// Engine 5: reads databases of a Firebird server, or of the embedded engine
// when the server name is empty.
class CDBServerFirebird : public CDBServer {
 public:
  CDBServerFirebird(const CStringEx& server, const CStringEx& user, const CStringEx& password);
  ~CDBServerFirebird() override;

  bool Initialise() override;
  bool ListDatabases(std::vector<CStringEx>& names) override;
  CDBDatabase* OpenDatabase(const CStringEx& name, const CStringEx& parameter) override;
  CDBDatabase* CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& flag) override;
  bool DropDatabase(const CStringEx& name) override;
  CDBErrorHolder* GetErrorHolder() override { return &holder_; }
  CDBError& GetError() override { return error_; }
  // Sets the engine's code and blanks the message, so an old text never stands beside a new code.
  void SetNativeError(int32_t native_code) override;

  [[nodiscard]] const CStringEx& GetServerName() const { return server_; }
  [[nodiscard]] const CStringEx& GetUser() const { return user_; }
  [[nodiscard]] const CStringEx& GetPassword() const { return password_; }

 private:
  CStringEx server_;
  CStringEx user_;
  CStringEx password_;
  CDBError error_{DBEngine::kFirebird};
  CDBErrorHolder holder_{DBEngine::kFirebird};
};

// Owns the connection that its cursors share. Open may be called again to reconnect; existing
// cursor objects survive that, but their results do not.
class CDBDatabaseFirebird : public CDBDatabase {
 public:
  CDBDatabaseFirebird(CDBServerFirebird* server, const CStringEx& name, const CStringEx& parameter);
  ~CDBDatabaseFirebird() override;

  bool Open() override;
  bool CreateTables(const NodeList& nodes, bool drop_first, bool& created) override;
  bool CreateTable(const CStringEx& name, CERNode* node) override;
  bool DropTables(const NodeList& nodes) override;
  bool DropTable(const CStringEx& name) override;
  CDBCursor* CreateCursor() override;
  bool ExecuteSQL(const CStringEx& statement) override;
  bool InsertRecord(const CStringEx& table, const CDBFieldValues& values) override;
  // Firebird keeps an unquoted name in upper case; a quoted one must match
  // it, so plain names are folded before they are quoted.
  [[nodiscard]] CStringEx QuoteName(const CStringEx& name) const override;
  bool WriteRecord(const CStringEx& table, const CDBStone* stone) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  // Null until Open has been called. Each Open that gets as far as connecting replaces the object,
  // so the pointer should be fetched anew and not kept.
  [[nodiscard]] fb::Database* GetKitDatabase() const { return database_.get(); }

 private:
  bool NotImplemented();

  std::unique_ptr<fb::Database> database_;
  CDBError error_{DBEngine::kFirebird};
};

// One statement at a time, with its own transaction that lasts from Prepare to Release. Setting
// another statement commits the former one's transaction.
class CDBCursorFirebird : public CDBCursor {
 public:
  explicit CDBCursorFirebird(CDBDatabaseFirebird* database);
  ~CDBCursorFirebird() override;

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
  // True as soon as a statement is prepared, even if it has not been executed yet.
  [[nodiscard]] bool IsOpen() override { return statement_ != nullptr; }
  // Known only after Open of a select; 0 before that.
  [[nodiscard]] int32_t GetRowCount() override { return row_count_; }
  // Fetches the next row, which is the first one only straight after Open.
  bool MoveFirst() override { return MoveNext(); }
  bool MoveNext() override;
  bool GetFieldNames(std::vector<CStringEx>& names) override;
  CDBError& GetError() override { return error_; }
  void SetNativeError(int32_t native_code) override;

  // Commits and releases the statement's transaction.
  void Release();
  // Prepares the kept statement text anew, on the database's connection.
  bool Prepare();

 private:
  bool KitError(const fb::Exception& error);
  [[nodiscard]] int32_t FindColumn(const char* name) const;

  // Declared before the statement because members are destroyed in reverse order: the statement
  // then goes before the transaction it was built on.
  std::unique_ptr<fb::Transaction> transaction_;
  std::unique_ptr<fb::Statement> statement_;
  int32_t row_count_ = 0;
  bool on_row_ = false;  // the last fetch delivered a row
  CDBError error_{DBEngine::kFirebird};
  CStringEx text_;
};

// The caller owns the returned server. The result is null when its memory cannot be allocated.
[[nodiscard]] CDBServer* CreateDBServerFirebird(const CStringEx& server, const CStringEx& user,
                                                const CStringEx& password);

}  // namespace vexo
