/*
 * Follows one settings record from its source to its readers. CreateRegionalSettings makes a slot
 * with an entry per thread, Publish puts the source's record into the calling thread's entry, and
 * a reader looks there once, while it is constructed, falling back to the defaults. Source and
 * readers share the record, so later changes show in both and the record outlives its source. The
 * slot has to exist before Publish can succeed, and a source withdraws its record when it dies.
 */
#include "foundation/regional_settings.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>

#include "foundation/typed_value.h"

namespace vexo {
namespace {

// The process's slot, as start-up makes it and shut-down frees it.
class RegionalSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateRegionalSettings(); }
  void TearDown() override { DestroyRegionalSettings(); }
};

void ExpectDefaults(const CRegionalSettings& settings) {
  EXPECT_EQ(settings.GetLongDateFormat(), 2);
  EXPECT_TRUE(settings.GetYearWithCentury());
  EXPECT_EQ(settings.GetDateSeparator(), ".");
  EXPECT_EQ(settings.GetTimeSeparator(), ":");
  EXPECT_EQ(settings.GetDecimalSymbol(), ",");
  EXPECT_EQ(settings.GetDigitGroupingSymbol(), ".");
}

// A project's settings: point for decimals, comma for groups, ISO dates.
std::unique_ptr<CRegionalSettings> MakeSource() {
  // All six values that ExpectDefaults looks at are set to something else here, so a reader that
  // missed the record fails on each of them.
  auto source = std::make_unique<CRegionalSettings>(RegionalSettingsMode::kSource);
  source->SetLongDateFormat(6);
  source->SetYearWithCentury(false);
  source->SetDateSeparator("-");
  source->SetTimeSeparator(".");
  source->SetDecimalSymbol(".");
  source->SetDigitGroupingSymbol(",");
  source->SetUseCountOfDigitsAfterDecimal(true);
  source->SetCountOfDigitsAfterDecimal(3);
  return source;
}

TEST_F(RegionalSettingsTest, ReaderWithoutPublicationAnswersTheDefaults) {
  const CRegionalSettings reader(RegionalSettingsMode::kReader);
  ExpectDefaults(reader);
}

TEST_F(RegionalSettingsTest, ReaderTakesWhatItsThreadPublishedWhenItWasMade) {
  // Constructed before the publication, this reader has nothing to take and stays with the
  // defaults for good, even after the source publishes and changes its record.
  const CRegionalSettings before(RegionalSettingsMode::kReader);
  auto source = MakeSource();
  ASSERT_TRUE(source->Publish());
  const CRegionalSettings after(RegionalSettingsMode::kReader);

  ExpectDefaults(before);
  EXPECT_EQ(after.GetLongDateFormat(), 6);
  EXPECT_FALSE(after.GetYearWithCentury());
  EXPECT_EQ(after.GetDateSeparator(), "-");
  EXPECT_EQ(after.GetTimeSeparator(), ".");
  EXPECT_EQ(after.GetDecimalSymbol(), ".");
  EXPECT_EQ(after.GetDigitGroupingSymbol(), ",");
  EXPECT_TRUE(source->GetRecord()->use_count_of_digits_after_decimal);
  EXPECT_EQ(source->GetRecord()->count_of_digits_after_decimal, 3);

  // Later changes through the source reach the readers that took its record.
  source->SetDecimalSymbol("'");
  EXPECT_EQ(after.GetDecimalSymbol(), "'");
  ExpectDefaults(before);
}

TEST_F(RegionalSettingsTest, ReaderSetterWritesTheTakenRecordToo) {
  auto source = MakeSource();
  ASSERT_TRUE(source->Publish());
  CRegionalSettings reader(RegionalSettingsMode::kReader);
  // The reader holds the source's record and not a copy of it, so a setter called on the reader
  // changes what the source answers as well.
  reader.SetTimeSeparator("h");
  EXPECT_EQ(source->GetTimeSeparator(), "h");
  EXPECT_EQ(reader.GetRecord()->time_separator, "h");
}

TEST_F(RegionalSettingsTest, AnotherThreadSeesItsOwnPublicationOrTheDefaults) {
  auto source = MakeSource();
  ASSERT_TRUE(source->Publish());
  // The new thread has published nothing itself, so its entry is empty although the parent
  // thread's entry is filled.
  std::thread([] {
    const CRegionalSettings reader(RegionalSettingsMode::kReader);
    ExpectDefaults(reader);
  }).join();
}

