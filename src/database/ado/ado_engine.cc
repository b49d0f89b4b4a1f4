/*
 * Runs the database engine's server, database and cursor objects over an ADO-style connection. The
 * server owns one connection, which its databases open and their cursors read through, so it must
 * be initialised before a database is opened, and opened before a cursor is made. Tables, keys and
 * indexes are made through a catalog, rows are written through recordsets, and other statements
 * are executed as text. Errors thrown by the ado layer are caught in the methods that report them,
 * stored in the object's error record and turned into a false or null result.
 */
#include "database/ado/ado_engine.h"

#include <cstdio>
#include <new>
#include <optional>
#include <regex>

#include "model/er/ado_types.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"
#include "model/er/er_relation.h"
#include "platform/ado/catalog.h"
#include "platform/os/code_page.h"
#include "platform/os/file_system.h"
#include "repository/db_stone.h"

namespace vexo {

namespace {

constexpr const char* kSource = "Vexo data access";

// One code has a wording of its own; another is shown as eight hex digits, so 10 gives "Unknown
// error 0x0000000A".
CStringEx CodeMeaning(uint32_t hresult) {
  if (hresult == ado::kFail) return "Unspecified error";
  char text[48];
  std::snprintf(text, sizeof text, "Unknown error 0x%08X", hresult);
  return CStringEx(text);
}

// Looks for the word anywhere in the driver's name and in either case, so "SQLite3 ODBC Driver"
// counts. An empty provider, which stands for a file DSN, does not.
bool IsSqliteDriver(const CStringEx& provider) {
  CStringEx lower = provider;
  lower.MakeLower();
  return lower.find("sqlite") != std::string::npos;
}

// Whether a key's text reads as a number: blanks around a sign, digits with
// their separators and an exponent, and at least one digit.
bool ReadsAsNumber(std::string_view text) {
  // Once the blanks at both ends are cut, at least one character is left, so text[0] below can be
  // read. " -1,234.5e+3 " passes; "+", "12a" and "1e" do not.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  size_t at = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  bool digits = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == 'e' || c == 'E') {
      break;
    } else if (c != '.' && c != ',') {
      return false;
    }
  }
  if (!digits) return false;
  if (at == text.size()) return true;
  // The loop stopped at the "e". What follows is one optional sign and then at least one digit,
  // with nothing after it: "1e5" and "1e-5" pass, "1e" and "1e+" fail.
  std::string_view exponent = text.substr(at + 1);
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
  return !exponent.empty() && exponent.find_first_not_of("0123456789") == std::string_view::npos;
}

// A key given as a text is a number only when its text reads as one; an
// empty or blank text, or a word, is never the number 0.
bool NumericKey(const CTypedValue& key) {
  // Only the two text types are looked into; a key of another type is taken as a number without
  // reading its text.
  const AdoType type = key.GetType();
  if (type != AdoType::kVarChar && type != AdoType::kChar) return true;
  return ReadsAsNumber(key.GetText());
}

// Two values of a key column alike: numbers, dates and booleans by value,
// everything else by text. A NULL (`row_is_null`; its value reads as 0 in a
// number column) reads as an empty text, and an empty key matches only such
// a row.
bool SameValue(const CTypedValue& key, const CTypedValue& row, bool row_is_null, int32_t column_type) {
  // With an empty side there is a match only when both are empty. A NULL cell matches the key ""
  // but not the key "0", even though its value would read as 0; this test must therefore stay
  // ahead of the comparisons by value.
  if (row_is_null || row.IsEmpty() || key.IsEmpty() || key.GetText().empty()) {
    return (row_is_null || row.GetText().empty()) && key.GetText().empty();
  }
  const auto type = static_cast<AdoType>(column_type);
  switch (GetValueTypeCategory(type)) {
    case ValueCategory::kInteger:
      if (type == AdoType::kBoolean) return key.GetBool() == row.GetBool();
      // Equal texts match at once. Otherwise the key has to read as a number before the values are
      // compared: "007" can match 7 this way, while "abc" cannot match 0.
      if (row.GetType() == AdoType::kVarChar || key.GetType() == AdoType::kVarChar) {
        return key.GetText() == row.GetText() || (NumericKey(key) && key.GetDouble() == row.GetDouble());
      }
      return key.GetDouble() == row.GetDouble();
    case ValueCategory::kFloat:
      return key.GetText() == row.GetText() || (NumericKey(key) && key.GetDouble() == row.GetDouble());
    case ValueCategory::kDateTime:
      // Dates are compared as points in time, so two spellings of the same moment are alike.
      return key.GetDateTime().GetTicks() == row.GetDateTime().GetTicks();
    default:
      return key.GetText() == row.GetText();
  }
}

}  // namespace

// Fills the record from a thrown error. The HRESULT goes in twice: as hex digits in the text and
// as the native code, where the signed type makes a value such as 0x80000001 negative. snprintf
// cuts a long description so that the text stays within 4095 characters.
void SetAdoError(CDBError& record, const ado::Error& error) {
  record.SetCode(DB_ERR_DB_SPECIFIC);
  char text[4096];
  std::snprintf(text, sizeof text, "Ado Error / Code = %08lx / Code meaning = %s /  Source = %s /  Description = %s",
                static_cast<unsigned long>(error.GetHResult()), CodeMeaning(error.GetHResult()).c_str(),
                error.GetSource().c_str(), error.GetDescription().c_str());
  record.SetNativeCode(static_cast<int32_t>(error.GetHResult()));
  record.SetText(text);
}

