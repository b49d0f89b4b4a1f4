/*
 * Creates, drops and writes tables in one MySQL database over a single connection, and hands out
 * cursors that connect for themselves. Open must succeed first, or the calls that need the
 * connection fail with an error. Table definitions go as plain text through ExecuteSQL, while
 * WriteRecord turns a stone's fields into a statement with ? marks and sends the values apart from
 * it through RunBound.
 */
#include <mysql.h>

#include <cstdio>
#include <memory>
#include <new>

#include "database/mysql/mysql_engine.h"
#include "database/sql_text.h"
#include "foundation/date_time.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "repository/db_stone.h"

namespace vexo {

namespace {

// The column type of an ER field.
const char* ColumnType(const CERField& field, CStringEx& sized) {
  // The result starts with a blank, so it can follow the column name directly. A sized text type
  // is built in the caller's string and returned as a pointer into it, so sized must outlive the
  // use: size 40 gives " VARCHAR(40)", size 0 gives " TEXT".
  const auto type = static_cast<AdoType>(field.GetType());
  switch (GetValueTypeCategory(type)) {
    case ValueCategory::kBytes:
      return " BLOB";
    case ValueCategory::kFloat:
      return " DOUBLE";
    case ValueCategory::kDateTime:
      return " DATETIME";
    case ValueCategory::kText:
      if (field.GetDefinedSize() <= 0) return " TEXT";
      sized = " VARCHAR(" + std::to_string(field.GetDefinedSize()) + ")";
      return sized.c_str();
    default:
      break;
  }
  // Reached by types whose category settled nothing above; now the type number itself decides,
  // with INT for those not listed.
  switch (field.GetType()) {
    case 20:
    case 21:
      return " BIGINT";
    case 4:
    case 14:
    case 131:
    case 139:
      return " DOUBLE";
    default:
      return " INT";
  }
}

// A value as the server reads it without regional forms: numbers as plain
// numbers, dates as "yyyy-mm-dd hh:mm:ss", everything else as its text.
CStringEx ServerText(const CTypedValue& value) {
  const ValueCategory category = GetValueTypeCategory(value.GetType());
  if (value.IsEmpty()) return CStringEx();
  if (category == ValueCategory::kInteger || category == ValueCategory::kFloat) return MakeSqlLiteral(value);
  if (category == ValueCategory::kDateTime) {
    CDateTimeParts parts;
    FileTimeToDateTimeParts(&parts, value.GetDateTime().GetTicks());
    // A date such as "2024-03-05 07:08:09" takes 19 characters and the terminator; fractions of a
    // second are not written.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month, parts.day, parts.hour,
                  parts.minute, parts.second);
    return CStringEx(text);
  }
  return value.GetText();
}

}  // namespace

CDBDatabaseMySQL::CDBDatabaseMySQL(CDBServerMySQL* server, const CStringEx& name, const CStringEx& parameter)
    : CDBDatabase(DBEngine::kMySQL, server, name, parameter) {}

CDBDatabaseMySQL::~CDBDatabaseMySQL() {
  // The cursors go first: each holds a connection of its own.
  DeleteCursors();
  LeaveServer();
  const MySQLApi* api = GetMySQLApi();
  if (api != nullptr && connection_ != nullptr) api->close(connection_);
}

// Calling it again closes the earlier connection first, which ends a transaction still open there.
// If the new connection fails, connection_ stays null. Cursors keep their own connections.
bool CDBDatabaseMySQL::Open() {
  CDBServerMySQL* server = GetMySQLServer();
  if (server == nullptr) {
    SetError(DB_ERR_SERVER_NOT_INITIALISED);
    return false;
  }
  const MySQLApi* api = GetMySQLApi();
  if (api != nullptr && connection_ != nullptr) {
    api->close(connection_);
    connection_ = nullptr;
  }
  connection_ = server->Connect(GetName(), error_, DB_ERR_DATABASE_NOT_INITIALISED);
  return connection_ != nullptr;
}

// Stops at the first failure and leaves the tables made so far in place. created is only ever set
// to true here, so the caller must start it at false; it can be true although the call returned
// false.
bool CDBDatabaseMySQL::CreateTables(const NodeList& nodes, bool drop_first, bool& created) {
  if (drop_first && !DropTables(nodes)) return false;
  for (CERNode* node : nodes) {
    if (node == nullptr) continue;
    if (!CreateTable(node->GetName(), node)) return false;
    created = true;
  }
  return true;
}

