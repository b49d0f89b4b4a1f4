#include "imdb/storage/date_time.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "imdb/storage/text_helpers.h"

namespace vexo::imdb {
namespace {

constexpr int64_t kCumulativeDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int64_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int64_t kDayOf1601 = 584754;
constexpr int64_t kDayOf1970 = 719528;
constexpr int64_t kTicksPerSecond = 10000000;

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kDayAbbreviations[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Splits a text the way strtok does: runs of separators are skipped, so no
// token is empty; each call names its own separators.
class Tokens {
 public:
  Tokens(const char* text, uint32_t length) : text_(text, length) {}
  std::string_view Next(const char* separators) {
    while (at_ < text_.size() && std::strchr(separators, text_[at_]) && text_[at_] != 0) ++at_;
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] != 0 && !std::strchr(separators, text_[at_])) ++at_;
    const std::string_view token = text_.substr(start, at_ - start);
    if (at_ < text_.size()) ++at_;  // the separator that ended the token
    return token;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

int64_t Number(std::string_view token) { return ImdbStrToInt(std::string(token).c_str()); }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Day, month and year from three tokens in the given order; 0 or the code.
uint32_t DateFromTokens(std::string_view first, std::string_view second, std::string_view third, uint32_t order,
                        ImdbDateFields* fields) {
  std::string_view day;
  std::string_view month;
  std::string_view year;
  switch (order) {
    case 1:
      month = first, day = second, year = third;
      break;
    case 2:
      year = first, month = second, day = third;
      break;
    case 3:
      day = first, month = second, year = third;
      break;
    default:
      return 293;
  }
  if (IsLetter(month[0])) {
    fields->month = CImdbDateTime::MonthFromName(std::string(month).c_str());
    if (fields->month == 0) return 171;
  } else {
    fields->month = Number(month);
  }
  fields->day = Number(day);
  fields->year = Number(year);
  if (fields->year < 100) fields->year += fields->year < 40 ? 2000 : 1900;
  return 0;
}

void AppendNumber(std::string& out, int64_t value, int width) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value).ptr;
  if (value < 0) out += '-';
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) out += '0';
  out.append(digits, end);
}

}  // namespace

int ImdbIsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int ImdbIsValidDate(int64_t year, int64_t month, int64_t day) {
  if (month < 1 || month > 12 || day < 1) return 0;
  const int64_t length = kMonthDays[month - 1] + (month == 2 && ImdbIsLeapYear(year) ? 1 : 0);
  return day <= length;
}

int64_t ImdbComposeDateTime(const ImdbDateFields& f) {
  if (f.year > 29000 || f.year < -29000 || f.month < 1 || f.month > 12) return kImdbInvalidDateTime;
  const int64_t nano = f.nanosecond + 50;
  const int64_t micro = f.microsecond + nano / 1000;
  const int64_t milli = f.millisecond + micro / 1000;
  const int64_t seconds = f.second + milli / 1000;
  const int64_t minutes = f.minute + seconds / 60;
  const int64_t hours = f.hour + minutes / 60;
  int64_t dayNumber = f.day + kCumulativeDays[f.month - 1] + 365 * f.year + f.year / 4 - f.year / 100 + f.year / 400;
  if (ImdbIsLeapYear(f.year) && f.month <= 2) dayNumber -= 1;
  dayNumber += hours / 24;
  const uint64_t whole = static_cast<uint64_t>((dayNumber - kDayOf1601) * 86400 + (hours % 24) * 3600 +
                                               (minutes % 60) * 60 + seconds % 60);
  const uint64_t fraction = static_cast<uint64_t>(((micro % 1000) + (milli % 1000) * 1000) * 10 + (nano / 100) % 10);
  return static_cast<int64_t>(whole * kTicksPerSecond + fraction);
}

void ImdbSplitDateTime(int64_t value, ImdbDateFields* f) {
  const int64_t days = FloorDiv(value, kImdbTicksPerDay);
  f->weekday = FloorMod(days + kDayOf1601 - 1, 7) + 1;
  // Civil date from the days since 1970-01-01.
  const int64_t z = days + kDayOf1601 - kDayOf1970 + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  f->day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  f->month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  f->year = yearOfEra + era * 400 + (f->month <= 2 ? 1 : 0);
  f->dayOfYear = f->day + kCumulativeDays[f->month - 1] + (f->month > 2 && ImdbIsLeapYear(f->year) ? 1 : 0);
  const int64_t secondOfDay = FloorMod(FloorDiv(value, kTicksPerSecond), 86400);
  f->hour = secondOfDay / 3600;
  f->minute = secondOfDay / 60 % 60;
  f->second = secondOfDay % 60;
  const int64_t rest = FloorMod(value, kTicksPerSecond);
  f->millisecond = rest / 10000;
  f->microsecond = rest / 10 % 1000;
  f->nanosecond = rest % 10 * 100;
}

int CImdbDateTime::MonthFromName(const char* text) {
  for (int i = 0; i < 12; ++i)
    if (::strcasecmp(text, kMonthNames[i]) == 0 || ::strcasecmp(text, kMonthAbbreviations[i]) == 0) return i + 1;
  return 0;
}

