/*
 * Adapts the in-process IMDB facade to the common server, database and cursor classes. The server
 * and the database hold little more than names: opening a database only notes the instance name,
 * and the cursor's constructor is what opens the instance. SetStatement stores the text, Open runs
 * it, and rows and columns are then read straight from the facade. Failures are signalled by the
 * facade's return values, not by exceptions, and become a database-specific error with the
 * facade's last code. Schema changes and writes through the dedicated methods are not implemented.
 */
#include "database/imdb/imdb_engine.h"

#include <new>
#include <string>

#include "foundation/ado_type.h"
#include "imdb/imdb.h"

namespace vexo {

namespace {

// The value type of an IMDB column kind; -1 for kind 0 (no such column, no
// result).
int32_t AdoTypeOfKind(int kind) {
  switch (kind) {
    // Callers turn kind 0 into an error before they map it, so the -1 does not reach their
    // results.
    case 0:
      return -1;
    case 1:
      return static_cast<int32_t>(AdoType::kBoolean);
    case 2:
      return static_cast<int32_t>(AdoType::kDate);
    case 3:
      return static_cast<int32_t>(AdoType::kInteger);
    case 4:
      return static_cast<int32_t>(AdoType::kDouble);
    case 5:
      return static_cast<int32_t>(AdoType::kVarChar);
    case 6:
      return static_cast<int32_t>(AdoType::kLongVarBinary);
    case 7:
      return static_cast<int32_t>(AdoType::kGUID);
    default:
      return 0;
  }
}

}  // namespace

// --- server ----------------------------------------------------------------

CDBServerIMDB::CDBServerIMDB() : CDBServer(DBEngine::kIMDB) {}

// Done in this body while the object is still a complete IMDB server; the base class's destructor
// would come too late for that.
CDBServerIMDB::~CDBServerIMDB() { DeleteDatabases(); }

bool CDBServerIMDB::ListDatabases(std::vector<CStringEx>& names) {
  // Unlike the calls that are not implemented, this one succeeds with an empty list.
  names.clear();
  return true;
}

CDBDatabase* CDBServerIMDB::OpenDatabase(const CStringEx& name, const CStringEx& parameter) {
  auto database = std::unique_ptr<CDBDatabaseIMDB>(new (std::nothrow) CDBDatabaseIMDB(this, name, parameter));
  if (!database) {
    SetError(DB_ERR_CANNOT_CREATE_OBJECT);
    return nullptr;
  }
  return Adopt(std::move(database));
}

CDBDatabase* CDBServerIMDB::CreateDatabase(const CStringEx&, const CStringEx&, bool&) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

bool CDBServerIMDB::DropDatabase(const CStringEx&) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

void CDBServerIMDB::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  // There is no facade at this level to look up a message, so a fixed placeholder marks a nonzero
  // code and 0 clears the text.
  GetError().SetText(native_code != 0 ? "???" : "");
}

CDBServer* CreateDBServerIMDB() { return new (std::nothrow) CDBServerIMDB(); }

// --- database --------------------------------------------------------------

CDBDatabaseIMDB::CDBDatabaseIMDB(CDBServer* server, const CStringEx& name, const CStringEx& parameter)
    : CDBDatabase(DBEngine::kIMDB, server, name, parameter) {}

CDBDatabaseIMDB::~CDBDatabaseIMDB() {
  DeleteCursors();
  LeaveServer();
}

bool CDBDatabaseIMDB::Open() {
  // Nothing is opened yet, so success here does not show that the instance exists.
  instance_name_ = GetName();
  return true;
}

bool CDBDatabaseIMDB::CreateTables(const NodeList&, bool, bool&) { return NotImplemented(); }
bool CDBDatabaseIMDB::CreateTable(const CStringEx&, CERNode*) { return NotImplemented(); }
bool CDBDatabaseIMDB::DropTables(const NodeList&) { return NotImplemented(); }
bool CDBDatabaseIMDB::DropTable(const CStringEx&) { return NotImplemented(); }
bool CDBDatabaseIMDB::ExecuteSQL(const CStringEx&) { return NotImplemented(); }
bool CDBDatabaseIMDB::InsertRecord(const CStringEx&, const CDBFieldValues&) { return NotImplemented(); }
bool CDBDatabaseIMDB::WriteRecord(const CStringEx&, const CDBStone*) { return NotImplemented(); }

CStringEx CDBDatabaseIMDB::QuoteName(const CStringEx& name) const {
  // Plain names consist of ASCII letters, digits and underscores and do not start with a digit:
  // order_2 stays as it is, while 2nd becomes '2nd' and my col becomes 'my col'.
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (const char c : name)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  // A quote cannot stand inside a text of the dialect: such a name fails as
  // a statement of its own.
  if (plain || name.find('\'') != std::string::npos) return name;
  return CStringEx("'" + name + "'");
}

CDBCursor* CDBDatabaseIMDB::CreateCursor() {
  auto cursor = std::unique_ptr<CDBCursorIMDB>(new (std::nothrow) CDBCursorIMDB(this));
  if (!cursor) {
    SetError(DB_ERR_ALLOCMEM);
    return nullptr;
  }
  return Adopt(std::move(cursor));
}

void CDBDatabaseIMDB::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText(native_code != 0 ? "???" : "");
}

// --- cursor ----------------------------------------------------------------

// Every cursor opens the instance through its own facade. The facades of a
// process share one open database: the first opens it, the others are
// counted, and the database closes with the last of them, so a child
// cursor's end leaves its parent's result alone. A cursor that names another
// instance than the open one fails its statements.
CDBCursorIMDB::CDBCursorIMDB(CDBDatabaseIMDB* database)
    : CDBCursor(DBEngine::kIMDB, database), facade_(std::make_unique<imdb::CImdb>()) {
  // The instance name is empty until the database's Open has run; a cursor made earlier falls back
  // on the database's own name.
  const CStringEx& name = database->InstanceName().empty() ? database->GetName() : database->InstanceName();
  facade_->Open(nullptr, name.c_str());
  facade_->GetLastError();
}

