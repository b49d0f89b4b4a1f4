#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imdb/storage/image_layout.h"

namespace vexo::imdb {

class CImdbInstance;

// A value of a statement run or of a result: NULL, a 64-bit integer, a
// double, a text or a byte string.
struct ImdbValue {
  enum Kind : uint8_t { kNull, kInt, kDouble, kText, kBlob };
  Kind kind = kNull;
  int64_t i = 0;
  double d = 0;
  std::string s;

  static ImdbValue Int(int64_t v) {
    ImdbValue out;
    out.kind = kInt;
    out.i = v;
    return out;
  }
  static ImdbValue Double(double v) {
    ImdbValue out;
    out.kind = kDouble;
    out.d = v;
    return out;
  }
  static ImdbValue Text(std::string v, Kind kind = kText) {
    ImdbValue out;
    out.kind = kind;
    out.s = std::move(v);
    return out;
  }
  [[nodiscard]] bool IsNull() const { return kind == kNull; }
  [[nodiscard]] bool IsNumber() const { return kind == kInt || kind == kDouble; }
  [[nodiscard]] double AsDouble() const { return kind == kInt ? static_cast<double>(i) : d; }
};

// Type tokens of computed result columns.
inline constexpr int32_t kValueInteger = -50;
inline constexpr int32_t kValueDouble = -58;
inline constexpr int32_t kValueString = -49;
inline constexpr int32_t kValueNull = -101;

struct ImdbResultColumn {
  std::string name;
  int32_t typeToken = kValueNull;
};

// A result set: columns and rows of values, one null mark per value. The
// rows are copies, so reading them needs neither the database lock nor the
// tables.
class CImdbCursor {
 public:
  std::vector<ImdbResultColumn> columns;
  std::vector<std::vector<ImdbValue>> rows;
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
