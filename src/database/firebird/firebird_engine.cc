/*
 * Reads Firebird databases through the fb kit in three layers: the server holds the login, a
 * database owns one connection, and a cursor runs one statement in a transaction of its own. The
 * calls go from OpenDatabase to Open on the database, then CreateCursor, SetStatement, Open on the
 * cursor, and MoveNext before a row's values are read. Exceptions that the kit throws while
 * connecting, preparing, executing, fetching or reading a value become an error record and a false
 * result. Calls that create, drop or write data answer with "not implemented".
 */
#include "database/firebird/firebird_engine.h"

#include <new>

#include "database/sql_text.h"
#include "foundation/date_time.h"

namespace vexo {

namespace {

// Shared by the database and the cursor, each passing its own record. The general code says only
// that the engine failed; the SQL code and the message carry the actual reason.
void RecordKitError(CDBError& record, const fb::Exception& error) {
  record.SetCode(DB_ERR_DB_SPECIFIC);
  record.SetNativeCode(error.GetSqlCode());
  record.SetText(error.what());
}

}  // namespace

CDBServerFirebird::CDBServerFirebird(const CStringEx& server, const CStringEx& user, const CStringEx& password)
    : CDBServer(DBEngine::kFirebird), server_(server), user_(user), password_(password) {}

// The databases are deleted here because the login strings and the error record are destroyed
// right after this body, before the base class's destructor runs.
CDBServerFirebird::~CDBServerFirebird() { DeleteDatabases(); }

bool CDBServerFirebird::Initialise() {
  if (fb::LoadClientLibrary()) return true;
  SetError(DB_ERR_DB_LIBRARY_NOT_LOADED);
  return false;
}

bool CDBServerFirebird::ListDatabases(std::vector<CStringEx>& names) {
  // The list is emptied even though the call fails, so a caller never goes on with names from an
  // earlier call.
  names.clear();
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

CDBDatabase* CDBServerFirebird::OpenDatabase(const CStringEx& name, const CStringEx& parameter) {
  if (!fb::LoadClientLibrary()) {
    SetError(DB_ERR_DB_LIBRARY_NOT_LOADED);
    return nullptr;
  }
  // The constructor only stores the names; the connection is made by the database's own Open. With
  // nothrow, a failed allocation of the object gives null and is reported as an error code.
  auto database = std::unique_ptr<CDBDatabaseFirebird>(new (std::nothrow) CDBDatabaseFirebird(this, name, parameter));
  if (!database) {
    SetError(DB_ERR_CANNOT_CREATE_OBJECT);
    return nullptr;
  }
  return Adopt(std::move(database));
}

CDBDatabase* CDBServerFirebird::CreateDatabase(const CStringEx& /*name*/, const CStringEx& /*parameter*/,
                                               bool& /*flag*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

bool CDBServerFirebird::DropDatabase(const CStringEx& /*name*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

void CDBServerFirebird::SetNativeError(int32_t native_code) {
  error_.SetNativeCode(native_code);
  error_.SetText("");
}

CDBDatabaseFirebird::CDBDatabaseFirebird(CDBServerFirebird* server, const CStringEx& name, const CStringEx& parameter)
    : CDBDatabase(DBEngine::kFirebird, server, name, parameter) {}

CDBDatabaseFirebird::~CDBDatabaseFirebird() {
  // The cursors commit their transactions while the connection still lives.
  DeleteCursors();
  LeaveServer();
  // An exception leaving a destructor would end the program, so a failed disconnect is dropped
  // here.
  if (database_ && database_->IsConnected()) {
    try {
      database_->Disconnect();
    } catch (const fb::Exception&) {
    }
  }
}

bool CDBDatabaseFirebird::Open() {
  auto* server = static_cast<CDBServerFirebird*>(GetServer());
  if (server == nullptr) {
    SetError(DB_ERR_SERVER_NOT_INITIALISED);
    return false;
  }
  // The caller keeps its cursors across a reconnection: each lets go of the
  // old connection and prepares its statement again on the new one.
  std::vector<CDBCursorFirebird*> prepared;
  for (const auto& entry : GetCursorList()) {
    auto* cursor = static_cast<CDBCursorFirebird*>(entry.get());
    // Noted before Release, which drops the statement and so makes IsOpen answer false.
    if (cursor->IsOpen()) prepared.push_back(cursor);
    cursor->Release();
  }
  if (database_ && database_->IsConnected()) {
    try {
      database_->Disconnect();
    } catch (const fb::Exception&) {
    }
  }
  // A server "db1" and a name "/data/x.fdb" give "db1:/data/x.fdb"; with an empty server name the
  // database name is passed alone.
  const CStringEx connect =
      server->GetServerName().empty() ? GetName() : CStringEx(server->GetServerName() + ":" + GetName());
  // This destroys the previous connection object. The cursors' statements and transactions were
  // built on it, which is why they are all released further up.
  database_ = std::make_unique<fb::Database>(connect, server->GetUser(), server->GetPassword());
  try {
    database_->Connect();
  } catch (const fb::Exception& error) {
    RecordKitError(error_, error);
    return false;
  }
  // A statement that cannot be prepared again leaves its reason in its cursor.
  for (CDBCursorFirebird* cursor : prepared) cursor->Prepare();
  // Success speaks for the connection only. The cursors prepared again have not been executed and
  // their row counts are back at 0, so each needs its own Open before rows can be fetched.
  return true;
}

bool CDBDatabaseFirebird::NotImplemented() {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

bool CDBDatabaseFirebird::CreateTables(const NodeList&, bool, bool&) { return NotImplemented(); }
bool CDBDatabaseFirebird::CreateTable(const CStringEx&, CERNode*) { return NotImplemented(); }
bool CDBDatabaseFirebird::DropTables(const NodeList&) { return NotImplemented(); }
bool CDBDatabaseFirebird::DropTable(const CStringEx&) { return NotImplemented(); }
bool CDBDatabaseFirebird::ExecuteSQL(const CStringEx&) { return NotImplemented(); }
bool CDBDatabaseFirebird::InsertRecord(const CStringEx&, const CDBFieldValues&) { return NotImplemented(); }
bool CDBDatabaseFirebird::WriteRecord(const CStringEx&, const CDBStone*) { return NotImplemented(); }

// A cursor is given out only on a live connection, so Open of the database must have succeeded
// first.
CDBCursor* CDBDatabaseFirebird::CreateCursor() {
  if (!database_ || !database_->IsConnected()) {
    SetError(DB_ERR_DATABASE_NOT_INITIALISED);
    return nullptr;
  }
  auto cursor = std::unique_ptr<CDBCursorFirebird>(new (std::nothrow) CDBCursorFirebird(this));
  if (!cursor) {
    SetError(DB_ERR_ALLOCMEM);
    return nullptr;
  }
  return Adopt(std::move(cursor));
}

void CDBDatabaseFirebird::SetNativeError(int32_t native_code) {
  error_.SetNativeCode(native_code);
  error_.SetText("");
}

CDBCursorFirebird::CDBCursorFirebird(CDBDatabaseFirebird* database) : CDBCursor(DBEngine::kFirebird, database) {}

CDBCursorFirebird::~CDBCursorFirebird() {
  // The transaction is ended before the cursor leaves its database, while the connection that it
  // was started on is still there.
  Release();
  LeaveDatabase();
}

// The statement was built on the transaction, so it goes first and the commit follows. A failed
// commit lands in the cursor's error record and the transaction is dropped all the same. With both
// pointers null, a second call has nothing left to commit.
void CDBCursorFirebird::Release() {
  on_row_ = false;
  statement_.reset();
  if (transaction_) {
    try {
      transaction_->Commit();
    } catch (const fb::Exception& error) {
      KitError(error);
    }
  }
  transaction_.reset();
}

bool CDBCursorFirebird::KitError(const fb::Exception& error) {
  RecordKitError(error_, error);
  return false;
}

bool CDBCursorFirebird::SetStatement(const CStringEx& statement) {
  // Kept so that the database can prepare the same statement again after a reconnection.
  text_ = statement;
  return Prepare();
}

// Release commits the previous statement's transaction, then the new statement gets a fresh one.
// The transaction must be started before the statement is prepared in it. An unsuccessful call
// leaves no statement behind, so IsOpen is false and Open refuses to run.
bool CDBCursorFirebird::Prepare() {
  row_count_ = 0;
  Release();
  const CStringEx& statement = text_;
  auto* database = static_cast<CDBDatabaseFirebird*>(GetDatabase());
  if (database == nullptr || database->GetKitDatabase() == nullptr || !database->GetKitDatabase()->IsConnected()) {
    SetError(DB_ERR_DATABASE_NOT_INITIALISED);
    return false;
  }
  try {
    transaction_ = std::make_unique<fb::Transaction>(*database->GetKitDatabase());
    transaction_->Start();
    statement_ = std::make_unique<fb::Statement>(*database->GetKitDatabase(), *transaction_);
    statement_->Prepare(statement);
    return true;
  } catch (const fb::Exception& error) {
    statement_.reset();
    return KitError(error);
  }
}

// Being 0 without a statement, this makes the range checks of the methods below reject every
// index, so they can use `statement_` without a null test of their own.
int32_t CDBCursorFirebird::GetFieldCount() { return statement_ ? statement_->Columns() : 0; }

bool CDBCursorFirebird::GetFieldName(int32_t index, CStringEx& name) {
  if (index < 0 || index >= GetFieldCount()) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  // Indexes here start at 0 and the kit's columns at 1, so index 0 asks for column 1.
  name = statement_->ColumnName(index + 1);
  return true;
}

// Gives the zero-based index or -1. Case is ignored because Firebird reports unquoted names in
// upper case: "id" finds "ID". When two columns share a name, the leftmost one wins.
int32_t CDBCursorFirebird::FindColumn(const char* name) const {
  if (!statement_) return -1;
  for (int32_t i = 0; i < statement_->Columns(); ++i) {
    if (CStringEx(statement_->ColumnName(i + 1)).CompareNoCase(name) == 0) return i;
  }
  return -1;
}

bool CDBCursorFirebird::GetFieldTypeByName(const char* name, int32_t& type) {
  const int32_t index = FindColumn(name);
  if (index < 0) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  return GetFieldType(index, type);
}

// The numbers are AdoType values; GetFieldValue casts them to that type when it reads a text or a
// blob.
bool CDBCursorFirebird::GetFieldType(int32_t index, int32_t& type) {
  if (index < 0 || index >= GetFieldCount()) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  const int32_t column = index + 1;
  switch (statement_->Kind(column)) {
    case fb::ColumnKind::kArray:
    case fb::ColumnKind::kBlob:
      type = 201;
      break;
    case fb::ColumnKind::kDate:
    case fb::ColumnKind::kTime:
    case fb::ColumnKind::kTimestamp:
      type = 7;
      break;
    case fb::ColumnKind::kText:
      type = 200;
      break;
    case fb::ColumnKind::kShort:
      // Firebird keeps NUMERIC and DECIMAL as scaled integers: 12.34 in a NUMERIC(4,2) is the
      // short 1234 with scale -2. A negative scale therefore gives the same type as a
      // floating-point column, and GetFieldValue reads such a column as a double.
      type = statement_->Scale(column) < 0 ? 5 : 2;
      break;
    case fb::ColumnKind::kLong:
      type = statement_->Scale(column) < 0 ? 5 : 3;
      break;
    case fb::ColumnKind::kInt64:
      type = statement_->Scale(column) < 0 ? 5 : 20;
      break;
    case fb::ColumnKind::kFloat:
    case fb::ColumnKind::kDouble:
      type = 5;
      break;
    case fb::ColumnKind::kOther:
      type = 0;
      break;
  }
  return true;
}

bool CDBCursorFirebird::GetFieldValue(const char* name, CTypedValue& value) {
  const int32_t index = FindColumn(name);
  if (index < 0) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  return GetFieldValue(index, value);
}

bool CDBCursorFirebird::GetFieldValue(int32_t index, CTypedValue& value) {
  // Cleared first, so after a false result the caller holds an empty value and not the one of the
  // previous row.
  value.Clear();
  int32_t type = 0;
  if (!GetFieldType(index, type)) return false;
  // Before the first row and after the last the kit still holds the row that
  // it fetched last.
  if (!on_row_) {
    SetError(DB_ERR_NO_DATA);
    return false;
  }
  const int32_t column = index + 1;
  try {
    // A NULL counts as a successful read; the value stays as it was cleared above.
    if (statement_->IsNull(column)) return true;
    const auto date_of = [](const fb::DateParts& parts) {
      CDateTimeParts out;
      out.year = parts.year;
      // Month 0 and day 0 do not exist in a calendar, so both are raised to 1: parts with no month
      // or day and the time 14:30 become January 1st, 14:30, of the given year.
      out.month = parts.month == 0 ? 1 : parts.month;
      out.day = parts.day == 0 ? 1 : parts.day;
      out.hour = parts.hour;
      out.minute = parts.minute;
      out.second = parts.second;
      return CDateTime(DateTimePartsToFileTime(out));
    };
    switch (statement_->Kind(column)) {
      case fb::ColumnKind::kArray:
        value.SetFromStorageText("", static_cast<AdoType>(type));
        break;
      case fb::ColumnKind::kBlob:
        value.SetFromStorageText(statement_->GetBlob(column), static_cast<AdoType>(type));
        break;
      case fb::ColumnKind::kDate:
      case fb::ColumnKind::kTime:
      case fb::ColumnKind::kTimestamp:
        value.SetDateTime(date_of(statement_->GetDate(column)));
        break;
      case fb::ColumnKind::kText:
        value.SetFromStorageText(statement_->GetText(column), static_cast<AdoType>(type));
        break;
      case fb::ColumnKind::kFloat:
      case fb::ColumnKind::kDouble:
        value.SetDouble(statement_->GetDouble(column));
        break;
      default:
        // The same test as in GetFieldType, so a scaled column is described and delivered as a
        // double alike.
        if (statement_->Scale(column) < 0) {
          value.SetDouble(statement_->GetDouble(column));
        } else {
          const int64_t number = statement_->GetInteger(column);
          // A value outside 32 bits keeps its exact digits as a text: 3000000000 is above
          // 2147483647 and becomes "3000000000". The choice is made per value, so one 64-bit
          // column can deliver a long in one row and a text in the next.
          if (number >= INT32_MIN && number <= INT32_MAX) {
            value.SetLong(static_cast<int32_t>(number));
          } else {
            value.SetString(std::to_string(number));
          }
        }
        break;
    }
    return true;
  } catch (const fb::Exception& error) {
    return KitError(error);
  }
}

bool CDBCursorFirebird::SetFieldValue(const char* name, const CTypedValue& value) {
  return SetFieldValue(FindColumn(name), value);
}
bool CDBCursorFirebird::SetFieldValue(int32_t, const CTypedValue&) { return NotImplemented(); }
bool CDBCursorFirebird::InsertRow(const CDBFieldValues&) { return NotImplemented(); }
bool CDBCursorFirebird::ReservedOperation(void*) { return NotImplemented(); }
bool CDBCursorFirebird::ExecuteProcedure(const CStringEx&, const std::vector<CProcedureParameter>&) {
  return NotImplemented();
}

bool CDBCursorFirebird::Open() {
  if (!statement_) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  on_row_ = false;
  try {
    statement_->Execute();
    // The rows are counted by fetching them all, and the statement is then executed again to stand
    // before the first row; without that the first MoveNext would find the result used up. A
    // select with 3 rows sets the count to 3 at the price of running twice. Other statements run
    // once and keep the 0 set by Prepare.
    if (statement_->IsSelect()) {
      int32_t rows = 0;
      while (statement_->Fetch()) ++rows;
      row_count_ = rows;
      statement_->Execute();
    }
    return true;
  } catch (const fb::Exception& error) {
    return KitError(error);
  }
}

bool CDBCursorFirebird::MoveNext() {
  if (!statement_) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  // Reset before the fetch, so when the kit throws, GetFieldValue refuses to read instead of
  // handing out the old row. At the end of the rows the result is false without a new error; a
  // failed fetch also gives false but records its reason.
  on_row_ = false;
  try {
    on_row_ = statement_->Fetch();
    return on_row_;
  } catch (const fb::Exception& error) {
    return KitError(error);
  }
}

bool CDBCursorFirebird::GetFieldNames(std::vector<CStringEx>& names) {
  names.clear();
  for (int32_t i = 0; i < GetFieldCount(); ++i) names.emplace_back(statement_->ColumnName(i + 1));
  return true;
}

void CDBCursorFirebird::SetNativeError(int32_t native_code) {
  error_.SetNativeCode(native_code);
  error_.SetText("");
}

CDBServer* CreateDBServerFirebird(const CStringEx& server, const CStringEx& user, const CStringEx& password) {
  return new (std::nothrow) CDBServerFirebird(server, user, password);
}

// A plain name is folded to upper case before quoting, so orderId is quoted as ORDERID. Only the
// letters a to z change; other bytes stay. A name that contains a double quote, a backtick or an
// opening bracket keeps its case.
CStringEx CDBDatabaseFirebird::QuoteName(const CStringEx& name) const {
  if (name.find_first_of("\"`[") != std::string::npos) return QuoteSqlName(name);
  CStringEx folded = name;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return QuoteSqlName(folded);
}

}  // namespace vexo
