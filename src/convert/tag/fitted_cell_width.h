#pragma once

#include <algorithm>
#include <cstdint>

namespace vexo {

// The width that a cell of a table nested in a cell keeps when the markup
// sets `asked` on it, `before` being its width until then, and `excess` how
// far the table, with the width asked, reaches past the right edge of the
// cell that holds it. Such a table is narrowed to fit that cell, by no more
// than the width made it grow: a table that added cells made wider than its
// cell keeps the width that it had, and a cell narrowed there is not crushed
// to nothing, its letters over those of the next cell. Both outputs keep this rule.
[[nodiscard]] constexpr int64_t FittedCellWidth(int64_t before, int64_t asked, int64_t excess) {
  if (excess <= 0) return asked;
  return asked - std::min(excess, std::max<int64_t>(0, asked - before));
}

}  // namespace vexo