CDBCursorIMDB::~CDBCursorIMDB() {
  // The result is closed before the facade gives up its share of the instance, and only then does
  // the cursor leave its database.
  facade_->CloseCursor();
  facade_->Close();
  LeaveDatabase();
}

// Reads the facade's last error once and hands it to SetNativeError, which looks up the matching
// text. It returns false in every case, so callers can report and fail in one statement.
bool CDBCursorIMDB::FacadeError() {
  SetError(DB_ERR_DB_SPECIFIC);
  SetNativeError(static_cast<int32_t>(facade_->GetLastError()));
  return false;
}

void CDBCursorIMDB::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText(native_code != 0 ? facade_->GetErrorText(static_cast<uint32_t>(native_code)) : "");
}

bool CDBCursorIMDB::SetStatement(const CStringEx& statement) {
  // The text is not checked here; a mistake in it shows only when Open runs it.
  statement_ = statement;
  return true;
}

int32_t CDBCursorIMDB::GetFieldCount() {
  const int count = facade_->GetColumnCount();
  // A negative count is turned into 0, so loops over the columns simply do not run.
  if (count < 0) {
    facade_->GetLastError();
    return 0;
  }
  return count;
}

bool CDBCursorIMDB::GetFieldName(int32_t index, CStringEx& name) {
  // The facade counts columns from 1, so index 0 asks for column 1. No range is checked here: a
  // null name is the sign of failure, and `name` then keeps its old content.
  const char* text = facade_->GetColumnName(index + 1);
  if (!text) return FacadeError();
  name = CStringEx(text);
  return true;
}

bool CDBCursorIMDB::GetFieldTypeByName(const char* name, int32_t& type) {
  const int kind = facade_->GetColumnTypeByName(name);
  // On failure `type` is left untouched, so callers must test the result before using it.
  if (kind == 0) return FacadeError();
  type = AdoTypeOfKind(kind);
  return true;
}

bool CDBCursorIMDB::GetFieldType(int32_t index, int32_t& type) {
  const int kind = facade_->GetColumnType(index + 1);
  if (kind == 0) return FacadeError();
  type = AdoTypeOfKind(kind);
  return true;
}

// Integer columns are read as numbers and given as decimal text, character
// columns as their text; the facade has no reader for the other kinds.
bool CDBCursorIMDB::ReadValue(int32_t column, int32_t type, CTypedValue& value) {
  if (type == static_cast<int32_t>(AdoType::kInteger)) {
    const int32_t number = facade_->GetInt(column);
    value.SetFromStorageText(std::to_string(number), AdoType::kInteger);
    return true;
  }
  if (type == static_cast<int32_t>(AdoType::kVarChar)) {
    const char* text = facade_->GetValue(column);
    if (!text) return FacadeError();
    value.SetFromStorageText(text, AdoType::kVarChar);
    return true;
  }
  // Boolean, date, double, binary and GUID columns end here, although GetFieldType does report a
  // type for them.
  return FacadeError();
}

// The type is asked for by name, but the readers take a column number, so the names are searched
// for it. This comparison respects case, and the first match wins. On failure `value` keeps what
// it held before.
bool CDBCursorIMDB::GetFieldValue(const char* name, CTypedValue& value) {
  int32_t type = 0;
  if (!GetFieldTypeByName(name, type)) return false;
  for (int c = 1; c <= facade_->GetColumnCount(); ++c) {
    const char* columnName = facade_->GetColumnName(c);
    if (columnName && std::string(columnName) == name) return ReadValue(c, type, value);
  }
  return FacadeError();
}

bool CDBCursorIMDB::GetFieldValue(int32_t index, CTypedValue& value) {
  int32_t type = 0;
  if (!GetFieldType(index, type)) return false;
  return ReadValue(index + 1, type, value);
}

bool CDBCursorIMDB::SetFieldValue(const char*, const CTypedValue&) { return NotImplemented(); }
bool CDBCursorIMDB::SetFieldValue(int32_t, const CTypedValue&) { return NotImplemented(); }
bool CDBCursorIMDB::InsertRow(const CDBFieldValues&) { return NotImplemented(); }
bool CDBCursorIMDB::ReservedOperation(void*) { return NotImplemented(); }
bool CDBCursorIMDB::ExecuteProcedure(const CStringEx&, const std::vector<CProcedureParameter>&) {
  return NotImplemented();
}

bool CDBCursorIMDB::Open() {
  // Runs the stored text each time it is called, so opening again executes the statement again.
  if (!facade_->ExecSql(statement_.c_str())) return FacadeError();
  return true;
}

int32_t CDBCursorIMDB::GetRowCount() { return facade_->GetRowCount(); }

bool CDBCursorIMDB::MoveFirst() {
  if (!facade_->MoveFirst()) return FacadeError();
  return true;
}

bool CDBCursorIMDB::MoveNext() {
  // A false from the facade is passed on together with its last error, so the native code can be
  // looked at after the loop over the rows.
  if (!facade_->MoveNext()) return FacadeError();
  return true;
}

// A column whose name comes back null is skipped, so the list can be shorter than GetFieldCount
// and a position in it need not equal the column index.
bool CDBCursorIMDB::GetFieldNames(std::vector<CStringEx>& names) {
  names.clear();
  const int32_t count = GetFieldCount();
  for (int c = 1; c <= count; ++c)
    if (const char* name = facade_->GetColumnName(c)) names.emplace_back(name);
  return true;
}

}  // namespace vexo
