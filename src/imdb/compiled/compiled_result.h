#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/storage/imdb_value.h"
#include "imdb/storage/result.h"

namespace vexo::imdb::compiled {

class CImdbCompiledSql;

// A compiled run's result set as the facade reads it. The set stays where
// the engine made it, on the private heap, and is read in place; its owner
// frees it. Materialize copies the values and has the owner free the set
// before the private heap goes.
class CImdbCompiledResult : public CImdbResult {
 public:
  CImdbCompiledResult(CImdbCompiledSql& owner, const CImdbCursor& set);

  [[nodiscard]] size_t RowCount() const override;
  [[nodiscard]] size_t ColumnCount() const override { return names_.size(); }
  [[nodiscard]] const char* ColumnName(size_t column) const override { return names_[column].c_str(); }
  [[nodiscard]] int32_t ColumnType(size_t column) const override { return types_[column]; }
  [[nodiscard]] const void* RowAt(size_t row) const override;
  [[nodiscard]] ImdbValue Value(size_t row, size_t column) const override;
  const char* Bytes(size_t row, size_t column, uint32_t* length) const override;
  void Materialize() override;

  // Whether the values are copies, so that the set is no longer the owner's.
  [[nodiscard]] bool Materialized() const { return set_ == nullptr; }

 private:
  CImdbCompiledSql& owner_;
  const CImdbCursor* set_;
  std::vector<std::string> names_;
  std::vector<int32_t> types_;
  ImdbRows copies_;
  mutable std::string number_;  // the text of a number that stands in a column of texts
};

}  // namespace vexo::imdb::compiled
