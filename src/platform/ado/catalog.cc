/*
 * Answers questions about the tables, columns, keys and indexes of an open connection and changes
 * them, using ODBC catalog calls and SQL text built here. On SQLite the Append methods only queue
 * their work per table in pending_, and Flush writes it, because SQLite needs a table's columns to
 * create it and takes constraints only inside its CREATE TABLE statement. On other products each
 * Append runs its statements at once. The lookups therefore consult the queue before the database
 * on SQLite. A new table must be appended before its columns, keys and indexes, and a referenced
 * key before the foreign key that uses it.
 */
#include "platform/ado/catalog.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <map>

namespace vexo::ado {

namespace {

constexpr const char* kSource = "Vexo data access";

// The size test comes first because this form of std::equal would read past the end of a shorter
// b. The casts matter too: tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Doubles each quote, so O'Brien becomes 'O''Brien'. COMMENT ON takes no bound parameters, so its
// text has to be written into the statement.
std::string Literal(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

// Rows of a catalog call, the wanted columns as texts (NULL as empty).
class CatalogRows {
 public:
  // Holds one statement handle for one catalog call: make the call on handle(), pass its result to
  // Check, then read with Fetch. A second catalog call takes a second object.
  explicit CatalogRows(Connection& connection) {
    if (!connection.IsOpen()) throw Error(kClosed, kSource, "The connection is closed.");
    handle_ = connection.GetHandle();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handle_, &statement_))) {
      ThrowDiagnostics(SQL_HANDLE_DBC, handle_, "SQLAllocHandle");
    }
  }
  ~CatalogRows() { SQLFreeHandle(SQL_HANDLE_STMT, statement_); }
  CatalogRows(const CatalogRows&) = delete;
  CatalogRows& operator=(const CatalogRows&) = delete;

