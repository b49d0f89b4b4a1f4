#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "imdb/storage/instance.h"

namespace vexo::imdb::test {

// A base name that no other test process uses.
std::string UniqueBaseName(const char* what);

enum class IndexKind { kNone, kUnique, kMulti };

struct ColumnSpec {
  const char* name;
  int32_t type;
  uint32_t maxLength = 0;
  IndexKind index = IndexKind::kNone;
};

// Creates a table the way a CREATE TABLE statement leaves it, and enters it
// into the catalog; fails the test when that does not work.
CImdbTable* MakeTable(CImdbInstance& instance, bool shared, const char* name,
                      std::initializer_list<ColumnSpec> columns);

// A shared or private table of `count` rows: id (unique index), grp = id % 4
// (multi-value index) and name = "row" and the id. Empty, or what failed.
std::string FillTable(CImdbInstance& instance, bool shared, const char* name, int64_t count);
// Checks such a table through its chain and both indexes.
std::string CheckTable(CImdbInstance& instance, const char* name, int64_t count);

// Every row that a full scan of the table finds is found through each of its
// single-column indexes, the table counts the rows that its chain holds, and
// the store's heap walks whole. Empty, or what disagrees. Takes the lock.
std::string RowsAgreeWithTheirKeys(CImdbInstance& instance, const char* name);

// Named objects of the database whose full name contains `baseName`.
int CountNamedObjects(const std::string& baseName);

}  // namespace vexo::imdb::test
