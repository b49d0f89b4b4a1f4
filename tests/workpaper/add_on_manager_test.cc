/*
 * Tests how the add-on manager creates, releases and frees converter workers, and how a reader and
 * an output are linked. Fake factories stand in for real converters. The order is the same
 * throughout: the factories are set, LoadAddOns is called, and workers are then asked for by type
 * code.
 */
#include "workpaper/addons/add_on_manager.h"

#include <gtest/gtest.h>

#include "tests/workpaper/fake_converters.h"

namespace vexo {
namespace {

using testing::FakeConverterFactories;

TEST(AddOnManager, LoadsTheConvertersItIsGivenAndNoOthers) {
  CAddOnManager registry("no such semaphore here");
  registry.SetConvertAddOnFactories(FakeConverterFactories());
  EXPECT_TRUE(registry.LoadAddOns());
  // Runs through the codes 0 to 11, so a converter that turns up under a wrong code is noticed as
  // well as a missing one.
  for (int32_t code = 0; code <= 11; ++code) {
    EXPECT_EQ(registry.HasConvertToAddOn(code), code == 2 || code == 6) << code;
  }
  EXPECT_EQ(registry.CreateConvertWorkerTo(9), nullptr);
  EXPECT_EQ(registry.CreateFormatWorker(0, 2), nullptr);
  EXPECT_EQ(registry.CreateConvertWorkerFrom(2), nullptr);
  EXPECT_EQ(GetAddOnKindName(3), "Tag");
  EXPECT_EQ(GetAddOnKindName(11), "Xml");
  EXPECT_EQ(GetAddOnKindName(12), "");
}

TEST(AddOnManager, WithoutFactoriesNoConverterExists) {
  CAddOnManager registry;
  registry.LoadAddOns();
  EXPECT_FALSE(registry.HasConvertToAddOn(2));
  EXPECT_EQ(registry.CreateConvertWorkerFrom(3), nullptr);
}

// Three cases are kept apart: a worker that the registry made is released, null gives false, and a
// foreign worker throws.
TEST(AddOnManager, ReleasesConvertersByTypeAndRefusesStrangers) {
  CAddOnManager registry;
  registry.SetConvertAddOnFactories(FakeConverterFactories());
  registry.LoadAddOns();
  CConvertWorkerTo* pdf = registry.CreateConvertWorkerTo(6);
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->GetType(), 6);
  EXPECT_FALSE(registry.ReleaseConvertWorkerTo(nullptr));

  // The stranger has type 6, just like the worker that is held, so a match of the type alone must
  // not be enough for a release.
  testing::FakeOutput stranger(6, nullptr);
  // The exception is a plain int32_t, and catching it here lets the test check its value too.
  try {
    registry.ReleaseConvertWorkerTo(&stranger);
    FAIL() << "a worker of no add-on was released";
  } catch (int32_t code) {
    EXPECT_EQ(code, kWorkerNotHeld);
  }
  EXPECT_TRUE(registry.ReleaseConvertWorkerTo(pdf));

  // A second load appends a second set; the first one still answers.
  registry.LoadAddOns();
  CConvertWorkerFrom* reader = registry.CreateConvertWorkerFrom(3);
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(registry.ReleaseConvertWorkerFrom(reader));
}

TEST(AddOnManager, DestroyingTheRegistryFreesLiveConverters) {
  auto registry = std::make_unique<CAddOnManager>();
  registry->SetConvertAddOnFactories(FakeConverterFactories());
  registry->LoadAddOns();
  CConvertWorkerFrom* reader = registry->CreateConvertWorkerFrom(3);
  CConvertWorkerTo* rtf = registry->CreateConvertWorkerTo(2);
  ASSERT_TRUE(reader->Connect(rtf));
  // This worker is neither connected nor released, so the registry meets linked and unlinked
  // workers when it is destroyed.
  registry->CreateConvertWorkerTo(6);
  registry.reset();  // the sanitizers see any leak or double free
}

TEST(ConvertWorker, ConnectingLinksBothSidesOnce) {
  testing::FakeReader first;
  testing::FakeReader second;
  testing::FakeOutput output(2, nullptr);
  EXPECT_FALSE(first.Connect(nullptr));
  ASSERT_TRUE(first.Connect(&output));
  EXPECT_EQ(output.input(), &first);
  EXPECT_NE(output.style_bridge(), nullptr);
  EXPECT_EQ(output.style_bridge()->GetCurrentStyle()->name, "Normal");
  // An output takes one reader at a time. The refused reader must be left without an output, and
  // the first link must stay.
  EXPECT_FALSE(second.Connect(&output));
  EXPECT_EQ(second.output(), nullptr);
  EXPECT_EQ(output.input(), &first);
  // Disconnecting clears the output's side as well, which is what lets the second reader connect
  // below.
  first.Disconnect();
  EXPECT_EQ(output.input(), nullptr);
  EXPECT_EQ(output.style_bridge(), nullptr);
  EXPECT_TRUE(second.Connect(&output));
  second.Disconnect();

  EXPECT_EQ(output.font_name, "Arial");
  EXPECT_EQ(output.page_width, 11905);
  // The first argument fills the low 32 bits and the second the high ones: 7 and 1 give 4294967296
  // + 7 = 4294967303.
  EXPECT_EQ(output.SetContext(7, 1), (int64_t{1} << 32) | 7);
}

}  // namespace
}  // namespace vexo
