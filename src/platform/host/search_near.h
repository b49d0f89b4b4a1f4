#pragma once

#include <algorithm>
#include <cstddef>

namespace vexo::host {

// The first place in a partitioned range whose value fails the predicate,
// searched outwards from a hint by doubling steps and then by halves: the
// cost grows with the distance from the hint, not with the range.
template <typename Iterator, typename Predicate>
Iterator PartitionPointNear(Iterator begin, Iterator end, Iterator hint, Predicate holds) {
  std::ptrdiff_t step = 1;
  if (hint != end && holds(*hint)) {
    for (Iterator low = hint + 1;; step *= 2) {
      if (end - low < step) return std::partition_point(low, end, holds);
      const Iterator probe = low + (step - 1);
      if (!holds(*probe)) return std::partition_point(low, probe, holds);
      low = probe + 1;
    }
  }
  for (Iterator high = hint;; step *= 2) {
    if (high - begin < step) return std::partition_point(begin, high, holds);
    const Iterator probe = high - step;
    if (holds(*probe)) return std::partition_point(probe + 1, high, holds);
    high = probe;
  }
}

}  // namespace vexo::host
