// Tab stops are copied into every paragraph, page body and column of an
// area; copies share their stops until one of them changes.
#include "pdf/layout/tab_stops.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vexo::pdf {
namespace {

using Stops = std::vector<std::pair<TabKind, int32_t>>;

Stops Read(const TabStops& stops) {
  Stops read;
  for (const TabStop& stop : stops) read.emplace_back(stop.kind, stop.position);
  return read;
}

TEST(PdfTabStops, ACopyThatChangesLeavesTheOthersAsTheyWereSortedOrNot) {
  for (const bool sorted_first : {false, true}) {
    SCOPED_TRACE(sorted_first ? "read before copying" : "copied while stops wait");
    TabStops original;
    for (const auto& [kind, position] : Stops{{TabKind::kLeft, 300}, {TabKind::kLeft, 100}, {TabKind::kRight, 200}}) {
      original.Insert({kind, position});
    }
    if (sorted_first) {
      ASSERT_EQ(original.size(), 3u);
    }
    TabStops added = original;
    TabStops removed = original;
    TabStops cleared = original;
    TabStops untouched = original;
    added.Insert({TabKind::kCentre, 200});
    ASSERT_TRUE(removed.RemoveLast(TabKind::kLeft, 100));
    EXPECT_FALSE(removed.RemoveLast(TabKind::kLeft, 100));
    cleared.Clear();
    const Stops all = {{TabKind::kLeft, 100}, {TabKind::kRight, 200}, {TabKind::kLeft, 300}};
    EXPECT_EQ(Read(original), all);
    EXPECT_EQ(Read(untouched), all);
    // A stop comes behind those at its position.
    EXPECT_EQ(Read(added),
              (Stops{{TabKind::kLeft, 100}, {TabKind::kRight, 200}, {TabKind::kCentre, 200}, {TabKind::kLeft, 300}}));
    EXPECT_EQ(Read(removed), (Stops{{TabKind::kRight, 200}, {TabKind::kLeft, 300}}));
    EXPECT_TRUE(cleared.empty());
    // The original changes alone too.
    original.Insert({TabKind::kDecimal, 50});
    EXPECT_EQ(Read(untouched), all);
    EXPECT_EQ(original.size(), 4u);
    EXPECT_EQ(original.IndexAfter(100), 2u);
  }
}

}  // namespace
}  // namespace vexo::pdf
