/*
 * Pins down the exact text that number and date patterns produce. For numbers, ParsePattern reads
 * the pattern against the decimal and grouping symbols of a settings record and Format then
 * applies the result, so parsing has to come first. For dates, DateOf turns calendar fields into a
 * CDateTime, and the pattern is expanded directly on the object built from it.
 */
#include "foundation/number_format.h"

#include <gtest/gtest.h>

#include <chrono>

#include "foundation/date_pattern_format.h"

namespace vexo {
namespace {

CStringEx FormatWith(const CRegionalSettingsRecord& settings, const char* pattern, double value) {
  CNumberFormat format(settings);
  EXPECT_TRUE(format.ParsePattern(pattern));
  return format.Format(value);
}

TEST(NumberFormat, FormatsUnderPatternsWithTheDefaultSymbols) {
  struct Case {
    const char* pattern;
    double value;
    const char* text;
  };
  // Zero is the special case: "#.##0,00" writes "0,00", but "0" writes nothing and "Nr. #" drops
  // even its literal text. A leading "+" puts a sign on positive values and gives way to "-" on
  // negative ones, and -0.001 keeps its sign when it rounds to "-0,00".
  const Case cases[] = {
      {"#.##0,00", 1234.5, "1.234,50"},
      {"#.##0,00", -1234.5, "-1.234,50"},
      {"#.##0,00", 0, "0,00"},
      {"#.##0,00", 1234567.891, "1.234.567,89"},
      {"#.##", 0, ""},
      {"+#,0 EUR", 3.14159, "+3,1 EUR"},
      {"+#,0 EUR", -3.14159, "-3,1 EUR"},
      {"Nr. #", 7, "Nr. 7"},
      {"Nr. #", 0, ""},
      {"0", 0, ""},
      {"0", 12.6, "13"},
      {"#.##0", -1234567, "-1.234.567"},
      {"#.##0", -123, "-123"},
      {"+#.##0", 1234, "+1.234"},
      {"#,##", 0.001, ""},
      {"0,00", -0.001, "-0,00"},
      // "#" places after the decimal symbol count as decimals.
      {"#.##0,##", 1234.5, "1.234,50"},
      {"0,##", 2.25, "2,25"},
      {"#,##0 kg", 2.5, "2,500 kg"},
      {"0,00#", 1.5, "1,500"},
      {"Stk 0,##", 2.25, "Stk 2,25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatWith(DefaultRegionalSettings(), c.pattern, c.value), c.text) << c.pattern << " " << c.value;
  }
}

TEST(NumberFormat, UsesTheSymbolsOfTheSettingsItIsGiven) {
  CRegionalSettingsRecord point;
  point.decimal_symbol = ".";
  point.digit_grouping_symbol = ",";
  EXPECT_EQ(FormatWith(point, "#,##0.00", 1234.5), "1,234.50");
  EXPECT_EQ(FormatWith(point, "$ #,##0.00", 1234567), "$ 1,234,567.00");

  // A symbol may be longer than one character: " dec " is recognised as a whole in the pattern and
  // written as a whole into the text.
  CRegionalSettingsRecord wide;
  wide.decimal_symbol = " dec ";
  wide.digit_grouping_symbol = "'";
  EXPECT_EQ(FormatWith(wide, "#'##0 dec 00", 1234567.5), "1'234'567 dec 50");

  // The cast gives the null a pointer type to select the constructor by; without settings the
  // default symbols apply.
  CNumberFormat without(static_cast<const CRegionalSettings*>(nullptr));
  without.ParsePattern("#.##0,0");
  EXPECT_EQ(without.Format(9999.94), "9.999,9");
}

constexpr int64_t kTicksPerSecond = 10'000'000;

// Counts days from 1601-01-01, then seconds, then ticks: 1601-01-02 00:00:01 is 86,401 seconds or
// 864,010,000,000 ticks. Earlier years give negative ticks.
CDateTime DateOf(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  using namespace std::chrono;
  const auto count =
      (sys_days{std::chrono::year{year} / month / day} - sys_days{std::chrono::year{1601} / 1 / 1}).count();
  return CDateTime((count * 86'400 + (hour * 60 + minute) * 60 + second) * kTicksPerSecond);
}

TEST(DatePatternFormat, ReplacesPatternLettersWhereverTheyStand) {
  const CDatePatternFormat date(DateOf(2024, 3, 5, 14, 7, 9));
  struct Case {
    const char* pattern;
    const char* text;
  };
  // Longer codes win over shorter ones: "MMM" is read as "MM" and then "M", hence "033". Letters
  // inside plain words count too, so "Datum" has its D replaced by the day and its m by the
  // minute.
  const Case cases[] = {
      {"DD.MM.YYYY hh:mm", "05.03.2024 14:07"},
      {"DAY, D. MONTH YYYY", "Dienstag, 5. März 2024"},
      {"DD-MON-YY", "05-MÄR-24"},
      {"Datum: DD.MM.YYYY", "5atu7: 05.03.2024"},
      {"MMM", "033"},
      {"h:m:s", "14:7:9"},
      {"hh:mm:ss", "14:07:09"},
      {"YYYYY", "2024Y"},
      {"", ""},
      {"xyz", "xyz"},
  };
  for (const Case& c : cases) EXPECT_EQ(date.ExpandDatePattern(c.pattern), c.text) << c.pattern;

  EXPECT_EQ(CDatePatternFormat(DateOf(5, 5, 1, 0, 0, 0)).ExpandDatePattern("YYYY MON"), "0005 MAY");
  EXPECT_EQ(CDatePatternFormat(DateOf(5, 5, 1, 0, 0, 0)).ExpandDatePattern("YY"), "05");
}

TEST(DatePatternFormat, NamesMonthsAndWeekdaysInGerman) {
  const char* months[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  const char* short_months[] = {"JAN", "FEB", "MÄR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEZ"};
  for (unsigned month = 1; month <= 12; ++month) {
    const CDatePatternFormat date(DateOf(2024, month, 1, 0, 0, 0));
    EXPECT_EQ(date.GetMonthName(), months[month - 1]);
    EXPECT_EQ(date.GetShortMonthName(), short_months[month - 1]);
  }
  // 2024-03-03 was a Sunday.
  const char* weekdays[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  for (unsigned day = 3; day < 10; ++day) {
    EXPECT_EQ(CDatePatternFormat(DateOf(2024, 3, day, 12, 0, 0)).GetWeekdayName(), weekdays[day - 3]);
  }
}

}  // namespace
}  // namespace vexo
