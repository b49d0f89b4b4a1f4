#pragma once

// What the steps know of their operands: a column reference read in the
// current row of its FROM position, or a value.

#include <cmath>
#include <cstdint>
#include <limits>

#include "imdb/compiled/engine.h"

namespace vexo::imdb::compiled {

// A column reference resolved against the current rows.
struct ImdbColumnAt {
  const uint8_t* row = nullptr;  // null while the position has no row
  const CImdbTable* table = nullptr;
  uint32_t column = 0;
  uint32_t offset = 0;
  int32_t storageClass = kClassNone;

  [[nodiscard]] bool IsNull() const { return row == nullptr || CImdbEngine::IsColumnNull(row, column); }
  [[nodiscard]] int64_t Integer() const { return CImdbEngine::GetRowInt64(row, offset); }
  [[nodiscard]] double Real() const { return CImdbEngine::GetRowDouble(row, offset); }
  [[nodiscard]] int Bit() const { return CImdbEngine::GetRowBit(row, column); }
  [[nodiscard]] const char* Text(uint32_t* length) const { return CImdbEngine::GetRowString(row, offset, length); }
  [[nodiscard]] bool IsIntegerClass() const { return storageClass == kClassInteger || storageClass == kClassCounter; }
};

inline bool IsColumnRef(const ImdbToken* value) { return value && value->kind == kValueColumn; }
inline bool IsNullValue(const ImdbToken* value) { return value == nullptr || value->kind == kValueNull; }
inline bool IsTextValue(const ImdbToken* value) {
  return value && (value->kind == kValueText || value->kind == kValueXmlText);
}
inline bool IsSubselect(const ImdbToken* value) {
  return value && (value->kind == kValueSubselect || value->kind == kValueCorrelated);
}

inline ImdbColumnAt ColumnAt(const CImdbEngine& engine, const ImdbToken* ref) {
  ImdbColumnAt at;
  at.table = static_cast<const CImdbTable*>(ref->object);
  at.column = static_cast<uint32_t>(ref->column);
  at.row = engine.rowArray[ref->tablePos];
  at.offset = at.table->slotOffset[at.column];
  at.storageClass = static_cast<int32_t>(at.table->storageClass[at.column]);
  return at;
}

// Resolves a subselect operand to its single value, kept in the value cache
// when the subselect reads no outer rows, else in the next value slot;
// other operands stay. False when the run failed.
bool ResolveSingle(CImdbEngine& e, const ImdbToken** operand, int32_t wantedClass);
// The class in which a subselect's values are read beside a column (or a
// value) of a storage class: beside integers, fractions stay doubles.
int32_t SubselectClassBeside(int32_t storageClass);

// Whether an order (negative, 0, positive) satisfies a comparison operator.
int ImdbHolds(int order, int32_t op);
int ImdbOrder(int64_t a, int64_t b);
int ImdbOrder(double a, double b);

// A non-NULL row's column OP value (value OP column when `rowLeft` is
// false), by the column's class; a fraction beside an integer compares as a
// double.
int ImdbCompareRowWithValue(const uint8_t* row, uint32_t column, uint32_t offset, int32_t columnClass,
                            const ImdbToken* value, int32_t op, bool rowLeft);

// A double truncated toward zero into 64 bits; out of range and NaN clamp
// instead of being undefined.
inline int64_t TruncateToInteger(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

inline void SetInteger(ImdbToken* slot, int64_t value) {
  slot->kind = kValueInteger;
  slot->integer = value;
  slot->real = static_cast<double>(value);
}

inline void SetReal(ImdbToken* slot, double value) {
  slot->kind = kValueDouble;
  slot->real = value;
  slot->integer = TruncateToInteger(value);
}

inline void SetBoolean(ImdbToken* slot, bool value) {
  slot->kind = kValueBoolean;
  slot->integer = value ? 1 : 0;
  slot->real = value ? 1.0 : 0.0;
}

// The value class of a value kind, as the subselect readers want it.
inline int32_t ClassOfKind(int32_t kind) {
  switch (kind) {
    case kValueText:
      return kClassText;
    case kValueInteger:
      return kClassInteger;
    case kValueDouble:
      return kClassDouble;
    case kValueBoolean:
      return kClassBoolean;
    default:
      return kClassNone;
  }
}

}  // namespace vexo::imdb::compiled
