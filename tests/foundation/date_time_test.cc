/*
 * Checks conversion between tick counts, calendar fields, time_t values and text. A tick is 100 ns
 * and tick 0 is 1601-01-01. The calendar tests split ticks into fields, compare them with
 * std::chrono and join them again, while the join and text tests compare against fixed tables
 * whose expected ticks come from TicksOf. The time_t tests depend on the process time zone, so
 * their fixture sets TZ before each test and puts the old state back afterwards.
 */
#include "foundation/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "foundation/regional_settings.h"

namespace vexo {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

// sys_days counts from 1970-01-01, so this value is negative (-134774 days). Subtracting it turns
// a chrono date into days since tick 0.
const sys_days kEpoch = sys_days{std::chrono::year{1601} / 1 / 1};

// Takes its day count from chrono, so expected values do not depend on the code under test. For
// example, 1601-01-02 00:00:01 is 864'000'000'000 + 10'000'000 ticks.
int64_t TicksOf(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
  const sys_days date{std::chrono::year{year} / month / day};
  return (date - kEpoch).count() * kTicksPerDay + ((hour * 60 + minute) * 60 + second) * kTicksPerSecond;
}

// Fields not set here keep the defaults of CDateTimeParts. The whole-second cases below need the
// fractions of a second to default to zero.
CDateTimeParts Parts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  CDateTimeParts parts;
  parts.year = year;
  parts.month = month;
  parts.day = day;
  parts.hour = hour;
  parts.minute = minute;
  parts.second = second;
  return parts;
}