// Turns date literals between "#" signs into the ODBC timestamp escape: #3/14/2024# becomes {ts
// '2024-03-14 00:00:00'}, and #3/14/2024 8:05:00# keeps its time. The order read is month, day,
// year. Anything else passes through unchanged.
CStringEx RewriteDateLiterals(const CStringEx& statement) {
  CStringEx out;
  out.reserve(statement.size());
  char quote = 0;
  for (size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    // Inside a quoted text or name nothing is rewritten, so '#1/2/2024#' stays a plain string. A
    // doubled quote closes the text and opens it again at once, which leaves the copy correct.
    if (quote != 0) {
      out += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    if (c == '#') {
      const size_t end = statement.find('#', i + 1);
      if (end != std::string::npos) {
        int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
        const std::string inner = statement.substr(i + 1, end - i - 1);
        // "%n" stores how many characters were read and does not count in the result. A date alone
        // gives 3 and leaves the position after the year; a full time gives 6 and the position
        // after the seconds. "3/14/2024 8:05" gives 5 and is refused; "3/14/2024 x" gives 3, but
        // the position 9 falls short of the length 11.
        const int read = std::sscanf(inner.c_str(), "%d/%d/%d%n %d:%d:%d%n", &month, &day, &year, &used, &hour, &minute,
                                     &second, &used);
        if ((read == 3 || read == 6) && static_cast<size_t>(used) == inner.size()) {
          char literal[64];
          std::snprintf(literal, sizeof literal, "{ts '%04d-%02d-%02d %02d:%02d:%02d'}", year, month, day, hour, minute,
                        second);
          out += literal;
          // The loop's own step then moves past the closing "#".
          i = end;
          continue;
        }
      }
    }
    // A "#" that opens no date is copied alone and the scan goes on behind it, so the next "#" may
    // still open one.
    out += c;
  }
  return out;
}

CDBServerADO::CDBServerADO(const CStringEx& provider, const CStringEx& user, const CStringEx& password)
    : CDBServer(DBEngine::kADO), provider_(provider), user_(user), password_(password) {}

CDBServerADO::~CDBServerADO() {
  // Databases and their cursors first, then the connection they used.
  DeleteDatabases();
  if (connection_.IsOpen()) connection_.Get()->Close();
  connection_.Release();
}

// Makes the connection object without connecting. CDBDatabaseADO::Open refuses to work until this
// has been done.
bool CDBServerADO::Initialise() { return connection_.CreateInstance(); }

// The list comes back empty and the call succeeds; an empty list therefore does not mean that
// there are no databases.
bool CDBServerADO::ListDatabases(std::vector<CStringEx>& names) {
  names.clear();
  return true;
}

// Makes the object only; the connection is opened later by its Open. The server takes ownership
// through Adopt, so the caller must not delete the pointer.
CDBDatabase* CDBServerADO::OpenDatabase(const CStringEx& name, const CStringEx& parameter) {
  auto database = std::unique_ptr<CDBDatabaseADO>(new (std::nothrow) CDBDatabaseADO(this, name, parameter));
  if (!database) {
    SetError(DB_ERR_CANNOT_CREATE_OBJECT);
    return nullptr;
  }
  return Adopt(std::move(database));
}

// Builds the text for a file DSN when no provider is set, and for a driver otherwise. Driver
// "SQLite3 ODBC Driver" with name "a.db" and `create` false gives "Driver=SQLite3 ODBC
// Driver;Database=a.db;FKSupport=1;BigInt=1;NoCreat=1". On refusal `text` is left as it was.
bool CDBServerADO::MakeConnectionString(const CStringEx& name, bool create, CStringEx& text) const {
  // Neither driver reads a quoted value alike; a name that would end the
  // value or quote it is refused.
  if (name.find_first_of(";{}\r\n") != std::string::npos || name.empty()) return false;
  if (provider_.empty()) {
    text = "FILEDSN=" + name;
    return true;
  }
  if (provider_.find_first_of(";{}=\r\n") != std::string::npos) return false;
  text = "Driver=" + provider_ + ";Database=" + name;
  // The SQLite driver makes a missing file when it connects. NoCreat=1 prevents that for a plain
  // open, so a mistyped path gives an error instead of a new empty database; only the creating
  // call leaves it out.
  if (IsSqliteDriver(provider_)) text += CStringEx(";FKSupport=1;BigInt=1") + (create ? "" : ";NoCreat=1");
  return true;
}

// A path that already exists is just opened, and `created` stays false. Like OpenDatabase, this
// returns an object that has yet to be opened.
CDBDatabase* CDBServerADO::CreateDatabase(const CStringEx& name, const CStringEx& parameter, bool& created) {
  created = false;
  if (PathExists(name)) return OpenDatabase(name, parameter);
  CStringEx text;
  if (!MakeConnectionString(name, true, text)) {
    SetError(DB_ERR_INVALID_PATH);
    return nullptr;
  }
  created = true;
  try {
    if (!IsSqliteDriver(provider_)) {
      // Thrown within the try so that this refusal is recorded in the same way as an error from
      // the driver.
      throw ado::Error(ado::kFail, kSource, "The driver " + provider_ + " cannot create database files.");
    }
    // A connection of its own makes the file, simply by opening it, and is closed again before the
    // database object exists. The server's shared connection is not touched.
    ado::Connection maker;
    maker.Open(text, user_, password_);
    maker.Close();
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    connection_.RememberError(error);
    return nullptr;
  }
  return OpenDatabase(name, parameter);
}

// The connection is closed first, since an open file may resist deletion, and made anew
// afterwards, because a later Open needs a connection object. Success is judged by whether the
// path is gone and not by the result of RemoveFile, so a file that never existed counts as
// dropped.
bool CDBServerADO::DropDatabase(const CStringEx& name) {
  if (connection_.IsOpen()) connection_.Get()->Close();
  connection_.Release();
  static_cast<void>(RemoveFile(name));
  connection_.CreateInstance();
  if (PathExists(name)) {
    SetError(DB_ERR_DB_SPECIFIC);
    error_.SetText("The database file " + name + " could not be deleted.");
    return false;
  }
  return true;
}

// Empties the text along with the new code, so that an older description does not stay beside a
// native code it has nothing to do with. The general error code is kept.
void CDBServerADO::SetNativeError(int32_t native_code) {
  error_.SetNativeCode(native_code);
  error_.SetText("");
}

CDBDatabaseADO::CDBDatabaseADO(CDBServerADO* server, const CStringEx& name, const CStringEx& parameter)
    : CDBDatabase(DBEngine::kADO, server, name, parameter) {}

// Cursors go first: closing one may still store a pending edit, which needs this database and the
// server's connection.
CDBDatabaseADO::~CDBDatabaseADO() {
  DeleteCursors();
  LeaveServer();
}

// Opens the connection of the server, which is shared: a cursor of any database on that server
// works through it. Initialise must have run before.
bool CDBDatabaseADO::Open() {
  CDBServerADO* server = GetADOServer();
  if (server == nullptr || server->GetConnection().Get() == nullptr) {
    SetError(DB_ERR_SERVER_NOT_INITIALISED);
    return false;
  }
  CStringEx text;
  // `create` is false here, so a missing SQLite file is an error.
  if (!server->MakeConnectionString(GetName(), false, text)) {
    SetError(DB_ERR_INVALID_PATH);
    return false;
  }
  try {
    // User and password are sent only along with a driver; a file DSN is opened with both left
    // empty.
    const CStringEx user = server->GetProvider().empty() ? CStringEx() : server->GetUser();
    const CStringEx password = server->GetProvider().empty() ? CStringEx() : server->GetPassword();
    server->GetConnection().Get()->Open(text, user, password);
    return server->GetConnection().IsOpen();
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    return false;
  }
}

namespace {

// The types of the data-source interface that a column can have.
bool IsDataTypeEnumMember(int32_t type) {
  // Types in the gaps, such as 15 or 137, are not members; AddColumn passes 0 for them.
  return (type >= 2 && type <= 14) || (type >= 16 && type <= 21) || type == 64 || type == 72 ||
         (type >= 128 && type <= 136) || type == 138 || type == 139 || (type >= 200 && type <= 205);
}

// A column that is already there is left alone, even if its type or size differs from the field's.
void AddColumn(ado::Catalog& catalog, const std::string& table, const CERField& field) {
  if (catalog.HasColumn(table, field.GetName())) return;
  ado::ColumnDefinition column;
  column.name = field.GetName();
  column.type = IsDataTypeEnumMember(field.GetType()) ? field.GetType() : 0;
  // No replacement is itself the source of another one, so the order of these three lines does not
  // matter.
  if (column.type == 129) column.type = 130;
  if (column.type == 200) column.type = 202;
  if (column.type == 201) column.type = 203;
  // Asks about the field's own type and not the replaced one. Types without a size leave the
  // definition's default.
  if (IsADOTypeWithSize(field.GetType())) column.size = field.GetDefinedSize();
  // The attributes are compared as a whole value and not as bits, so a column is nullable or fixed
  // but never both.
  column.nullable = field.GetAttributes() == 2;
  column.fixed = field.GetAttributes() == 1;
  column.description = field.GetComment();
  catalog.AppendColumn(table, column);
}

void AddColumns(ado::Catalog& catalog, const std::string& table, const CERNode& node) {
  for (int32_t i = 0; i < node.GetFieldCount(); ++i) {
    if (const CERField* field = node.GetField(i); field != nullptr) AddColumn(catalog, table, *field);
  }
}

// A relation's keys and indexes. Each is looked up under the name it is made
// with and skipped when it exists. Returns false when the foreign key was
// refused.
bool AddRelation(ado::Catalog& catalog, const std::string& parent, const std::string& child,
                 const CERRelation& relation) {
  // The two lists run in parallel: the first parent field belongs to the first child field. A pair
  // that cannot be read is left out of both, which keeps them aligned.
  std::vector<std::string> parent_fields;
  std::vector<std::string> child_fields;
  for (int32_t i = 0; i < relation.GetFieldPairCount(); ++i) {
    CStringEx parent_field;
    CStringEx child_field;
    if (!relation.GetFieldPair(i, parent_field, child_field)) continue;
    parent_fields.push_back(parent_field);
    child_fields.push_back(child_field);
  }
  const std::string name = relation.GetName();
  const int32_t type = relation.GetType();
  // The type decides the keys. Type 0 gives the parent a primary key and the child a unique key;
  // type 1 gives the parent a primary key and the child a plain index; another type gives both a
  // plain index. For a relation "R1" the names are R1_PTIndex, R1_ChTKey and R1_ChTIndex.
  if (type == 0 || type == 1) {
    // A table has one primary key, so an existing one is kept, whatever its name or columns.
    if (!catalog.HasPrimaryKey(parent)) {
      catalog.AppendKey(parent, ado::KeyDefinition{"PrimaryKey", ado::KeyType::kPrimary, parent_fields, {}, {}, 0, 0});
    }
  } else if (!catalog.HasKey(parent, name + "_PTIndex")) {
    catalog.AppendIndex(parent, ado::IndexDefinition{name + "_PTIndex", parent_fields, false});
  }
  if (type == 0) {
    if (!catalog.HasKey(child, name + "_ChTKey")) {
      catalog.AppendKey(child, ado::KeyDefinition{name + "_ChTKey", ado::KeyType::kUnique, child_fields, {}, {}, 0, 0});
    }
  } else if (!catalog.HasKey(child, name + "_ChTIndex")) {
    catalog.AppendIndex(child, ado::IndexDefinition{name + "_ChTIndex", child_fields, false});
  }
  // Comes after the parent's key, which the foreign key refers to. Relation "R1" with child table
  // "Orders" gives "R1_Orders".
  const std::string foreign = name + "_" + std::string(relation.GetChildTable());
  if (catalog.HasKey(child, foreign)) return true;
  // Delete and update rules outside 0 to 3 become 0.
  const auto rule = [](int32_t value) { return value >= 0 && value <= 3 ? value : 0; };
  try {
    // Only a refusal of the foreign key is caught here. An error from the keys and indexes above
    // goes on to the caller and ends CreateTables.
    catalog.AppendKey(
        child,
        ado::KeyDefinition{foreign, ado::KeyType::kForeign, child_fields, relation.GetParentTable(), parent_fields,
                           rule(relation.GetChildDeleteRule()), rule(relation.GetChildUpdateRule())});
  } catch (const ado::Error&) {
    return false;  // relations without a unique parent key have none
  }
  return true;
}

// The node is the child side of its relations. A relation whose parent table does not exist is
// skipped without an error.
void AddRelations(ado::Catalog& catalog, const std::string& child, const CERNode& node) {
  for (int32_t i = 0; i < node.GetRelationCount(); ++i) {
    const CERRelation* relation = node.GetRelation(i);
    if (relation == nullptr) continue;
    const std::string parent = relation->GetParentTable();
    if (!catalog.HasTable(parent)) continue;
    // A refused foreign key does not fail the call; the tables remain usable with their indexes.
    static_cast<void>(AddRelation(catalog, parent, child, *relation));
  }
}

}  // namespace

// Gives the open connection, or null with the error already recorded, so that callers can simply
// return false.
ado::Connection* CDBDatabaseADO::CatalogConnection() {
  CDBServerADO* server = GetADOServer();
  if (server == nullptr || server->GetConnection().Get() == nullptr || !server->GetConnection().IsOpen()) {
    SetAdoError(error_, ado::Error(ado::kClosed, kSource, "The connection is closed; no catalog can be made."));
    return nullptr;
  }
  return server->GetConnection().Get();
}

// Brings the database up to the given nodes: missing tables and columns are added, existing ones
// kept. `created` turns true with the first new table, and stays so if a later step fails; it is
// false when the tables were already there. Null nodes are skipped.
bool CDBDatabaseADO::CreateTables(const NodeList& nodes, bool drop_first, bool& created) {
  created = false;
  if (drop_first && !DropTables(nodes)) return false;
  ado::Connection* connection = CatalogConnection();
  if (connection == nullptr) return false;
  ado::Catalog catalog(*connection);
  try {
    for (const CERNode* node : nodes) {
      if (node == nullptr) continue;
      const std::string name = node->GetName();
      if (!catalog.HasTable(name)) {
        catalog.AppendTable(name, node->GetComment());
        created = true;
      }
      AddColumns(catalog, name, *node);
    }
    // A second pass, because a relation may name a parent that stands later in the list. By now
    // the tables and columns of the first pass exist.
    for (const CERNode* node : nodes) {
      if (node != nullptr) AddRelations(catalog, node->GetName(), *node);
    }
    catalog.Flush();
    return true;
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    return false;
  }
}

// Makes one table with its columns but no relations. Without a node the table gets neither columns
// nor a comment. Unlike CreateTables it does not look for an existing table first.
bool CDBDatabaseADO::CreateTable(const CStringEx& name, CERNode* node) {
  ado::Connection* connection = CatalogConnection();
  if (connection == nullptr) return false;
  ado::Catalog catalog(*connection);
  try {
    catalog.AppendTable(name, node != nullptr ? std::string(node->GetComment()) : std::string());
    if (node != nullptr) AddColumns(catalog, name, *node);
    catalog.Flush();
    return true;
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    return false;
  }
}

// Say A is listed before B and B refers to A. The first pass is refused A and deletes B; the
// second deletes A and ends the call. The loop must end, because it repeats only after a pass that
// removed at least one table. Names that are not in the database are passed over.
bool CDBDatabaseADO::DropTables(const NodeList& nodes) {
  ado::Connection* connection = CatalogConnection();
  if (connection == nullptr) return false;
  ado::Catalog catalog(*connection);
  try {
    // Tables that others still refer to go in a later pass; a pass that
    // deletes nothing ends the call with the error that stopped it.
    for (;;) {
      bool incomplete = false;
      bool deleted = false;
      std::optional<ado::Error> refusal;
      for (const CERNode* node : nodes) {
        if (node == nullptr) continue;
        const std::string name = node->GetName();
        if (!catalog.HasTable(name)) continue;
        try {
          catalog.DeleteTable(name);
          deleted = true;
        } catch (const ado::Error& error) {
          // A table that vanished since the check counts as deleted. Only the general failure is
          // taken as "still referred to" and tried again; another error leaves the loop at once
          // for the outer catch.
          if (error.GetHResult() == ado::kItemNotFound) continue;
          if (error.GetHResult() != ado::kFail) throw;
          incomplete = true;
          refusal = error;
        }
      }
      if (!incomplete) return true;
      // `refusal` is set wherever `incomplete` is, so it holds a value here.
      if (!deleted) throw *refusal;
    }
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    return false;
  }
}

// A table that does not exist counts as dropped.
bool CDBDatabaseADO::DropTable(const CStringEx& name) {
  ado::Connection* connection = CatalogConnection();
  if (connection == nullptr) return false;
  ado::Catalog catalog(*connection);
  try {
    if (catalog.HasTable(name)) catalog.DeleteTable(name);
    return true;
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    return false;
  }
}

// Needs the server's connection to be open already. The database owns the cursor; end it with
// CloseCursor and not with delete.
CDBCursor* CDBDatabaseADO::CreateCursor() {
  CDBServerADO* server = GetADOServer();
  if (server == nullptr || !server->GetConnection().IsOpen()) {
    SetError(DB_ERR_DATABASE_NOT_INITIALISED);
    return nullptr;
  }
  auto cursor = std::unique_ptr<CDBCursorADO>(new (std::nothrow) CDBCursorADO(this));
  if (!cursor) {
    SetError(DB_ERR_ALLOCMEM);
    return nullptr;
  }
  return Adopt(std::move(cursor));
}

// The pointer is first only compared with the entries of the list. One that is null, already
// closed or from another database is refused before anything is read through it.
bool CDBDatabaseADO::CloseCursor(CDBCursor* cursor) {
  bool ours = false;
  for (const auto& entry : GetCursorList()) ours = ours || entry.get() == cursor;
  if (!ours) {
    SetError(DB_ERR_INVALID_OBJECT);
    SetNativeError(0);
    return false;
  }
  // The cast holds because CreateCursor puts cursors of this class into the list. The recordset is
  // closed before RemoveCursor takes the cursor out.
  static_cast<CDBCursorADO*>(cursor)->CloseRecordset();
  return RemoveCursor(cursor);
}

// Runs a statement for its effect; rows are read through a cursor instead.
bool CDBDatabaseADO::ExecuteSQL(const CStringEx& statement) {
  CDBServerADO* server = GetADOServer();
  try {
    if (server == nullptr || !server->GetConnection().IsOpen()) {
      throw ado::Error(ado::kClosed, kSource, "The connection is closed.");
    }
    // The driver side gets UTF-8, so ANSI text is converted by way of wide characters. This comes
    // before the date rewriting, which looks at single bytes: in UTF-8 no byte of a longer
    // character can be mistaken for a quote or "#".
    const CStringEx text(statement.IsUtf8()
                             ? std::string(statement)
                             : WideToMultiByte(MultiByteToWide(statement, CodePage::kAnsi), CodePage::kUtf8));
    server->GetConnection().Get()->Execute(RewriteDateLiterals(text));
    return true;
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    return false;
  }
}

// Inserts one row from named values, which are handed over as text. With no values there is
// nothing to insert and the call succeeds.
bool CDBDatabaseADO::InsertRecord(const CStringEx& table, const CDBFieldValues& values) {
  CDBServerADO* server = GetADOServer();
  if (server == nullptr) {
    SetError(DB_ERR_SERVER_NOT_INITIALISED);
    return false;
  }
  // Only the fields are read: the row goes in by a bound INSERT.
  CDBRecordsetADO recordset(server->GetConnection());
  recordset.OpenTableWhere(table, {std::string()}, {});
  if (values.empty()) return true;
  try {
    if (!recordset.IsOpen()) throw recordset.GetLastError();
    recordset.AddNew();
    for (const auto& [name, value] : values) {
      // SetText reports by its result; throwing the recordset's error brings it to the one catch
      // below, and Update is then never reached, so no part of the row is stored.
      if (!recordset.SetText(value.GetText(), name, 0)) throw recordset.GetLastError();
    }
    recordset.Update();
    return true;
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    return false;
  }
}

// Writes a stone's fields as an insert, or as an update or delete of the rows whose key fields
// match. Finding no matching row is a success. A stone without fields does nothing, and a
// processing type other than these three is refused.
bool CDBDatabaseADO::WriteRecord(const CStringEx& table, const CDBStone* stone) {
  if (stone == nullptr) {
    SetError(DB_ERR_INVALID_OBJECT);
    return false;
  }
  if (stone->GetFieldCount() == 0) return true;
  const auto type = static_cast<DBProcessingType>(stone->GetProcessingType());
  if (type != DBProcessingType::kInsert && type != DBProcessingType::kUpdate && type != DBProcessingType::kDelete) {
    SetError(DB_ERR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  CDBServerADO* server = GetADOServer();
  if (server == nullptr) {
    SetError(DB_ERR_SERVER_NOT_INITIALISED);
    return false;
  }
  CDBRecordsetADO recordset(server->GetConnection());
  // Opened first for the column types, which decide below how each key can be used.
  recordset.OpenTableWhere(table, {std::string()}, {});
  try {
    if (!recordset.IsOpen()) throw recordset.GetLastError();
    ado::Recordset& rows = *recordset.Get();
    if (type != DBProcessingType::kInsert) {
      // The server narrows the rows by the keys that it compares as this
      // engine does (whole numbers and texts); each row is compared by value
      // here again. An empty key also matches NULL, which the server's
      // equality would not keep.
      std::vector<std::string> columns;
      std::vector<ado::Value> values;
      for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
        const CDBStoneField* field = stone->GetField(i);
        if (field == nullptr || !field->FieldIsKey || field->GetValue().GetText().empty()) continue;
        const ado::FieldInfo& column = rows.GetField(rows.FindField(field->GetFieldName()));
        const auto column_type = static_cast<AdoType>(column.type);
        const ValueCategory category = GetValueTypeCategory(column_type);
        // A key for a whole-number column is sent to the server only if its converted value is not
        // a double. Boolean, floating and date keys are not sent either; they are left to the
        // comparison in `matches`.
        const bool whole_number = category == ValueCategory::kInteger && column_type != AdoType::kBoolean &&
                                  AdoValueOf(field->GetValue(), column.type).type != ado::Value::kDouble;
        if (!whole_number && category != ValueCategory::kText) continue;
        columns.push_back(column.name);
        values.push_back(AdoValueOf(field->GetValue(), column.type));
      }
      // The second opening fetches the rows to walk. When no key was fit for the server, both
      // lists are empty and `matches` alone decides.
      recordset.OpenTableWhere(table, columns, values);
      if (!recordset.IsOpen()) throw recordset.GetLastError();
    }
    if (type == DBProcessingType::kInsert) {
      recordset.AddNew();
      for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
        const CDBStoneField* field = stone->GetField(i);
        // Fields without an expression are not set. Key fields are written here like the others,
        // since the row is new.
        if (field == nullptr || !field->HasExpression()) continue;
        if (!recordset.SetText(field->GetValue().GetText(), field->GetFieldName(), 0)) throw recordset.GetLastError();
      }
      recordset.Update();
      return true;
    }
    // The key fields with their columns.
    std::vector<std::pair<const CDBStoneField*, int32_t>> keys;
    // The column positions are looked up once here and not again for each row.
    for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
      const CDBStoneField* field = stone->GetField(i);
      if (field != nullptr && field->FieldIsKey) keys.emplace_back(field, rows.FindField(field->GetFieldName()));
    }
    // A row matches when each of its key fields does; the first that differs ends the comparison.
    const auto matches = [&] {
      for (const auto& [field, column] : keys) {
        CTypedValue row_value;
        const int32_t column_type = rows.GetField(column).type;
        const ado::Value& cell = rows.GetValue(column);
        SetFromAdoValue(row_value, cell, column_type);
        // Taken from the raw cell, because the converted value no longer shows whether it was
        // NULL.
        const bool null = cell.type == ado::Value::kNull || cell.type == ado::Value::kEmpty;
        if (!SameValue(field->GetValue(), row_value, null, column_type)) return false;
      }
      return true;
    };
    // Moves only when there is a row to stand on; an empty set goes straight past the loop.
    if (rows.GetRecordCount() > 0) recordset.MoveFirst();
    while (!recordset.IsEOF()) {
      if (!matches()) {
        recordset.MoveNext();
        continue;
      }
      if (type == DBProcessingType::kDelete) {
        // The row leaves the set; the next one takes its place.
        if (!recordset.Delete()) throw recordset.GetLastError();
        continue;
      }
      for (size_t i = 0; i < stone->GetFieldCount(); ++i) {
        const CDBStoneField* field = stone->GetField(i);
        // An update leaves the key fields alone, as well as fields without an expression.
        if (field == nullptr || field->FieldIsKey || !field->HasExpression()) continue;
        const CStringEx text = field->GetValue().GetText();
        // An empty text leaves the column as it is, so an update changes only fields that carry a
        // value.
        if (text.empty()) continue;
        if (!recordset.SetText(text, field->GetFieldName(), 0)) throw recordset.GetLastError();
      }
      // The row is stored before moving on. The walk continues to the end, as several rows may
      // match.
      rows.Update();
      recordset.MoveNext();
    }
    return true;
  } catch (const ado::Error& error) {
    SetAdoError(error_, error);
    return false;
  }
}

