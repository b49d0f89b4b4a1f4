/*
 * Makes SQLite database objects and deletes their files, taking a database name as a file path. It
 * opens no connection itself; that is left to the Open of each database object.
 */
#include "database/sqlite/sqlite_server.h"

#include <new>

#include "database/sqlite/sqlite_database.h"
#include "platform/os/file_system.h"
#include "platform/os/native_path.h"

namespace vexo {

CDBServerSQLite::CDBServerSQLite() : CDBServer(DBEngine::kSQLite) {}

// Must run while the server is still whole, because the destructor of each database calls
// LeaveServer.
CDBServerSQLite::~CDBServerSQLite() { DeleteDatabases(); }

// There is no catalogue to read, so the list is empty and the call succeeds.
bool CDBServerSQLite::ListDatabases(std::vector<CStringEx>& names) {
  names.clear();
  return true;
}

CDBDatabase* CDBServerSQLite::OpenDatabase(const CStringEx& name, const CStringEx& parameter) {
  auto database = std::unique_ptr<CDBDatabaseSQLite>(new (std::nothrow) CDBDatabaseSQLite(this, name, parameter));
  if (!database) {
    SetError(DB_ERR_CANNOT_CREATE_OBJECT);
    return nullptr;
  }
  return Adopt(std::move(database));
}

CDBDatabase* CDBServerSQLite::CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& existed) {
  // Tested first, because opening the database may create the file.
  existed = PathExists(name);
  return OpenDatabase(name, parameter);
}

bool CDBServerSQLite::DropDatabase(const CStringEx& name) {
  static_cast<void>(RemoveFile(name));
  return false;
}

void CDBServerSQLite::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText(native_code != 0 ? "???" : "");
}

CDBServer* CreateDBServerSQLite() { return new (std::nothrow) CDBServerSQLite(); }

}  // namespace vexo
