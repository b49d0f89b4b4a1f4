#pragma once

#include <memory>
#include <vector>

#include "database/db_error.h"
#include "database/db_record.h"
#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {

class CDBCursor;
class CDBServer;
class CDBStone;
class CERNode;

// One database opened on a server. It owns its cursors; deleting it deletes
// them and unlinks it from its server.
class CDBDatabase {
 public:
  using CursorList = std::vector<std::unique_ptr<CDBCursor>>;
  using NodeList = std::vector<CERNode*>;

  CDBDatabase(DBEngine engine, CDBServer* server, const CStringEx& name, const CStringEx& parameter);
  CDBDatabase(const CDBDatabase&) = delete;
  CDBDatabase& operator=(const CDBDatabase&) = delete;
  virtual ~CDBDatabase();

  virtual bool Open() = 0;
  // Drops the tables first when asked; created reports that tables were made.
  virtual bool CreateTables(const NodeList& nodes, bool drop_first, bool& created) = 0;
  virtual bool CreateTable(const CStringEx& name, CERNode* node) = 0;
  virtual bool DropTables(const NodeList& nodes) = 0;
  virtual bool DropTable(const CStringEx& name) = 0;
  virtual CDBCursor* CreateCursor() = 0;
  // Unlinks the cursor without deleting it; for a cursor of another database
  // DB_ERR_INVALID_OBJECT and false.
  virtual bool CloseCursor(CDBCursor* cursor);
  virtual bool ExecuteSQL(const CStringEx& statement) = 0;
  virtual bool InsertRecord(const CStringEx& table, const CDBFieldValues& values) = 0;
  // Inserts, updates or deletes one row as the stone's processing type says:
  // fields with a value expression give the values, key fields the condition.
  virtual bool WriteRecord(const CStringEx& table, const CDBStone* stone) = 0;
  [[nodiscard]] virtual int32_t GetErrorCode() { return GetError().GetCode(); }
  [[nodiscard]] virtual int32_t GetNativeErrorCode() { return GetError().GetNativeCode(); }
  virtual CDBError& GetError() = 0;
  virtual void SetError(int32_t code) { GetError().SetCode(code); }
  virtual void SetNativeError(int32_t native_code) = 0;

  // The engine's dialect, for statements that callers build: a name as a
  // quoted identifier (a name already quoted or qualified stays usable) and a
  // value as a literal.
  [[nodiscard]] virtual CStringEx QuoteName(const CStringEx& name) const;
  [[nodiscard]] virtual CStringEx MakeLiteral(const CTypedValue& value) const;
  // A condition that holds where the column equals the value as the engine
  // reads it back; by default "name = literal". `own_spelling` is the text
  // that the value was read from, when it came from a stored text.
  [[nodiscard]] virtual CStringEx MakeEquality(const CStringEx& quoted_name, const CTypedValue& value,
                                               const CStringEx& own_spelling) const;
  // Brackets many writes in one transaction.
  virtual bool BeginTransaction();
  virtual bool CommitTransaction();
  virtual bool RollbackTransaction();

  [[nodiscard]] const CStringEx& GetName() const { return name_; }
  [[nodiscard]] const CStringEx& GetParameter() const { return parameter_; }
  [[nodiscard]] CDBServer* GetServer() const { return server_; }
  [[nodiscard]] const CursorList& GetCursorList() const { return cursors_; }
  // Unlinks without deleting; false when the cursor is not in the list.
  bool RemoveCursor(CDBCursor* cursor);
  [[nodiscard]] DBEngine GetEngine() const { return engine_; }

 protected:
  CDBCursor* Adopt(std::unique_ptr<CDBCursor> cursor);
  // Unlinks and deletes every cursor; engines call it in their destructor.
  void DeleteCursors();
  // Unlinks this database from its server; engines call it in their destructor.
  void LeaveServer();

 private:
  friend class CDBServer;

  CStringEx name_;
  CStringEx parameter_;
  CursorList cursors_;
  DBEngine engine_;
  CDBServer* server_;
};

}  // namespace vexo
