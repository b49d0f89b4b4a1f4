/*
 * Holds the text-to-number readers, the double-to-integer truncations and the decimal printers to
 * C library behaviour at their limits. Integers are 32 bits wide here whatever the platform's long
 * is, which is why the tables spell out the clamped and wrapped results.
 */
#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexo {
namespace {

TEST(NumberText, ReadsLeadingNumbersAsTheCLibraryDoes) {
  struct Case {
    const char* text;
    int32_t as_long;
    uint32_t as_unsigned;
    double as_double;
  };
  // A negative number read as unsigned wraps while its magnitude fits 32 bits, so -17 becomes
  // 4294967296 - 17 = 4294967279; beyond that it clamps to 4294967295. An exponent without digits
  // is left unread, so "1e" is 1.
  const Case cases[] = {
      {"42", 42, 42, 42},
      {" \t\n-17abc", -17, 4294967279u, -17},
      {"+8", 8, 8, 8},
      {"1.5e3", 1, 1, 1500},
      {".5", 0, 0, 0.5},
      {"2147483648", 2147483647, 2147483648u, 2147483648.0},
      {"-2147483649", -2147483647 - 1, 2147483647u, -2147483649.0},
      {"99999999999", 2147483647, 4294967295u, 99999999999.0},
      {"-99999999999", -2147483647 - 1, 4294967295u, -99999999999.0},
      {"--1", 0, 0, 0},
      {"- 1", 0, 0, 0},
      {"abc", 0, 0, 0},
      {"", 0, 0, 0},
      {"1e", 1, 1, 1},
      {"1e999", 1, 1, HUGE_VAL},
      {"-1e-999", -1, 4294967295u, -0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLeadingInt32(c.text), c.as_long) << c.text;
    EXPECT_EQ(ReadLeadingUint32(c.text), c.as_unsigned) << c.text;
    EXPECT_EQ(ReadLeadingDouble(c.text), c.as_double) << c.text;
  }
  EXPECT_TRUE(std::isinf(ReadLeadingDouble("-inf")));
  EXPECT_TRUE(std::isnan(ReadLeadingDouble("nan")));
}

TEST(NumberText, TruncatesDoublesIntoThirtyTwoBits) {
  EXPECT_EQ(TruncateToInt32(-1234.9), -1234);
  EXPECT_EQ(TruncateToInt32(3e9), 2147483647);
  EXPECT_EQ(TruncateToInt32(-3e9), -2147483647 - 1);
  EXPECT_EQ(TruncateToInt32(std::nan("")), 0);
  // The fraction goes first and the sign wraps after: -1.5 becomes -1, then 4294967295. Too large
  // a value clamps instead.
  EXPECT_EQ(TruncateToUint32(-1.5), 4294967295u);
  EXPECT_EQ(TruncateToUint32(4294967295.9), 4294967295u);
  EXPECT_EQ(TruncateToUint32(5e9), 4294967295u);
}

TEST(NumberText, PrintsLikePrintf) {
  std::string out;
  AppendDecimal(out, -5, 4);
  out.push_back('|');
  AppendDecimal(out, 7, 2);
  out.push_back('|');
  AppendDecimal(out, 123, 2);
  out.push_back('|');
  AppendDecimal(out, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(out, "-005|07|123|-9223372036854775808");
  EXPECT_EQ(FixedText(0.125, 2), "0.12");  // exact binary value, rounded to even as printf does
  // A sign, 301 digits, the point and one decimal make 304 characters, so no small fixed buffer
  // will do.
  EXPECT_EQ(FixedText(-1e300, 1).size(), 304u);
  EXPECT_EQ(FixedText(1.0 / 3, 100).size(), 102u);
  EXPECT_EQ(FixedText(2.5, -1), "2");
}

}  // namespace
}  // namespace vexo
