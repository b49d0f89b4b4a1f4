/*
 * Converts one value as an engine delivers it (null, integer, real or text) into a typed value
 * that suits the column's type. SetFromEngineValue first branches on the kind; only text goes on
 * to a second choice by the column's category. The small readers at the top share a position that
 * advances as text is consumed, and ReadIsoDate chains them. Dates in another form go to the
 * storage reading and then, if the read form allows it, to the regional one.
 */
#include "database/engine_value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vexo {

namespace {

// Reads exactly count digits; at and out change only on success. From "2024-01" with count 4, out
// becomes 2024 and at moves to the hyphen.
bool ReadDigits(std::string_view text, size_t& at, size_t count, int32_t& out) {
  if (at + count > text.size()) return false;
  int32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  out = value;
  return true;
}

// One or two digits: a field written with or without its leading zero.
bool ReadShortField(std::string_view text, size_t& at, int32_t& out) {
  size_t count = 0;
  while (count < 2 && at + count < text.size() && text[at + count] >= '0' && text[at + count] <= '9') ++count;
  // No digit at all is a failure. A third digit is left unread, so "123" gives 12 and the caller's
  // next check meets the 3.
  return count > 0 && ReadDigits(text, at, count, out);
}

bool Expect(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// In a kSmallInt column 500 becomes a short and 40000 a long. A number beyond 32 bits, such as
// 3000000000, is kept as text so that no digit is lost.
void SetInteger(CTypedValue& out, int64_t number, AdoType column_type) {
  if (column_type == AdoType::kBoolean) {
    out.SetBool(number != 0);
  } else if (column_type == AdoType::kSmallInt && number >= std::numeric_limits<int16_t>::min() &&
             number <= std::numeric_limits<int16_t>::max()) {
    out.SetShort(static_cast<int16_t>(number));
  } else if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()) {
    out.SetLong(static_cast<int32_t>(number));
  } else {
    out.SetString(std::to_string(number));
  }
}

void SetReal(CTypedValue& out, double number, AdoType column_type) {
  const ValueCategory category = GetValueTypeCategory(column_type);
  // An integer column that holds a whole number keeps reading as an integer.
  const bool whole_integer_column = category == ValueCategory::kInteger && column_type != AdoType::kSingle &&
                                    column_type != AdoType::kDecimal && column_type != AdoType::kNumeric &&
                                    column_type != AdoType::kVarNumeric && column_type != AdoType::kBigInt;
  // The limit keeps the cast within range: 5.0 becomes an integer, while 5.5 and 3e9 stay doubles.
  if (whole_integer_column && std::isfinite(number) && std::trunc(number) == number &&
      std::fabs(number) <= 2147483647.0) {
    SetInteger(out, static_cast<int64_t>(number), column_type);
    return;
  }
  out.SetDouble(number);
}

// A text of a numeric column, read in the regional form: a fraction as a
// double, a whole number as an integer.
void SetNumberText(CTypedValue& out, std::string_view text, AdoType column_type) {
  CTypedValue probe{CStringEx(text)};
  const double number = probe.GetDouble();
  if (GetValueTypeCategory(column_type) == ValueCategory::kFloat) {
    out.SetDouble(number);
    return;
  }
  // The bound lies just below 2^63, about 9.22e18, so the cast to int64_t cannot overflow.
  if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18) {
    SetInteger(out, static_cast<int64_t>(number), column_type);
    return;
  }
  out.SetDouble(number);
}

}  // namespace

void SetDateText(CTypedValue& out, std::string_view text, const CEngineReadForm& form) {
  CDateTime date;
  if (ReadIsoDate(text, date)) {
    out.SetDateTime(date);
    return;
  }
  out.SetFromStorageText(text, AdoType::kDate);
  // An empty out is taken as the sign that the storage form did not match.
  if (out.IsEmpty() && form.regional_dates) out.SetFromText(text, AdoType::kDate);
}

bool ReadIsoDate(std::string_view text, CDateTime& date) {
  CDateTimeParts parts;
  size_t at = 0;
  if (!ReadDigits(text, at, 4, parts.year) || !Expect(text, at, '-') || !ReadShortField(text, at, parts.month) ||
      !Expect(text, at, '-') || !ReadShortField(text, at, parts.day)) {
    return false;
  }
  if (at < text.size()) {
    if (text[at] != ' ' && text[at] != 'T') return false;
    ++at;
    if (!ReadShortField(text, at, parts.hour) || !Expect(text, at, ':') || !ReadShortField(text, at, parts.minute)) {
      return false;
    }
    if (at < text.size() && text[at] == ':') {
      ++at;
      if (!ReadShortField(text, at, parts.second)) return false;
      if (at < text.size() && text[at] == '.') {
        // Fraction digits are skipped, not stored: "12:30:05.250" gives second 5.
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
      }
    }
    // Text left over after the time, such as a zone letter, makes the whole read fail.
    if (at != text.size()) return false;
  }
  if (parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.day > 31 || parts.hour > 23 || parts.minute > 59 ||
      parts.second > 59) {
    return false;
  }
  const int64_t ticks = DateTimePartsToFileTime(parts);
  // The conversion can still refuse the parts. date is written only after this check, so a failed
  // read leaves the caller's value alone.
  if (ticks == CDateTime::kInvalidTicks) return false;
  date = CDateTime(ticks);
  return true;
}

void SetFromEngineValue(CTypedValue& out, const CEngineValue& value, AdoType column_type, const CEngineReadForm& form) {
  const ValueCategory category = GetValueTypeCategory(column_type);
  switch (value.kind) {
    case CEngineValue::Kind::kNull:
      // Without null_is_empty, a null reads as 0 in number columns and as an empty text in the
      // others, dates included.
      if (form.null_is_empty) {
        out.Clear();
      } else if (category == ValueCategory::kInteger || category == ValueCategory::kFloat) {
        SetInteger(out, 0, column_type);
      } else {
        out.SetString("");
      }
      return;
    case CEngineValue::Kind::kInteger:
      // A floating-point column stays one, also for a whole number.
      if (category == ValueCategory::kFloat) {
        out.SetDouble(static_cast<double>(value.integer));
      } else {
        SetInteger(out, value.integer, column_type);
      }
      return;
    case CEngineValue::Kind::kReal:
      SetReal(out, value.real, column_type);
      return;
    case CEngineValue::Kind::kText:
      break;
  }
  switch (category) {
    case ValueCategory::kInteger:
      if (column_type == AdoType::kBoolean) {
        out.SetFromText(value.text, AdoType::kBoolean);
      } else {
        SetNumberText(out, value.text, column_type);
      }
      return;
    case ValueCategory::kFloat:
      SetNumberText(out, value.text, column_type);
      return;
    case ValueCategory::kDateTime:
      SetDateText(out, value.text, form);
      return;
    default:
      // Categories without a case of their own take the engine's text unchanged.
      out.SetString(value.text);
      return;
  }
}

}  // namespace vexo
