/*
 * Applies one seeded run of 3000 random edits to a CGapVector and a std::vector side by side, so a
 * failure repeats with the same step number. Kinds, positions and lengths of the edits are drawn
 * from the plain vector's size, which keeps both containers on the same edit. The checks inside
 * the loop stop the test at the first difference in contents, since later steps build on them. The
 * sorted contents are then loaded into the list for the search.
 */
#include "platform/host/gap_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace vexo::host {
namespace {

// The list against a std::vector through random insertions and erasures by
// position and by iterator, ranges, removal by value and writes in place:
// contents, iteration both ways and the halving search must agree after each.
TEST(GapVector, EditsAgreeWithAPlainVector) {
  CGapVector<uint32_t> list;
  std::vector<uint32_t> plain;
  std::mt19937 random(5);
  // The bound must not be zero because it is a divisor; callers add one to the size or check for
  // empty first.
  auto pick = [&](size_t below) { return static_cast<size_t>(random() % static_cast<uint32_t>(below)); };
  for (uint32_t step = 0; step < 3000; ++step) {
    // May equal the size, so insertion at the end is covered too; erasing or writing one element
    // needs the stricter check below.
    const size_t at = pick(plain.size() + 1);
    const auto offset = static_cast<std::ptrdiff_t>(at);
    switch (pick(7)) {
      case 0:
      case 1:
        list.insert(list.begin() + offset, step);
        plain.insert(plain.begin() + offset, step);
        break;
      case 2: {
        // Zero to four equal values: an empty range must change nothing, and repeats give Remove
        // several to take.
        const std::vector<uint32_t> values(pick(5), step);
        list.insert(list.begin() + offset, values.begin(), values.end());
        plain.insert(plain.begin() + offset, values.begin(), values.end());
        break;
      }
      case 3:
        if (at < plain.size()) list.erase(list.begin() + offset), plain.erase(plain.begin() + offset);
        break;
      case 4: {
        // Clamped to the end: with size 10, at 8 and a draw of 5, last is 10 and two elements go.
        const auto last = std::min(plain.size(), at + pick(6));
        list.erase(list.begin() + offset, list.begin() + static_cast<std::ptrdiff_t>(last));
        plain.erase(plain.begin() + offset, plain.begin() + static_cast<std::ptrdiff_t>(last));
        break;
      }
      case 5:
        if (!plain.empty()) {
          // A copy, because erasing from the vector overwrites the element it was read from.
          const uint32_t value = plain[pick(plain.size())];
          EXPECT_EQ(list.Remove(value), static_cast<size_t>(std::count(plain.begin(), plain.end(), value)));
          std::erase(plain, value);
        }
        break;
      default:
        if (at < plain.size()) list[at] += 1, plain[at] += 1;
        list.push_back(step), plain.push_back(step);
    }
    ASSERT_EQ(list.size(), plain.size()) << "step " << step;
    ASSERT_TRUE(std::equal(list.begin(), list.end(), plain.begin(), plain.end())) << "step " << step;
    ASSERT_TRUE(std::equal(list.rbegin(), list.rend(), plain.rbegin(), plain.rend())) << "step " << step;
  }
  // Values in order are searched by halves as in a vector.
  std::sort(plain.begin(), plain.end());
  list.assign(plain.begin(), plain.end());
  for (uint32_t probe : {0U, 700U, 1500U, 5000U}) {
    const auto found = std::partition_point(list.begin(), list.end(), [&](uint32_t value) { return value < probe; });
    EXPECT_EQ(found - list.begin(), std::partition_point(plain.begin(), plain.end(), [&](uint32_t value) {
                                      return value < probe;
                                    }) - plain.begin());
  }
}

}  // namespace
}  // namespace vexo::host
