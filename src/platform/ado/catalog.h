#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ado/ado.h"

// The schema side of the data-access layer: tables, columns, keys and indexes
// of an open connection, looked up through the driver's catalog calls and
// made with the product's own statements. Failures are thrown as ado::Error.
namespace vexo::ado {

struct ColumnDefinition {
  std::string name;
  int32_t type = 0;  // a type code of the data-source interface; 0 has no column type
  int32_t size = 0;  // characters or bytes for the types with a size; 0 for none
  bool nullable = false;
  bool fixed = false;
  std::string description;
};

enum class KeyType : int32_t { kPrimary = 1, kForeign = 2, kUnique = 3 };

// Rules of a foreign key: 0 none, 1 cascade, 2 set null, 3 set default.
struct KeyDefinition {
  std::string name;
  KeyType type = KeyType::kPrimary;
  std::vector<std::string> columns;
  std::string related_table;
  std::vector<std::string> related_columns;
  int32_t delete_rule = 0;
  int32_t update_rule = 0;
};

struct IndexDefinition {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
};

// One catalog for one schema call. SQLite can neither add a constraint to a
// table nor make a table without columns, so there tables and their keys are
// collected and written by Flush, an existing table being rebuilt with its
// rows when it gains keys. Look-ups see what is collected. On PostgreSQL,
// names are folded as an unquoted name would be, and a primary key is stored
// under a name of its table, as key names are per schema there.
class Catalog {
 public:
  explicit Catalog(Connection& connection);
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  [[nodiscard]] bool HasTable(const std::string& table);
  [[nodiscard]] bool HasColumn(const std::string& table, const std::string& column);
  [[nodiscard]] bool HasPrimaryKey(const std::string& table);
  // A key or an index of that name on the table.
  [[nodiscard]] bool HasKey(const std::string& table, const std::string& name);

  void AppendTable(const std::string& table, const std::string& description);
  void AppendColumn(const std::string& table, const ColumnDefinition& column);
  // A foreign key whose related columns are no primary or unique key of the
  // related table is refused, as the server would refuse it.
  void AppendKey(const std::string& table, const KeyDefinition& key);
  void AppendIndex(const std::string& table, const IndexDefinition& index);
  // A table that others still refer to gives kFail.
  void DeleteTable(const std::string& table);
  // Writes what was collected.
  void Flush();

 private:
  struct Pending {
    std::string table;
    bool exists = false;
    std::vector<ColumnDefinition> columns;
    std::vector<KeyDefinition> keys;
    std::vector<IndexDefinition> indexes;
  };

  [[nodiscard]] std::string Fold(const std::string& name) const { return connection_.FoldName(name); }
  [[nodiscard]] std::string ColumnType(const ColumnDefinition& column) const;
  [[nodiscard]] std::string ColumnText(const ColumnDefinition& column) const;
  [[nodiscard]] std::string KeyText(const std::string& table, const KeyDefinition& key) const;
  [[nodiscard]] std::string KeyName(const std::string& table, const KeyDefinition& key) const;
  [[nodiscard]] std::string IndexText(const std::string& table, const IndexDefinition& index) const;
  Pending* FindPending(const std::string& table);
  Pending& PendingFor(const std::string& table);
  // The column sets of the primary key and the unique keys of a table.
  std::vector<std::vector<std::string>> UniqueColumnSets(const std::string& table);
  // The stored statement of a table or an index of SQLite; empty when none.
  std::string StoredStatement(const std::string& type, const std::string& name);
  void Rebuild(const Pending& table);

  Connection& connection_;
  bool sqlite_;
  std::vector<Pending> pending_;
};

}  // namespace vexo::ado
