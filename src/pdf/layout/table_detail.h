#pragma once

// Small helpers that the stages of a table share.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "pdf/layout/table.h"

namespace vexo::pdf {

// Rows and cells from outside markup can add up beyond the range of twips:
// an edge that would leave it is refused, a sum is held to it.
inline bool InTwips(int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

inline int Saturated(int64_t sum) {
  return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The bit of each side, in the order of the widths, and its double-line bit.
inline constexpr std::array<int, 6> kSideBits = {kBorderLeft,   kBorderRight,  kBorderTop,
                                                 kBorderBottom, kBorderRising, kBorderFalling};
inline constexpr std::array<int, 4> kDoubleBits = {kBorderDoubleLeft, kBorderDoubleRight, kBorderDoubleTop,
                                                   kBorderDoubleBottom};

inline bool Draws(int flags, int side) {
  return (flags & kSideBits[side]) || (side < 4 && (flags & kDoubleBits[side]));
}

}  // namespace vexo::pdf
