/*
 * Lists the texts under which one moment may be stored in SQLite. AppendDateSpellings first builds
 * candidates freely, in ISO form, as month/day/year and in the regional form, combining each field
 * with and without its leading zero. It then reads every candidate back through SetDateText and
 * keeps those that give the same moment and are not yet in the list. The builders may therefore
 * produce too much, since the last step decides what stays.
 */
#include "database/sqlite/date_spellings.h"

#include <array>
#include <unordered_set>

#include "database/engine_value.h"
#include "foundation/number_text.h"
#include "foundation/typed_value.h"

namespace vexo {
namespace {

// A padded field is two digits wide, so 5 becomes "05"; without padding it stays "5".
CStringEx Field(int32_t value, bool padded) {
  CStringEx text;
  AppendDecimal(text, value, padded ? 2 : 0);
  return text;
}

// A field with and without its leading zero; once when both are the same.
std::vector<CStringEx> BothForms(int32_t value) {
  // The padded form comes first: 5 gives "05" and "5", while 12 gives "12" once.
  std::vector<CStringEx> forms{Field(value, true)};
  if (const CStringEx bare = Field(value, false); bare != forms.front()) forms.push_back(bare);
  return forms;
}

// The times of a moment: hours, minutes and seconds each with and without a
// leading zero, and hours and minutes alone where the seconds are 0.
std::vector<CStringEx> Times(const CDateTimeParts& parts, const CStringEx& separator) {
  std::vector<CStringEx> times;
  for (const CStringEx& hour : BothForms(parts.hour)) {
    for (const CStringEx& minute : BothForms(parts.minute)) {
      // At 9:05:00 there are two forms each for hour, minute and second, so each of the four hour
      // and minute pairs gives one short time and two with seconds, 12 in all. At 14:30:15 only
      // one time results.
      if (parts.second == 0) times.push_back(hour + separator + minute);
      for (const CStringEx& second : BothForms(parts.second)) {
        times.push_back(hour + separator + minute + separator + second);
      }
    }
  }
  return times;
}

// Each date with each time after a blank, and alone.
void AppendWithTimes(const std::vector<CStringEx>& dates, const std::vector<CStringEx>& times,
                     std::vector<CStringEx>& candidates) {
  for (const CStringEx& date : dates) {
    // The date alone goes in whatever the time of day is. AppendDateSpellings drops it later if it
    // does not read back as the moment.
    candidates.push_back(date);
    for (const CStringEx& time : times) candidates.push_back(date + " " + time);
  }
}

void AppendIso(const CDateTimeParts& parts, std::vector<CStringEx>& candidates) {
  CStringEx year;
  // ISO years are always four digits wide, so the year 987 is written "0987".
  AppendDecimal(year, parts.year, 4);
  const std::vector<CStringEx> times = Times(parts, ":");
  for (const CStringEx& month : BothForms(parts.month)) {
    for (const CStringEx& day : BothForms(parts.day)) {
      const CStringEx date = year + "-" + month + "-" + day;
      candidates.push_back(date);
      for (const CStringEx& time : times) {
        for (const char* between : {" ", "T"}) {
          candidates.push_back(date + between + time);
          candidates.push_back(date + between + time + ".000");
        }
      }
    }
  }
}

// Day, month and year in the order of a long date format, or nothing.
bool OrderedFields(int32_t format, const CStringEx& day, const CStringEx& month, const CStringEx& year,
                   std::array<CStringEx, 3>& fields) {
  // Padded and unpadded formats share a case because the caller already passes each day and month
  // in both forms; only the order of the fields matters here. A number outside the listed formats
  // gives false.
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
                   const CStringEx& time_separator, bool short_year, std::vector<CStringEx>& candidates) {
  std::vector<CStringEx> years{DecimalText(parts.year)};
  // The two-digit year exists only for 2000 to 2099: 2024 adds "24" and 2005 adds "05", while 1999
  // keeps just its full form.
  if (short_year && parts.year >= 2000 && parts.year < 2100) years.push_back(Field(parts.year - 2000, true));
  std::vector<CStringEx> dates;
  for (const CStringEx& year : years) {
    for (const CStringEx& day : BothForms(parts.day)) {
      for (const CStringEx& month : BothForms(parts.month)) {
        std::array<CStringEx, 3> fields;
        // The format is the same for all combinations, so an unknown one fails on the first and
        // nothing has reached candidates yet.
        if (!OrderedFields(format, day, month, year, fields)) return;
        dates.push_back(fields[0] + date_separator + fields[1] + date_separator + fields[2]);
      }
    }
  }
  AppendWithTimes(dates, Times(parts, time_separator), candidates);
}

}  // namespace

void AppendDateSpellings(const CDateTimeParts& parts, const CRegionalSettingsRecord& settings,
                         std::vector<CStringEx>& spellings) {
  std::vector<CStringEx> candidates;
  AppendIso(parts, candidates);
  AppendOrdered(parts, static_cast<int32_t>(LongDateFormat::kMonthDayYear), "/", ":", false, candidates);
  // Without both separators the fields would run together, so the regional form is left out.
  if (!settings.date_separator.empty() && !settings.time_separator.empty()) {
    AppendOrdered(parts, settings.long_date_format, settings.date_separator, settings.time_separator, true, candidates);
  }
  // The list is what the readers of this engine take back as this moment,
  // so that a relation and the readers cannot disagree.
  CDateTimeParts whole_seconds = parts;
  // No candidate spells a fraction other than zero, so the comparison is made on whole seconds. A
  // moment with 250 milliseconds gets the spellings of its second.
  whole_seconds.millisecond = whole_seconds.microsecond = whole_seconds.nanosecond = 0;
  const int64_t moment = DateTimePartsToFileTime(whole_seconds);
  constexpr CEngineReadForm kReadForm{true, true};
  // Starts with what the caller already has, so earlier entries are not repeated. It also removes
  // doubles among the candidates, as when the regional form equals month/day/year.
  std::unordered_set<std::string> listed(spellings.begin(), spellings.end());
  for (CStringEx& candidate : candidates) {
    // A fresh value for each candidate, so that nothing from the previous reading can pass for a
    // result.
    CTypedValue read;
    SetDateText(read, candidate, kReadForm);
    if (read.IsEmpty() || read.GetType() != AdoType::kDate || read.GetDateTime().GetTicks() != moment) continue;
    // The set takes its own copy before the candidate is moved into the list, so the order of
    // these two steps must stay.
    if (listed.insert(candidate).second) spellings.push_back(std::move(candidate));
  }
}

}  // namespace vexo
