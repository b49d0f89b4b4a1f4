#pragma once

#include <cstdint>
#include <string>

namespace vexo::imdb {

// Dates and times are signed 64-bit counts of 100-ns ticks since
// 1601-01-01 00:00:00 (proleptic Gregorian, no time zone). A time of day
// alone lies on 1971-01-01.
inline constexpr int64_t kImdbInvalidDateTime = INT64_MIN;
inline constexpr int64_t kImdbTicksPerDay = 864000000000;

struct ImdbDateFields {
  int64_t year = 0;
  int64_t month = 1;
  int64_t day = 1;
  int64_t hour = 0;
  int64_t minute = 0;
  int64_t second = 0;
  int64_t millisecond = 0;
  int64_t microsecond = 0;
  int64_t nanosecond = 0;
  int64_t dayOfYear = 1;
  int64_t weekday = 1;  // 1 Sunday to 7 Saturday
};

// Smaller units carry into larger ones; the invalid value for a year outside
// +-29,000 or a month outside 1 to 12.
int64_t ImdbComposeDateTime(const ImdbDateFields& fields);
void ImdbSplitDateTime(int64_t value, ImdbDateFields* fields);
int ImdbIsLeapYear(int64_t year);
int ImdbIsValidDate(int64_t year, int64_t month, int64_t day);

// Texts to values and back. A failed parse leaves its code in the error word
// and returns the invalid value.
class CImdbDateTime {
 public:
  int64_t ParseTime(const char* text, uint32_t length, uint32_t* error);
  int64_t ParseDate(const char* text, uint32_t length, uint32_t order, uint32_t* error);
  int64_t ParseDateTime(const char* text, uint32_t length, uint32_t order, uint32_t* error);
  // Writes `value` by the format's letters: D day, M month, Y year, w week,
  // q quarter, H and h hour (24 and 12), m minute, s second, l, u and n
  // milli-, micro- and nanosecond, t the AM/PM designator, g nothing; text
  // between apostrophes is literal.
  void Format(std::string& out, const char* format, int64_t value);
  static int MonthFromName(const char* text);

 private:
  ImdbDateFields fields_;
};

}  // namespace vexo::imdb
