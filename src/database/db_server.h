#pragma once

#include <memory>
#include <vector>

#include "database/db_error.h"
#include "foundation/string_ex.h"

namespace vexo {

class CDBDatabase;

// One engine instance with its connection settings. A server owns the
// databases opened on it; deleting it deletes them and their cursors.
class CDBServer {
 public:
  using DatabaseList = std::vector<std::unique_ptr<CDBDatabase>>;

  explicit CDBServer(DBEngine engine) : engine_(engine) {}
  CDBServer(const CDBServer&) = delete;
  CDBServer& operator=(const CDBServer&) = delete;
  virtual ~CDBServer();

  virtual bool Initialise() = 0;
  // Unlinks without deleting; false when the database is not in the list.
  virtual bool RemoveDatabase(CDBDatabase* database);
  virtual bool ListDatabases(std::vector<CStringEx>& names) = 0;
  // A closed database object for the name, linked into the list; its Open
  // connects.
  virtual CDBDatabase* OpenDatabase(const CStringEx& name, const CStringEx& parameter) = 0;
  // The out flag means "made" on ADO and "existed" on SQLite.
  virtual CDBDatabase* CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& flag) = 0;
  virtual bool DropDatabase(const CStringEx& name) = 0;
  virtual CDBErrorHolder* GetErrorHolder() = 0;
  [[nodiscard]] virtual int32_t GetErrorCode() { return GetError().GetCode(); }
  [[nodiscard]] virtual int32_t GetNativeErrorCode() { return GetError().GetNativeCode(); }
  virtual CDBError& GetError() = 0;
  virtual void SetError(int32_t code) { GetError().SetCode(code); }
  // Stores the native code and the engine's text for it.
  virtual void SetNativeError(int32_t native_code) = 0;
  virtual const DatabaseList& GetDatabaseList() const { return databases_; }
  // The first open database whose name equals the name ignoring case.
  virtual CDBDatabase* FindDatabase(const CStringEx& name);

  [[nodiscard]] DBEngine GetEngine() const { return engine_; }

 protected:
  // Links a new database into the list and returns it.
  CDBDatabase* Adopt(std::unique_ptr<CDBDatabase> database);
  // Unlinks and deletes every database; engines call it in their destructor.
  void DeleteDatabases();

 private:
  DatabaseList databases_;
  DBEngine engine_;
};

}  // namespace vexo
