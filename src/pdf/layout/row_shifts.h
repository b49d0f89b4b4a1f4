#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo::pdf {

// Vertical moves of a table's rows that are not yet made. A row that grows
// moves every row below it: the move is recorded once for all of them, and
// each row takes what it owes when it is next looked at, so that filling n
// rows one after the other costs n steps, not n squared.
class RowShifts {
 public:
  // `rows` rows, all of them where they belong.
  void Reset(size_t rows);
  // One more row at the end, where it belongs.
  void Append();
  // The rows from `row` on are to move by `dy`.
  void ShiftFrom(size_t row, int64_t dy);
  // The move that `row` owes.
  [[nodiscard]] int64_t Owed(size_t row) const;
  // The row has made the move that it owed.
  void Settle(size_t row);
  // True when some row may owe a move.
  [[nodiscard]] bool AnyOwed() const { return shifted_; }
  // The moves owed by every row in order, in one pass. A row counts as
  // settled before `move` makes its move, so that a move that looks at the
  // row again does not make it twice.
  template <typename Move>
  void SettleAll(Move move) {
    if (!shifted_) return;
    const uint64_t generation = generation_;
    int64_t sum = 0;
    for (size_t row = 0; row < settled_.size(); ++row) {
      sum += deltas_[row];
      if (sum == settled_[row]) continue;
      const int64_t owed = sum - settled_[row];
      settled_[row] = sum;
      move(row, owed);
    }
    // A move recorded meanwhile is still owed by the rows that it reaches.
    if (generation == generation_) Reset(settled_.size());
  }

 private:
  // The sum of the moves recorded from row 0 up to `row`.
  [[nodiscard]] int64_t Prefix(size_t row) const;

  std::vector<int64_t> deltas_;   // the move that starts at each row
  std::vector<int64_t> tree_;     // sums of deltas_, a Fenwick tree counted from 1
  std::vector<int64_t> settled_;  // the part of Prefix(row) that each row has made
  bool shifted_ = false;
  uint64_t generation_ = 0;  // counts the moves recorded
};

}  // namespace vexo::pdf
