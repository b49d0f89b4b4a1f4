/*
 * Runs SQL on a SQLite connection and gives access to the rows in one of two modes. Open reads a
 * query on a single table completely into memory, with the rowid added where possible so that
 * SetFieldValue can write back to a row. Any other statement stays prepared in statement_ and is
 * stepped by MoveFirst and MoveNext. PrepareInsert, BindText and ExecuteInsert use the same
 * statement_ for repeated inserts. CloseResult clears the state of all these uses and comes before
 * each new one.
 */
#include "database/sqlite/sqlite_cursor.h"

#include <sqlite3.h>

#include <optional>

#include "database/sql_text.h"
#include "database/sqlite/sqlite_database.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"

namespace vexo {

namespace {

constexpr const char* kRowIdColumn = "_ROWID_";
constexpr CEngineReadForm kTableForm{true, true};
constexpr CEngineReadForm kStatementForm{false, true};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

// SQLite gives no declaration for an expression such as a+1; such a column is treated as text.
std::string_view Declaration(const char* declared) { return declared != nullptr ? declared : "TEXT"; }

// The type that a column's declaration names; nothing for a name outside the list.
std::optional<int32_t> ListedType(std::string_view type) {
  if (type == "TEXT" || type == "VARCHAR") return static_cast<int32_t>(AdoType::kVarChar);
  if (type == "NUMERIC" || type == "INTEGER" || type == "INTEGER PRIMARY KEY")
    return static_cast<int32_t>(AdoType::kBigInt);
  if (type == "BLOB") return static_cast<int32_t>(AdoType::kLongVarBinary);
  return std::nullopt;
}

CEngineValue StatementValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return CEngineValue::Integer(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return CEngineValue::Real(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
      return CEngineValue::Null();
    default: {
      // The text is requested before its length, because the request may convert the value to
      // UTF-8 and the byte count must be that of the converted text. Blobs come this way too.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const int length = sqlite3_column_bytes(statement, column);
      return CEngineValue::Text(std::string_view(text != nullptr ? text : "", static_cast<size_t>(length)));
    }
  }
}

}  // namespace

CDBCursorSQLite::CDBCursorSQLite(CDBDatabaseSQLite* database)
    : CDBCursor(DBEngine::kSQLite, database), handle_(database->GetHandle()) {}

CDBCursorSQLite::~CDBCursorSQLite() {
  // The statement is finalized before the cursor leaves its database, since it belongs to that
  // database's connection.
  CloseResult();
  LeaveDatabase();
}

void CDBCursorSQLite::EngineError(int result) {
  SetError(DB_ERR_DB_SPECIFIC);
  SetNativeError(result);
  const char* message = handle_ != nullptr ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
  // Set last, because SetNativeError writes a general text of its own that the message from SQLite
  // replaces. Callers use this method before they finalize or reset, while the connection still
  // holds the message of the failed call.
  GetError().SetText(message != nullptr ? message : "");
}

void CDBCursorSQLite::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText(native_code != 0 ? "error" : "");
}

bool CDBCursorSQLite::SetStatement(const CStringEx& statement) {
  // The old result goes at once, but the new text runs only when Open is called.
  CloseResult();
  statement_text_ = statement;
  return true;
}

// Returns the cursor to its empty state, keeping statement_text_ and handle_. The members are
// cleared even if finalizing fails. SQLite reports the error of the last run again from
// sqlite3_finalize, so false may stand for a failure that came earlier; the statement is gone in
// either case.
bool CDBCursorSQLite::CloseResult() {
  table_mode_ = false;
  rowid_ = false;
  table_name_.clear();
  node_ = nullptr;
  column_count_ = 0;
  current_row_ = 0;
  column_names_.clear();
  column_types_.clear();
  cells_.clear();
  arena_.clear();
  exact_names_.clear();
  lower_names_.clear();
  statement_names_.clear();
  statement_types_.clear();
  has_columns_ = false;
  field_count_ = 0;
  row_count_ = 0;
  if (statement_ == nullptr) return true;
  const int result = sqlite3_finalize(statement_);
  statement_ = nullptr;
  if (result != SQLITE_OK) {
    EngineError(result);
    return false;
  }
  return true;
}

