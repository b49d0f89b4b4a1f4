/*
 * Collects tab stops in a list that several owners may share, copying it before a change if it is
 * shared. Set appends without sorting, and Sorted puts the new stops in order when they are asked
 * for. The count named sorted links the two: the stops before it are ordered and have distinct
 * positions.
 */
#include <algorithm>

#include "platform/richtext/rich_text_document.h"

namespace vexo::richtext {

bool TabList::Set(int32_t position, TabKind kind) {
  const auto same = [&](const TabStop& stop) { return stop.position == position && stop.kind == kind; };
  if (list_ != nullptr) {
    const std::vector<TabStop>& stops = list_->stops;
    // With unsorted stops waiting, just the last one is compared; an older equal stop may since
    // have been overridden.
    if (list_->sorted < stops.size()) {
      if (same(stops.back())) return false;
    } else {
      const auto at = std::lower_bound(stops.begin(), stops.end(), position,
                                       [](const TabStop& stop, int32_t p) { return stop.position < p; });
      if (at != stops.end() && same(*at)) return false;
    }
  }
  if (list_ == nullptr) {
    list_ = std::make_shared<List>();
  } else if (list_.use_count() > 1) {
    list_ = std::make_shared<List>(*list_);
  }
  list_->stops.push_back({position, kind});
  return true;
}

const std::vector<TabStop>& TabList::Sorted() const {
  static const std::vector<TabStop> kNone;
  if (list_ == nullptr) return kNone;
  std::vector<TabStop>& stops = list_->stops;
  if (list_->sorted == stops.size()) return stops;
  // The order in which stops came decides at one position: the last one set holds.
  const auto by_position = [](const TabStop& a, const TabStop& b) { return a.position < b.position; };
  const auto middle = stops.begin() + static_cast<std::ptrdiff_t>(list_->sorted);
  std::stable_sort(middle, stops.end(), by_position);
  std::inplace_merge(stops.begin(), middle, stops.end(), by_position);
  // Of equal positions the last is kept: 720 left, 1440 left and then 720 right leave 720 right
  // and 1440 left.
  size_t kept = 0;
  for (size_t i = 0; i < stops.size(); ++i) {
    if (i + 1 < stops.size() && stops[i + 1].position == stops[i].position) continue;
    stops[kept++] = stops[i];
  }
  stops.resize(kept);
  list_->sorted = kept;
  return stops;
}

}  // namespace vexo::richtext