// Compares a split with the standard library's calendar.
void ExpectSplitAgreesWithChrono(int64_t ticks) {
  // A failed ASSERT leaves only this helper, so a caller's loop still goes on to its next value.
  // The streamed tick count tells which value failed.
  CDateTimeParts parts;
  const int32_t millisecond = FileTimeToDateTimeParts(&parts, ticks);
  // C++ division truncates toward zero, but a day count has to round down. For tick -1 the
  // quotient is 0 and the remainder negative, so the result is day -1, which is 1600-12-31. An
  // exact multiple such as -kTicksPerDay has remainder 0 and needs no correction.
  const int64_t day_count = ticks / kTicksPerDay - (ticks % kTicksPerDay < 0 ? 1 : 0);
  const sys_days date = kEpoch + days{day_count};
  const year_month_day expected{date};
  // Adding a day before the second modulo lifts a negative remainder into 0 to kTicksPerDay - 1.
  // Tick -1 becomes 863'999'999'999, the last tick of its day.
  const int64_t in_day = (ticks % kTicksPerDay + kTicksPerDay) % kTicksPerDay;
  ASSERT_EQ(parts.year, static_cast<int>(expected.year())) << ticks;
  ASSERT_EQ(parts.month, static_cast<int>(static_cast<unsigned>(expected.month()))) << ticks;
  ASSERT_EQ(parts.day, static_cast<int>(static_cast<unsigned>(expected.day()))) << ticks;
  // c_encoding gives 0 for Sunday, while the split numbers Sunday as 1 and Saturday as 7.
  ASSERT_EQ(parts.weekday, static_cast<int>(std::chrono::weekday{date}.c_encoding()) + 1) << ticks;
  const sys_days new_year{expected.year() / 1 / 1};
  ASSERT_EQ(parts.day_of_year, (date - new_year).count() + 1) << ticks;
  ASSERT_EQ(parts.hour, in_day / (3600 * kTicksPerSecond)) << ticks;
  ASSERT_EQ(parts.minute, in_day / (60 * kTicksPerSecond) % 60) << ticks;
  ASSERT_EQ(parts.second, in_day / kTicksPerSecond % 60) << ticks;
  // A millisecond is 10'000 ticks and a microsecond 10. A remainder of 1'234'567 ticks therefore
  // reads as 123 ms, 456 us and 700 ns, and nanosecond is a multiple of 100.
  ASSERT_EQ(parts.millisecond, in_day % kTicksPerSecond / 10'000) << ticks;
  ASSERT_EQ(millisecond, parts.millisecond);
  ASSERT_EQ(parts.microsecond, in_day % 10'000 / 10) << ticks;
  ASSERT_EQ(parts.nanosecond, in_day % 10 * 100) << ticks;
  // Joining the same fields must give back the exact tick, so no part of the value may be lost in
  // the split.
  ASSERT_EQ(DateTimePartsToFileTime(parts), ticks);
}

TEST(DateTimeCalendar, EveryDayFrom1601To9999AgreesWithChrono) {
  const int64_t last_day = (sys_days{std::chrono::year{9999} / 12 / 31} - kEpoch).count();
  // Day 1 gets 7'919'000'003 ticks, which is 00:13:11.9000003. The product stays near 2.4e16 for
  // the last day, far inside int64_t.
  for (int64_t day = 0; day <= last_day; ++day) {
    // A different time of day for each day, down to the 100 ns tick.
    const int64_t in_day = (day * 7'919'000'003) % kTicksPerDay;
    ExpectSplitAgreesWithChrono(day * kTicksPerDay + in_day);
  }
}

TEST(DateTimeCalendar, SplitAndJoinAgreeOverTheWholeRange) {
  // The fixed seed repeats the same draws from run to run with the same library, so a failure can
  // be reproduced.
  std::mt19937_64 random(1601);
  // Year -29000 lies before the first tick, so the range starts there.
  const int64_t first = CDateTime::kInvalidTicks + 1;
  const int64_t last = DateTimePartsToFileTime(Parts(29000, 12, 31, 23, 59, 59));
  std::uniform_int_distribution<int64_t> pick(first, last);
  for (int i = 0; i < 200'000; ++i) ExpectSplitAgreesWithChrono(pick(random));
  // Random draws would hardly ever hit the borders, so both ends are checked by hand, and so is
  // -1, the last tick before the epoch.
  ExpectSplitAgreesWithChrono(first);
  ExpectSplitAgreesWithChrono(last);
  ExpectSplitAgreesWithChrono(-1);
}

TEST(DateTimeCalendar, TheEpochIsAMonday) {
  CDateTimeParts parts;
  FileTimeToDateTimeParts(&parts, 0);
  EXPECT_EQ(parts.year, 1601);
  EXPECT_EQ(parts.month, 1);
  EXPECT_EQ(parts.day, 1);
  EXPECT_EQ(parts.weekday, 2);
  EXPECT_EQ(parts.day_of_year, 1);
  // The split returns the millisecond even when it has no target to fill: 12'340'005 ticks are
  // 1234 ms, so the part within the second is 234.
  EXPECT_EQ(FileTimeToDateTimeParts(nullptr, 1234 * 10'000 + 5), 234);
}

// Days, hours, minutes and seconds may run over and carry into the next larger unit: 25:00:90 on
// March 5 becomes 01:01:30 on March 6, and day 0 is the last day of the month before. Months do
// not carry, so 0 and 13 give kInvalidTicks, as do dates whose year or tick count is out of range.
TEST(DateTimeJoin, CarriesOverflowingFieldsAndRejectsOutOfRangeDates) {
  struct Case {
    CDateTimeParts parts;
    int64_t ticks;
  };
  CDateTimeParts fine = Parts(2024, 3, 5, 14, 7, 9);
  // These fractions add 123 * 10'000 + 456 * 10 + 7 = 1'234'567 ticks to the whole second.
  fine.millisecond = 123;
  fine.microsecond = 456;
  fine.nanosecond = 700;
  const Case cases[] = {
      {Parts(2024, 2, 31), TicksOf(2024, 3, 2)},
      {Parts(2023, 2, 29), TicksOf(2023, 3, 1)},
      {Parts(2024, 3, 0), TicksOf(2024, 2, 29)},
      {Parts(2024, 3, 5, 25, 0, 90), TicksOf(2024, 3, 6, 1, 1, 30)},
      {Parts(2024, 12, 31, 23, 59, 60), TicksOf(2025, 1, 1)},
      {fine, TicksOf(2024, 3, 5, 14, 7, 9) + 1'234'567},
      {Parts(2024, 13, 1), CDateTime::kInvalidTicks},
      {Parts(2024, 0, 1), CDateTime::kInvalidTicks},
      {Parts(30000, 1, 1), CDateTime::kInvalidTicks},
      {Parts(-29001, 1, 1), CDateTime::kInvalidTicks},
      // Inside the year range, but before the first tick that can be counted.
      {Parts(-29000, 1, 1), CDateTime::kInvalidTicks},
      {Parts(2024, 1, 2'000'000'000), CDateTime::kInvalidTicks},
      {Parts(29000, 12, 31), TicksOf(29000, 12, 31)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimePartsToFileTime(c.parts), c.ticks) << c.parts.year << "-" << c.parts.month << "-" << c.parts.day;
  }
}

TEST(DateTimeText, FixedFormsPutTheMonthFirst) {
  const CDateTime date(TicksOf(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(date.GetSlashedText(), "03/05/2024 14:07:09");
  EXPECT_EQ(date.GetDottedText(), "03.05.2024 14:07:09");
  // Month and day are padded to two digits, but the year is not.
  EXPECT_EQ(CDateTime(TicksOf(5, 1, 2)).GetDottedText(), "01.02.5 00:00:00");

  struct Case {
    const char* text;
    int64_t ticks;
  };
  // Reading takes the month first too, so 31.12.2023 asks for month 31 and is refused. A short
  // year is taken literally: 24 means the year 24. The time may be left out, but a missing or
  // empty date group makes the value invalid.
  const Case cases[] = {
      {"12.31.2023 23:59:59", TicksOf(2023, 12, 31, 23, 59, 59)},
      {"03.05.2024", TicksOf(2024, 3, 5)},
      {"03.05.24 10:00:00", TicksOf(24, 3, 5, 10)},
      {"03.05.2024 10:00", TicksOf(2024, 3, 5, 10)},  // hours and minutes keep their time
      {"31.12.2023", CDateTime::kInvalidTicks},
      {"12.31", CDateTime::kInvalidTicks},
      {"12..2023", CDateTime::kInvalidTicks},
      {"", CDateTime::kInvalidTicks},
  };
  for (const Case& c : cases) {
    CDateTime read;
    read.SetFromDottedText(c.text);
    EXPECT_EQ(read.GetTicks(), c.ticks) << c.text;
  }
}

TEST(DateTimeText, RegionalFormFollowsTheSettings) {
  const CDateTime date(TicksOf(2024, 3, 5, 14, 7, 9));
  // Without settings the day comes first, whereas GetDottedText puts the month first for the same
  // date.
  EXPECT_EQ(date.GetRegionalText(static_cast<const CRegionalSettings*>(nullptr)), "05.03.2024 14:07:09");

  struct Case {
    int32_t format;
    bool century;
    const char* date_separator;
    const char* time_separator;
    const char* text;
  };
  // Formats 1 and 2 put the day first, 3 and 4 the month, 5 and 6 the year; of each pair the
  // second pads day and month to two digits. Formats 0 and 7 leave the date out and print the time
  // alone.
  const Case cases[] = {
      {1, false, "/", ":", "5/3/24 14:07:09"},  {2, true, ".", ":", "05.03.2024 14:07:09"},
      {3, true, "-", ".", "3-5-2024 14.07.09"}, {4, true, "/", ":", "03/05/2024 14:07:09"},
      {5, true, "-", ":", "2024-3-5 14:07:09"}, {6, false, "", "", "240305 140709"},
      {0, true, ".", ":", "14:07:09"},          {7, true, ".", ":", "14:07:09"},
  };
  // One settings object serves all rows. Each pass sets all four values, so no row depends on the
  // one before.
  CRegionalSettings settings(RegionalSettingsMode::kSource);
  for (const Case& c : cases) {
    settings.SetLongDateFormat(c.format);
    settings.SetYearWithCentury(c.century);
    settings.SetDateSeparator(c.date_separator);
    settings.SetTimeSeparator(c.time_separator);
    EXPECT_EQ(date.GetRegionalText(&settings), c.text) << c.format;
  }

  // The year carries no leading zeros; without century a short year vanishes.
  settings.SetLongDateFormat(2);
  settings.SetDateSeparator(".");
  settings.SetTimeSeparator(":");
  settings.SetYearWithCentury(true);
  EXPECT_EQ(CDateTime(TicksOf(5, 3, 5)).GetRegionalText(&settings), "05.03.5 00:00:00");
  settings.SetYearWithCentury(false);
  EXPECT_EQ(CDateTime(TicksOf(5, 3, 5)).GetRegionalText(&settings), "05.03. 00:00:00");
}

TEST(DateTimeText, ReadsDateAndTimeGroupsInTheGivenOrder) {
  // The order numbers match the regional formats: 2 reads day, month, year and 6 reads year,
  // month, day. Here short years move into the 2000s, so 99 becomes 2099 and 5 becomes 2005.
  const CDateTimeParts day_first = ReadDateTimeParts("31.12.99 23:59:58", ".", ":", 2, true);
  EXPECT_EQ(day_first.year, 2099);
  EXPECT_EQ(day_first.month, 12);
  EXPECT_EQ(day_first.day, 31);
  EXPECT_EQ(day_first.second, 58);
  const CDateTimeParts year_first = ReadDateTimeParts("5-3-7", "-", ":", 6, true);
  EXPECT_EQ(year_first.year, 2005);
  EXPECT_EQ(year_first.month, 3);
  EXPECT_EQ(year_first.day, 7);
  // An unknown order leaves the date fields at zero, yet the time groups are still read.
  const CDateTimeParts unknown_order = ReadDateTimeParts("1.2.2024 10:11:12", ".", ":", 0, true);
  EXPECT_EQ(unknown_order.year, 0);
  EXPECT_EQ(unknown_order.hour, 10);
  const CDateTimeParts no_separator = ReadDateTimeParts("1.2.2024", "", "", 2, true);
  EXPECT_EQ(no_separator.year, 0);
}

// Local time of a fixed zone that needs no zone database: Central European
// time with its summer time.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer that getenv returned. tzset then makes the C library take up the new zone.
    const char* old = std::getenv("TZ");
    had_zone_ = old != nullptr;
    if (had_zone_) old_zone_ = old;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (had_zone_) {
      setenv("TZ", old_zone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Keeps an unset TZ apart from an empty one, since TearDown must remove the variable in the
  // first case and restore it in the second.
  bool had_zone_ = false;
  std::string old_zone_;
};

TEST_F(LocalTimeTest, ConvertsPartsToAndFromTimeT) {
  // 14:07:09 is one hour ahead of UTC in winter, so the result stands for 13:07:09 UTC. The July
  // time below is two hours ahead and stands for 10:00 UTC.
  EXPECT_EQ(DateTimePartsToTimeT(Parts(2024, 3, 5, 14, 7, 9)), 1709644029);
  EXPECT_EQ(DateTimePartsToTimeT(Parts(2024, 7, 1, 12, 0, 0)), 1719828000);  // summer time

  CDateTimeParts parts;
  // Preset to a value other than zero to show that the conversion overwrites it; a time_t holds
  // whole seconds only.
  parts.millisecond = 99;
  TimeTToDateTimeParts(&parts, 1709644029);
  EXPECT_EQ(parts.year, 2024);
  EXPECT_EQ(parts.month, 3);
  EXPECT_EQ(parts.day, 5);
  EXPECT_EQ(parts.hour, 14);
  EXPECT_EQ(parts.minute, 7);
  EXPECT_EQ(parts.second, 9);
  EXPECT_EQ(parts.weekday, 3);
  EXPECT_EQ(parts.day_of_year, 64);
  EXPECT_EQ(parts.millisecond, 0);
  // A null target must be accepted; the call passes if it returns.
  TimeTToDateTimeParts(nullptr, 0);
}

TEST_F(LocalTimeTest, FormatsTimeTWithAndWithoutSeconds) {
  EXPECT_EQ(FormatTimeT(1709644029, true), "05.03.2024 14:07:09");
  EXPECT_EQ(FormatTimeT(1709644029, false), "05.03.2024 14:07");
  EXPECT_EQ(FormatTimeT(1719828000, true), "01.07.2024 12:00:00");
}

}  // namespace
}  // namespace vexo
