#pragma once

#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo::imdb {
class CImdb;
}

namespace vexo::engine {

// One key of a lookup: the key column of a translation record and the value
// it must hold.
struct CKeyValuePair {
  CStringEx column;
  CTypedValue value;
};

// The project's key mapping: an XML file of translation tables
// (tables/table with a "name" attribute, holding record elements), loaded
// into a private XML table of the in-memory database and asked with the XML
// query language when a key field is replaced. It works whatever engine the
// project's databases use.
class CKeyMappingTable {
 public:
  CKeyMappingTable();
  ~CKeyMappingTable();
  CKeyMappingTable(const CKeyMappingTable&) = delete;
  CKeyMappingTable& operator=(const CKeyMappingTable&) = delete;

  // Loads `fileName` from `folder` (a stored path). False for an empty file
  // name; true otherwise, also when the file could not be loaded: the
  // lookups then fail with the reason.
  bool Load(const CStringEx& folder, const CStringEx& fileName);
  bool Drop();
  // The result column of the records of table `tableName` whose key columns
  // hold the keys' values, joined when several records match. A lookup
  // without a match still succeeds, with an empty value and the reason in
  // GetLastError.
  bool Lookup(const CStringEx& tableName, const CStringEx& resultColumn, const std::vector<CKeyValuePair>& keys,
              CTypedValue& value);
  [[nodiscard]] const CStringEx& GetLastError() const { return lastError_; }
  [[nodiscard]] const CStringEx& GetPath() const { return path_; }

 private:
  std::unique_ptr<imdb::CImdb> database_;
  CStringEx path_;
  CStringEx lastError_;
  CStringEx tableName_;
  CStringEx loadError_;  // why the file is not there; empty when it is
};

}  // namespace vexo::engine