// A name goes through the connection's FoldName before it is quoted. One that contains a quote
// character or "[", or one asked for while there is no connection object, is quoted by the base
// class as given.
CStringEx CDBDatabaseADO::QuoteName(const CStringEx& name) const {
  const CDBServerADO* server = GetADOServer();
  if (server == nullptr || server->GetConnection().Get() == nullptr ||
      name.find_first_of("\"`[") != std::string::npos) {
    return CDBDatabase::QuoteName(name);
  }
  return CDBDatabase::QuoteName(CStringEx(server->GetConnection().Get()->FoldName(name)));
}

void CDBDatabaseADO::SetNativeError(int32_t native_code) {
  error_.SetNativeCode(native_code);
  error_.SetText("");
}

CDBCursorADO::CDBCursorADO(CDBDatabaseADO* database) : CDBCursor(DBEngine::kADO, database) {}

// Closing comes first: it may store a pending edit, for which the database must still be attached.
CDBCursorADO::~CDBCursorADO() {
  CloseRecordset();
  LeaveDatabase();
  recordset_.Release();
}

// An edit that was begun is stored and not dropped. If the store is refused, the error is recorded
// and the result is false, yet the recordset is closed all the same and that edit is gone.
bool CDBCursorADO::CloseRecordset() {
  bool stored = true;
  if (recordset_.HasPendingEdit()) {
    try {
      recordset_.Update();
    } catch (const ado::Error& error) {
      stored = Failed(error);
    }
  }
  recordset_.Close();
  return stored;
}

