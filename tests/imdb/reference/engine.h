#pragma once

// The SQL engine over statement trees that ran the database's SQL before the
// compiled road. It is no part of the system: the road comparisons run the
// same statements on it and on the compiled road.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imdb/storage/cursor_rows.h"
#include "imdb/storage/image_layout.h"
#include "imdb/storage/imdb_value.h"
#include "imdb/storage/result.h"

namespace vexo::imdb {

class CImdbInstance;

// A result set: columns and rows of values, one null mark per value. The
// rows are copies, so reading them needs neither the database lock nor the
// tables. A GRAB result also keeps the table rows of its members, which it
// took out of their tables.
class CImdbCursor : public ImdbCursorRows, public CImdbResult {
 public:
  std::vector<ImdbResultColumn> columns;
  ImdbRows rows;

  [[nodiscard]] size_t RowCount() const override;
  [[nodiscard]] size_t ColumnCount() const override { return columns.size(); }
  [[nodiscard]] const char* ColumnName(size_t column) const override { return columns[column].name.c_str(); }
  [[nodiscard]] int32_t ColumnType(size_t column) const override { return columns[column].typeToken; }
  [[nodiscard]] ImdbValue Value(size_t row, size_t column) const override;
  const char* Bytes(size_t row, size_t column, uint32_t* length) const override;
  [[nodiscard]] const void* RowAt(size_t row) const override;
  void Materialize() override;
};

// A statement made ready: its tables (to be locked) and whether it writes.
struct ImdbPrepared;

class CImdbSqlEngine {
 public:
  explicit CImdbSqlEngine(CImdbInstance& instance);
  ~CImdbSqlEngine();
  CImdbSqlEngine(const CImdbSqlEngine&) = delete;
  CImdbSqlEngine& operator=(const CImdbSqlEngine&) = delete;

  // Analyses a statement. Data definition runs here at once and leaves no
  // statement (`HasStatement` false). Returns 0 with `error` set.
  int Analyze(const char* text, uint32_t* error, uint32_t* position);
  [[nodiscard]] bool HasStatement() const;
  // The tables that the statement reads or changes, each once, in order.
  [[nodiscard]] std::vector<CImdbTable*> Tables() const;
  [[nodiscard]] bool Writes() const;
  // Looks the statement's table names up again, after the lock was let go.
  int ResolveAgain(uint32_t* error);
  // Runs the analysed statement; a query leaves its result in `result`.
  int Execute(std::unique_ptr<CImdbCursor>* result, uint32_t* error);
  void Clear();

 private:
  CImdbInstance& instance_;
  std::unique_ptr<ImdbPrepared> prepared_;
};

}  // namespace vexo::imdb
