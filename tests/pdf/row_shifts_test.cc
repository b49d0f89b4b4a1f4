// The moves that a table's rows owe, against a plain list of row offsets.
#include "pdf/layout/row_shifts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vexo::pdf {
namespace {

TEST(RowShifts, EachRowOwesTheMovesRecordedAboveItSinceItLastSettledAndAppendedRowsOweNothing) {
  std::mt19937 random(7);
  for (size_t start : {0u, 1u, 2u, 7u, 64u}) {
    RowShifts shifts;
    shifts.Reset(start);
    std::vector<int64_t> owed(start, 0);
    for (int step = 0; step < 3000; ++step) {
      const int kind = static_cast<int>(random() % 10);
      if (kind < 2) {
        shifts.Append();
        owed.push_back(0);
      } else if (kind < 6 && !owed.empty()) {
        const size_t row = random() % (owed.size() + 1);
        const int64_t dy = static_cast<int64_t>(random() % 2001) - 1000;
        shifts.ShiftFrom(row, dy);
        for (size_t later = row; later < owed.size(); ++later) owed[later] += dy;
      } else if (kind < 9 && !owed.empty()) {
        const size_t row = random() % owed.size();
        ASSERT_EQ(shifts.Owed(row), owed[row]) << start << " step " << step;
        shifts.Settle(row);
        owed[row] = 0;
      } else {
        std::vector<int64_t> made(owed.size(), 0);
        shifts.SettleAll([&](size_t row, int64_t dy) { made[row] = dy; });
        ASSERT_EQ(made, owed) << start << " step " << step;
        owed.assign(owed.size(), 0);
        EXPECT_FALSE(shifts.AnyOwed());
      }
    }
    for (size_t row = 0; row < owed.size(); ++row) EXPECT_EQ(shifts.Owed(row), owed[row]) << start << " row " << row;
  }
}

// A move that looks at its row again finds it settled, and one recorded
// while all rows settle is made by the rows that it reaches, or still owed.
TEST(RowShifts, MovesMadeWhileAllRowsSettleAreNeitherMadeTwiceNorLost) {
  RowShifts shifts;
  shifts.Reset(4);
  shifts.ShiftFrom(1, -100);
  std::vector<int64_t> made(4, 0);
  std::vector<int64_t> owed_while_moving(4, -1);
  shifts.SettleAll([&](size_t row, int64_t dy) {
    made[row] += dy;
    owed_while_moving[row] = shifts.Owed(row);
    if (row == 1) shifts.ShiftFrom(3, 50);
    if (row == 2) shifts.ShiftFrom(0, 7);
  });
  EXPECT_EQ(made, (std::vector<int64_t>{0, -100, -100, -50}));
  // Row 3 was reached after the move of every row by 7 was recorded, but had summed the moves before it.
  EXPECT_EQ(owed_while_moving, (std::vector<int64_t>{-1, 0, 0, 7}));
  for (size_t row = 0; row < 4; ++row) EXPECT_EQ(shifts.Owed(row), 7) << row;
  EXPECT_TRUE(shifts.AnyOwed());
}

}  // namespace
}  // namespace vexo::pdf