// Like Failed, always returns false, so that a method can record the error and leave in one
// statement.
bool CDBCursorADO::NotOpen() {
  SetError(DB_ERR_CURSOR_NOT_INITIALISED);
  return false;
}

bool CDBCursorADO::Failed(const ado::Error& error) {
  SetAdoError(error_, error);
  return false;
}

// For recordset calls that report by their result: the error is then found in the recordset and is
// copied to the cursor.
bool CDBCursorADO::FailedRecordset() { return Failed(recordset_.GetLastError()); }

// Only stores the text; Open runs it. The old recordset is closed, so a false result means that
// its pending edit could not be stored, while the new statement is set in either case.
bool CDBCursorADO::SetStatement(const CStringEx& statement) {
  statement_ = statement;
  return CloseRecordset();
}

int32_t CDBCursorADO::GetFieldCount() { return IsOpen() ? recordset_.GetFieldCount() : 0; }

bool CDBCursorADO::GetFieldName(int32_t index, CStringEx& name) {
  if (!IsOpen()) return NotOpen();
  CDBFieldInfo info;
  if (!recordset_.GetFieldInfo(index, info)) return FailedRecordset();
  name = info.name;
  return true;
}

bool CDBCursorADO::GetFieldTypeByName(const char* name, int32_t& type) {
  if (!IsOpen()) return NotOpen();
  CDBFieldInfo info;
  if (!recordset_.GetFieldInfo(CStringEx(name), info)) return FailedRecordset();
  type = info.type;
  return true;
}

