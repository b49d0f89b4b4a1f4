/*
 * Exercises a value that holds one of several types and turns it into text and back. Three written
 * forms are kept apart: the regional text of GetText, the fixed file form of GetTextAndType and
 * SetFromTypedText, and the exchange form of GetTextForType and SetFromStorageText. Regional text
 * depends on the settings a value took from its thread when it first needed them, so the order of
 * publishing, assigning and reading decides the result. Tests that publish nothing before their
 * values are used expect the default symbols and day-first dates.
 */
#include "foundation/typed_value.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace vexo {
namespace {

// Gives the ticks since 1601-01-01 at ten million per second. The year is taken literally, so 99
// means the year 99 and not 1999 or 2099.
CDateTime DateOf(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
  using namespace std::chrono;
  const auto count =
      (sys_days{std::chrono::year{year} / month / day} - sys_days{std::chrono::year{1601} / 1 / 1}).count();
  return CDateTime((count * 86'400 + (hour * 60 + minute) * 60 + second) * 10'000'000);
}

// Publishes a project's settings for the test's thread.
class PublishedSettings {
 public:
  explicit PublishedSettings(int32_t date_format, const char* decimal = ",", const char* grouping = ".") {
    // The slot comes first, since Publish returns false without one. The source itself is a member
    // and already exists at this point, which does no harm because only publishing needs the slot.
    CreateRegionalSettings();
    source_.SetLongDateFormat(date_format);
    source_.SetDecimalSymbol(decimal);
    source_.SetDigitGroupingSymbol(grouping);
    EXPECT_TRUE(source_.Publish());
  }
  // The body runs before the members are destroyed, so the slot is freed while the source is still
  // alive. Later tests then find no publication and get the defaults again.
  ~PublishedSettings() { DestroyRegionalSettings(); }

 private:
  CRegionalSettings source_{RegionalSettingsMode::kSource};
};

TEST(TypedValueText, SettersWriteTheTextOfTheirType) {
  CTypedValue value;
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(value.GetText(), "");

  struct Case {
    double number;
    const char* text;
  };
  // Doubles are written with six decimals and a grouping symbol after every three digits. The sign
  // is no digit, so -999 gets no group. A value that rounds to zero keeps its minus, and 1e21,
  // beyond the range of a 64-bit integer, is still written out in full.
  const Case doubles[] = {
      {1234.5, "1.234,500000"},
      {123, "123,000000"},
      {-123456.5, "-123.456,500000"},
      {1234567.25, "1.234.567,250000"},
      {123.5, "123,500000"},
      {-999, "-999,000000"},
      {0.5, "0,500000"},
      {-0.0000004, "-0,000000"},
      {1e21, "1.000.000.000.000.000.000.000,000000"},
  };
  for (const Case& c : doubles) {
    value = c.number;
    EXPECT_EQ(value.GetText(), c.text) << c.number;
    EXPECT_EQ(value.GetType(), AdoType::kDouble);
  }

  value = int16_t{-7};
  EXPECT_EQ(value.GetText(), "-7");
  EXPECT_EQ(value.GetType(), AdoType::kSmallInt);
  // Written as a difference because 2147483648 does not fit an int, so the negated literal would
  // have a wider type.
  value = int32_t{-2147483647 - 1};
  EXPECT_EQ(value.GetText(), "-2147483648");
  EXPECT_EQ(value.GetType(), AdoType::kInteger);
  value = true;
  EXPECT_EQ(value.GetText(), "1");
  value = DateOf(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(value.GetText(), "05.03.2024 14:07:09");
  value.SetChar('\0');
  // The text of a zero character has length one. Comparing with "" would ask for an empty text,
  // which is something else.
  EXPECT_EQ(value.GetText(), std::string(1, '\0'));
  EXPECT_EQ(value.GetType(), AdoType::kChar);
  value.SetString("abc");
  // A null pointer leaves the held text and type as they are, whereas constructing from null, a
  // few lines on, yields an empty text.
  value.SetString(static_cast<const char*>(nullptr));
  EXPECT_EQ(value.GetText(), "abc");
  EXPECT_EQ(value.GetType(), AdoType::kVarChar);
  EXPECT_EQ(CTypedValue("x").GetType(), AdoType::kVarChar);
  EXPECT_EQ(CTypedValue(static_cast<const char*>(nullptr)).GetText(), "");
  value.Clear();
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(value.GetText(), "");
}

TEST(TypedValueText, ReadsRegionalNumbersAndDates) {
  const CTypedValue grouped("1.234,5", AdoType::kDouble);
  EXPECT_EQ(grouped.GetDouble(), 1234.5);
  EXPECT_EQ(grouped.GetText(), "1.234,500000");
  // The point is the default grouping symbol and is dropped on reading, so "1.5" becomes 15 and
  // not one and a half.
  EXPECT_EQ(CTypedValue("1.5", AdoType::kDouble).GetDouble(), 15);
  EXPECT_EQ(CTypedValue("nothing", AdoType::kDouble).GetDouble(), 0);

  struct Case {
    const char* text;
    CDateTime date;  // ticks 0 with an empty value
    bool empty;
  };
  // A two-digit year is placed in the 2000s. A day past the end of its month rolls over: February
  // 2024 has 29 days, so the 31st becomes 2 March. Month 13 is refused, as is a time without a
  // date, and the value then stays empty.
  const Case dates[] = {
      {"31.12.99", DateOf(2099, 12, 31), false},
      {"31.12.2024 23:59:58", DateOf(2024, 12, 31, 23, 59, 58), false},
      {"31.2.2024 10:00:00", DateOf(2024, 3, 2, 10), false},
      {"05.03.2024 14:07", DateOf(2024, 3, 5, 14, 7), false},  // as the regional form without seconds writes it
      {"12:30:00", CDateTime(), true},
      {"1.13.2024", CDateTime(), true},
      {"", CDateTime(), true},
  };
  for (const Case& c : dates) {
    const CTypedValue value(c.text, AdoType::kDate);
    EXPECT_EQ(value.IsEmpty(), c.empty) << c.text;
    EXPECT_EQ(value.GetDateTime(), c.date) << c.text;
  }
  {
    // These settings last only for the block. With the month first, "31.12.99" would name month 31
    // and is refused, while "12.31.99" is read as 31 December.
    PublishedSettings month_first(3);
    EXPECT_TRUE(CTypedValue("31.12.99", AdoType::kDate).IsEmpty());
    EXPECT_EQ(CTypedValue("12.31.99", AdoType::kDate).GetDateTime(), DateOf(2099, 12, 31));
  }
}

TEST(TypedValueText, ParsesOtherTypesFromText) {
  EXPECT_EQ(CTypedValue("  -42abc", AdoType::kInteger).GetLong(), -42);
  // The number is cut to its low 16 bits, not clamped: 70000 - 65536 = 4464. The 32-bit case
  // further down clamps instead.
  EXPECT_EQ(CTypedValue("70000", AdoType::kSmallInt).GetText(), "4464");
  // Tiny and big integers have no storage of their own here; both end up as a 32-bit kInteger, and
  // GetType reports that type and not the one asked for.
  EXPECT_EQ(CTypedValue("12", AdoType::kTinyInt).GetType(), AdoType::kInteger);
  EXPECT_EQ(CTypedValue("12", AdoType::kBigInt).GetType(), AdoType::kInteger);
  EXPECT_EQ(CTypedValue("99999999999", AdoType::kInteger).GetLong(), 2147483647);
  EXPECT_TRUE(CTypedValue("It is TRUE", AdoType::kBoolean).MatchesBool(true));
  EXPECT_TRUE(CTypedValue("0", AdoType::kBoolean).MatchesBool(false));
  EXPECT_EQ(CTypedValue("xyz", AdoType::kChar).GetText(), "x");
  // An empty text still gives a character value, holding the zero character, and so a text of
  // length one.
  EXPECT_EQ(CTypedValue("", AdoType::kChar).GetText(), std::string(1, '\0'));
  EXPECT_EQ(CTypedValue("wide", AdoType::kLongVarWChar).GetType(), AdoType::kVarChar);
  EXPECT_TRUE(CTypedValue("x", AdoType::kBinary).IsEmpty());
}

TEST(TypedValueConversion, GettersFollowTheirRulesPerType) {
  CTypedValue value;
  value = 1234.5;
  EXPECT_EQ(value.GetLong(), 1234);
  EXPECT_EQ(value.GetUnsignedLong(), 1234u);
  value = -1234.9;
  EXPECT_EQ(value.GetLong(), -1234);
  // The double is truncated to -1234 and then wrapped: 4294967296 - 1234 = 4294966062. Values too
  // large for the target, such as 1e12, are clamped instead.
  EXPECT_EQ(value.GetUnsignedLong(), 4294966062u);
  value = 1e12;
  EXPECT_EQ(value.GetLong(), 2147483647);
  EXPECT_EQ(value.GetUnsignedLong(), 4294967295u);

  const CDateTime date(0x123456789ABCDEF0);
  value = date;
  // A date converts to the low 32 bits of its ticks, which are negative here because their top bit
  // is set. The result is no usable point in time.
  EXPECT_EQ(value.GetLong(), static_cast<int32_t>(0x9ABCDEF0));
  // A date matches neither truth value, so a caller must not take a failed match with true for a
  // match with false.
  EXPECT_FALSE(value.MatchesBool(true));
  EXPECT_FALSE(value.MatchesBool(false));
  EXPECT_EQ(value.GetDateTime(), date);

  value.SetString("untrue");
  // The two truth tests differ on texts: GetBool accepts "untrue", but MatchesBool(true) does not,
  // while it accepts "True" in mixed case.
  EXPECT_TRUE(value.GetBool());
  EXPECT_FALSE(value.MatchesBool(true));
  value.SetString("True");
  EXPECT_TRUE(value.MatchesBool(true));
  value.SetString(" 12 apples");
  EXPECT_EQ(value.GetLong(), 12);
  EXPECT_TRUE(value.GetBool());
  // Text is not parsed as a date on request; asking a string value for one gives the default
  // CDateTime.
  EXPECT_EQ(value.GetDateTime(), CDateTime());
  value.SetString("-5");
  EXPECT_EQ(value.GetUnsignedLong(), 4294967291u);
  value.SetString("5000000000");
  EXPECT_EQ(value.GetUnsignedLong(), 4294967295u);
  value.SetString("1.234,5");
  EXPECT_EQ(value.GetDouble(), 1234.5);

  value = int32_t{0};
  EXPECT_TRUE(value.MatchesBool(false));
  value = 0.25;
  // MatchesBool judges the number itself, and 0.25 is not zero, so it disagrees with GetBool on
  // the same value.
  EXPECT_TRUE(value.MatchesBool(true));
  EXPECT_FALSE(value.GetBool());  // its text 0,250000 starts with 0
  value.SetChar('\0');
  EXPECT_TRUE(value.MatchesBool(false));
}

TEST(TypedValueStorage, FileFormRoundTripsEveryHeldType) {
  std::vector<CTypedValue> values(7);
  values[0] = int16_t{-12};
  values[1] = int32_t{-2000000000};
  values[2] = -1234567.125;
  values[3] = DateOf(2023, 12, 31, 23, 59, 59);
  values[4] = true;
  values[5].SetChar('Z');
  values[6].SetString("Größe; \"quoted\"");
  // The file form ignores the regional settings: a point for decimals, no grouping, and dates with
  // the month first. That lets a file written under one set of settings be read under another.
  const char* file_texts[] = {"-12", "-2000000000", "-1234567.125000",  "12.31.2023 23:59:59",
                              "1",   "Z",           "Größe; \"quoted\""};
  // The type has to travel with the text, since "1" alone could be a boolean, an integer or a
  // string. The trip is checked by both the restored type and the regional text.
  for (size_t i = 0; i < values.size(); ++i) {
    AdoType type = AdoType::kEmpty;
    CStringEx text;
    values[i].GetTextAndType(type, text);
    EXPECT_EQ(text, file_texts[i]);
    CTypedValue back;
    back.SetFromTypedText(type, text);
    EXPECT_EQ(back.GetType(), values[i].GetType());
    EXPECT_EQ(back.GetText(), values[i].GetText());
  }

  CTypedValue precise;
  precise = 0.1234567;
  AdoType type = AdoType::kEmpty;
  CStringEx text;
  precise.GetTextAndType(type, text);
  EXPECT_EQ(text, "0.123457");  // six decimals, as files have always held them

  CTypedValue empty;
  // Both variables still hold the type and text of the double above, so this shows that an empty
  // value overwrites them instead of leaving them alone.
  empty.GetTextAndType(type, text);
  EXPECT_EQ(type, AdoType::kEmpty);
  EXPECT_EQ(text, "");
  CTypedValue unknown;
  // A type code that the value cannot hold leaves it empty, whatever the text says.
  unknown.SetFromTypedText(AdoType::kCurrency, "12");
  EXPECT_TRUE(unknown.IsEmpty());
  CTypedValue unreadable;
  // Unlike the constructor that reads regional text, this path keeps the date type when the text
  // is unreadable and marks the failure with kInvalidTicks. Callers therefore have to look at the
  // ticks, because IsEmpty will not tell them.
  unreadable.SetFromTypedText(AdoType::kDate, "31.12.2023");
  EXPECT_EQ(unreadable.GetType(), AdoType::kDate);
  EXPECT_EQ(unreadable.GetDateTime().GetTicks(), CDateTime::kInvalidTicks);
}

TEST(TypedValueStorage, ExchangeFormForTheDatabaseEngines) {
  CTypedValue value;
  value = int32_t{42};
  EXPECT_EQ(value.GetTextForType(AdoType::kDouble), "42");
  EXPECT_EQ(value.GetTextForType(AdoType::kInteger), "42");
  value = 1234.5;
  // The requested type picks the form: as kDouble the value is written with a point and no
  // grouping, as kVarChar it gets its regional text.
  EXPECT_EQ(value.GetTextForType(AdoType::kDouble), "1234.500000");
  EXPECT_EQ(value.GetTextForType(AdoType::kVarChar), "1.234,500000");
  value = DateOf(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(value.GetTextForType(AdoType::kDate), "03/05/2024 14:07:09");
  value = false;
  EXPECT_EQ(value.GetTextForType(AdoType::kBoolean), "0");

  value.SetFromStorageText("03/05/2024 14:07:09", AdoType::kDate);
  EXPECT_EQ(value.GetDateTime(), DateOf(2024, 3, 5, 14, 7, 9));
  value.SetFromStorageText("12/31/99", AdoType::kDate);
  // Two-digit years are taken as they stand in this form, so 99 is the year 99, whereas the
  // regional reader makes it 2099.
  EXPECT_EQ(value.GetDateTime(), DateOf(99, 12, 31));
  value.SetFromStorageText("2024-03-05", AdoType::kDate);
  EXPECT_TRUE(value.IsEmpty());
  // Numbers, unlike dates, are still read with the regional symbols on this path: the point is
  // dropped as grouping and the comma starts the decimals.
  value.SetFromStorageText("1.234,5", AdoType::kDouble);
  EXPECT_EQ(value.GetDouble(), 1234.5);
}

TEST(TypedValuePattern, FormatsNumbersDatesAndNumericTexts) {
  CTypedValue value;
  value = 1234.5;
  EXPECT_EQ(value.FormatWithPattern("#.##0,00"), "1.234,50");
  // An empty pattern means no pattern, and the regional text comes back.
  EXPECT_EQ(value.FormatWithPattern(""), "1.234,500000");
  value = int32_t{1234567};
  EXPECT_EQ(value.FormatWithPattern("#.##0"), "1.234.567");
  value = int16_t{0};
  // The number format writes nothing for zero under "0", and the value passes that empty text on
  // instead of falling back to its own.
  EXPECT_EQ(value.FormatWithPattern("0"), "");
  value = true;
  EXPECT_EQ(value.FormatWithPattern("0,0"), "1,0");
  value = DateOf(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(value.FormatWithPattern("DAY, D. MONTH YYYY"), "Dienstag, 5. März 2024");
  value.SetFromTypedText(AdoType::kDate, "not a date");
  // A date that could not be read has no fields to fill the pattern with, so the result is the
  // same as GetText.
  EXPECT_EQ(value.FormatWithPattern("DD.MM.YYYY"), value.GetText());
  value.SetString("1234,5");
  // A string that reads as a number is formatted under "#.##0,00", but under "0,00" it comes back
  // unchanged, so not every number pattern applies to strings.
  EXPECT_EQ(value.FormatWithPattern("#.##0,00"), "1.234,50");
  EXPECT_EQ(value.FormatWithPattern("0,00"), "1234,5");
}

TEST(TypedValueCategory, ClassifiesEveryCode) {
  struct Case {
    int32_t code;
    ValueCategory category;
  };
  // Raw codes let the table reach values outside the known types, and gaps between them: 21 is an
  // integer but 22 is kOther, and -1 must fall to kOther as well.
  const Case cases[] = {
      {0, ValueCategory::kEmpty},      {8, ValueCategory::kBytes},      {128, ValueCategory::kBytes},
      {204, ValueCategory::kBytes},    {205, ValueCategory::kBytes},    {2, ValueCategory::kInteger},
      {3, ValueCategory::kInteger},    {4, ValueCategory::kInteger},    {11, ValueCategory::kInteger},
      {14, ValueCategory::kInteger},   {16, ValueCategory::kInteger},   {21, ValueCategory::kInteger},
      {131, ValueCategory::kInteger},  {139, ValueCategory::kInteger},  {5, ValueCategory::kFloat},
      {6, ValueCategory::kFloat},      {7, ValueCategory::kDateTime},   {64, ValueCategory::kDateTime},
      {133, ValueCategory::kDateTime}, {135, ValueCategory::kDateTime}, {129, ValueCategory::kText},
      {130, ValueCategory::kText},     {200, ValueCategory::kText},     {203, ValueCategory::kText},
      {1, ValueCategory::kOther},      {10, ValueCategory::kOther},     {15, ValueCategory::kOther},
      {22, ValueCategory::kOther},     {72, ValueCategory::kOther},     {132, ValueCategory::kOther},
      {136, ValueCategory::kOther},    {206, ValueCategory::kOther},    {-1, ValueCategory::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(GetValueTypeCategory(static_cast<AdoType>(c.code)), c.category) << c.code;

  // This is no exact inverse of the classification. A category covers several types and answers
  // with a single one, so kInteger as a category gives kBigInt, and kOther gives kError.
  EXPECT_EQ(GetTypeOfCategory(ValueCategory::kOther), AdoType::kError);
  EXPECT_EQ(GetTypeOfCategory(ValueCategory::kBytes), AdoType::kLongVarBinary);
  EXPECT_EQ(GetTypeOfCategory(ValueCategory::kInteger), AdoType::kBigInt);
  EXPECT_EQ(GetTypeOfCategory(ValueCategory::kFloat), AdoType::kDouble);
  EXPECT_EQ(GetTypeOfCategory(ValueCategory::kDateTime), AdoType::kDate);
  EXPECT_EQ(GetTypeOfCategory(ValueCategory::kText), AdoType::kVarChar);
  EXPECT_EQ(GetTypeOfCategory(ValueCategory::kEmpty), AdoType::kEmpty);
  EXPECT_EQ(ToNarrowStringType(AdoType::kWChar), AdoType::kChar);
  EXPECT_EQ(ToNarrowStringType(AdoType::kVarWChar), AdoType::kVarChar);
  EXPECT_EQ(ToNarrowStringType(AdoType::kLongVarWChar), AdoType::kLongVarChar);
  // A type that is narrow already passes through unchanged, so the mapping can be applied to any
  // string type without asking first.
  EXPECT_EQ(ToNarrowStringType(AdoType::kVarChar), AdoType::kVarChar);
}

// A value takes the thread's settings when it first needs them and keeps
// them; a copy takes its own, yet writes a copied text as its source would.
TEST(TypedValueSettings, EachValueKeepsTheSettingsItFirstNeeded) {
  CreateRegionalSettings();
  CTypedValue before;
  // Assigning a double is the first need for settings, so this value and the next take the
  // defaults before anything is published. The integer below needs none yet and stays open to the
  // later publication.
  before = 1234.5;
  CTypedValue early;
  early = 9.5;
  const CTypedValue integer(int32_t{5});
  auto source = std::make_unique<CRegionalSettings>(RegionalSettingsMode::kSource);
  source->SetDecimalSymbol(".");
  source->SetDigitGroupingSymbol(",");
  ASSERT_TRUE(source->Publish());

  EXPECT_EQ(before.GetText(), "1.234,500000");  // made lazily, with what it took
  CTypedValue copy(before);
  EXPECT_EQ(copy.GetText(), "1.234,500000");
  // The copy took the published settings when it was made, after the publication; only the copied
  // text followed the source's form. A new number therefore comes out with a point.
  copy = 2.5;
  EXPECT_EQ(copy.GetText(), "2.500000");
  before = 2.5;
  EXPECT_EQ(before.GetText(), "2,500000");

  CTypedValue pending;
  pending = 1.5;  // takes the published settings
  before = 3.5;   // still with the defaults it took first
  pending = before;
  EXPECT_EQ(pending.GetText(), "3,500000");  // a copied text keeps its source's form
  pending = 4.5;
  EXPECT_EQ(pending.GetText(), "4.500000");
  CTypedValue moved(std::move(before));
  EXPECT_EQ(moved.GetText(), "3,500000");
  // A move carries the text form along as a copy does: the target has the published settings, yet
  // 9.5 appears with the comma of the value it came from.
  pending = std::move(early);
  EXPECT_EQ(pending.GetText(), "9,500000");

  // A value that never needed settings takes them at its first need.
  EXPECT_EQ(integer.FormatWithPattern("#,##0.00"), "5.00");
  source.reset();
  DestroyRegionalSettings();
}

}  // namespace
}  // namespace vexo
