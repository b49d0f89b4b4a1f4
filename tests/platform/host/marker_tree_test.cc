#include "platform/host/marker_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vexo::host {
namespace {

// The tree against a plain list of indexes, through random insertions,
// erasures of one marker and of ranges, and shifts: every marker's index, the
// last index, the last marker up to an index, the count before an index and
// the markers visited in a range, and their order where indexes are equal,
// must agree after each step.
TEST(MarkerTree, IndexesFollowInsertionsErasuresAndShiftsAsAPlainListDoes) {
  struct Plain {
    CMarkerTree::Handle handle;
    uint32_t owner;
    int32_t index;
  };
  CMarkerTree tree;
  std::vector<Plain> plain;
  std::mt19937 random(7);
  auto pick = [&](int32_t below) { return static_cast<int32_t>(random() % static_cast<uint32_t>(below)); };
  for (int step = 0; step < 4000; ++step) {
    const int action = pick(10);
    if (action < 4 || plain.empty()) {
      const int32_t index = pick(3000);
      const auto owner = static_cast<uint32_t>(step);
      // In front of the markers at the index, as the list keeps text order.
      const auto behind =
          std::find_if(plain.begin(), plain.end(), [&](const Plain& marker) { return marker.index >= index; });
      plain.insert(behind, {tree.Insert(index, owner, (step & 1) != 0), owner, index});
    } else if (action < 5) {
      const auto at = static_cast<size_t>(pick(static_cast<int32_t>(plain.size())));
      tree.Erase(plain[at].handle);
      plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (action < 6) {
      const int32_t from = pick(3000);
      const int32_t to = from + pick(60);
      tree.EraseRange(from, to);
      std::erase_if(plain, [&](const Plain& marker) { return marker.index >= from && marker.index < to; });
    } else {
      // Text inserted, or text without markers deleted, in front of the index.
      const int32_t index = pick(3000);
      int32_t delta = pick(40) + 1;
      if (action < 8) {
        int32_t room = index;
        for (const Plain& marker : plain) {
          if (marker.index < index) room = std::min(room, index - marker.index - 1);
        }
        delta = -std::min(delta, room);
      }
      tree.Shift(index, delta);
      for (Plain& marker : plain) {
        if (marker.index >= index) marker.index += delta;
      }
    }
    int32_t last = -1;
    for (const Plain& marker : plain) {
      ASSERT_EQ(tree.Index(marker.handle), marker.index) << "step " << step;
      ASSERT_EQ(tree.Owner(marker.handle), marker.owner);
      last = std::max(last, marker.index);
    }
    ASSERT_EQ(tree.Last(), last);
    std::vector<uint32_t> owners;
    tree.Visit(0, 1 << 30, [&](uint32_t owner, bool, int32_t) { owners.push_back(owner); });
    std::vector<uint32_t> in_order;
    for (const Plain& marker : plain) in_order.push_back(marker.owner);
    ASSERT_EQ(owners, in_order) << "step " << step;
    ASSERT_EQ(tree.Empty(), plain.empty());
    const int32_t probe = pick(3000);
    int32_t before = -1;
    for (const Plain& marker : plain) {
      if (marker.index <= probe) before = std::max(before, marker.index);
    }
    int32_t found = -1;
    const CMarkerTree::Handle up_to = tree.LastUpTo(probe, &found);
    ASSERT_EQ(up_to == CMarkerTree::kNone ? -1 : found, before) << "step " << step;
    const auto in_front =
        std::count_if(plain.begin(), plain.end(), [&](const Plain& marker) { return marker.index < probe; });
    ASSERT_EQ(tree.CountBefore(probe), in_front) << "step " << step;
  }
  const int32_t from = 500;
  const int32_t to = 1500;
  std::vector<int32_t> expected;
  for (const Plain& marker : plain) {
    if (marker.index >= from && marker.index < to) expected.push_back(marker.index);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<int32_t> visited;
  tree.Visit(from, to, [&](uint32_t, bool, int32_t index) { visited.push_back(index); });
  EXPECT_EQ(visited, expected);
}

}  // namespace
}  // namespace vexo::host