bool CDBCursorSQLite::TakeHandle() {
  // A cursor made before its database opened takes the connection now.
  if (handle_ == nullptr && GetDatabase() != nullptr) {
    handle_ = static_cast<CDBDatabaseSQLite*>(GetDatabase())->GetHandle();
  }
  if (handle_ != nullptr) return true;
  SetError(DB_ERR_DATABASE_NOT_INITIALISED);
  return false;
}

bool CDBCursorSQLite::Open() {
  CloseResult();
  if (!TakeHandle()) return false;
  const SqlSelectParts parts = SplitSqlSelect(statement_text_);
  // A blank or comma in the table part means a join, an alias or a further clause such as "order
  // by", so only a bare table name takes the path that reads into memory.
  const bool single_table =
      parts.found && !parts.tables.empty() && parts.tables.find_first_of(" \t\r\n,") == std::string::npos;
  if (!single_table) return OpenStatement();

  table_name_ = parts.tables;
  // With a rowid in each row no two rows would be equal and "distinct" would have no effect, so
  // the query runs as written and its result cannot be edited.
  const bool distinct = parts.columns.FindNoCase("distinct") != std::string::npos;
  if (!distinct) {
    std::string with_rowid(statement_text_);
    // Inserted right before "from": "select a from t" becomes "select a ,_ROWID_ from t". The
    // rowid is thus always the last column, and SetFieldValue relies on that.
    with_rowid.insert(parts.from_at, ",_ROWID_ ");
    // Set before the call because ReadTable uses it to work out field_count_.
    rowid_ = true;
    if (ReadTable(with_rowid)) return true;
    // Tables without rowid, compound queries: the text as given, read only.
    rowid_ = false;
  }
  if (!ReadTable(statement_text_)) {
    table_name_.clear();
    return false;
  }
  return true;
}

// Reads the whole result into local variables and moves them into the cursor only after SQLite
// reports the end. A failed attempt therefore leaves no rows behind, and Open can try again with
// the plain text.
bool CDBCursorSQLite::ReadTable(const std::string& statement) {
  sqlite3_stmt* prepared = nullptr;
  int result = sqlite3_prepare_v2(handle_, statement.c_str(), -1, &prepared, nullptr);
  if (result != SQLITE_OK) {
    EngineError(result);
    sqlite3_finalize(prepared);
    return false;
  }
  const int columns = sqlite3_column_count(prepared);
  std::vector<Cell> cells;
  // The text of all cells, one after the other. Cells keep an offset rather than a pointer because
  // the string may move in memory as it grows.
  std::string arena;
  int64_t rows = 0;
  while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      // One value handle per cell: the value functions take no lock.
      sqlite3_value* column = sqlite3_column_value(prepared, c);
      Cell cell{};
      switch (sqlite3_value_type(column)) {
        case SQLITE_INTEGER:
          cell.kind = CEngineValue::Kind::kInteger;
          cell.integer = sqlite3_value_int64(column);
          break;
        case SQLITE_FLOAT:
          cell.kind = CEngineValue::Kind::kReal;
          cell.real = sqlite3_value_double(column);
          break;
        case SQLITE_NULL:
          cell.kind = CEngineValue::Kind::kNull;
          break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(column));
          const int length = sqlite3_value_bytes(column);
          cell.kind = CEngineValue::Kind::kText;
          cell.offset = arena.size();
          cell.length = static_cast<uint32_t>(length);
          if (text != nullptr) arena.append(text, static_cast<size_t>(length));
          break;
        }
      }
      // Cells are stored row by row without gaps, the order in which CellValue computes their
      // position.
      cells.push_back(cell);
    }
    ++rows;
  }
  if (result != SQLITE_DONE) {
    EngineError(result);
    sqlite3_finalize(prepared);
    return false;
  }
  auto* database = static_cast<CDBDatabaseSQLite*>(GetDatabase());
  node_ = database != nullptr ? database->GetModel().FindNode(table_name_) : nullptr;
  column_names_.clear();
  column_types_.clear();
  for (int c = 0; c < columns; ++c) {
    const char* name = sqlite3_column_name(prepared, c);
    column_names_.emplace_back(name != nullptr ? name : "");
    // Must happen before the statement is finalized, since the names and types are read from it.
    column_types_.push_back(ColumnType(prepared, c));
  }
  sqlite3_finalize(prepared);

  table_mode_ = true;
  cells_ = std::move(cells);
  arena_ = std::move(arena);
  column_count_ = columns;
  // column_count_ includes the added rowid and field_count_ does not. For "select a, b from t"
  // they are 3 and 2, so the rowid can be read but lies outside the range that SetFieldValue
  // accepts.
  field_count_ = rowid_ ? columns - 1 : columns;
  if (field_count_ < 0) field_count_ = 0;
  row_count_ = static_cast<int32_t>(rows);
  current_row_ = 0;
  CacheColumns();
  return true;
}