bool CDBCursorADO::GetFieldType(int32_t index, int32_t& type) {
  if (!IsOpen()) return NotOpen();
  CDBFieldInfo info;
  if (!recordset_.GetFieldInfo(index, info)) return FailedRecordset();
  type = info.type;
  return true;
}

// Finds the column and leaves the rest to the overload by index. That one handles its own errors,
// so the catch here is for a name that FindField does not accept.
bool CDBCursorADO::GetFieldValue(const char* name, CTypedValue& value) {
  if (!IsOpen()) return false;
  try {
    return GetFieldValue(recordset_.Get()->FindField(name), value);
  } catch (const ado::Error& error) {
    return Failed(error);
  }
}

bool CDBCursorADO::GetFieldValue(int32_t index, CTypedValue& value) {
  if (!IsOpen()) return NotOpen();
  // Valid positions run from 0 to the field count less one.
  if (index < 0 || index >= GetFieldCount()) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  try {
    const ado::Recordset& rows = *recordset_.Get();
    // The column's type goes along with the raw cell, since both are needed to set the value.
    SetFromAdoValue(value, rows.GetValue(index), rows.GetField(index).type);
    return true;
  } catch (const ado::Error& error) {
    return Failed(error);
  }
}

// Changes the current row only in memory. The edit is pending until MoveNext, or CloseRecordset on
// a new statement, Open or the destructor, stores it.
bool CDBCursorADO::SetFieldValue(const char* name, const CTypedValue& value) {
  if (!IsOpen()) return NotOpen();
  int32_t type = 0;
  // The type itself is not used; the lookup makes an unknown name fail before anything is changed.
  if (!GetFieldTypeByName(name, type)) return false;
  if (!recordset_.SetText(value.GetText(), CStringEx(name), 0)) return FailedRecordset();
  return true;
}

