#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/typed_value.h"

namespace vexo {

// One value as an engine delivers it: nothing, a number that the engine
// holds as a number, or a text.
struct CEngineValue {
  enum class Kind { kNull, kInteger, kReal, kText };

  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;

  static CEngineValue Null() { return {}; }
  static CEngineValue Integer(int64_t value) { return {Kind::kInteger, value, 0, {}}; }
  static CEngineValue Real(double value) { return {Kind::kReal, 0, value, {}}; }
  static CEngineValue Text(std::string_view value) { return {Kind::kText, 0, 0, value}; }
};

// How an engine's texts are read.
struct CEngineReadForm {
  // NULL gives an empty value; otherwise it reads as an empty text of the
  // column's type (0 for numbers, "" for texts).
  bool null_is_empty = true;
  // A date text may also stand in the user's regional form (texts that the
  // engine itself wrote from regional values).
  bool regional_dates = false;
};

// Turns an engine's value of a column of the given ADO type into a typed
// value; every engine reads through it. Numbers that the engine holds as
// numbers are taken at full precision without regional settings: a fraction
// as a double, an integer as a long, one outside 32 bits as its exact digits
// (text). Texts are read by the column's kind: numbers in the regional form,
// dates as month/day/year or ISO (and regional when the form allows), a
// boolean as itself, and every other type as the whole text (200).
void SetFromEngineValue(CTypedValue& out, const CEngineValue& value, AdoType column_type, const CEngineReadForm& form);

// Reads an ISO date "yyyy-mm-dd", optionally followed by " " or "T" and
// "hh:mm[:ss[.fraction]]"; false when the text is not one.
bool ReadIsoDate(std::string_view text, CDateTime& date);

// A date column's text as the engines read it: ISO, else the engine's own
// month/day/year, else (with `form.regional_dates`) the regional form; an
// empty value when none of them reads it.
void SetDateText(CTypedValue& out, std::string_view text, const CEngineReadForm& form);

}  // namespace vexo
