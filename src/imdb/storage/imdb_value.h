#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexo::imdb {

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

}  // namespace vexo::imdb