bool CDBCursorADO::SetFieldValue(int32_t index, const CTypedValue& value) {
  if (!IsOpen()) return NotOpen();
  if (index < 0 || index >= GetFieldCount()) {
    SetError(DB_ERR_INDEX_OUT_OF_SCOPE);
    return false;
  }
  CDBFieldInfo info;
  if (!recordset_.GetFieldInfo(index, info)) return FailedRecordset();
  // Continues by name, so both overloads write in the same way.
  return SetFieldValue(info.name.c_str(), value);
}

// Adds one row and stores it at once, unlike SetFieldValue. No values means success, whether the
// cursor is open or not.
bool CDBCursorADO::InsertRow(const CDBFieldValues& values) {
  if (values.empty()) return true;
  if (!IsOpen()) return NotOpen();
  try {
    recordset_.AddNew();
    for (const auto& [name, value] : values) {
      if (!recordset_.SetText(value.GetText(), name, 0)) throw recordset_.GetLastError();
    }
    recordset_.Update();
    return true;
  } catch (const ado::Error& error) {
    // Takes back the half-filled row. Left pending, it would be stored by the next MoveNext or
    // CloseRecordset.
    recordset_.CancelUpdate();
    return Failed(error);
  }
}

bool CDBCursorADO::ReservedOperation(void* /*argument*/) { return NotImplemented(); }

