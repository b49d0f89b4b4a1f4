/*
 * Runs SQL on one SQLite connection: opens the file, creates and drops tables described by ER
 * nodes, writes stones as parameterised statements and hands out cursors. Plain statements go
 * through Exec and those with values through RunBound; both need the handle that Open sets, and on
 * failure both record the error and return false. Table and column names pass through QuoteSqlName
 * before they enter the text, while the values of a stone are bound to "?" marks.
 */
#include "database/sqlite/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "database/sql_text.h"
#include "database/sqlite/date_spellings.h"
#include "database/sqlite/sqlite_cursor.h"
#include "foundation/date_time.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "model/er/er_relation.h"
#include "platform/os/native_path.h"
#include "repository/db_stone.h"

namespace vexo {

namespace {

constexpr const char* kNodeIdChild = "NodeID_Child";
constexpr const char* kNodeIdParent = "NodeID_Parent";

// Does nothing when the node already has the field, so a second CreateTreeTable on the same node
// does not declare the column twice. The integer type makes SqliteColumnList declare it NUMERIC.
void AddNodeIdField(CERNode& node, const char* name) {
  if (node.FindField(name) != nullptr) return;
  CERField field(nullptr);
  field.SetName(name);
  field.SetType(static_cast<int32_t>(AdoType::kInteger));
  field.SetDefinedSize(0);
  node.AddField(&field);
}

// Asked only for types in the integer category: these can carry a fraction, which binding through
// GetLong would lose.
bool IsScaledType(AdoType type) {
  return type == AdoType::kSingle || type == AdoType::kDecimal || type == AdoType::kNumeric ||
         type == AdoType::kVarNumeric;
}

}  // namespace

// Returns the SQLite result code of the bind. Positions count from 1, as in the SQLite API.
int BindSqliteValue(sqlite3_stmt* statement, int position, const CTypedValue& value) {
  const AdoType type = value.GetType();
  switch (GetValueTypeCategory(type)) {
    case ValueCategory::kFloat:
      return sqlite3_bind_double(statement, position, value.GetDouble());
    case ValueCategory::kInteger:
      if (IsScaledType(type)) return sqlite3_bind_double(statement, position, value.GetDouble());
      if (type == AdoType::kSmallInt || type == AdoType::kInteger || type == AdoType::kBoolean) {
        return sqlite3_bind_int64(statement, position, value.GetLong());
      }
      // The remaining integer types go on as text; the NUMERIC affinity of a column made by
      // SqliteColumnList turns text that reads as a number back into one.
      break;
    default:
      break;
  }
  const CStringEx text = type == AdoType::kDate ? value.GetTextForType(AdoType::kDate) : CStringEx(value.GetText());
  // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, which is needed because
  // the text is a local.
  return sqlite3_bind_text(statement, position, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

CStringEx SqliteColumnList(const CERNode& node) {
  CStringEx columns;
  for (int32_t i = 0; i < node.GetFieldCount(); ++i) {
    const CERField* field = node.GetField(i);
    if (field == nullptr) continue;
    // Tests the text so far and not the index, so a skipped null field leaves no stray comma. An
    // integer field A and a text field B give A NUMERIC, B TEXT, with the names quoted.
    if (!columns.empty()) columns += ", ";
    columns += QuoteSqlName(field->GetName());
    const ValueCategory category = GetValueTypeCategory(static_cast<AdoType>(field->GetType()));
    columns += category == ValueCategory::kInteger || category == ValueCategory::kFloat ? " NUMERIC" : " TEXT";
  }
  return columns;
}

// Loads the model from the parameter's XML but does not connect; the handle stays null until Open.
CDBDatabaseSQLite::CDBDatabaseSQLite(CDBServer* server, const CStringEx& name, const CStringEx& parameter)
    : CDBDatabase(DBEngine::kSQLite, server, name, parameter), model_("CDBDatabaseSQLite", false) {
  model_.SetXMLText(parameter);
}

// Cursors go first because they can hold prepared statements, and sqlite3_close refuses to close a
// connection that still has some.
CDBDatabaseSQLite::~CDBDatabaseSQLite() {
  DeleteCursors();
  LeaveServer();
  if (handle_ != nullptr) sqlite3_close(handle_);
}

// The order matters: SetNativeError puts a generic text into the error, which the engine's message
// then replaces. Without a connection the message is looked up from the result code alone.
void CDBDatabaseSQLite::EngineError(int result) {
  SetError(DB_ERR_DB_SPECIFIC);
  SetNativeError(result);
  const char* message = handle_ != nullptr ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
  GetError().SetText(message != nullptr ? message : "");
}

void CDBDatabaseSQLite::SetNativeError(int32_t native_code) {
  GetError().SetNativeCode(native_code);
  GetError().SetText(native_code != 0 ? "error" : "");
}

bool CDBDatabaseSQLite::Open() {
  // Cursors hold the connection: an open database stays as it is.
  if (handle_ != nullptr) return true;
  const CStringEx& name = GetName();
  const std::string path = name == ":memory:" ? std::string(name) : NativePath(name);
  // Without the create flag SQLite fails on a missing file. A memory database has no file to find,
  // so it gets the flag whatever the setting.
  const int flags = SQLITE_OPEN_READWRITE | (create_when_missing_ || name == ":memory:" ? SQLITE_OPEN_CREATE : 0);
  const int result = sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr);
  if (result != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails, and the message lives in it.
    // So the error is read first, then the connection is closed, and the null handle lets a later
    // Open try again.
    EngineError(result);
    // The engine's text does not say which file it could not open.
    GetError().SetText(GetError().GetText() + ": " + path);
    sqlite3_close(handle_);
    handle_ = nullptr;
    return false;
  }
  return true;
}

bool CDBDatabaseSQLite::Exec(const CStringEx& statement) {
  if (handle_ == nullptr) {
    SetError(DB_ERR_DATABASE_NOT_INITIALISED);
    return false;
  }
  const int result = sqlite3_exec(handle_, statement.c_str(), nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) {
    EngineError(result);
    return false;
  }
  return true;
}

// Binds values[i] to the mark at position i + 1 and runs the statement once. The pointers must
// stay valid until the call returns.
bool CDBDatabaseSQLite::RunBound(const CStringEx& statement, const std::vector<const CTypedValue*>& values) {
  if (handle_ == nullptr) {
    SetError(DB_ERR_DATABASE_NOT_INITIALISED);
    return false;
  }
  sqlite3_stmt* prepared = nullptr;
  int result = sqlite3_prepare_v2(handle_, statement.c_str(), -1, &prepared, nullptr);
  if (result != SQLITE_OK) {
    EngineError(result);
    sqlite3_finalize(prepared);
    return false;
  }
  // Stops at the first bind that fails; its code then skips the step and reaches the common error
  // path below.
  for (size_t i = 0; i < values.size() && result == SQLITE_OK; ++i) {
    result = BindSqliteValue(prepared, static_cast<int>(i + 1), *values[i]);
  }
  if (result == SQLITE_OK) {
    // One step completes an insert, update or delete. A returned row also counts as success, and
    // further rows are not fetched.
    result = sqlite3_step(prepared);
    if (result == SQLITE_ROW || result == SQLITE_DONE) result = SQLITE_OK;
  }
  if (result != SQLITE_OK) {
    // The message is taken before finalize, since a later call on the connection may replace it.
    EngineError(result);
    sqlite3_finalize(prepared);
    return false;
  }
  result = sqlite3_finalize(prepared);
  if (result != SQLITE_OK) {
    EngineError(result);
    return false;
  }
  return true;
}

// All drops come before the first create, and a table that does not exist makes its drop fail and
// ends the call. `created` is set but never cleared here: if the third of three tables fails, it
// is true and the first two remain unless the caller rolls back.
bool CDBDatabaseSQLite::CreateTables(const NodeList& nodes, bool drop_first, bool& created) {
  if (drop_first && !DropTables(nodes)) return false;
  for (CERNode* node : nodes) {
    if (node == nullptr) continue;
    if (!CreateTable(node->GetName(), node)) return false;
    created = true;
  }
  return true;
}

// The name is separate from the node, so a table can have the node's columns under another name.
bool CDBDatabaseSQLite::CreateTable(const CStringEx& name, CERNode* node) {
  if (node == nullptr) {
    SetError(DB_ERR_INVALID_OBJECT);
    return false;
  }
  return Exec("CREATE TABLE " + QuoteSqlName(name) + "(" + SqliteColumnList(*node) + ")");
}

bool CDBDatabaseSQLite::DropTables(const NodeList& nodes) {
  for (CERNode* node : nodes) {
    if (node != nullptr && !DropTable(node->GetName())) return false;
  }
  return true;
}

bool CDBDatabaseSQLite::DropTable(const CStringEx& name) { return Exec("DROP TABLE " + QuoteSqlName(name)); }

// Ownership passes to Adopt and the caller gets a plain pointer; null means that the allocation
// failed.
CDBCursor* CDBDatabaseSQLite::CreateCursor() {
  auto cursor = std::unique_ptr<CDBCursorSQLite>(new (std::nothrow) CDBCursorSQLite(this));
  if (!cursor) {
    SetError(DB_ERR_ALLOCMEM);
    return nullptr;
  }
  return Adopt(std::move(cursor));
}

bool CDBDatabaseSQLite::ExecuteSQL(const CStringEx& /*statement*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

bool CDBDatabaseSQLite::InsertRecord(const CStringEx& /*table*/, const CDBFieldValues& /*values*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

CStringEx CDBDatabaseSQLite::MakeEquality(const CStringEx& quoted_name, const CTypedValue& value,
                                          const CStringEx& own_spelling) const {
  // Only a filled date needs the list of spellings; any other value compares as in the base class.
  if (value.IsEmpty() || GetValueTypeCategory(value.GetType()) != ValueCategory::kDateTime) {
    return CDBDatabase::MakeEquality(quoted_name, value, own_spelling);
  }
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, value.GetDateTime().GetTicks());
  std::vector<CStringEx> spellings;
  if (!own_spelling.empty()) spellings.push_back(own_spelling);
  AppendDateSpellings(parts, CRegionalSettingsRef::TakeFromThread().Get(), spellings);
  CStringEx list;
  for (const CStringEx& spelling : spellings) {
    if (!list.empty()) list += ", ";
    // Each spelling is wrapped as a text value, so it is compared as the characters stored. Two
    // spellings a and b give name IN (a, b), each as a literal.
    list += MakeSqlLiteral(CTypedValue(spelling));
  }
  return quoted_name + " IN (" + list + ")";
}

// SQLite refuses BEGIN inside an open transaction; nested work needs Savepoint.
bool CDBDatabaseSQLite::BeginTransaction() { return Exec("BEGIN TRANSACTION"); }
bool CDBDatabaseSQLite::CommitTransaction() { return Exec("COMMIT TRANSACTION"); }
bool CDBDatabaseSQLite::RollbackTransaction() { return Exec("ROLLBACK TRANSACTION"); }

bool CDBDatabaseSQLite::Savepoint(const CStringEx& name) { return Exec("SAVEPOINT " + QuoteSqlName(name)); }

bool CDBDatabaseSQLite::ReleaseSavepoint(const CStringEx& name) { return Exec("RELEASE " + QuoteSqlName(name)); }

// ROLLBACK TO undoes the changes but keeps the savepoint open, so it must be released as well. The
// release is skipped when the rollback fails.
bool CDBDatabaseSQLite::RollbackToSavepoint(const CStringEx& name) {
  return Exec("ROLLBACK TO " + QuoteSqlName(name)) && ReleaseSavepoint(name);
}

// Turns the stone's processing type into one insert, update or delete. A stone without fields
// succeeds without touching the database.
bool CDBDatabaseSQLite::WriteRecord(const CStringEx& table, const CDBStone* stone) {
  if (stone == nullptr) {
    SetError(DB_ERR_INVALID_OBJECT);
    return false;
  }
  if (stone->GetFieldCount() == 0) return true;
  const CStringEx quoted_table = QuoteSqlName(table);
  // The values stay alive until the statement ran.
  std::vector<CTypedValue> held;
  // `values` points into `held`, so `held` must not reallocate. Each field is bound at most once,
  // which keeps the count within this reserve: three fields reserve six slots and use three at
  // most.
  held.reserve(stone->GetFieldCount() * 2);
  std::vector<const CTypedValue*> values;
  const auto bind = [&](const CDBStoneField& field) {
    held.push_back(field.GetValue());
    values.push_back(&held.back());
  };
  switch (static_cast<DBProcessingType>(stone->GetProcessingType())) {
    case DBProcessingType::kInsert: {
      CStringEx columns;
      CStringEx marks;
      for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
        const CDBStoneField* field = stone->GetField(i);
        // A field without an expression is left out of both lists, so the table fills its column
        // by default. `values` also tells whether a comma is due.
        if (field == nullptr || !field->HasExpression()) continue;
        if (!values.empty()) {
          columns += ", ";
          marks += ", ";
        }
        columns += QuoteSqlName(field->GetFieldName());
        marks += "?";
        bind(*field);
      }
      return RunBound("INSERT INTO " + quoted_table + "(" + columns + ") VALUES(" + marks + ")", values);
    }
    case DBProcessingType::kUpdate:
    case DBProcessingType::kDelete: {
      // Marks are numbered from left to right, so the assignments must be bound before the
      // condition. Key K with fields A and B gives "set A = ? , B = ? where K = ?" and the values
      // A, B, K.
      const bool update = stone->GetProcessingType() == static_cast<int32_t>(DBProcessingType::kUpdate);
      CStringEx assignments;
      if (update) {
        for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
          const CDBStoneField* field = stone->GetField(i);
          if (field == nullptr || field->FieldIsKey || !field->HasExpression()) continue;
          if (!values.empty()) assignments += " , ";
          assignments += QuoteSqlName(field->GetFieldName()) + " = ?";
          bind(*field);
        }
      }
      CStringEx condition;
      for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
        const CDBStoneField* field = stone->GetField(i);
        // Key fields count here even without an expression. With no key field the text ends after
        // "where", SQLite rejects it and no row changes.
        if (field == nullptr || !field->FieldIsKey) continue;
        if (!condition.empty()) condition += " and ";
        condition += QuoteSqlName(field->GetFieldName()) + " = ?";
        bind(*field);
      }
      if (update) return RunBound("update " + quoted_table + " set " + assignments + " where " + condition, values);
      return RunBound("delete from " + quoted_table + " where " + condition, values);
    }
  }
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

bool CDBDatabaseSQLite::CreateTreeTable(CERNode* node) {
  if (node == nullptr) return false;
  // The fields must be added before SqliteColumnList reads the node, or the table would lack them.
  if (node->GetHierarchyCount() > 0) AddNodeIdField(*node, kNodeIdChild);
  if (node->GetHierarchyToChildCount() > 0) AddNodeIdField(*node, kNodeIdParent);
  const CStringEx table = QuoteSqlName(node->GetName());
  if (!Exec("CREATE TABLE " + table + "(" + SqliteColumnList(*node) + ")")) return false;
  // The engine asks for the children of each parent row by the NodeID
  // columns and by the child columns of the relations to the parent.
  std::vector<CStringEx> columns{kNodeIdChild, kNodeIdParent};
  const auto add_child_fields = [&columns](const CERRelation* relation) {
    CStringEx parent_field;
    CStringEx child_field;
    for (int32_t i = 0; relation != nullptr && relation->GetFieldPair(i, parent_field, child_field); ++i) {
      // A child field can occur in several relations; a second index of the same name would fail.
      if (std::find(columns.begin(), columns.end(), child_field) == columns.end()) columns.push_back(child_field);
    }
  };
  for (int32_t i = 0; i < node->GetRelationCount(); ++i) add_child_fields(node->GetRelation(i));
  for (int32_t i = 0; i < node->GetHierarchyCount(); ++i) add_child_fields(node->GetHierarchy(i));
  for (const CStringEx& column : columns) {
    // The NodeID names are in the list even when the node did not get them, so columns it lacks
    // are passed over.
    if (node->FindField(column) == nullptr) continue;
    // Index names are shared by the whole database, hence the table prefix: node Item and column
    // NodeID_Parent give Item_NodeID_Parent.
    const CStringEx index = QuoteSqlName(node->GetName() + "_" + column);
    if (!Exec("CREATE INDEX " + index + " ON " + table + "(" + QuoteSqlName(column) + ")")) return false;
  }
  return true;
}

}  // namespace vexo