int64_t CImdbDateTime::ParseTime(const char* text, uint32_t length, uint32_t* error) {
  if (length >= 64) return *error = 174, kImdbInvalidDateTime;
  if (length <= 4) return *error = 175, kImdbInvalidDateTime;
  Tokens tokens(text, length);
  const std::string_view hour = tokens.Next(" :");
  const std::string_view minute = tokens.Next(" :");
  if (hour.empty() || minute.empty()) return *error = 175, kImdbInvalidDateTime;
  ImdbDateFields f;
  f.year = 1971;
  f.hour = Number(hour);
  f.minute = Number(minute);
  f.second = Number(tokens.Next(" :."));
  f.millisecond = Number(tokens.Next(" ."));
  f.microsecond = Number(tokens.Next(" ."));
  f.nanosecond = Number(tokens.Next(" ."));
  if (!tokens.Next(" :,-./").empty()) return *error = 175, kImdbInvalidDateTime;
  if (f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59)
    return *error = 176, kImdbInvalidDateTime;
  fields_ = f;
  return ImdbComposeDateTime(f);
}

int64_t CImdbDateTime::ParseDate(const char* text, uint32_t length, uint32_t order, uint32_t* error) {
  if (length >= 64) return *error = 173, kImdbInvalidDateTime;
  Tokens tokens(text, length);
  const std::string_view first = tokens.Next(" ,-./");
  const std::string_view second = tokens.Next(" ,-./");
  const std::string_view third = tokens.Next(" ,-./");
  if (third.empty()) return *error = 170, kImdbInvalidDateTime;
  ImdbDateFields f;
  if (const uint32_t code = DateFromTokens(first, second, third, order, &f)) return *error = code, kImdbInvalidDateTime;
  if (!ImdbIsValidDate(f.year, f.month, f.day)) return *error = 172, kImdbInvalidDateTime;
  fields_ = f;
  return ImdbComposeDateTime(f);
}

int64_t CImdbDateTime::ParseDateTime(const char* text, uint32_t length, uint32_t order, uint32_t* error) {
  if (length >= 64) return *error = 177, kImdbInvalidDateTime;
  Tokens tokens(text, length);
  const std::string_view first = tokens.Next(" ,-./");
  const std::string_view second = tokens.Next(" ,-./");
  const std::string_view third = tokens.Next(" ,-./T");
  const std::string_view hour = tokens.Next(" :");
  const std::string_view minute = tokens.Next(" :");
  if (third.empty() || hour.empty() || minute.empty()) return *error = 178, kImdbInvalidDateTime;
  ImdbDateFields f;
  if (const uint32_t code = DateFromTokens(first, second, third, order, &f)) return *error = code, kImdbInvalidDateTime;
  if (!ImdbIsValidDate(f.year, f.month, f.day)) return *error = 179, kImdbInvalidDateTime;
  f.hour = Number(hour);
  f.minute = Number(minute);
  f.second = Number(tokens.Next(" :."));
  f.millisecond = Number(tokens.Next(" ."));
  f.microsecond = Number(tokens.Next(" ."));
  f.nanosecond = Number(tokens.Next(" ."));
  if (!tokens.Next(" :,-./").empty()) return *error = 178, kImdbInvalidDateTime;
  fields_ = f;
  return ImdbComposeDateTime(f);
}

void CImdbDateTime::Format(std::string& out, const char* format, int64_t value) {
  ImdbSplitDateTime(value, &fields_);
  const ImdbDateFields& f = fields_;
  out.clear();
  const auto token = [&](char letter, int count) {
    const auto number = [&](int64_t v, int widthOne, int widthTwo) {
      if (count == 1) return AppendNumber(out, v, widthOne);
      if (count == 2) return AppendNumber(out, v, widthTwo);
      out += "???";
    };
    switch (letter) {
      case 'D':
        if (count <= 2) return number(f.day, 0, 2);
        if (count == 3) return void(out += kDayAbbreviations[f.weekday - 1]);
        if (count == 4) return void(out += kDayNames[f.weekday - 1]);
        break;
      case 'M':
        if (count <= 2) return number(f.month, 0, 2);
        if (count == 3) return void(out += kMonthAbbreviations[f.month - 1]);
        if (count == 4) return void(out += kMonthNames[f.month - 1]);
        break;
      case 'Y':
        if (count == 1) return AppendNumber(out, f.year, 0);
        if (count == 2) return AppendNumber(out, f.year % 100, 2);
        if (count == 4) return AppendNumber(out, f.year, 4);
        break;
      case 'w':
        return number(f.dayOfYear / 7 + 1, 0, 2);
      case 'q':
        if (count == 1) return AppendNumber(out, (f.month - 1) / 3 + 1, 0);
        break;
      case 'H':
        return number(f.hour, 0, 2);
      case 'h':
        return number(f.hour > 12 ? f.hour - 12 : f.hour, 0, 2);
      case 'm':
        return number(f.minute, 0, 2);
      case 's':
        return number(f.second, 0, 2);
      case 'l':
        return number(f.millisecond, 0, 3);
      case 'u':
        return number(f.microsecond, 0, 3);
      case 'n':
        return number(f.nanosecond, 0, 3);
      case 't': {
        const char* designator = f.hour >= 12 ? "PM" : "AM";
        if (count == 1) return void(out += designator[0]);
        if (count == 2) return void(out += designator);
        break;
      }
      case 'g':
        return;
      default:
        break;
    }
    out += "???";
  };
  for (const char* at = format; *at;) {
    if (*at == '\'') {
      const char* end = std::strchr(at + 1, '\'');
      if (!end) end = at + std::strlen(at);
      out.append(at + 1, end);
      at = *end ? end + 1 : end;
      continue;
    }
    if (std::strchr("DMYwqHhmslunt g", *at) && *at != ' ') {
      int count = 1;
      while (at[count] == *at) ++count;
      token(*at, count);
      at += count;
      continue;
    }
    out += *at++;
  }
}

}  // namespace vexo::imdb