// Prepares both lookups of FindTableColumn. emplace does not overwrite, so if two columns share a
// name the one further left keeps its entry, and the rowid at the end cannot hide a column of the
// query.
void CDBCursorSQLite::CacheColumns() {
  exact_names_.clear();
  lower_names_.clear();
  for (int32_t c = 0; c < column_count_; ++c) {
    const CStringEx& name = column_names_[static_cast<size_t>(c)];
    exact_names_.emplace(name, c);
    lower_names_.emplace(Lower(name), c);
  }
}

// Looks the column up by the table and column it comes from, not by its name in the result, so
// "select d as x from t" still finds the field d of t. An expression has no origin and gives
// nothing.
std::optional<int32_t> CDBCursorSQLite::ModelType(sqlite3_stmt* statement, int column) const {
  auto* database = static_cast<CDBDatabaseSQLite*>(GetDatabase());
  const char* table = sqlite3_column_table_name(statement, column);
  const char* origin = sqlite3_column_origin_name(statement, column);
  if (database == nullptr || table == nullptr || origin == nullptr) return std::nullopt;
  const CERNode* node = database->GetModel().FindNode(table);
  if (node == nullptr) return std::nullopt;
  for (int32_t i = 0; i < node->GetFieldCount(); ++i) {
    const CERField* field = node->GetField(i);
    if (field != nullptr && field->GetName().CompareNoCase(origin) == 0) return field->GetType();
  }
  return std::nullopt;
}

int32_t CDBCursorSQLite::ColumnType(sqlite3_stmt* statement, int column) const {
  // The model knows what a column holds (a date kept as text, a decimal in
  // a NUMERIC column); without it the declaration says what it can.
  const std::optional<int32_t> modelled = ModelType(statement, column);
  if (modelled) return *modelled;
  return ListedType(Declaration(sqlite3_column_decltype(statement, column)))
      .value_or(static_cast<int32_t>(AdoType::kEmpty));
}

