#pragma once

#include <string>
#include <vector>

#include "foundation/ado_type.h"
#include "foundation/date_time.h"
#include "foundation/typed_value.h"

namespace vexo::test {

// One value that every engine must deliver alike: the column's ER type, the
// value's stored text (as a file or a tool writes it; empty with is_null) and
// what the read gives.
struct ReadingCase {
  const char* name;
  AdoType column_type;
  std::string stored;
  bool is_null;
  AdoType expected_type;
  std::string expected_text;  // for texts and long integers
  double expected_number;     // for numbers
  int64_t expected_ticks;     // for dates
};

inline int64_t TicksOf(int year, int month, int day, int hour, int minute, int second) {
  CDateTimeParts parts;
  parts.year = year;
  parts.month = month;
  parts.day = day;
  parts.hour = hour;
  parts.minute = minute;
  parts.second = second;
  return DateTimePartsToFileTime(parts);
}

inline std::vector<ReadingCase> ReadingCases() {
  return {
      {"umlauts", AdoType::kVarChar, "Müller Straße Ärger", false, AdoType::kVarChar, "Müller Straße Ärger", 0, 0},
      {"quote", AdoType::kVarChar, "O'Neil \"x\"", false, AdoType::kVarChar, "O'Neil \"x\"", 0, 0},
      {"decimal", AdoType::kDouble, "12.5", false, AdoType::kDouble, "", 12.5, 0},
      {"negative_decimal", AdoType::kDouble, "-0.125", false, AdoType::kDouble, "", -0.125, 0},
      {"integer", AdoType::kInteger, "42", false, AdoType::kInteger, "", 42, 0},
      {"key_64", AdoType::kBigInt, "9007199254740993", false, AdoType::kVarChar, "9007199254740993", 0, 0},
      {"date_iso", AdoType::kDate, "2006-03-03 14:05:09", false, AdoType::kDate, "", 0, TicksOf(2006, 3, 3, 14, 5, 9)},
      {"date_slashed", AdoType::kDate, "03/04/2006 01:02:03", false, AdoType::kDate, "", 0,
       TicksOf(2006, 3, 4, 1, 2, 3)},
      {"char", AdoType::kChar, "ABC", false, AdoType::kVarChar, "ABC", 0, 0},
      {"long_text", AdoType::kLongVarChar, std::string(5000, 'x') + "ü", false, AdoType::kVarChar,
       std::string(5000, 'x') + "ü", 0, 0},
  };
}

}  // namespace vexo::test