// Runs the procedure on the server's connection, with this cursor's recordset taking the rows. The
// result says whether that recordset is open afterwards, not only that no error was thrown.
bool CDBCursorADO::ExecuteProcedure(const CStringEx& procedure, const std::vector<CProcedureParameter>& parameters) {
  auto* database = static_cast<CDBDatabaseADO*>(GetDatabase());
  if (database == nullptr || database->GetADOServer() == nullptr) return NotOpen();
  try {
    recordset_.ExecuteProcedure(procedure, database->GetADOServer()->GetConnection(), parameters);
  } catch (const ado::Error& error) {
    return Failed(error);
  }
  return recordset_.IsOpen();
}

// Runs the stored statement. A pending edit of the previous recordset is stored first; if that
// fails, nothing new is opened and the recorded error is the one from that edit.
bool CDBCursorADO::Open() {
  auto* database = static_cast<CDBDatabaseADO*>(GetDatabase());
  if (database == nullptr || database->GetADOServer() == nullptr) return NotOpen();
  if (!CloseRecordset()) return false;
  try {
    // A statement of one whole table can be written back by key.
    static const std::regex whole_table(R"(^\s*select\s+\*\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\s*;?\s*$)",
                                        std::regex::icase);
    std::smatch match;
    // A named copy is needed: `match` points into the text, which has to outlive it.
    const std::string text = statement_;
    if (std::regex_match(text, match, whole_table)) {
      recordset_.OpenTable(CStringEx(match[1].str()), database->GetADOServer()->GetConnection());
      return true;
    }
    // Date literals are rewritten only here, as the whole-table form cannot contain one.
    recordset_.OpenStatement(RewriteDateLiterals(statement_), database->GetADOServer()->GetConnection(), 1);
  } catch (const ado::Error& error) {
    return Failed(error);
  }
  return recordset_.IsOpen();
}