  SQLHSTMT handle() const { return statement_; }
  void Check(SQLRETURN result, const char* what) const {
    if (!SQL_SUCCEEDED(result)) ThrowDiagnostics(SQL_HANDLE_STMT, statement_, what);
  }
  // The columns are ODBC's ordinals, counted from 1, and the texts come back in the order asked
  // for: {6, 9} puts column 6 in row[0] and column 9 in row[1]. Keep the list ascending, since
  // some drivers let SQLGetData read only from left to right.
  std::vector<std::vector<std::string>> Fetch(const std::vector<SQLUSMALLINT>& columns) const {
    std::vector<std::vector<std::string>> rows;
    for (;;) {
      const SQLRETURN result = SQLFetch(statement_);
      if (result == SQL_NO_DATA) break;
      Check(result, "SQLFetch");
      std::vector<std::string> row;
      for (const SQLUSMALLINT column : columns) {
        // Holds 1023 bytes and the terminator. A longer value arrives cut, with a result that
        // SQL_SUCCEEDED accepts, so the cut text is kept.
        char text[1024] = {};
        SQLLEN indicator = 0;
        const SQLRETURN got = SQLGetData(statement_, column, SQL_C_CHAR, text, sizeof text, &indicator);
        row.emplace_back(SQL_SUCCEEDED(got) && indicator != SQL_NULL_DATA ? text : "");
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  void* handle_ = nullptr;
  SQLHSTMT statement_ = nullptr;
};

// ODBC declares its input texts as non-const, hence the cast. The pointer lives only as long as
// the string: a temporary, as in Text(Fold(table)), lasts until the end of the full expression and
// so covers the call it is written in.
SQLCHAR* Text(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

std::string ColumnList(const std::vector<std::string>& columns, const Connection& connection) {
  std::string list;
  for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + QuoteName(connection.FoldName(column));
  return list;
}

// Any number outside 1 to 3, 0 included, gives NO ACTION.
const char* RuleText(int32_t rule) {
  switch (rule) {
    case 1:
      return "CASCADE";
    case 2:
      return "SET NULL";
    case 3:
      return "SET DEFAULT";
    default:
      return "NO ACTION";
  }
}

// Takes copies so that it can lower and sort them: {"B", "a"} equals {"A", "b"}, as the order of
// columns does not matter for what a foreign key may refer to.
bool SameColumns(std::vector<std::string> a, std::vector<std::string> b) {
  if (a.size() != b.size()) return false;
  for (std::string& name : a) name = Lower(name);
  for (std::string& name : b) name = Lower(name);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace

// The product is read once here, and the connection is held by reference, so it must outlive the
// catalog.
Catalog::Catalog(Connection& connection) : connection_(connection), sqlite_(connection.IsSqlite()) {
  if (!connection.IsOpen()) throw Error(kClosed, kSource, "The connection is closed.");
}

// The pointer leads into a vector and is no longer valid once another table is queued.
Catalog::Pending* Catalog::FindPending(const std::string& table) {
  for (Pending& pending : pending_) {
    if (SameName(pending.table, table)) return &pending;
  }
  return nullptr;
}

// A table not yet queued is entered as existing, so Flush will alter it rather than create it.
// Only AppendTable enters a new one, which is why it has to come first.
Catalog::Pending& Catalog::PendingFor(const std::string& table) {
  if (Pending* found = FindPending(table); found != nullptr) return *found;
  pending_.push_back(Pending{table, true, {}, {}, {}});
  return pending_.back();
}

bool Catalog::HasTable(const std::string& table) {
  if (sqlite_ && FindPending(table) != nullptr) return true;
  const std::string name = Fold(table);
  CatalogRows rows(connection_);
  // The name is a search pattern in which "_" stands for any character, so asking for a_b may also
  // return axb. Each returned name is therefore compared again, ignoring case only on SQLite.
  rows.Check(SQLTables(rows.handle(), nullptr, 0, nullptr, 0, Text(name), SQL_NTS, Text("TABLE"), SQL_NTS),
             "SQLTables");
  for (const auto& row : rows.Fetch({3})) {
    if (sqlite_ ? SameName(row[0], name) : row[0] == name) return true;
  }
  return false;
}

bool Catalog::HasColumn(const std::string& table, const std::string& column) {
  if (const Pending* pending = sqlite_ ? FindPending(table) : nullptr; pending != nullptr) {
    for (const ColumnDefinition& known : pending->columns) {
      if (SameName(known.name, column)) return true;
    }
    // A table still to be created has no columns but the queued ones; an existing table may have
    // more in the database.
    if (!pending->exists) return false;
  }
  CatalogRows rows(connection_);
  const std::string name = Fold(table);
  rows.Check(SQLColumns(rows.handle(), nullptr, 0, nullptr, 0, Text(name), SQL_NTS, nullptr, 0), "SQLColumns");
  for (const auto& row : rows.Fetch({3, 4})) {
    if ((sqlite_ ? SameName(row[0], name) : row[0] == name) && SameName(row[1], column)) return true;
  }
  return false;
}

bool Catalog::HasPrimaryKey(const std::string& table) {
  if (const Pending* pending = sqlite_ ? FindPending(table) : nullptr; pending != nullptr) {
    for (const KeyDefinition& key : pending->keys) {
      if (key.type == KeyType::kPrimary) return true;
    }
    if (!pending->exists) return false;
  }
  CatalogRows rows(connection_);
  rows.Check(SQLPrimaryKeys(rows.handle(), nullptr, 0, nullptr, 0, Text(Fold(table)), SQL_NTS), "SQLPrimaryKeys");
  // The call gives one row per key column, so a single row proves that there is a key.
  return !rows.Fetch({4}).empty();
}

// Reads the CREATE statement that SQLite keeps for a table or index; empty when there is none of
// that name. NOCASE follows SQLite's own matching of names.
std::string Catalog::StoredStatement(const std::string& type, const std::string& name) {
  Recordset rows;
  rows.Open(connection_, "SELECT sql FROM sqlite_master WHERE type = " + Literal(type) +
                             " AND name = " + Literal(name) + " COLLATE NOCASE");
  if (rows.GetRecordCount() == 0) return {};
  rows.MoveFirst();
  return rows.GetValue(0).text;
}

// Finds keys and indexes alike. SQLite is asked through the queue, the table's statement and the
// stored indexes; other products through their index list and then their foreign keys.
bool Catalog::HasKey(const std::string& table, const std::string& name) {
  if (sqlite_) {
    if (const Pending* pending = FindPending(table); pending != nullptr) {
      for (const KeyDefinition& key : pending->keys) {
        if (SameName(key.name, name)) return true;
      }
      for (const IndexDefinition& index : pending->indexes) {
        if (SameName(index.name, name)) return true;
      }
    }
    // Constraint names live only in the table's statement.
    const std::string statement = Lower(StoredStatement("table", table));
    // Looks for the exact form that KeyText writes, so the two must change together. The quotes
    // keep PK_1 from matching PK_10.
    if (statement.find(Lower("CONSTRAINT " + QuoteName(name) + " ")) != std::string::npos) return true;
    return !StoredStatement("index", name).empty();
  }
  const std::string folded_table = Fold(table);
  // The definition serves only to pass the name through KeyName, which ignores the type:
  // PrimaryKey of table Orders is looked up as Orders_PrimaryKey, folded.
  const std::string wanted = Fold(KeyName(table, KeyDefinition{name, KeyType::kUnique, {}, {}, {}, 0, 0}));
  {
    CatalogRows rows(connection_);
    // Primary and unique keys appear here as well, because PostgreSQL backs each with an index of
    // the same name. Foreign keys have no such index and need the call below.
    rows.Check(
        SQLStatistics(rows.handle(), nullptr, 0, nullptr, 0, Text(folded_table), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK),
        "SQLStatistics");
    for (const auto& row : rows.Fetch({6})) {
      if (SameName(row[0], wanted)) return true;
    }
  }
  CatalogRows rows(connection_);
  // The table goes in as the last name, the referring side, so the rows are the foreign keys it
  // holds and not those that point to it.
  rows.Check(SQLForeignKeys(rows.handle(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                            Text(folded_table), SQL_NTS),
             "SQLForeignKeys");
  for (const auto& row : rows.Fetch({12})) {
    if (SameName(row[0], wanted)) return true;
  }
  return false;
}

// Maps the type codes of the data-source interface to column types that the product understands.
// kByte (17) becomes SMALLINT, which has room for 0 to 255.
std::string Catalog::ColumnType(const ColumnDefinition& column) const {
  const std::string size = std::to_string(column.size);
  switch (column.type) {
    case 2:
    case 16:
    case 17:
      return "SMALLINT";
    case 3:
    case 18:
      return "INTEGER";
    case 19:
    case 20:
      return "BIGINT";
    case 21:
      return "NUMERIC(20)";
    case 4:
      return "REAL";
    case 5:
      return sqlite_ ? "DOUBLE" : "DOUBLE PRECISION";
    case 6:
      // Fits the whole range of a currency value, a 64-bit count of ten-thousandths: the largest,
      // 922337203685477.5807, has 19 digits, four of them after the point.
      return "NUMERIC(19,4)";
    case 14:
    case 131:
    case 139:
      return "NUMERIC";
    case 11:
      return "BOOLEAN";
    case 7:
    case 64:
    case 135:
      return "TIMESTAMP";
    case 133:
      return "DATE";
    case 134:
      return "TIME";
    case 72:
      return "VARCHAR(38)";
    case 128:
    case 204:
    case 205:
      return sqlite_ ? "BLOB" : "BYTEA";
    case 8:
    case 201:
    case 203:
      return "TEXT";
    case 129:
    case 130:
      return column.size > 0 ? "CHAR(" + size + ")" : "TEXT";
    case 200:
    case 202:
      // Without a positive size there is no length to declare, so the column becomes TEXT. Size 50
      // gives VARCHAR(50), or CHAR(50) when fixed.
      if (column.size <= 0) return "TEXT";
      return (column.fixed ? "CHAR(" : "VARCHAR(") + size + ")";
    default:
      throw Error(
          kFail, kSource,
          "The column " + column.name + " has the type " + std::to_string(column.type) + ", which has no column type.");
  }
}

std::string Catalog::ColumnText(const ColumnDefinition& column) const {
  return QuoteName(Fold(column.name)) + " " + ColumnType(column) + (column.nullable ? "" : " NOT NULL");
}

std::string Catalog::KeyName(const std::string& table, const KeyDefinition& key) const {
  // Key names are per schema on PostgreSQL: a table's primary key carries
  // the table's name.
  if (!sqlite_ && key.name == "PrimaryKey") return table + "_" + key.name;
  return key.name;
}

// Gives the same clause for CREATE TABLE, ALTER TABLE and Rebuild. A foreign key with delete rule
// 1 and update rule 0 ends in ON DELETE CASCADE ON UPDATE NO ACTION.
std::string Catalog::KeyText(const std::string& table, const KeyDefinition& key) const {
  std::string text = "CONSTRAINT " + QuoteName(Fold(KeyName(table, key))) + " ";
  switch (key.type) {
    case KeyType::kPrimary:
      return text + "PRIMARY KEY (" + ColumnList(key.columns, connection_) + ")";
    case KeyType::kUnique:
      return text + "UNIQUE (" + ColumnList(key.columns, connection_) + ")";
    case KeyType::kForeign:
      return text + "FOREIGN KEY (" + ColumnList(key.columns, connection_) + ") REFERENCES " +
             QuoteName(Fold(key.related_table)) + " (" + ColumnList(key.related_columns, connection_) + ") ON DELETE " +
             RuleText(key.delete_rule) + " ON UPDATE " + RuleText(key.update_rule);
  }
  return text;
}

std::string Catalog::IndexText(const std::string& table, const IndexDefinition& index) const {
  return std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + QuoteName(Fold(index.name)) + " ON " +
         QuoteName(Fold(table)) + " (" + ColumnList(index.columns, connection_) + ")";
}

void Catalog::AppendTable(const std::string& table, const std::string& description) {
  if (sqlite_) {
    // A table named twice fails when it is written, as the product says.
    pending_.push_back(Pending{table, false, {}, {}, {}});
    return;
  }
  // PostgreSQL accepts a table without columns, so AppendColumn can add them one at a time.
  connection_.Execute("CREATE TABLE " + QuoteName(Fold(table)) + " ()");
  if (!description.empty()) {
    connection_.Execute("COMMENT ON TABLE " + QuoteName(Fold(table)) + " IS " + Literal(description));
  }
}

void Catalog::AppendColumn(const std::string& table, const ColumnDefinition& column) {
  // On SQLite this reports the bad type from the call that named it, not later from Flush.
  static_cast<void>(ColumnType(column));  // an unknown type fails here
  if (sqlite_) {
    PendingFor(table).columns.push_back(column);
    return;
  }
  connection_.Execute("ALTER TABLE " + QuoteName(Fold(table)) + " ADD COLUMN " + ColumnText(column));
  if (!column.description.empty()) {
    connection_.Execute("COMMENT ON COLUMN " + QuoteName(Fold(table)) + "." + QuoteName(Fold(column.name)) + " IS " +
                        Literal(column.description));
  }
}

// Collects the column sets of a table that may serve as the target of a foreign key, queued ones
// first and then those in the database. A set can occur twice, which does no harm to the search in
// AppendKey.
std::vector<std::vector<std::string>> Catalog::UniqueColumnSets(const std::string& table) {
  std::vector<std::vector<std::string>> sets;
  const Pending* pending = FindPending(table);
  if (pending != nullptr) {
    for (const KeyDefinition& key : pending->keys) {
      if (key.type != KeyType::kForeign) sets.push_back(key.columns);
    }
    for (const IndexDefinition& index : pending->indexes) {
      if (index.unique) sets.push_back(index.columns);
    }
  }
  if (pending != nullptr && !pending->exists) return sets;
  {
    CatalogRows rows(connection_);
    // Asked for separately because SQLite makes no index for an INTEGER PRIMARY KEY, so the list
    // of indexes below would miss it.
    rows.Check(SQLPrimaryKeys(rows.handle(), nullptr, 0, nullptr, 0, Text(Fold(table)), SQL_NTS), "SQLPrimaryKeys");
    std::vector<std::string> primary;
    for (const auto& row : rows.Fetch({4})) primary.push_back(row[0]);
    if (!primary.empty()) sets.push_back(primary);
  }
  CatalogRows rows(connection_);
  rows.Check(
      SQLStatistics(rows.handle(), nullptr, 0, nullptr, 0, Text(Fold(table)), SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK),
      "SQLStatistics");
  // The driver gives one row per index column, so rows are gathered by index name: (ux, A) and
  // (ux, B) become one set {A, B}. Taken singly, A would wrongly count as unique.
  std::map<std::string, std::vector<std::string>> indexes;
  for (const auto& row : rows.Fetch({6, 9})) {
    // A row of statistics on the table itself has a NULL index name, which Fetch turns into an
    // empty text.
    if (!row[0].empty()) indexes[row[0]].push_back(row[1]);
  }
  for (auto& [name, columns] : indexes) sets.push_back(std::move(columns));
  return sets;
}

void Catalog::AppendKey(const std::string& table, const KeyDefinition& key) {
  if (!sqlite_) {
    connection_.Execute("ALTER TABLE " + QuoteName(Fold(table)) + " ADD " + KeyText(table, key));
    return;
  }
  // SQLite accepts such a key when the table is created and fails only when rows change later, so
  // the target is checked here. The queue counts, so a primary key appended just before is enough,
  // also for a table that refers to itself.
  if (key.type == KeyType::kForeign) {
    bool unique = false;
    for (const auto& columns : UniqueColumnSets(key.related_table))
      unique = unique || SameColumns(columns, key.related_columns);
    if (!unique) {
      throw Error(kFail, kSource,
                  "The foreign key " + key.name + " refers to columns of " + key.related_table +
                      " that are no primary or unique key.");
    }
  }
  PendingFor(table).keys.push_back(key);
}

void Catalog::AppendIndex(const std::string& table, const IndexDefinition& index) {
  if (sqlite_) {
    PendingFor(table).indexes.push_back(index);
    return;
  }
  connection_.Execute(IndexText(table, index));
}

// Runs at once on every product, without passing through the queue.
void Catalog::DeleteTable(const std::string& table) {
  if (!HasTable(table)) throw Error(kItemNotFound, kSource, "The table " + table + " does not exist.");
  connection_.Execute("DROP TABLE " + QuoteName(Fold(table)));
}

// SQLite cannot add a constraint to an existing table, so a copy with the longer statement takes
// its place. Flush adds new columns first, so the stored statement already has them when it is
// read here.
void Catalog::Rebuild(const Pending& table) {
  // The stored statement gains the new keys; the rows move over to it and
  // the table's indexes are made again.
  const std::string statement = StoredStatement("table", table.table);
  // The first "(" and the last ")" enclose the definitions. The keys go in before the last one,
  // and what follows it, such as WITHOUT ROWID, is kept: ("A" INTEGER) becomes ("A" INTEGER,
  // CONSTRAINT "K" UNIQUE ("A")).
  const size_t open = statement.find('(');
  const size_t close = statement.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) {
    throw Error(kFail, kSource, "The table " + table.table + " cannot be rebuilt.");
  }
  std::string keys;
  for (const KeyDefinition& key : table.keys) keys += ", " + KeyText(table.table, key);
  const std::string temporary = table.table + "_rebuild";
  const std::string rebuilt = "CREATE TABLE " + QuoteName(temporary) + " " + statement.substr(open, close - open) +
                              keys + statement.substr(close);
  // Must be read before the table is dropped, as its indexes vanish with it. Indexes without a
  // statement are those that SQLite makes for constraints, and the new table brings its own.
  std::vector<std::string> indexes;
  {
    Recordset rows;
    rows.Open(connection_, "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = " +
                               Literal(table.table) + " COLLATE NOCASE");
    if (rows.GetRecordCount() > 0) {
      for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext()) indexes.push_back(rows.GetValue(0).text);
    }
  }
  connection_.Execute("PRAGMA foreign_keys = OFF");
  try {
    connection_.Execute("BEGIN");
    connection_.Execute(rebuilt);
    // Copies by position, which works because the new table repeats the old column definitions in
    // the same order.
    connection_.Execute("INSERT INTO " + QuoteName(temporary) + " SELECT * FROM " + QuoteName(table.table));
    connection_.Execute("DROP TABLE " + QuoteName(table.table));
    connection_.Execute("ALTER TABLE " + QuoteName(temporary) + " RENAME TO " + QuoteName(table.table));
    // The stored statements name the original table, so they can run only after the rename.
    for (const std::string& index : indexes) connection_.Execute(index);
    connection_.Execute("COMMIT");
  } catch (const Error&) {
    // ROLLBACK fails too when BEGIN was what failed. Its error is dropped so that the throw below
    // passes on the first one.
    try {
      connection_.Execute("ROLLBACK");
    } catch (const Error&) {
    }
    connection_.Execute("PRAGMA foreign_keys = ON");
    throw;
  }
  connection_.Execute("PRAGMA foreign_keys = ON");
}

void Catalog::Flush() {
  std::vector<Pending> pending;
  // Empties the queue before any statement runs. After an Error the tables not yet reached are
  // neither written nor queued any more.
  pending.swap(pending_);
  for (const Pending& table : pending) {
    const std::string name = QuoteName(table.table);
    if (!table.exists) {
      if (table.columns.empty()) {
        throw Error(kFail, kSource, "The table " + table.table + " has no columns; SQLite cannot make it.");
      }
      std::string parts;
      for (const ColumnDefinition& column : table.columns) parts += (parts.empty() ? "" : ", ") + ColumnText(column);
      // SQLite's grammar wants the table constraints after all column definitions.
      for (const KeyDefinition& key : table.keys) parts += ", " + KeyText(table.table, key);
      connection_.Execute("CREATE TABLE " + name + " (" + parts + ")");
    } else {
      // Columns go in before the keys, since a new key may name a new column.
      for (const ColumnDefinition& column : table.columns) {
        connection_.Execute("ALTER TABLE " + name + " ADD COLUMN " + ColumnText(column));
      }
      if (!table.keys.empty()) Rebuild(table);
    }
    // Comes last because an index may cover columns just added, and the table must by then stand
    // under its final name.
    for (const IndexDefinition& index : table.indexes) connection_.Execute(IndexText(table.table, index));
  }
}

}  // namespace vexo::ado
