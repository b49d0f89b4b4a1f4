/*
 * Runs number and date conversions while the C library uses a comma as its decimal point, and
 * expects the same texts as without that locale. The fixture compiles the locale into a temporary
 * folder, switches the whole process to it and returns to the C locale after the test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/number_format.h"
#include "foundation/number_text.h"
#include "foundation/typed_value.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// Runs the process under a German locale, compiled for the test, whose decimal
// point is a comma: printf and strtod would follow it, our texts must not.
class GermanLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string locale = folder_ / "de_DE.UTF-8";
    const test::ToolResult made = test::RunTool("localedef", {"-i", "de_DE", "-f", "UTF-8", locale});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // Must be set before setlocale, which looks in this folder for the compiled locale.
    setenv("LOCPATH", folder_.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // Without this probe the test could pass under a locale that still prints a point, and so
    // prove nothing.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    ASSERT_STREQ(printed, "1,5") << "the German locale is not in force";
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }

 private:
  test::TempFolder folder_;
};

TEST_F(GermanLocaleTest, NumbersAndDatesReadAndPrintAsUnderTheCLocale) {
  EXPECT_EQ(ReadLeadingDouble(" 1.5e3xyz"), 1500);
  EXPECT_EQ(ReadLeadingDouble("1e999"), HUGE_VAL);
  // The result may be negative zero, which compares equal to 0.
  EXPECT_EQ(ReadLeadingDouble("-1e-999"), 0);
  EXPECT_EQ(ReadLeadingInt32("1.234"), 1);
  EXPECT_EQ(FixedText(-1234.5, 6), "-1234.500000");

  CTypedValue value;
  value = 1234567.25;
  // GetText groups thousands with dots and uses a decimal comma by its own rules, while the typed
  // text has a plain point.
  EXPECT_EQ(value.GetText(), "1.234.567,250000");
  EXPECT_EQ(value.GetTextForType(AdoType::kDouble), "1234567.250000");
  EXPECT_EQ(value.FormatWithPattern("#.##0,00"), "1.234.567,25");
  AdoType type = AdoType::kEmpty;
  CStringEx text;
  value.GetTextAndType(type, text);
  EXPECT_EQ(text, "1234567.250000");
  CTypedValue back;
  back.SetFromTypedText(type, text);
  // Exact comparison works because .25 has an exact binary form and survives the six decimals.
  EXPECT_EQ(back.GetDouble(), 1234567.25);
  EXPECT_EQ(CTypedValue("1.234,5", AdoType::kDouble).GetDouble(), 1234.5);

  CTypedValue date("05.03.2024 14:07:09", AdoType::kDate);
  EXPECT_EQ(date.GetText(), "05.03.2024 14:07:09");
  EXPECT_EQ(date.GetTextForType(AdoType::kDate), "03/05/2024 14:07:09");
  EXPECT_EQ(date.FormatWithPattern("DAY, D. MON YY"), "Dienstag, 5. MÄR 24");
}

}  // namespace
}  // namespace vexo