int32_t CDBCursorADO::GetRowCount() { return IsOpen() ? recordset_.GetRowCount() : 0; }

// Returns whether there is a row to read. An empty set gives false without recording an error; so
// does MoveNext at the end.
bool CDBCursorADO::MoveFirst() {
  if (!IsOpen()) return NotOpen();
  try {
    recordset_.MoveFirst();
  } catch (const ado::Error& error) {
    return Failed(error);
  }
  return !recordset_.IsEOF();
}

bool CDBCursorADO::MoveNext() {
  if (!IsOpen()) return NotOpen();
  // At the end there is no step to make, so repeated calls stay there and keep returning false.
  if (recordset_.IsEOF()) return false;
  try {
    recordset_.MoveNext();  // stores a pending change first
  } catch (const ado::Error& error) {
    return Failed(error);
  }
  return !recordset_.IsEOF();
}

// The names come in column order. If one cannot be read, those before it remain in the list
// although the result is false.
bool CDBCursorADO::GetFieldNames(std::vector<CStringEx>& names) {
  names.clear();
  if (!IsOpen()) return NotOpen();
  for (int32_t i = 0; i < GetFieldCount(); ++i) {
    CDBFieldInfo info;
    if (!recordset_.GetFieldInfo(i, info)) return FailedRecordset();
    names.emplace_back(info.name);
  }
  return true;
}

void CDBCursorADO::SetNativeError(int32_t native_code) {
  error_.SetNativeCode(native_code);
  error_.SetText("");
}

// Gives null when memory runs out. The caller owns the server and must call Initialise before a
// database of it can be opened.
CDBServer* CreateDBServerADO(const CStringEx& provider, const CStringEx& user, const CStringEx& password) {
  return new (std::nothrow) CDBServerADO(provider, user, password);
}

}  // namespace vexo
