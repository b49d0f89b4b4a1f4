// The rich-text model copies a paragraph's tab stops into the next one;
// copies share their stops until one of them changes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/richtext/rich_text_document.h"

namespace vexo::richtext {
namespace {

using Stops = std::vector<std::pair<int32_t, TabKind>>;

Stops Read(const TabList& tabs) {
  Stops read;
  for (const TabStop& stop : tabs) read.emplace_back(stop.position, stop.kind);
  return read;
}

TEST(RichTextTabs, ACopyThatChangesLeavesTheOthersAsTheyWereSortedOrNot) {
  for (const bool sorted_first : {false, true}) {
    SCOPED_TRACE(sorted_first ? "read before copying" : "copied while stops wait");
    TabList original;
    EXPECT_TRUE(original.Set(300, TabKind::kLeft));
    EXPECT_TRUE(original.Set(100, TabKind::kLeft));
    EXPECT_TRUE(original.Set(200, TabKind::kRight));
    if (sorted_first) {
      ASSERT_EQ(original.size(), 3u);
    }
    TabList changed = original;
    TabList cleared = original;
    const TabList untouched = original;
    // The kind set last at a position holds; setting it again changes nothing.
    EXPECT_TRUE(changed.Set(100, TabKind::kCenter));
    EXPECT_FALSE(changed.Set(100, TabKind::kCenter));
    EXPECT_TRUE(changed.Set(150, TabKind::kLeft));
    cleared.clear();
    const Stops all = {{100, TabKind::kLeft}, {200, TabKind::kRight}, {300, TabKind::kLeft}};
    EXPECT_EQ(Read(original), all);
    EXPECT_EQ(Read(untouched), all);
    EXPECT_EQ(Read(changed),
              (Stops{{100, TabKind::kCenter}, {150, TabKind::kLeft}, {200, TabKind::kRight}, {300, TabKind::kLeft}}));
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(cleared.size(), 0u);
    EXPECT_TRUE(original.Set(50, TabKind::kRight));
    EXPECT_EQ(Read(untouched), all);
    EXPECT_EQ(original.size(), 4u);
  }
}

}  // namespace
}  // namespace vexo::richtext
