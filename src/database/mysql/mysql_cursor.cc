/*
 * Runs one locking query per cursor on a MySQL connection of the cursor's own and hands its rows
 * out as typed values. SetStatement stores the text, Open connects, runs it and copies the whole
 * result to the client, MoveFirst or MoveNext picks the current row, and GetFieldValue turns that
 * row's text into a value by the column's ADO type. A row points into its result, so freeing the
 * result also clears the row. Because the connection is not the database object's, a transaction
 * begun there does not cover the cursor's query.
 */
#include <mysql.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "database/engine_value.h"
#include "database/mysql/mysql_engine.h"

namespace vexo {

namespace {

// A blob column with this character set number holds bytes and maps to 205; with any other number
// it is text, 200.
constexpr unsigned int kBinaryCharacterSet = 63;

// The ADO type of a column; TEXT columns come as blobs with a character set.
int32_t AdoTypeOf(const MYSQL_FIELD& field) {
  switch (field.type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return 14;
    case MYSQL_TYPE_TINY:
      return 16;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_NULL:
      return 2;
    // The 24-bit and 32-bit integers share the type of BIGINT, so an unsigned INT such as
    // 4294967295 keeps its value.
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
      return 20;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return 5;
    case MYSQL_TYPE_TIMESTAMP:
      return 135;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_NEWDATE:
      return 7;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VARCHAR:
      return 200;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      return field.charsetnr == kBinaryCharacterSet ? 205 : 200;
    default:
      return 0;
  }
}

// The server sends every value as text; numbers are taken as numbers so that
// no regional setting and no rounding comes between.
CEngineValue EngineValueOf(const char* text, unsigned long length, int32_t type) {
  // The client library marks SQL NULL by a null pointer; an empty string has a valid pointer and
  // length 0.
  if (text == nullptr) return CEngineValue::Null();
  const std::string_view view(text, length);
  const ValueCategory category = GetValueTypeCategory(static_cast<AdoType>(type));
  // Type 14 stays out of this branch, so a decimal "12" is not turned into an integer. The whole
  // text must be used up: "12a" stops at the a and is refused. A number beyond int64_t fails too
  // and goes on to the double parse.
  if (category == ValueCategory::kInteger && type != 14) {
    int64_t number = 0;
    const auto [end, failure] = std::from_chars(view.data(), view.data() + view.size(), number);
    if (failure == std::errc() && end == view.data() + view.size()) return CEngineValue::Integer(number);
  }
  if (category == ValueCategory::kInteger || category == ValueCategory::kFloat) {
    double number = 0;
    const auto [end, failure] = std::from_chars(view.data(), view.data() + view.size(), number);
    if (failure == std::errc() && end == view.data() + view.size()) return CEngineValue::Real(number);
  }
  // Also the way out for a number text that did not parse, so its content is kept.
  return CEngineValue::Text(view);
}

}  // namespace

CDBCursorMySQL::CDBCursorMySQL(CDBDatabaseMySQL* database) : CDBCursor(DBEngine::kMySQL, database) {}

CDBCursorMySQL::~CDBCursorMySQL() {
  Release();
  LeaveDatabase();
}

// row_ points into the result, and the names and types describe it, so all of them go together.
// Without a loaded library there can be no result, hence the early return.
void CDBCursorMySQL::ReleaseResult() {
  const MySQLApi* api = GetMySQLApi();
  if (api == nullptr) return;
  if (result_ != nullptr) api->free_result(result_);
  result_ = nullptr;
  row_ = nullptr;
  field_names_.clear();
  field_types_.clear();
}

void CDBCursorMySQL::Release() {
  ReleaseResult();
  const MySQLApi* api = GetMySQLApi();
  if (api == nullptr) return;
  if (connection_ != nullptr) api->close(connection_);
  connection_ = nullptr;
}

// For example "SELECT a FROM t; " becomes "SELECT a FROM t FOR UPDATE". Release drops the old
// result and connection, so the next Open connects anew and no row of the earlier statement can be
// read.
bool CDBCursorMySQL::SetStatement(const CStringEx& statement) {
  // A statement that ends its text with ";" would leave the lock clause
  // outside it: the semicolons (and the blanks around them) go first.
  std::string_view text(statement);
  while (!text.empty() && (text.back() == ';' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  statement_ = CStringEx(text) + " FOR UPDATE";
  Release();
  return true;
}

int32_t CDBCursorMySQL::GetFieldCount() { return result_ == nullptr ? 0 : static_cast<int32_t>(field_names_.size()); }

bool CDBCursorMySQL::GetFieldName(int32_t index, CStringEx& name) {
  if (result_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  if (index < 0 || index >= GetFieldCount()) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  name = field_names_[static_cast<size_t>(index)];
  return true;
}

// The first of several columns with the same name wins. 65535 means not found: it lies above the
// column count MySQL allows, so the range check in GetFieldType turns it into
// DB_ERR_INDEX_OUT_OF_SCOPE.
int32_t CDBCursorMySQL::FindField(const char* name) const {
  for (size_t i = 0; i < field_names_.size(); ++i) {
    if (field_names_[i] == name) return static_cast<int32_t>(i);
  }
  return 65535;
}

bool CDBCursorMySQL::GetFieldTypeByName(const char* name, int32_t& type) {
  if (result_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  return GetFieldType(FindField(name), type);
}

bool CDBCursorMySQL::GetFieldType(int32_t index, int32_t& type) {
  if (result_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  if (index < 0 || index >= GetFieldCount()) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  type = field_types_[static_cast<size_t>(index)];
  return true;
}

bool CDBCursorMySQL::GetFieldValue(const char* name, CTypedValue& value) {
  return GetFieldValue(FindField(name), value);
}

bool CDBCursorMySQL::GetFieldValue(int32_t index, CTypedValue& value) {
  // Open alone is not enough: row_ stays null until MoveFirst or MoveNext has succeeded, and is
  // null again after a step past the last row.
  if (result_ == nullptr || row_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  int32_t type = 0;
  if (!GetFieldType(index, type)) return false;
  const char* text = row_[static_cast<size_t>(index)];
  const unsigned long length = text != nullptr ? std::strlen(text) : 0;
  CEngineReadForm form;
  form.null_is_empty = false;
  SetFromEngineValue(value, EngineValueOf(text, length, type), static_cast<AdoType>(type), form);
  return true;
}

bool CDBCursorMySQL::SetFieldValue(const char* name, const CTypedValue& value) {
  return SetFieldValue(FindField(name), value);
}

bool CDBCursorMySQL::SetFieldValue(int32_t /*index*/, const CTypedValue& /*value*/) { return NotImplemented(); }
bool CDBCursorMySQL::InsertRow(const CDBFieldValues& /*values*/) { return NotImplemented(); }
bool CDBCursorMySQL::ReservedOperation(void* /*argument*/) { return NotImplemented(); }
bool CDBCursorMySQL::ExecuteProcedure(const CStringEx& /*procedure*/,
                                      const std::vector<CProcedureParameter>& /*parameters*/) {
  return NotImplemented();
}

bool CDBCursorMySQL::Open() {
  // A second Open frees the first result and asks on the same connection.
  ReleaseResult();
  const MySQLApi* api = GetMySQLApi();
  auto* database = static_cast<CDBDatabaseMySQL*>(GetDatabase());
  if (api == nullptr || database == nullptr || database->GetMySQLServer() == nullptr) {
    SetError(api == nullptr ? DB_ERR_DB_LIBRARY_NOT_LOADED : DB_ERR_DATABASE_NOT_INITIALISED);
    return false;
  }
  // Empty only until the first SetStatement, which always adds the lock clause.
  if (statement_.empty()) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  if (connection_ == nullptr) {
    connection_ = database->GetMySQLServer()->Connect(database->GetName(), error_, DB_ERR_CURSOR_NOT_INITIALISED);
  }
  if (connection_ == nullptr) return false;
  if (api->query(connection_, statement_.c_str()) == 0) {
    result_ = api->store_result(connection_);
    // A null result counts as a failure even when the query went through, as with a statement that
    // yields no result set.
    if (result_ != nullptr) {
      std::vector<CStringEx> names;
      return GetFieldNames(names);
    }
  }
  SetError(DB_ERR_DB_SPECIFIC);
  // Must come before close, since the message is read from the connection.
  SetNativeError(static_cast<int32_t>(api->errno_(connection_)));
  api->close(connection_);
  connection_ = nullptr;
  return false;
}

// Known right after Open, without fetching, since store_result has brought in every row.
int32_t CDBCursorMySQL::GetRowCount() {
  const MySQLApi* api = GetMySQLApi();
  return result_ != nullptr && api != nullptr ? static_cast<int32_t>(api->num_rows(result_)) : 0;
}

bool CDBCursorMySQL::MoveFirst() {
  if (result_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  // The table cannot be null here: result_ only comes from a loaded library, which is never
  // unloaded.
  GetMySQLApi()->data_seek(result_, 0);
  return MoveNext();
}

// False at the end of the rows too, with DB_ERR_DB_SPECIFIC set; an empty result gives this on the
// first call.
bool CDBCursorMySQL::MoveNext() {
  if (result_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  const MySQLApi* api = GetMySQLApi();
  row_ = api->fetch_row(result_);
  if (row_ != nullptr) return true;
  SetError(DB_ERR_DB_SPECIFIC);
  SetNativeError(static_cast<int32_t>(api->errno_(connection_)));
  return false;
}

bool CDBCursorMySQL::GetFieldNames(std::vector<CStringEx>& names) {
  names.clear();
  if (result_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  const MySQLApi* api = GetMySQLApi();
  // Rewinds the column position, so a second call lists the columns again instead of finding none;
  // the current row is untouched.
  api->field_seek(result_, 0);
  field_names_.clear();
  field_types_.clear();
  while (const MYSQL_FIELD* field = api->fetch_field(result_)) {
    field_names_.emplace_back(field->name != nullptr ? field->name : "");
    field_types_.push_back(AdoTypeOf(*field));
  }
  names = field_names_;
  return true;
}

// The message is that of the connection's latest call; code 0 or a missing connection clears it.
void CDBCursorMySQL::SetNativeError(int32_t native_code) {
  error_.SetNativeCode(native_code);
  const MySQLApi* api = GetMySQLApi();
  error_.SetText(native_code != 0 && api != nullptr && connection_ != nullptr ? api->error(connection_) : "");
}

}  // namespace vexo
