/*
 * Checks the conversions between calendar fields, tick counts and text. The first test pins
 * composing to its zero point and to the length of a day; the parsing and formatting tests then
 * build their dates with At, so an error in composing can show up in them too.
 */
#include "imdb/storage/date_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vexo::imdb {
namespace {

// Leaves weekday and dayOfYear unset; a date given without a time means midnight.
int64_t At(int64_t year, int64_t month, int64_t day, int64_t hour = 0, int64_t minute = 0, int64_t second = 0,
           int64_t millisecond = 0) {
  ImdbDateFields fields;
  fields.year = year;
  fields.month = month;
  fields.day = day;
  fields.hour = hour;
  fields.minute = minute;
  fields.second = second;
  fields.millisecond = millisecond;
  return ImdbComposeDateTime(fields);
}

TEST(ImdbDateTime, ComposeAndSplitAgree) {
  EXPECT_EQ(At(1601, 1, 1), 0);
  ImdbDateFields fields;
  ImdbSplitDateTime(0, &fields);
  EXPECT_EQ(fields.year, 1601);
  // Weekdays count from Sunday as 1, so the Monday at tick 0 gives 2.
  EXPECT_EQ(fields.weekday, 2);
  EXPECT_EQ(At(1601, 1, 2), kImdbTicksPerDay);
  // Units carry: 90 seconds, hour 25, a day past the month's end.
  EXPECT_EQ(At(2004, 3, 7, 0, 0, 90), At(2004, 3, 7, 0, 1, 30));
  EXPECT_EQ(At(2004, 3, 7, 25), At(2004, 3, 8, 1));
  // February 2004 has 29 days, so day 30 carries to 1 March. Months do not carry: month 13 is
  // refused.
  EXPECT_EQ(At(2004, 2, 30), At(2004, 3, 1));
  EXPECT_EQ(At(29001, 1, 1), kImdbInvalidDateTime);
  EXPECT_EQ(At(2004, 13, 1), kImdbInvalidDateTime);
  // 1900 has no 29 February while 2004 and 2400 do, so these values cover both century rules.
  for (const int64_t value : {At(2004, 2, 29, 23, 59, 58, 5), At(1900, 3, 1), At(2400, 12, 31, 12), At(1971, 1, 1)}) {
    ImdbSplitDateTime(value, &fields);
    EXPECT_EQ(ImdbComposeDateTime(fields), value);
  }
  ImdbSplitDateTime(At(2004, 12, 31, 23, 59, 58, 5), &fields);
  EXPECT_EQ(fields.dayOfYear, 366);
  EXPECT_EQ(fields.weekday, 6);  // a Friday
  EXPECT_EQ(fields.millisecond, 5);
}

TEST(ImdbDateTime, ParsesDatesTimesAndDateTimes) {
  struct Case {
    const char* text;
    int kind;  // 0 date, 1 time, 2 date and time
    uint32_t order;
    int64_t value;
    uint32_t error;
  };
  // Order 1 puts the month first, 2 the year and 3 the day. Year 04 becomes 2004 but 40 becomes
  // 1940. The digits after the seconds count milliseconds, so .5 gives 5, not 500. Hour 25 carries
  // into the next day after a date, while a time alone refuses 24:00; an accepted one falls on 1
  // January 1971.
  const Case cases[] = {
      {"12/31/04", 0, 1, At(2004, 12, 31), 0},
      {"1/1/40", 0, 1, At(1940, 1, 1), 0},
      {"02/29/1900", 0, 1, kImdbInvalidDateTime, 172},
      {"31 Dec 2004", 0, 3, At(2004, 12, 31), 0},
      {"DECEMBER 31, 2004", 0, 1, At(2004, 12, 31), 0},
      {"Smarch 1, 2004", 0, 1, kImdbInvalidDateTime, 171},
      {"12/31", 0, 1, kImdbInvalidDateTime, 170},
      {"12/31/2004", 0, 4, kImdbInvalidDateTime, 293},
      {"2004-12-31T23:59:58.5", 2, 2, At(2004, 12, 31, 23, 59, 58, 5), 0},
      {"12/31/2004 25:00", 2, 1, At(2005, 1, 1, 1), 0},
      {"12/31/2004", 2, 1, kImdbInvalidDateTime, 178},
      {"02/30/2004 10:00", 2, 1, kImdbInvalidDateTime, 179},
      {"12:30", 1, 0, At(1971, 1, 1, 12, 30), 0},
      {"24:00", 1, 0, kImdbInvalidDateTime, 176},
      {"1:2", 1, 0, kImdbInvalidDateTime, 175},
      {"12:30:10.1.2.3 x", 1, 0, kImdbInvalidDateTime, 175},
  };
  for (const Case& c : cases) {
    CImdbDateTime parser;
    uint32_t error = 0;
    const auto length = static_cast<uint32_t>(std::strlen(c.text));
    const int64_t value = c.kind == 0   ? parser.ParseDate(c.text, length, c.order, &error)
                          : c.kind == 1 ? parser.ParseTime(c.text, length, &error)
                                        : parser.ParseDateTime(c.text, length, c.order, &error);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  const std::string longText(64, '1');
  CImdbDateTime parser;
  uint32_t error = 0;
  parser.ParseDate(longText.c_str(), 64, 1, &error);
  EXPECT_EQ(error, 173u);
}

TEST(ImdbDateTime, FormatsByTheLettersOfTheFormat) {
  const int64_t value = At(2004, 3, 7, 14, 5, 9, 42);
  struct Case {
    const char* format;
    const char* text;
  };
  // The length of a run matters: l gives 42 and ll gives 042. Quoted text loses its quotes, g adds
  // nothing, and YYY, which has no meaning, becomes three question marks.
  const Case cases[] = {
      {"MM/DD/YYYY hh:mm", "03/07/2004 02:05"},
      {"MM/DD/YYYY HH:mm", "03/07/2004 14:05"},
      {"YYYY-MM-DD'T'HH:mm:ss", "2004-03-07T14:05:09"},
      {"DD.MM.YYYY.", "07.03.2004."},
      {"DDDD, D MMMM YY", "Sunday, 7 March 04"},
      {"DDD MMM q w l ll t tt g", "Sun Mar 1 10 42 042 P PM "},
      {"YYY hhh", "??? ???"},
  };
  CImdbDateTime formatter;
  std::string out;
  for (const Case& c : cases) {
    // out still holds the previous text, so Format must replace it, not append.
    formatter.Format(out, c.format, value);
    EXPECT_EQ(out, c.text) << c.format;
  }
}

}  // namespace
}  // namespace vexo::imdb
