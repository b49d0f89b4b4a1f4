/*
 * Keeps the owning list of cursors for one database and supplies default SQL text for names,
 * literals and transactions. Adopt takes ownership and RemoveCursor gives it up, so a cursor can
 * be deleted by its holder as well as by the database. Destruction deletes the cursors first and
 * then leaves the server.
 */
#include "database/db_database.h"

#include <algorithm>

#include "database/db_cursor.h"
#include "database/db_server.h"
#include "database/sql_text.h"

namespace vexo {

CDBDatabase::CDBDatabase(DBEngine engine, CDBServer* server, const CStringEx& name, const CStringEx& parameter)
    : name_(name), parameter_(parameter), engine_(engine), server_(server) {}

CDBDatabase::~CDBDatabase() {
  DeleteCursors();
  LeaveServer();
}

bool CDBDatabase::CloseCursor(CDBCursor* cursor) {
  if (RemoveCursor(cursor)) return true;
  SetError(DB_ERR_INVALID_OBJECT);
  SetNativeError(0);
  return false;
}

CStringEx CDBDatabase::QuoteName(const CStringEx& name) const { return QuoteSqlName(name); }

CStringEx CDBDatabase::MakeLiteral(const CTypedValue& value) const { return MakeSqlLiteral(value); }

CStringEx CDBDatabase::MakeEquality(const CStringEx& quoted_name, const CTypedValue& value,
                                    const CStringEx& /*own_spelling*/) const {
  return quoted_name + " = " + MakeLiteral(value);
}

bool CDBDatabase::BeginTransaction() { return ExecuteSQL("BEGIN TRANSACTION"); }
bool CDBDatabase::CommitTransaction() { return ExecuteSQL("COMMIT TRANSACTION"); }
bool CDBDatabase::RollbackTransaction() { return ExecuteSQL("ROLLBACK TRANSACTION"); }

bool CDBDatabase::RemoveCursor(CDBCursor* cursor) {
  const auto found =
      std::find_if(cursors_.begin(), cursors_.end(), [cursor](const auto& entry) { return entry.get() == cursor; });
  if (found == cursors_.end()) return false;
  // The entry gives up ownership before it is erased; otherwise erase would delete a cursor whose
  // destructor may already be running.
  static_cast<void>(found->release());
  cursors_.erase(found);
  return true;
}

CDBCursor* CDBDatabase::Adopt(std::unique_ptr<CDBCursor> cursor) {
  cursors_.push_back(std::move(cursor));
  return cursors_.back().get();
}

void CDBDatabase::DeleteCursors() {
  while (!cursors_.empty()) {
    // The cursor leaves the list and loses its back pointer before it is deleted at the end of the
    // pass, so its LeaveDatabase does not call back into this list.
    std::unique_ptr<CDBCursor> cursor = std::move(cursors_.back());
    cursors_.pop_back();
    cursor->database_ = nullptr;
  }
}

void CDBDatabase::LeaveServer() {
  if (server_ != nullptr) server_->RemoveDatabase(this);
  server_ = nullptr;
}

}  // namespace vexo
