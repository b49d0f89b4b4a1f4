/*
 * Converts between ticks of 100 nanoseconds counted from 1601-01-01, calendar fields, texts and
 * time_t. Text is split into fields by ReadDateTimeParts and becomes ticks through
 * DateTimePartsToFileTime; the text getters go the other way through FileTimeToDateTimeParts. The
 * two directions use different day counts, DayNumber from year 0 and CivilFromDays from 1970, and
 * the constants below tie both to 1601, so they must change together. Ticks carry no time zone,
 * whereas the time_t functions work in the process's local time.
 */
#include "foundation/date_time.h"

#include <array>
#include <optional>

#include "foundation/number_text.h"
#include "foundation/regional_settings.h"

namespace vexo {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsPerDay = 86'400;
constexpr int32_t kMinYear = -29000;
constexpr int32_t kMaxYear = 29000;
// The day number of 1601-01-01 when days are counted from the proleptic year 0.
constexpr int64_t kDayNumberOf1601 = 584'754;
// Days from 1601-01-01 to 1970-01-01, and from 0000-03-01 to 1970-01-01.
constexpr int64_t kDaysFrom1601To1970 = 134'774;
// The era arithmetic starts on March 1st of year 0, so CivilFromDays adds this to a count from
// 1970 before it divides.
constexpr int64_t kDaysFromMarchOfYear0To1970 = 719'468;
// Counts for a common year; DayNumber adds the leap day itself.
constexpr std::array<int32_t, 12> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// C++ division rounds toward zero, but moments before 1601 have negative ticks and must round
// down. One tick before 1601 gives second -1 here and, from FloorMod, 9,999,999 ticks within it.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t quotient = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

int64_t FloorMod(int64_t a, int64_t b) {
  const int64_t remainder = a % b;
  return (remainder != 0 && (remainder < 0) != (b < 0)) ? remainder + b : remainder;
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days counted from the proleptic year 0. Leap years are counted with floor
// division, so that the calendar runs on evenly through the years before 1.
int64_t DayNumber(int64_t year, int32_t month, int64_t day) {
  const int64_t leap_days = FloorDiv(year, 4) - FloorDiv(year, 100) + FloorDiv(year, 400);
  // leap_days already counts the leap day of the year itself, which is too early in January and
  // February. Thus 2024-02-29 is 31 + 29 - 1 = 59 days into the sum and 2024-03-01 is 59 + 1 = 60.
  const int64_t correction = IsLeapYear(year) && month <= 2 ? 1 : 0;
  // The month indexes the table and must be 1 to 12. The day is simply added, so day 32 of January
  // is February 1st.
  return year * 365 + leap_days + kDaysBeforeMonth[static_cast<size_t>(month - 1)] + day - correction;
}

struct CivilDate {
  int64_t year;
  int32_t month;
  int32_t day;
};

// The calendar date of a day counted from 1970-01-01, in eras of 400 years
// that begin on March 1st, so that the leap day ends a year.
CivilDate CivilFromDays(int64_t days) {
  days += kDaysFromMarchOfYear0To1970;
  // 400 Gregorian years have 146,097 days. For 1970-01-01 the shifted count 719,468 gives era 4
  // and day 135,080 of that era.
  const int64_t era = FloorDiv(days, 146'097);
  const int64_t day_of_era = days - era * 146'097;
  // Takes out the leap days passed so far, so that dividing by 365 gives the year: (135,080 - 92 +
  // 3) / 365 = 369 in the example.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const int64_t day_of_march_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0, and 153 is the length of five months in a row, such as March to
  // July. Day 306 gives month 10, which is January, and then day 1.
  const int64_t month_from_march = (5 * day_of_march_year + 2) / 153;
  const auto day = static_cast<int32_t>(day_of_march_year - (153 * month_from_march + 2) / 5 + 1);
  const auto month = static_cast<int32_t>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  // January and February belong to the year that began the March before, so the calendar year is
  // one higher: 369 + 1600 + 1 = 1970.
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

void AppendPadded(CStringEx& out, int64_t value, bool padded) { AppendDecimal(out, value, padded ? 2 : 0); }

CStringEx MonthDayYearText(int64_t ticks, char separator) {
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, ticks);
  CStringEx text;
  AppendDecimal(text, parts.month, 2);
  text.push_back(separator);
  AppendDecimal(text, parts.day, 2);
  text.push_back(separator);
  AppendDecimal(text, parts.year);
  text.push_back(' ');
  AppendDecimal(text, parts.hour, 2);
  text.push_back(':');
  AppendDecimal(text, parts.minute, 2);
  text.push_back(':');
  AppendDecimal(text, parts.second, 2);
  return text;
}

// The three fields of "a<sep>b<sep>c"; the third is the rest of the text.
// Nothing unless all three are non-empty.
std::optional<std::array<int32_t, 3>> ReadThreeFields(std::string_view text, std::string_view separator) {
  const size_t first_end = text.find(separator);
  // An empty separator would be found at place 0 and cut nothing off, so it is refused here.
  if (separator.empty() || first_end == std::string_view::npos) return std::nullopt;
  const std::string_view first = text.substr(0, first_end);
  const std::string_view rest = text.substr(first_end + separator.size());
  const size_t second_end = rest.find(separator);
  if (second_end == std::string_view::npos) return std::nullopt;
  const std::string_view second = rest.substr(0, second_end);
  const std::string_view third = rest.substr(second_end + separator.size());
  if (first.empty() || second.empty() || third.empty()) return std::nullopt;
  return std::array<int32_t, 3>{ReadLeadingInt32(first), ReadLeadingInt32(second), ReadLeadingInt32(third)};
}

// Exactly two non-empty fields around one separator.
std::optional<std::array<int32_t, 2>> ReadTwoFields(std::string_view text, std::string_view separator) {
  const size_t end = text.find(separator);
  if (separator.empty() || end == std::string_view::npos) return std::nullopt;
  const std::string_view first = text.substr(0, end);
  const std::string_view second = text.substr(end + separator.size());
  // Refusing a second separator keeps a broken three-field time such as "12::30" from being taken
  // for hours and minutes.
  if (first.empty() || second.empty() || second.find(separator) != std::string_view::npos) return std::nullopt;
  return std::array<int32_t, 2>{ReadLeadingInt32(first), ReadLeadingInt32(second)};
}

}  // namespace

// Only year and month are checked. Other fields may lie outside their usual range and carry over,
// so hour 24 is midnight of the next day. Callers must compare the result with kInvalidTicks.
int64_t DateTimePartsToFileTime(const CDateTimeParts& parts) {
  if (parts.year < kMinYear || parts.year > kMaxYear || parts.month < 1 || parts.month > 12) {
    return CDateTime::kInvalidTicks;
  }
  // Days and seconds fit 64 bits for any fields; the ticks are summed wider,
  // so that only a result outside the tick range is refused.
  const int64_t days = DayNumber(parts.year, parts.month, parts.day) - kDayNumberOf1601;
  const int64_t seconds =
      days * kSecondsPerDay + int64_t{parts.hour} * 3600 + int64_t{parts.minute} * 60 + parts.second;
  // Nanoseconds are rounded to the nearest tick: 149 gives 1 and 150 gives 2. A carry into the
  // next second needs no care, since the parts are only summed.
  const int64_t fraction = int64_t{parts.millisecond} * 10'000 + int64_t{parts.microsecond} * 10 +
                           FloorDiv(int64_t{parts.nanosecond} + 50, 100);
  const __int128 ticks = static_cast<__int128>(seconds) * kTicksPerSecond + fraction;
  // The year limits alone do not suffice: 64-bit ticks reach about 29,227 years either side of
  // 1601, so year -29000 passes the first check and is refused here.
  if (ticks <= std::numeric_limits<int64_t>::min() || ticks > std::numeric_limits<int64_t>::max()) {
    return CDateTime::kInvalidTicks;
  }
  return static_cast<int64_t>(ticks);
}

int32_t FileTimeToDateTimeParts(CDateTimeParts* parts, int64_t ticks) {
  const int64_t seconds = FloorDiv(ticks, kTicksPerSecond);
  const int64_t sub_second = FloorMod(ticks, kTicksPerSecond);
  const auto millisecond = static_cast<int32_t>(sub_second / 10'000);
  // With a null target only the milliseconds are wanted, and the calendar work is skipped.
  if (parts == nullptr) return millisecond;

  const int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const int64_t second_of_day = FloorMod(seconds, kSecondsPerDay);
  const CivilDate date = CivilFromDays(days - kDaysFrom1601To1970);
  parts->year = static_cast<int32_t>(date.year);
  parts->month = date.month;
  parts->day = date.day;
  parts->hour = static_cast<int32_t>(second_of_day / 3600);
  parts->minute = static_cast<int32_t>(second_of_day / 60 % 60);
  parts->second = static_cast<int32_t>(second_of_day % 60);
  parts->millisecond = millisecond;
  // 1,234,567 ticks within a second split into 123 milliseconds, 456 microseconds and 700
  // nanoseconds. Nanoseconds are thus multiples of 100, and converting back restores the same
  // ticks.
  parts->microsecond = static_cast<int32_t>(sub_second / 10 % 1000);
  parts->nanosecond = static_cast<int32_t>(sub_second % 10 * 100);
  // Counts from 1 on January 1st; the difference of two day numbers includes the leap day where
  // there is one.
  parts->day_of_year =
      static_cast<int32_t>(DayNumber(date.year, date.month, date.day) - DayNumber(date.year, 1, 1) + 1);
  // 1601-01-01 was a Monday, weekday 2.
  parts->weekday = static_cast<int32_t>((FloorMod(days, 7) + 1) % 7 + 1);
  return millisecond;
}

CDateTimeParts ReadDateTimeParts(std::string_view text, std::string_view date_separator,
                                 std::string_view time_separator, int32_t long_date_format, bool complete_century) {
  CDateTimeParts parts;
  const size_t blank = text.find(' ');
  // Without a blank the whole text is tried both as date and as time, and the separators decide
  // which part is filled. A part that cannot be read keeps its initial values.
  const std::string_view date = blank == std::string_view::npos ? text : text.substr(0, blank);
  const std::string_view time = blank == std::string_view::npos ? text : text.substr(blank + 1);

  if (const auto fields = ReadThreeFields(date, date_separator)) {
    const auto [a, b, c] = *fields;
    bool placed = true;
    switch (static_cast<LongDateFormat>(long_date_format)) {
      case LongDateFormat::kDayMonthYear:
      case LongDateFormat::kDayMonthYearPadded:
        parts.day = a, parts.month = b, parts.year = c;
        break;
      case LongDateFormat::kMonthDayYear:
      case LongDateFormat::kMonthDayYearPadded:
        parts.month = a, parts.day = b, parts.year = c;
        break;
      case LongDateFormat::kYearMonthDay:
      case LongDateFormat::kYearMonthDayPadded:
        parts.year = a, parts.month = b, parts.day = c;
        break;
      // An unknown format code leaves the date fields alone, while the time is still read.
      default:
        placed = false;
        break;
    }
    // Two-digit years go to the 2000s without a pivot: 24 becomes 2024 and 99 becomes 2099.
    if (placed && complete_century && parts.year < 100) parts.year += 2000;
  }
  if (const auto fields = ReadThreeFields(time, time_separator)) {
    parts.hour = (*fields)[0];
    parts.minute = (*fields)[1];
    parts.second = (*fields)[2];
  } else if (const auto short_fields = ReadTwoFields(time, time_separator)) {
    // Hours and minutes, as the regional form without seconds writes them.
    parts.hour = (*short_fields)[0];
    parts.minute = (*short_fields)[1];
  }
  return parts;
}

CStringEx CDateTime::GetSlashedText() const { return MonthDayYearText(ticks_, '/'); }

CStringEx CDateTime::GetDottedText() const { return MonthDayYearText(ticks_, '.'); }

CStringEx CDateTime::GetRegionalText(const CRegionalSettings* settings) const {
  // Null settings mean the default record.
  if (settings == nullptr) return GetRegionalText(DefaultRegionalSettings());
  return GetRegionalText(settings->GetCurrentRecord());
}

CStringEx CDateTime::GetRegionalText(const CRegionalSettingsRecord& settings) const {
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, ticks_);
  CStringEx year;
  AppendDecimal(year, parts.year);
  // Cuts the century off the text, so 2024 is written as "24".
  if (!settings.year_with_century) year.erase(0, 2);
  // Padding is taken from the code's parity, so a new LongDateFormat value must be even if it pads
  // day and month and odd if not.
  const bool padded = settings.long_date_format % 2 == 0;

  CStringEx day;
  CStringEx month;
  AppendPadded(day, parts.day, padded);
  AppendPadded(month, parts.month, padded);

  CStringEx text;
  const auto append_date = [&](const CStringEx& first, const CStringEx& second, const CStringEx& third) {
    text.append(first).append(settings.date_separator).append(second).append(settings.date_separator).append(third);
    // The blank belongs to the date, so an unknown format, which appends no date, yields the bare
    // time without a leading blank.
    text.push_back(' ');
  };
  switch (static_cast<LongDateFormat>(settings.long_date_format)) {
    case LongDateFormat::kDayMonthYear:
    case LongDateFormat::kDayMonthYearPadded:
      append_date(day, month, year);
      break;
    case LongDateFormat::kMonthDayYear:
    case LongDateFormat::kMonthDayYearPadded:
      append_date(month, day, year);
      break;
    case LongDateFormat::kYearMonthDay:
    case LongDateFormat::kYearMonthDayPadded:
      append_date(year, month, day);
      break;
    default:
      break;
  }
  AppendDecimal(text, parts.hour, 2);
  text.append(settings.time_separator);
  AppendDecimal(text, parts.minute, 2);
  text.append(settings.time_separator);
  AppendDecimal(text, parts.second, 2);
  return text;
}

void CDateTime::SetFromDottedText(std::string_view text) {
  // Month first, the order GetDottedText writes, so its texts can be read back to the second. The
  // century is not completed: "03.05.24" means year 24. A month outside 1 to 12 sets
  // kInvalidTicks.
  ticks_ = DateTimePartsToFileTime(
      ReadDateTimeParts(text, ".", ":", static_cast<int32_t>(LongDateFormat::kMonthDayYear), false));
}

time_t DateTimePartsToTimeT(const CDateTimeParts& parts) {
  std::tm broken_down{};
  broken_down.tm_year = parts.year - 1900;
  broken_down.tm_mon = parts.month - 1;
  broken_down.tm_mday = parts.day;
  broken_down.tm_hour = parts.hour;
  broken_down.tm_min = parts.minute;
  broken_down.tm_sec = parts.second;
  // A negative value lets mktime find out whether daylight saving time applies. With 0, a summer
  // time would be read as standard time and usually come out an hour off.
  broken_down.tm_isdst = -1;
  // mktime carries over fields outside their range and returns -1 on failure, which is also the
  // value of the last second before 1970. Fractions of a second are not passed on.
  return std::mktime(&broken_down);
}

void TimeTToDateTimeParts(CDateTimeParts* parts, time_t time) {
  std::tm broken_down{};
  // Returns before Clear, so a failed conversion leaves the caller's fields as they were.
  if (parts == nullptr || localtime_r(&time, &broken_down) == nullptr) return;
  parts->Clear();
  parts->year = broken_down.tm_year + 1900;
  parts->month = broken_down.tm_mon + 1;
  parts->day = broken_down.tm_mday;
  parts->hour = broken_down.tm_hour;
  parts->minute = broken_down.tm_min;
  parts->second = broken_down.tm_sec;
  // tm_wday counts from Sunday as 0; adding 1 gives the same numbering as FileTimeToDateTimeParts.
  parts->weekday = broken_down.tm_wday + 1;
  parts->day_of_year = broken_down.tm_yday;
}

// Writes local time with the day first, unlike GetDottedText, which puts the month first. The
// result is empty when the time cannot be converted.
CStringEx FormatTimeT(time_t time, bool with_seconds) {
  std::tm broken_down{};
  if (localtime_r(&time, &broken_down) == nullptr) return {};
  CStringEx text;
  AppendDecimal(text, broken_down.tm_mday, 2);
  text.push_back('.');
  AppendDecimal(text, broken_down.tm_mon + 1, 2);
  text.push_back('.');
  // Widened before the addition, since tm_year may be close to the int limit for extreme times.
  AppendDecimal(text, int64_t{broken_down.tm_year} + 1900);
  text.push_back(' ');
  AppendDecimal(text, broken_down.tm_hour, 2);
  text.push_back(':');
  AppendDecimal(text, broken_down.tm_min, 2);
  if (with_seconds) {
    text.push_back(':');
    AppendDecimal(text, broken_down.tm_sec, 2);
  }
  return text;
}

}  // namespace vexo