TEST_F(RegionalSettingsTest, TwoThreadsFormatOneValueEachInItsOwnForm) {
  // Neither thread goes on to format until both have published. With storage shared by the whole
  // process, the later publication would then show up in the other thread's text.
  std::latch both_published(2);
  const auto run = [&](const char* decimal, const char* grouping, int32_t date_format, CStringEx* number,
                       CStringEx* date, double* read_back) {
    CRegionalSettings source(RegionalSettingsMode::kSource);
    source.SetDecimalSymbol(decimal);
    source.SetDigitGroupingSymbol(grouping);
    source.SetLongDateFormat(date_format);
    source.SetDateSeparator("/");
    EXPECT_TRUE(source.Publish());
    both_published.arrive_and_wait();
    CTypedValue value;
    // The last pass has i = 999, so the number left behind is 1234567.5 + 999 = 1235566.5. The
    // many passes give the two threads time to overlap.
    for (int i = 0; i < 1000; ++i) {
      value = 1234567.5 + i;
      *number = value.GetText();
    }
    CTypedValue when(CDateTime(int64_t{133'541'212'290'000'000}));  // 2024-03-05 14:07:09
    *date = when.GetText();
    *read_back = CTypedValue(number->c_str()).GetDouble();
  };
  CStringEx number_a, number_b, date_a, date_b;
  double read_a = 0, read_b = 0;
  std::thread a(run, ".", ",", 3, &number_a, &date_a, &read_a);
  std::thread b(run, ",", " ", 1, &number_b, &date_b, &read_b);
  // Each thread writes only to its own result variables, and these may be read only after the
  // joins.
  a.join();
  b.join();
  EXPECT_EQ(number_a, "1,235,566.500000");
  EXPECT_EQ(number_b, "1 235 566,500000");
  // Date format 3 puts the month first and format 1 the day, both without leading zeros, so 5
  // March reads 3/5 in one thread and 5/3 in the other.
  EXPECT_EQ(date_a, "3/5/2024 14:07:09");
  EXPECT_EQ(date_b, "5/3/2024 14:07:09");
  EXPECT_EQ(read_a, 1235566.5);
  EXPECT_EQ(read_b, 1235566.5);
}

TEST_F(RegionalSettingsTest, DyingSourceWithdrawsOnlyItsOwnRecord) {
  auto first = MakeSource();
  ASSERT_TRUE(first->Publish());
  auto second = std::make_unique<CRegionalSettings>(RegionalSettingsMode::kSource);
  second->SetDecimalSymbol("#");
  ASSERT_TRUE(second->Publish());
  // The thread's entry holds the second record by now, so the first source must leave it alone
  // when it dies; only the second one's death empties the entry.
  first.reset();
  EXPECT_EQ(CRegionalSettings(RegionalSettingsMode::kReader).GetDecimalSymbol(), "#");
  second.reset();
  ExpectDefaults(CRegionalSettings(RegionalSettingsMode::kReader));
}

TEST_F(RegionalSettingsTest, ReadersAndValuesOutliveTheSourceSafely) {
  auto source = MakeSource();
  ASSERT_TRUE(source->Publish());
  const CRegionalSettings reader(RegionalSettingsMode::kReader);
  CTypedValue value;
  // The assignment is where the value takes the published settings, so its text keeps their form
  // after the source is gone. The value named later is assigned after the withdrawal and gets the
  // defaults.
  value = 1234.5;
  source.reset();  // the project closes; its settings go with it

  EXPECT_EQ(reader.GetDecimalSymbol(), ".");
  EXPECT_EQ(value.GetText(), "1,234.500000");
  EXPECT_EQ(value.FormatWithPattern("#,##0.00"), "1,234.50");
  CTypedValue later;
  later = 1234.5;
  EXPECT_EQ(later.GetText(), "1.234,500000");
}

// Runs without the fixture, because it needs to start with no slot at all and makes and frees the
// slot itself.
TEST(RegionalSettingsSlot, WithoutTheSlotNothingPublishesAndDefaultsApply) {
  CRegionalSettings source(RegionalSettingsMode::kSource);
  source.SetDecimalSymbol(".");
  EXPECT_FALSE(source.Publish());
  ExpectDefaults(CRegionalSettings(RegionalSettingsMode::kReader));
  EXPECT_EQ(source.GetTlsIndex(), -1);

  // A source made before the slot can still publish once the slot exists, since the index is
  // looked up at the call.
  CreateRegionalSettings();
  const int32_t index = source.GetTlsIndex();
  EXPECT_NE(index, -1);
  EXPECT_EQ(source.GetTlsIndexAddress()->load(), index);
  CreateRegionalSettings();  // a second start-up keeps the slot
  EXPECT_EQ(source.GetTlsIndex(), index);
  EXPECT_TRUE(source.Publish());
  EXPECT_EQ(CRegionalSettings(RegionalSettingsMode::kReader).GetDecimalSymbol(), ".");

  DestroyRegionalSettings();
  EXPECT_EQ(source.GetTlsIndex(), -1);
  ExpectDefaults(CRegionalSettings(RegionalSettingsMode::kReader));

  // A new slot starts empty on every thread.
  CreateRegionalSettings();
  ExpectDefaults(CRegionalSettings(RegionalSettingsMode::kReader));
  DestroyRegionalSettings();
}

}  // namespace
}  // namespace vexo