bool CDBDatabaseMySQL::CreateTable(const CStringEx& name, CERNode* node) {
  if (node == nullptr) {
    SetError(DB_ERR_INVALID_OBJECT);
    return false;
  }
  CStringEx columns;
  for (int32_t i = 0; i < node->GetFieldCount(); ++i) {
    const CERField* field = node->GetField(i);
    if (field == nullptr) continue;
    // Tests columns rather than i, so that a skipped first field leaves no leading comma. A text
    // field of size 40 and a float field give "`name` VARCHAR(40), `price` DOUBLE".
    if (!columns.empty()) columns += ", ";
    CStringEx sized;
    columns += QuoteName(field->GetName()) + ColumnType(*field, sized);
  }
  return ExecuteSQL("CREATE TABLE " + QuoteName(name) + "(" + columns + ")");
}

bool CDBDatabaseMySQL::DropTables(const NodeList& nodes) {
  for (CERNode* node : nodes) {
    if (node != nullptr && !DropTable(node->GetName())) return false;
  }
  return true;
}

// A table that does not exist counts as dropped, so CreateTables can drop first in a new database.
bool CDBDatabaseMySQL::DropTable(const CStringEx& name) {
  return ExecuteSQL("DROP TABLE IF EXISTS " + QuoteName(name));
}

// The database must be open although the cursor connects on its own. Adopt takes over the
// ownership, so the caller gets a plain pointer to give back through CloseCursor and must not
// delete it.
CDBCursor* CDBDatabaseMySQL::CreateCursor() {
  if (connection_ == nullptr) {
    SetError(DB_ERR_DATABASE_NOT_INITIALISED);
    return nullptr;
  }
  auto cursor = std::unique_ptr<CDBCursorMySQL>(new (std::nothrow) CDBCursorMySQL(this));
  if (!cursor) {
    SetError(DB_ERR_ALLOCMEM);
    return nullptr;
  }
  return Adopt(std::move(cursor));
}

bool CDBDatabaseMySQL::CloseCursor(CDBCursor* cursor) {
  bool ours = false;
  // Only addresses are compared, so a null or foreign pointer is refused without being read.
  for (const auto& entry : GetCursorList()) ours = ours || entry.get() == cursor;
  if (!ours) {
    SetError(DB_ERR_INVALID_OBJECT);
    SetNativeError(0);
    return false;
  }
  static_cast<CDBCursorMySQL*>(cursor)->Release();
  return RemoveCursor(cursor);
}

// Rows left unfetched would make the next query on this connection fail as out of sync, so a
// result is taken over and freed.
bool CDBDatabaseMySQL::ExecuteSQL(const CStringEx& statement) {
  const MySQLApi* api = GetMySQLApi();
  if (api == nullptr || connection_ == nullptr) {
    SetError(api == nullptr ? DB_ERR_DB_LIBRARY_NOT_LOADED : DB_ERR_DATABASE_NOT_INITIALISED);
    return false;
  }
  if (api->query(connection_, statement.c_str()) == 0) {
    // A statement with rows leaves them to be fetched; drop them.
    if (MYSQL_RES* result = api->store_result(connection_)) api->free_result(result);
    return true;
  }
  SetError(DB_ERR_DB_SPECIFIC);
  SetNativeError(static_cast<int32_t>(api->errno_(connection_)));
  return false;
}

