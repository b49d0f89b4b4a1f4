/*
 * Each cursor unlinks itself from its database once; later calls do nothing.
 */
#include "database/db_cursor.h"

#include "database/db_database.h"

namespace vexo {

CDBCursor::~CDBCursor() { LeaveDatabase(); }

void CDBCursor::LeaveDatabase() {
  if (database_ != nullptr) database_->CloseCursor(this);
  database_ = nullptr;
}

}  // namespace vexo
