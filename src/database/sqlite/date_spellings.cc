#include "database/sqlite/date_spellings.h"

#include <array>

#include "foundation/number_text.h"

namespace vexo {
namespace {

CStringEx Field(int32_t value, bool padded) {
  CStringEx text;
  AppendDecimal(text, value, padded ? 2 : 0);
  return text;
}

CStringEx Joined(const std::array<CStringEx, 3>& fields, const CStringEx& separator) {
  return fields[0] + separator + fields[1] + separator + fields[2];
}

// "<date>" at midnight, and "<date> <time>" with the time padded and not.
void AppendWithTimes(const CStringEx& date, const CDateTimeParts& parts, const CStringEx& time_separator,
                     std::vector<CStringEx>& spellings) {
  const bool midnight = parts.hour == 0 && parts.minute == 0 && parts.second == 0;
  if (midnight) spellings.push_back(date);
  for (const bool padded : {true, false}) {
    spellings.push_back(
        date + " " +
        Joined({Field(parts.hour, padded), Field(parts.minute, padded), Field(parts.second, padded)}, time_separator));
  }
}

void AppendIso(const CDateTimeParts& parts, std::vector<CStringEx>& spellings) {
  CStringEx day;
  AppendDecimal(day, parts.year, 4);
  day += "-" + Field(parts.month, true) + "-" + Field(parts.day, true);
  if (parts.hour == 0 && parts.minute == 0 && parts.second == 0) spellings.push_back(day);
  const CStringEx minutes = Field(parts.hour, true) + ":" + Field(parts.minute, true);
  const CStringEx seconds = minutes + ":" + Field(parts.second, true);
  for (const char* between : {" ", "T"}) {
    if (parts.second == 0) spellings.push_back(day + between + minutes);
    spellings.push_back(day + between + seconds);
    spellings.push_back(day + between + seconds + ".000");
  }
}

// Day, month and year in the order of a long date format, or nothing.
bool OrderedFields(int32_t format, const CStringEx& day, const CStringEx& month, const CStringEx& year,
                   std::array<CStringEx, 3>& fields) {
  switch (static_cast<LongDateFormat>(format)) {
    case LongDateFormat::kDayMonthYear:
    case LongDateFormat::kDayMonthYearPadded:
      fields = {day, month, year};
      return true;
    case LongDateFormat::kMonthDayYear:
    case LongDateFormat::kMonthDayYearPadded:
      fields = {month, day, year};
      return true;
    case LongDateFormat::kYearMonthDay:
    case LongDateFormat::kYearMonthDayPadded:
      fields = {year, month, day};
      return true;
  }
  return false;
}

void AppendOrdered(const CDateTimeParts& parts, int32_t format, const CStringEx& date_separator,
                   const CStringEx& time_separator, bool short_year, std::vector<CStringEx>& spellings) {
  std::vector<CStringEx> years{DecimalText(parts.year)};
  if (short_year && parts.year >= 2000 && parts.year < 2100) years.push_back(Field(parts.year - 2000, true));
  for (const CStringEx& year : years) {
    for (const bool padded : {true, false}) {
      std::array<CStringEx, 3> fields;
      if (!OrderedFields(format, Field(parts.day, padded), Field(parts.month, padded), year, fields)) return;
      AppendWithTimes(Joined(fields, date_separator), parts, time_separator, spellings);
    }
  }
}

}  // namespace

void AppendDateSpellings(const CDateTimeParts& parts, const CRegionalSettingsRecord& settings,
                         std::vector<CStringEx>& spellings) {
  AppendIso(parts, spellings);
  AppendOrdered(parts, static_cast<int32_t>(LongDateFormat::kMonthDayYear), "/", ":", false, spellings);
  if (!settings.date_separator.empty() && !settings.time_separator.empty()) {
    AppendOrdered(parts, settings.long_date_format, settings.date_separator, settings.time_separator, true, spellings);
  }
}

}  // namespace vexo
