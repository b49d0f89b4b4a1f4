/*
 * Expands date patterns with German names. The constructor splits the ticks into fields once, and
 * the name getters and the pattern scan read only those fields. The scan walks the pattern from
 * left to right, takes the first table entry that fits at the current place and copies what fits
 * none. For 5 March 2024 "D. MONTH YYYY" gives "5. März 2024".
 */
#include "foundation/date_pattern_format.h"

#include <algorithm>
#include <array>

#include "foundation/number_text.h"

namespace vexo {
namespace {

struct MonthNames {
  std::string_view full;
  std::string_view short_name;
};

constexpr std::array<MonthNames, 12> kMonthNames = {{
    {"Januar", "JAN"},
    {"Februar", "FEB"},
    {"März", "MÄR"},
    {"April", "APR"},
    {"Mai", "MAY"},  // MAY, not MAI: stored layouts show it so
    {"Juni", "JUN"},
    {"Juli", "JUL"},
    {"August", "AUG"},
    {"September", "SEP"},
    {"Oktober", "OKT"},
    {"November", "NOV"},
    {"Dezember", "DEZ"},
}};

// By weekday number, 1 Sunday to 7 Saturday.
constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                           "Donnerstag", "Freitag", "Samstag"};

enum class Field {
  kYear4,
  kYear2,
  kMonthName,
  kShortMonthName,
  kMonth2,
  kMonth,
  kWeekday,
  kDay2,
  kDay,
  kHour2,
  kHour,
  kMinute2,
  kMinute,
  kSecond2,
  kSecond
};

// Letters are compared case-sensitively, so MM is the month and mm the minute. In the table a
// longer run must stand before its own prefix: with YY ahead of YYYY, the pattern "YYYY" would
// give "2424" for 2024.
struct PatternLetter {
  std::string_view letters;
  Field field;
};

// Where several start at one place, the first in this order wins.
constexpr std::array<PatternLetter, 15> kPatternLetters = {{
    {"YYYY", Field::kYear4},
    {"YY", Field::kYear2},
    {"MONTH", Field::kMonthName},
    {"MON", Field::kShortMonthName},
    {"MM", Field::kMonth2},
    {"M", Field::kMonth},
    {"DAY", Field::kWeekday},
    {"DD", Field::kDay2},
    {"D", Field::kDay},
    {"hh", Field::kHour2},
    {"h", Field::kHour},
    {"mm", Field::kMinute2},
    {"m", Field::kMinute},
    {"ss", Field::kSecond2},
    {"s", Field::kSecond},
}};

}  // namespace

// Fractions of a second and the weekday are not kept; GetWeekdayName works the weekday out again
// from the date.
CDatePatternFormat::CDatePatternFormat(CDateTime date) {
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, date.GetTicks());
  year_ = parts.year;
  month_ = parts.month;
  day_ = parts.day;
  hour_ = parts.hour;
  minute_ = parts.minute;
  second_ = parts.second;
}

std::string_view CDatePatternFormat::GetMonthName() const {
  return month_ >= 1 && month_ <= 12 ? kMonthNames[static_cast<size_t>(month_ - 1)].full : std::string_view();
}

std::string_view CDatePatternFormat::GetShortMonthName() const {
  return month_ >= 1 && month_ <= 12 ? kMonthNames[static_cast<size_t>(month_ - 1)].short_name : std::string_view();
}

// Joins the fields into ticks and splits them again, because the split derives the weekday from
// the day count. Weekday 1, Sunday, is served by the fallback branch.
std::string_view CDatePatternFormat::GetWeekdayName() const {
  CDateTimeParts parts;
  parts.year = year_;
  parts.month = month_;
  parts.day = day_;
  parts.hour = hour_;
  parts.minute = minute_;
  parts.second = second_;
  CDateTimeParts split;
  FileTimeToDateTimeParts(&split, DateTimePartsToFileTime(parts));
  return split.weekday >= 2 && split.weekday <= 7 ? kWeekdayNames[static_cast<size_t>(split.weekday - 1)]
                                                  : kWeekdayNames[0];
}

CStringEx CDatePatternFormat::ExpandDatePattern(std::string_view pattern) const {
  CStringEx out;
  size_t pos = 0;
  while (pos < pattern.size()) {
    const PatternLetter* match = nullptr;
    for (const PatternLetter& letter : kPatternLetters) {
      // Near the end substr returns a shorter piece, which cannot equal longer letters, so no
      // separate length check is needed.
      if (pattern.substr(pos, letter.letters.size()) == letter.letters) {
        match = &letter;
        break;
      }
    }
    if (match == nullptr) {
      // A lone Y is in no table entry and is copied: "YYY" gives "24Y" for 2024.
      out.push_back(pattern[pos++]);
      continue;
    }
    switch (match->field) {
      case Field::kYear4:
        AppendDecimal(out, year_, 4);
        break;
      case Field::kYear2: {
        CStringEx year;
        AppendDecimal(year, year_, 4);
        // Drops the first two characters of the year's text, so 2024 gives "24"; min keeps the
        // offset inside a shorter text.
        out.append(year, std::min<size_t>(2, year.size()));
        break;
      }
      case Field::kMonthName:
        out.append(GetMonthName());
        break;
      case Field::kShortMonthName:
        out.append(GetShortMonthName());
        break;
      case Field::kMonth2:
      case Field::kMonth:
        // The two-letter and one-letter forms share a branch and differ only in the width, 2 for
        // padding and 0 for none. Day, hour, minute and second below work the same way.
        AppendDecimal(out, month_, match->field == Field::kMonth2 ? 2 : 0);
        break;
      case Field::kWeekday:
        out.append(GetWeekdayName());
        break;
      case Field::kDay2:
      case Field::kDay:
        AppendDecimal(out, day_, match->field == Field::kDay2 ? 2 : 0);
        break;
      case Field::kHour2:
      case Field::kHour:
        AppendDecimal(out, hour_, match->field == Field::kHour2 ? 2 : 0);
        break;
      case Field::kMinute2:
      case Field::kMinute:
        AppendDecimal(out, minute_, match->field == Field::kMinute2 ? 2 : 0);
        break;
      case Field::kSecond2:
      case Field::kSecond:
        AppendDecimal(out, second_, match->field == Field::kSecond2 ? 2 : 0);
        break;
    }
    // Advances by the length of the letters, not of the inserted text, which may be longer or
    // shorter.
    pos += match->letters.size();
  }
  return out;
}

}  // namespace vexo
