/*
 * Creates databases over XML folders and owns the inner SQLite server in which their mirrors are
 * opened. OpenDatabase just makes the object; the database's own Open checks the folder and builds
 * the mirror.
 */
#include "database/xml/xml_server.h"

#include <cstdlib>
#include <new>

#include "database/sqlite/sqlite_server.h"
#include "database/xml/xml_database.h"

namespace vexo {

// If the inner server cannot be allocated, sqlite_ stays null, and opening a database on an
// existing folder reports native code 18.
CDBServerXML::CDBServerXML(bool in_memory, const CStringEx& temporary_path)
    : CDBServer(DBEngine::kXML),
      in_memory_(in_memory),
      temporary_path_(temporary_path),
      sqlite_(new (std::nothrow) CDBServerSQLite()) {}

CDBServerXML::~CDBServerXML() {
  // The databases take their mirrors from the inner server with them.
  DeleteDatabases();
  sqlite_.reset();
}

// No list of folders is kept, so the result is empty and the call still succeeds.
bool CDBServerXML::ListDatabases(std::vector<CStringEx>& names) {
  names.clear();
  return true;
}

CDBDatabase* CDBServerXML::OpenDatabase(const CStringEx& folder, const CStringEx& model) {
  auto database = std::unique_ptr<CDBDatabaseXML>(new (std::nothrow) CDBDatabaseXML(this, folder, model));
  if (!database) {
    SetError(DB_ERR_CANNOT_CREATE_OBJECT);
    return nullptr;
  }
  return Adopt(std::move(database));
}

CDBDatabase* CDBServerXML::CreateDatabase(const CStringEx& /*name*/, const CStringEx& /*parameter*/, bool& /*flag*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

bool CDBServerXML::DropDatabase(const CStringEx& /*name*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

void CDBServerXML::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText(native_code != 0 ? "???" : "");
}

CDBServer* CreateDBServerXML(bool in_memory, const CStringEx& temporary_path) {
  return new (std::nothrow) CDBServerXML(in_memory, temporary_path);
}

// "1" and "-1" give true; "0" and "true" both read as 0 and give false.
CDBServer* CreateDBServerXMLFromText(const CStringEx& in_memory, const CStringEx& temporary_path) {
  return CreateDBServerXML(std::strtol(in_memory.c_str(), nullptr, 10) != 0, temporary_path);
}

}  // namespace vexo
