/*
 * Keeps the owning list of databases on one server and finds them by name.
 */
#include "database/db_server.h"

#include <algorithm>

#include "database/db_database.h"

namespace vexo {

CDBServer::~CDBServer() { DeleteDatabases(); }

bool CDBServer::RemoveDatabase(CDBDatabase* database) {
  const auto found = std::find_if(databases_.begin(), databases_.end(),
                                  [database](const auto& entry) { return entry.get() == database; });
  if (found == databases_.end()) return false;
  // Ownership is given up first, so erase does not delete a database whose own destructor may be
  // the caller.
  static_cast<void>(found->release());
  databases_.erase(found);
  return true;
}

CDBDatabase* CDBServer::FindDatabase(const CStringEx& name) {
  CStringEx wanted = name;
  wanted.MakeLower();
  for (const auto& database : databases_) {
    CStringEx candidate = database->GetName();
    candidate.MakeLower();
    if (candidate == wanted) return database.get();
  }
  // A miss also replaces the server's error record, so a mere check for existence leaves a trace
  // there.
  SetError(DB_ERR_DATABASE_NOT_FOUND);
  return nullptr;
}

CDBDatabase* CDBServer::Adopt(std::unique_ptr<CDBDatabase> database) {
  databases_.push_back(std::move(database));
  return databases_.back().get();
}

void CDBServer::DeleteDatabases() {
  while (!databases_.empty()) {
    std::unique_ptr<CDBDatabase> database = std::move(databases_.back());
    databases_.pop_back();
    // With server_ null, LeaveServer skips RemoveDatabase when the database is deleted at the end
    // of this pass.
    database->server_ = nullptr;
  }
}

}  // namespace vexo
