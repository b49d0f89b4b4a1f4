// The row store of a table: inserts and erases anywhere give what a vector
// gives, wherever the gap stood before.
#include "pdf/layout/gap_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace vexo::pdf {
namespace {

std::vector<int> Values(const GapVector<std::unique_ptr<int>>& cells) {
  std::vector<int> values;
  for (const auto& cell : cells) values.push_back(*cell);
  return values;
}

TEST(GapVector, InsertsAndErasesAnywhereKeepTheOrderThatAVectorKeeps) {
  struct Case {
    const char* what;
    int steps;
    int spread;  // how far from the last place the next edit falls, at most
  };
  const Case cases[] = {{"one place", 400, 0}, {"near", 400, 2}, {"anywhere", 400, 1000}};
  for (const Case& c : cases) {
    std::mt19937 random(7);
    GapVector<std::unique_ptr<int>> cells;
    std::vector<int> model;
    size_t place = 0;
    for (int step = 0; step < c.steps; ++step) {
      const int offset = c.spread == 0 ? 0 : static_cast<int>(random() % (2 * c.spread + 1)) - c.spread;
      place =
          static_cast<size_t>(std::clamp<long>(static_cast<long>(place) + offset, 0, static_cast<long>(model.size())));
      if (random() % 4 == 0 && place < model.size()) {
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(place));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(place));
      } else {
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(place), std::make_unique<int>(step));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(place), step);
      }
      ASSERT_EQ(cells.size(), model.size()) << c.what << " " << step;
    }
    EXPECT_EQ(Values(cells), model) << c.what;
    for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(*cells[i], model[i]) << c.what;
    if (!model.empty()) {
      EXPECT_EQ(*cells.front(), model.front()) << c.what;
      EXPECT_EQ(*cells.back(), model.back()) << c.what;
    }
    // Searches walk it as they walk a vector.
    const auto found = std::partition_point(cells.begin(), cells.end(), [](const auto& cell) { return *cell < 0; });
    EXPECT_EQ(found, cells.begin()) << c.what;
    GapVector<std::unique_ptr<int>> moved(std::move(cells));
    EXPECT_EQ(Values(moved), model) << c.what;
    EXPECT_TRUE(cells.empty()) << c.what;  // NOLINT(bugprone-use-after-move)
  }
}

}  // namespace
}  // namespace vexo::pdf
