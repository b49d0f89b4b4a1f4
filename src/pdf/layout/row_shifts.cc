/*
 * Keeps row shifts as prefix sums in a Fenwick tree, so recording a shift and reading a row's
 * total both take logarithmic time. What a row owes is its total less the part already settled,
 * and Settle brings that difference to zero.
 */
#include "pdf/layout/row_shifts.h"

namespace vexo::pdf {

void RowShifts::Reset(size_t rows) {
  deltas_.assign(rows, 0);
  tree_.assign(rows + 1, 0);
  settled_.assign(rows, 0);
  shifted_ = false;
}

void RowShifts::Append() {
  const size_t row = deltas_.size();
  const size_t index = row + 1;
  // The new node sums the deltas of the rows that its range covers; its own is 0.
  const size_t low = index & (~index + 1);
  const int64_t below = row == 0 ? 0 : Prefix(row - 1);
  const int64_t before_range = index == low ? 0 : Prefix(index - low - 1);
  // For row 5, index is 6 and low is 2, so the node covers rows 4 and 5 and holds Prefix(4) -
  // Prefix(3).
  tree_.push_back(below - before_range);
  deltas_.push_back(0);
  settled_.push_back(below);
}

void RowShifts::ShiftFrom(size_t row, int64_t dy) {
  if (row >= deltas_.size() || dy == 0) return;
  deltas_[row] += dy;
  for (size_t index = row + 1; index < tree_.size(); index += index & (~index + 1)) tree_[index] += dy;
  shifted_ = true;
  ++generation_;
}

int64_t RowShifts::Prefix(size_t row) const {
  int64_t sum = 0;
  for (size_t index = row + 1; index > 0; index -= index & (~index + 1)) sum += tree_[index];
  return sum;
}

int64_t RowShifts::Owed(size_t row) const {
  return !shifted_ || row >= settled_.size() ? 0 : Prefix(row) - settled_[row];
}

void RowShifts::Settle(size_t row) {
  if (row < settled_.size()) settled_[row] = Prefix(row);
}

}  // namespace vexo::pdf
