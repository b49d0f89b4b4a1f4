#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imdb/storage/cursor_rows.h"
#include "imdb/storage/image_layout.h"

namespace vexo::imdb {

class CImdbInstance;

// A value of a statement run or of a result: NULL, a 64-bit integer, a
// double, a text or a byte string.
struct ImdbValue {
  enum Kind : uint8_t { kNull, kInt, kDouble, kText, kBlob };
  Kind kind = kNull;
  union {
    int64_t i = 0;  // kInt
    double d;       // kDouble
  };
  std::string s;  // kText, kBlob

  // Written out, so that a const value may be made without an initialiser.
  ImdbValue() noexcept {}  // NOLINT(modernize-use-equals-default)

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

// Rows of values of one width, kept side by side.
class ImdbRows {
 public:
  struct Row {
    ImdbValue* values;
    size_t width;
    ImdbValue& operator[](size_t c) const { return values[c]; }
    [[nodiscard]] size_t size() const { return width; }
    [[nodiscard]] bool empty() const { return width == 0; }
    [[nodiscard]] ImdbValue* begin() const { return values; }
    [[nodiscard]] ImdbValue* end() const { return values + width; }
  };
  struct Iterator {
    ImdbValue* at;
    size_t width;
    Row operator*() const { return {at, width}; }
    Iterator& operator++() {
      at += width;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at != other.at; }
  };

  void SetWidth(size_t width) { width_ = width; }
  [[nodiscard]] size_t Width() const { return width_; }
  [[nodiscard]] size_t size() const { return width_ ? values_.size() / width_ : 0; }
  [[nodiscard]] bool empty() const { return values_.empty(); }
  Row operator[](size_t r) const { return {const_cast<ImdbValue*>(values_.data()) + r * width_, width_}; }
  [[nodiscard]] Iterator begin() const { return {const_cast<ImdbValue*>(values_.data()), width_}; }
  [[nodiscard]] Iterator end() const { return {const_cast<ImdbValue*>(values_.data()) + values_.size(), width_}; }
  void Append(ImdbValue value) { values_.push_back(std::move(value)); }
  void Reserve(size_t rows) { values_.reserve(rows * width_); }
  void Clear() { values_.clear(); }
  // Keeps the rows of `order`, in that order.
  void Reorder(const std::vector<uint32_t>& order) {
    std::vector<ImdbValue> kept;
    kept.reserve(order.size() * width_);
    for (uint32_t r : order)
      for (size_t c = 0; c < width_; ++c) kept.push_back(std::move(values_[r * width_ + c]));
    values_.swap(kept);
  }

 private:
  std::vector<ImdbValue> values_;
  size_t width_ = 0;
};

// A result set: columns and rows of values, one null mark per value. The
// rows are copies, so reading them needs neither the database lock nor the
// tables. A GRAB result also keeps the table rows of its members, which it
// took out of their tables.
//
// A query whose items are table columns alone may refer to its rows instead
// of copying them: then `members` holds the tuples of table rows, `sources`
// the FROM position and column of each result column, and `rows` is empty.
// The result's table locks keep those rows alive until it is closed.
class CImdbCursor : public ImdbCursorRows {
 public:
  struct Source {
    uint32_t position;
    uint32_t column;
  };

  std::vector<ImdbResultColumn> columns;
  ImdbRows rows;
  std::vector<Source> sources;  // empty when the rows are copies

  [[nodiscard]] bool Refers() const { return !sources.empty(); }
  [[nodiscard]] size_t RowCount() const;
  // The value at a row and column, read from the table row when referred.
  [[nodiscard]] ImdbValue Value(size_t row, size_t column) const;
  // The bytes of a text or binary value in place, or null for NULL and for
  // numbers; the pointer stays valid while the result is open.
  const char* Bytes(size_t row, size_t column, uint32_t* length) const;
  // The place of a row for the cursor walk.
  [[nodiscard]] const void* RowAt(size_t row) const;
  // Copies the referred values, so that the result no longer needs its
  // tables.
  void Materialize();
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
  // Lets the results of queries refer to their table rows; only for a
  // caller that keeps the result's table locks until it is closed.
  void ReferToRows(bool refer) { refer_ = refer; }
  void Clear();

 private:
  CImdbInstance& instance_;
  std::unique_ptr<ImdbPrepared> prepared_;
  bool refer_ = false;
};

}  // namespace vexo::imdb
