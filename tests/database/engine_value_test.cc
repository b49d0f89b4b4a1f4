/*
 * Checks how a value that an engine delivers becomes a CTypedValue. The result depends on the kind
 * of the value itself, on the type of its column and on the read form, which governs nulls and
 * regional dates. Number texts and dotted dates are read by the regional settings, so the tests
 * that need them publish German ones before the first conversion.
 */
#include "database/engine_value.h"

#include <gtest/gtest.h>

#include "database/published_settings.h"
#include "database/reading_cases.h"

namespace vexo {
namespace {

TEST(EngineValue, NumbersAndTextsArriveByTheirKindAndTheColumnType) {
  // Must live through the whole test: "1.234,500000" is 1234.5 only where the dot groups digits
  // and the comma marks the fraction.
  test::PublishedSettings german(test::PublishedSettings::Region::kGerman);
  struct Case {
    CEngineValue value;
    AdoType column;
    AdoType type;
    const char* text;  // the delivered text, or null to check only the number
    double number;
  };
  // The column type gives way where it would lose something: 12.0 in an integer column becomes the
  // integer 12, but 12.5 stays a double. -2147483648 is the smallest 32-bit integer and still
  // arrives as one, while 2147483648 is one above the largest and arrives as text with its digits
  // intact. A text that is no date leaves a date column's value empty.
  const Case cases[] = {
      {CEngineValue::Real(1.5), AdoType::kVarChar, AdoType::kDouble, nullptr, 1.5},
      {CEngineValue::Real(0.1), AdoType::kSingle, AdoType::kDouble, nullptr, 0.1},
      {CEngineValue::Real(12.0), AdoType::kInteger, AdoType::kInteger, "12", 12},
      {CEngineValue::Real(12.5), AdoType::kInteger, AdoType::kDouble, nullptr, 12.5},
      {CEngineValue::Integer(3), AdoType::kDouble, AdoType::kDouble, nullptr, 3},
      {CEngineValue::Integer(7), AdoType::kEmpty, AdoType::kInteger, "7", 7},
      {CEngineValue::Integer(-2147483648LL), AdoType::kBigInt, AdoType::kInteger, "-2147483648", -2147483648.0},
      {CEngineValue::Integer(2147483648LL), AdoType::kBigInt, AdoType::kVarChar, "2147483648", 0},
      {CEngineValue::Integer(1), AdoType::kBoolean, AdoType::kBoolean, "1", 1},
      {CEngineValue::Integer(5), AdoType::kSmallInt, AdoType::kSmallInt, "5", 5},
      {CEngineValue::Text("1.234,500000"), AdoType::kBigInt, AdoType::kDouble, nullptr, 1234.5},
      {CEngineValue::Text("12,5"), AdoType::kDecimal, AdoType::kDouble, nullptr, 12.5},
      {CEngineValue::Text("42"), AdoType::kNumeric, AdoType::kInteger, "42", 42},
      {CEngineValue::Text("true"), AdoType::kBoolean, AdoType::kBoolean, "1", 1},
      {CEngineValue::Text("AB"), AdoType::kChar, AdoType::kVarChar, "AB", 0},
      {CEngineValue::Text("AB"), AdoType::kWChar, AdoType::kVarChar, "AB", 0},
      {CEngineValue::Text("{12-34}"), AdoType::kGUID, AdoType::kVarChar, "{12-34}", 0},
      {CEngineValue::Text("long text"), AdoType::kLongVarBinary, AdoType::kVarChar, "long text", 0},
      {CEngineValue::Text("x"), AdoType::kEmpty, AdoType::kVarChar, "x", 0},
      {CEngineValue::Text("no date"), AdoType::kDate, AdoType::kEmpty, "", 0},
  };
  for (const Case& c : cases) {
    CTypedValue value;
    SetFromEngineValue(value, c.value, c.column, CEngineReadForm{});
    EXPECT_EQ(value.GetType(), c.type) << static_cast<int>(c.column) << " " << value.GetText();
    // Where a text is given the number is not compared, so the 0 beside "2147483648" is a mere
    // filler.
    if (c.text != nullptr) {
      EXPECT_EQ(value.GetText(), c.text) << static_cast<int>(c.column);
    } else {
      EXPECT_DOUBLE_EQ(value.GetDouble(), c.number) << static_cast<int>(c.column);
    }
  }
}

// The three forms in the loop need no regional reading. The fraction ".250" is dropped, as that
// text must give the same ticks as the one without it.
TEST(EngineValue, DatesReadInTheStorageIsoAndOptionallyRegionalForms) {
  test::PublishedSettings german(test::PublishedSettings::Region::kGerman);
  const int64_t expected = test::TicksOf(2006, 3, 3, 14, 5, 9);
  for (const char* text : {"03/03/2006 14:05:09", "2006-03-03 14:05:09", "2006-03-03T14:05:09.250"}) {
    CTypedValue value;
    SetFromEngineValue(value, CEngineValue::Text(text), AdoType::kDBTimeStamp, CEngineReadForm{});
    EXPECT_EQ(value.GetDateTime().GetTicks(), expected) << text;
  }
  CTypedValue value;
  // The default form refuses the dotted date even though German settings are published; the form
  // with both flags set reads the same text.
  SetFromEngineValue(value, CEngineValue::Text("03.03.2006 14:05:09"), AdoType::kDate, CEngineReadForm{});
  EXPECT_TRUE(value.IsEmpty());
  SetFromEngineValue(value, CEngineValue::Text("03.03.2006 14:05:09"), AdoType::kDate, CEngineReadForm{true, true});
  EXPECT_EQ(value.GetDateTime().GetTicks(), expected);
  CDateTime date;
  // A month of 13 or an hour of 25 fails and is not carried over into the next year or day.
  EXPECT_FALSE(ReadIsoDate("2006-13-01", date));
  EXPECT_FALSE(ReadIsoDate("2006-03-03 25:00", date));
}

TEST(EngineValue, NullIsEmptyOrAnEmptyValueOfTheColumn) {
  // Starts with a text so that the null visibly empties it.
  CTypedValue value("x");
  SetFromEngineValue(value, CEngineValue::Null(), AdoType::kInteger, CEngineReadForm{});
  EXPECT_TRUE(value.IsEmpty());
  // With both flags off a null becomes the zero value of its column: a kBigInt column gives a
  // kInteger 0, as small numbers from such a column do, and a text column gives "".
  SetFromEngineValue(value, CEngineValue::Null(), AdoType::kBigInt, CEngineReadForm{false, false});
  EXPECT_EQ(value.GetType(), AdoType::kInteger);
  EXPECT_EQ(value.GetLong(), 0);
  SetFromEngineValue(value, CEngineValue::Null(), AdoType::kVarChar, CEngineReadForm{false, false});
  EXPECT_EQ(value.GetType(), AdoType::kVarChar);
  EXPECT_EQ(value.GetText(), "");
}

}  // namespace
}  // namespace vexo