// Keeps the statement prepared and steps through it once to count the rows. Afterwards it stands
// past its last row, so MoveFirst has to come before any field is read. A statement that returns
// no columns, such as an update, does its work in this counting loop.
bool CDBCursorSQLite::OpenStatement() {
  int result = sqlite3_prepare_v2(handle_, statement_text_.c_str(), -1, &statement_, nullptr);
  if (result != SQLITE_OK) {
    EngineError(result);
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return false;
  }
  field_count_ = sqlite3_column_count(statement_);
  // Lets MoveFirst and MoveNext refuse statements without columns; resetting and stepping an
  // update would carry it out a second time.
  has_columns_ = field_count_ > 0;
  for (int32_t c = 0; c < field_count_; ++c) {
    const char* name = sqlite3_column_name(statement_, c);
    statement_names_.emplace(name != nullptr ? name : "", c);
    statement_types_.push_back(ColumnType(statement_, c));
  }
  int32_t rows = 0;
  while ((result = sqlite3_step(statement_)) == SQLITE_ROW) ++rows;
  if (result != SQLITE_DONE) {
    EngineError(result);
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    // The columns were recorded before the rows were counted, so a failure here has to take them
    // back.
    statement_names_.clear();
    statement_types_.clear();
    field_count_ = 0;
    return false;
  }
  row_count_ = rows;
  return true;
}