bool CDBDatabaseMySQL::InsertRecord(const CStringEx& /*table*/, const CDBFieldValues& /*values*/) {
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

// The statement must have as many ? marks as there are texts, because the library reads one
// binding per mark from the array. The texts must live until stmt_execute, which reads them
// through the stored pointers.
bool CDBDatabaseMySQL::RunBound(const CStringEx& statement, const std::vector<CStringEx>& texts) {
  const MySQLApi* api = GetMySQLApi();
  if (api == nullptr || connection_ == nullptr) {
    SetError(api == nullptr ? DB_ERR_DB_LIBRARY_NOT_LOADED : DB_ERR_DATABASE_NOT_INITIALISED);
    return false;
  }
  MYSQL_STMT* prepared = api->stmt_init(connection_);
  if (prepared == nullptr) {
    SetError(DB_ERR_DB_SPECIFIC);
    SetNativeError(static_cast<int32_t>(api->errno_(connection_)));
    return false;
  }
  // Takes the text from the statement, not from the connection as SetNativeError does, so it must
  // run before stmt_close. The native code is 1234 for each such failure.
  const auto statement_error = [&] {
    SetError(DB_ERR_DB_SPECIFIC);
    error_.SetNativeCode(1234);
    error_.SetText(api->stmt_error(prepared));
  };
  bool done = false;
  if (api->stmt_prepare(prepared, statement.c_str(), statement.size()) != 0) {
    statement_error();
  } else {
    std::vector<MYSQL_BIND> bindings(texts.size());
    // Sized once, before the loop: the bindings keep pointers to its elements, which growth would
    // move.
    std::vector<unsigned long> lengths(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      MYSQL_BIND& binding = bindings[i];
      binding = MYSQL_BIND{};
      binding.buffer_type = MYSQL_TYPE_VAR_STRING;
      binding.buffer = const_cast<char*>(texts[i].c_str());
      binding.buffer_length = texts[i].size();
      lengths[i] = texts[i].size();
      binding.length = &lengths[i];
    }
    // stmt_bind_param returns true on failure, stmt_execute a non-zero number. Without texts there
    // is nothing to bind.
    if ((texts.empty() || !api->stmt_bind_param(prepared, bindings.data())) && api->stmt_execute(prepared) == 0) {
      done = true;
    } else {
      statement_error();
    }
  }
  api->stmt_close(prepared);
  return done;
}

bool CDBDatabaseMySQL::WriteRecord(const CStringEx& table, const CDBStone* stone) {
  if (stone == nullptr) {
    SetError(DB_ERR_INVALID_OBJECT);
    return false;
  }
  // A stone without fields is a success and sends nothing.
  if (stone->GetFieldCount() == 0) return true;
  std::vector<CStringEx> texts;
  const CStringEx quoted_table = QuoteName(table);
  switch (static_cast<DBProcessingType>(stone->GetProcessingType())) {
    case DBProcessingType::kInsert: {
      CStringEx columns;
      CStringEx marks;
      for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
        const CDBStoneField* field = stone->GetField(i);
        if (field == nullptr || !field->HasExpression()) continue;
        // texts counts the fields taken so far, so skipped ones leave no stray comma. Fields id
        // and name give "INSERT INTO `t`(`id`, `name`) VALUES(?, ?)".
        if (!texts.empty()) {
          columns += ", ";
          marks += ", ";
        }
        columns += QuoteName(field->GetFieldName());
        marks += "?";
        texts.push_back(ServerText(field->GetValue()));
      }
      return RunBound("INSERT INTO " + quoted_table + "(" + columns + ") VALUES(" + marks + ")", texts);
    }
    case DBProcessingType::kUpdate:
    case DBProcessingType::kDelete: {
      const bool update = stone->GetProcessingType() == static_cast<int32_t>(DBProcessingType::kUpdate);
      CStringEx assignments;
      if (update) {
        for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
          const CDBStoneField* field = stone->GetField(i);
          // Key fields only pick the row and are never assigned, so an update cannot change a key.
          if (field == nullptr || field->FieldIsKey || !field->HasExpression()) continue;
          if (!assignments.empty()) assignments += " , ";
          assignments += QuoteName(field->GetFieldName()) + " = ?";
          texts.push_back(ServerText(field->GetValue()));
        }
      }
      // The key texts follow the assigned ones because marks are bound by position: "update `t`
      // set `name` = ? where `id` = ?" takes name first, then id. Without a key field nothing
      // follows the where, and the server rejects the statement, so no row changes.
      CStringEx condition;
      for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
        const CDBStoneField* field = stone->GetField(i);
        if (field == nullptr || !field->FieldIsKey) continue;
        if (!condition.empty()) condition += " and ";
        condition += QuoteName(field->GetFieldName()) + " = ?";
        texts.push_back(ServerText(field->GetValue()));
      }
      if (update) return RunBound("update " + quoted_table + " set " + assignments + " where " + condition, texts);
      return RunBound("delete from " + quoted_table + " where " + condition, texts);
    }
  }
  SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
  return false;
}

// Call it before another request on the connection, whose message would replace the one wanted.
void CDBDatabaseMySQL::SetNativeError(int32_t native_code) {
  error_.SetNativeCode(native_code);
  const MySQLApi* api = GetMySQLApi();
  error_.SetText(native_code != 0 && api != nullptr && connection_ != nullptr ? api->error(connection_) : "");
}

CStringEx CDBDatabaseMySQL::QuoteName(const CStringEx& name) const {
  // An empty name, one that starts with a back quote and one with a dot go through unchanged, so
  // the caller must have them in their final form. Otherwise "order" gives "`order`" and "a`b"
  // gives "`a``b`".
  if (name.empty() || name.front() == '`' || name.find('.') != std::string::npos) return name;
  CStringEx quoted = "`";
  for (const char c : name) quoted += c == '`' ? CStringEx("``") : CStringEx(1, c);
  return quoted + "`";
}

// Quotes and backslashes are doubled, so "it's" becomes 'it''s'. Numbers stay bare, but an empty
// value, even of a number type, becomes ''.
CStringEx CDBDatabaseMySQL::MakeLiteral(const CTypedValue& value) const {
  const ValueCategory category = GetValueTypeCategory(value.GetType());
  if (!value.IsEmpty() && (category == ValueCategory::kInteger || category == ValueCategory::kFloat)) {
    return MakeSqlLiteral(value);
  }
  CStringEx literal = "'";
  for (const char c : ServerText(value)) {
    if (c == '\'' || c == '\\') literal += c;
    literal += c;
  }
  return literal + "'";
}

}  // namespace vexo
