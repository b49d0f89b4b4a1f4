#pragma once

#include <cstddef>
#include <cstdint>

#include "imdb/storage/imdb_value.h"

namespace vexo::imdb {

// A query's result as the facade and the instance's cursor calls read it:
// rows by their place and values by row and column, both from 0. Whatever
// engine made the result, its values stay readable until it is closed.
class CImdbResult {
 public:
  virtual ~CImdbResult() = default;

  [[nodiscard]] virtual size_t RowCount() const = 0;
  [[nodiscard]] virtual size_t ColumnCount() const = 0;
  [[nodiscard]] virtual const char* ColumnName(size_t column) const = 0;
  // The type token of a table column, or a value kind for a computed one.
  [[nodiscard]] virtual int32_t ColumnType(size_t column) const = 0;
  // An opaque handle of a row, or null past the end.
  [[nodiscard]] virtual const void* RowAt(size_t row) const = 0;
  [[nodiscard]] virtual ImdbValue Value(size_t row, size_t column) const = 0;
  // The bytes of a text or binary value in place, or null for NULL and for
  // numbers; the pointer stays valid while the result is open.
  virtual const char* Bytes(size_t row, size_t column, uint32_t* length) const = 0;
  // Copies what the result reads from table rows or the database's heaps,
  // so that it outlives the stores: the process's last Close calls it.
  virtual void Materialize() = 0;
};

}  // namespace vexo::imdb