bool CDBCursorSQLite::GetFieldName(int32_t index, CStringEx& name) {
  name.clear();
  if (table_mode_) {
    if (index < 0 || index >= column_count_) {
      SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
      return false;
    }
    name = column_names_[static_cast<size_t>(index)];
    return true;
  }
  if (statement_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  if (index < 0 || index >= field_count_) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  const char* column = sqlite3_column_name(statement_, index);
  if (column != nullptr) name = column;
  return true;
}

// In table mode an unknown name is reported as kVarChar with success, while in statement mode it
// gives false. Callers cannot use this method to test whether a column of a table exists.
bool CDBCursorSQLite::GetFieldTypeByName(const char* name, int32_t& type) {
  if (name == nullptr) return false;
  if (table_mode_) {
    const int32_t index = FindTableColumn(name);
    type = index >= 0 ? column_types_[static_cast<size_t>(index)] : static_cast<int32_t>(AdoType::kVarChar);
    return true;
  }
  const auto found = statement_names_.find(name);
  if (found == statement_names_.end()) return false;
  return GetFieldType(found->second, type);
}

bool CDBCursorSQLite::GetFieldType(int32_t index, int32_t& type) {
  if (table_mode_) {
    if (index < 0 || index >= column_count_) {
      SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
      return false;
    }
    type = column_types_[static_cast<size_t>(index)];
    return true;
  }
  if (statement_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  if (index < 0 || index >= field_count_) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  type = statement_types_[static_cast<size_t>(index)];
  return true;
}

// An exact match wins over one that ignores case, so with columns "Id" and "ID" each is found by
// its own spelling. Returns -1 when neither lookup has the name.
int32_t CDBCursorSQLite::FindTableColumn(const char* name) const {
  const auto exact = exact_names_.find(name);
  if (exact != exact_names_.end()) return exact->second;
  const auto lower = lower_names_.find(Lower(name));
  return lower != lower_names_.end() ? lower->second : -1;
}

bool CDBCursorSQLite::GetFieldValue(const char* name, CTypedValue& value) {
  if (name == nullptr) return false;
  if (table_mode_) {
    const int32_t index = FindTableColumn(name);
    if (index < 0) {
      SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
      return false;
    }
    return GetFieldValue(index, value);
  }
  const auto found = statement_names_.find(name);
  if (found == statement_names_.end()) return false;
  return GetFieldValue(found->second, value);
}

CEngineValue CDBCursorSQLite::CellValue(int32_t row, int32_t column) const {
  // With 3 columns, row 2 and column 1 lead to cell 2 * 3 + 1 = 7. The range is not checked here,
  // so callers compare the row with row_count_ and the column with the column count first.
  const Cell& cell =
      cells_[static_cast<size_t>(row) * static_cast<size_t>(column_count_) + static_cast<size_t>(column)];
  switch (cell.kind) {
    case CEngineValue::Kind::kInteger:
      return CEngineValue::Integer(cell.integer);
    case CEngineValue::Kind::kReal:
      return CEngineValue::Real(cell.real);
    case CEngineValue::Kind::kText:
      return CEngineValue::Text(std::string_view(arena_).substr(cell.offset, cell.length));
    case CEngineValue::Kind::kNull:
      break;
  }
  return CEngineValue::Null();
}

bool CDBCursorSQLite::GetFieldValue(int32_t index, CTypedValue& value) {
  int32_t type = 0;
  if (!GetFieldType(index, type)) return false;
  if (table_mode_) {
    value.Clear();
    // An empty result has no current row; the value is then left cleared and the call still
    // succeeds.
    if (current_row_ < row_count_) {
      SetFromEngineValue(value, CellValue(current_row_, index), static_cast<AdoType>(type), kTableForm);
    }
    return true;
  }
  SetFromEngineValue(value, StatementValue(statement_, index), static_cast<AdoType>(type), kStatementForm);
  return true;
}

// Gives the text exactly as it is stored, before any conversion to the column's type, for instance
// a date in its original spelling. Numbers and nulls have no stored text and return false with
// text unchanged.
bool CDBCursorSQLite::GetFieldStoredText(const CStringEx& name, CStringEx& text) {
  CEngineValue cell = CEngineValue::Null();
  if (table_mode_) {
    const int32_t index = FindTableColumn(name.c_str());
    if (index < 0 || current_row_ >= row_count_) return false;
    cell = CellValue(current_row_, index);
  } else {
    const auto found = statement_names_.find(name.c_str());
    if (found == statement_names_.end() || statement_ == nullptr) return false;
    cell = StatementValue(statement_, found->second);
  }
  if (cell.kind != CEngineValue::Kind::kText) return false;
  text = CStringEx(cell.text);
  return true;
}

bool CDBCursorSQLite::SetFieldValue(const char* name, const CTypedValue& value) {
  if (!table_mode_) return NotImplemented();
  if (name == nullptr) return false;
  const int32_t index = FindTableColumn(name);
  if (index < 0) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  return SetFieldValue(index, value);
}

bool CDBCursorSQLite::SetFieldValue(int32_t index, const CTypedValue& value) {
  // Writing needs the rowid to address a single row, so results of joins, "distinct" queries and
  // tables without rowid are refused.
  if (!table_mode_ || !rowid_ || table_name_.empty()) return NotImplemented();
  if (index < 0 || index >= field_count_ || current_row_ >= row_count_) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  // The rowid is the last cell of the row, where Open placed it.
  const CEngineValue rowid = CellValue(current_row_, column_count_ - 1);
  // For column a of table t this gives: update "t" set "a"=? where _ROWID_ = ?. Names cannot be
  // bound and are quoted instead; the value and the rowid are bound as parameters 1 and 2.
  const CStringEx statement = "update " + QuoteSqlName(table_name_) + " set " +
                              QuoteSqlName(column_names_[static_cast<size_t>(index)]) + "=? where " + kRowIdColumn +
                              " = ?";
  sqlite3_stmt* prepared = nullptr;
  int result = sqlite3_prepare_v2(handle_, statement.c_str(), -1, &prepared, nullptr);
  if (result == SQLITE_OK) result = BindSqliteValue(prepared, 1, value);
  if (result == SQLITE_OK) result = sqlite3_bind_int64(prepared, 2, rowid.integer);
  if (result == SQLITE_OK) {
    result = sqlite3_step(prepared);
    // SQLITE_DONE is the normal end of an update, so it is turned into SQLITE_OK and one test
    // covers all the steps above.
    if (result == SQLITE_DONE) result = SQLITE_OK;
  }
  if (result != SQLITE_OK) {
    EngineError(result);
    sqlite3_finalize(prepared);
    return false;
  }
  static_cast<void>(sqlite3_changes(handle_));
  result = sqlite3_finalize(prepared);
  if (result != SQLITE_OK) {
    EngineError(result);
    return false;
  }
  return true;
}

bool CDBCursorSQLite::InsertRow(const CDBFieldValues& /*values*/) { return NotImplemented(); }

bool CDBCursorSQLite::ReservedOperation(void* /*argument*/) { return NotImplemented(); }

bool CDBCursorSQLite::ExecuteProcedure(const CStringEx& /*procedure*/,
                                       const std::vector<CProcedureParameter>& /*parameters*/) {
  return NotImplemented();
}

bool CDBCursorSQLite::MoveFirst() {
  if (table_mode_) {
    current_row_ = 0;
    return row_count_ > 0;
  }
  if (statement_ == nullptr || !has_columns_) return false;
  // Takes the statement back to before its first row, and MoveNext then steps onto it. SQLite
  // returns the error of the previous run from the reset, so a failure here may come from an
  // earlier step.
  const int result = sqlite3_reset(statement_);
  if (result != SQLITE_OK) {
    EngineError(result);
    return false;
  }
  return MoveNext();
}

bool CDBCursorSQLite::MoveNext() {
  if (table_mode_) {
    ++current_row_;
    if (current_row_ >= row_count_) {
      // Past the last row the cursor returns to the first one and reports false. With 3 rows, two
      // calls after MoveFirst return true, and the third returns false with row 0 current again.
      current_row_ = 0;
      return false;
    }
    return true;
  }
  if (statement_ == nullptr || !has_columns_) return false;
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  EngineError(result);
  return false;
}

bool CDBCursorSQLite::GetFieldNames(std::vector<CStringEx>& /*names*/) { return NotImplemented(); }

// Needs only the connection and does not close an open result, so rows already read into memory
// remain there.
bool CDBCursorSQLite::DeleteAllRows(const CStringEx& table) {
  if (!TakeHandle()) return false;
  const CStringEx statement = "DELETE FROM " + QuoteSqlName(table);
  const int result = sqlite3_exec(handle_, statement.c_str(), nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) {
    EngineError(result);
    return false;
  }
  return true;
}

// Prepares one insert that BindText and ExecuteInsert can then use for many rows. The statement
// names no columns, so count must equal the number of columns in the table; a count of 3 gives
// VALUES(?, ?, ?).
bool CDBCursorSQLite::PrepareInsert(const CStringEx& table, int32_t count) {
  if (!CloseResult() || !TakeHandle()) return false;
  CStringEx marks;
  for (int32_t i = 0; i < count; ++i) marks += i == 0 ? "?" : ", ?";
  const CStringEx statement = "INSERT INTO " + QuoteSqlName(table) + " VALUES(" + marks + ")";
  const int result = sqlite3_prepare_v2(handle_, statement.c_str(), -1, &statement_, nullptr);
  if (result != SQLITE_OK) {
    EngineError(result);
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return false;
  }
  return true;
}

bool CDBCursorSQLite::BindText(const char* text, int32_t length, int32_t index) {
  if (statement_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  // Callers count parameters from 0 and SQLite counts from 1. SQLITE_TRANSIENT makes SQLite copy
  // the text, so the caller's buffer may change or be freed right after the call. A null text
  // binds NULL.
  const int result = sqlite3_bind_text(statement_, index + 1, text, length, SQLITE_TRANSIENT);
  if (result != SQLITE_OK) {
    EngineError(result);
    return false;
  }
  return true;
}

bool CDBCursorSQLite::ExecuteInsert() {
  if (statement_ == nullptr) {
    SetError(DB_ERR_CURSOR_NOT_INITIALISED);
    return false;
  }
  int result = sqlite3_step(statement_);
  if (result != SQLITE_OK && result != SQLITE_DONE) {
    EngineError(result);
    // Even after a failure the statement is reset, since SQLite refuses new bindings on one that
    // is still in the middle of a run.
    sqlite3_reset(statement_);
    return false;
  }
  // Makes the statement ready for the next row. A reset keeps the bindings, so a parameter that is
  // not bound again is inserted with the value of the previous row.
  result = sqlite3_reset(statement_);
  if (result != SQLITE_OK) {
    EngineError(result);
    return false;
  }
  return true;
}

}  // namespace vexo
