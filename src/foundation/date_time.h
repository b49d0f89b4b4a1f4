#pragma once

#include <cstdint>
#include <ctime>
#include <limits>
#include <string_view>

#include "foundation/string_ex.h"

namespace vexo {

class CRegionalSettings;
struct CRegionalSettingsRecord;

// A date and time split into its parts. The joiners read the first nine
// fields and ignore day of year and weekday.
struct CDateTimeParts {
  int32_t year = 0;
  int32_t month = 0;  // 1 to 12
  int32_t day = 0;    // 1 to 31
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;
  int32_t microsecond = 0;
  int32_t nanosecond = 0;   // in steps of 100
  int32_t day_of_year = 0;  // 1 for January 1st when split from ticks
  int32_t weekday = 0;      // 1 Sunday, 2 Monday, ..., 7 Saturday

  void Clear() { *this = CDateTimeParts(); }
};

// The order of the date fields in a regional text, by long date format code.
enum class LongDateFormat : int32_t {
  kDayMonthYear = 1,        // 5.3.2024
  kDayMonthYearPadded = 2,  // 05.03.2024
  kMonthDayYear = 3,        // 3.5.2024
  kMonthDayYearPadded = 4,  // 03.05.2024
  kYearMonthDay = 5,        // 2024.3.5
  kYearMonthDayPadded = 6,  // 2024.03.05
};

// A count of 100-nanosecond ticks since 1601-01-01 00:00:00 in the proleptic
// Gregorian calendar, taken as local time without any zone.
class CDateTime {
 public:
  static constexpr int64_t kInvalidTicks = std::numeric_limits<int64_t>::min();

  constexpr CDateTime() = default;
  constexpr explicit CDateTime(int64_t ticks) : ticks_(ticks) {}

  [[nodiscard]] constexpr int64_t GetTicks() const { return ticks_; }
  friend constexpr bool operator==(CDateTime a, CDateTime b) { return a.ticks_ == b.ticks_; }

  // 03/05/2024 14:07:09 and 03.05.2024 14:07:09: month, day, year.
  [[nodiscard]] CStringEx GetSlashedText() const;
  [[nodiscard]] CStringEx GetDottedText() const;

  // The date in the order and with the separators of the settings (the
  // defaults without), then the time.
  [[nodiscard]] CStringEx GetRegionalText(const CRegionalSettings* settings) const;
  [[nodiscard]] CStringEx GetRegionalText(const CRegionalSettingsRecord& settings) const;

  // Reads month.day.year hh:mm:ss without century completion; the invalid
  // marker when no valid date is read.
  void SetFromDottedText(std::string_view text);

 private:
  int64_t ticks_ = 0;
};

// The invalid marker for a year outside -29000 to 29000, a month outside 1 to
// 12, or parts whose sum does not fit the tick count. Other fields carry over
// into the next unit: February 31st is March 2nd or 3rd.
[[nodiscard]] int64_t DateTimePartsToFileTime(const CDateTimeParts& parts);

// Splits ticks into all eleven parts (when `parts` is given) and returns the
// millisecond part.
int32_t FileTimeToDateTimeParts(CDateTimeParts* parts, int64_t ticks);

// Reads "date time" text into parts: the date before the first blank, the time
// after it (both are the whole text without a blank). Each group of three
// fields is read only when all three are non-empty (the time also as hours and
// minutes alone, the seconds then 0); the date fields are placed
// by the long date format code (no date for other codes), and with
// `complete_century` a year below 100 is taken as 20xx. Starts from cleared
// parts; a missing time leaves midnight.
[[nodiscard]] CDateTimeParts ReadDateTimeParts(std::string_view text, std::string_view date_separator,
                                               std::string_view time_separator, int32_t long_date_format,
                                               bool complete_century);

// Local time through the C library; daylight saving time is left to it.
[[nodiscard]] time_t DateTimePartsToTimeT(const CDateTimeParts& parts);
void TimeTToDateTimeParts(CDateTimeParts* parts, time_t time);

// dd.mm.yyyy hh:mm:ss (or without seconds) in local time; empty when the time
// cannot be broken down.
[[nodiscard]] CStringEx FormatTimeT(time_t time, bool with_seconds);

}  // namespace vexo
