#include <algorithm>

#include "platform/richtext/rich_text_document.h"

namespace vexo::richtext {

bool TabList::Set(int32_t position, TabKind kind) {
  const auto same = [&](const TabStop& stop) { return stop.position == position && stop.kind == kind; };
  if (sorted_ < stops_.size()) {
    if (same(stops_.back())) return false;
  } else {
    const auto at = std::lower_bound(stops_.begin(), stops_.end(), position,
                                     [](const TabStop& stop, int32_t p) { return stop.position < p; });
    if (at != stops_.end() && same(*at)) return false;
  }
  stops_.push_back({position, kind});
  return true;
}

const std::vector<TabStop>& TabList::Sorted() const {
  if (sorted_ == stops_.size()) return stops_;
  // The order in which stops came decides at one position: the last one set holds.
  const auto by_position = [](const TabStop& a, const TabStop& b) { return a.position < b.position; };
  const auto middle = stops_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::stable_sort(middle, stops_.end(), by_position);
  std::inplace_merge(stops_.begin(), middle, stops_.end(), by_position);
  size_t kept = 0;
  for (size_t i = 0; i < stops_.size(); ++i) {
    if (i + 1 < stops_.size() && stops_[i + 1].position == stops_[i].position) continue;
    stops_[kept++] = stops_[i];
  }
  stops_.resize(kept);
  sorted_ = kept;
  return stops_;
}

}  // namespace vexo::richtext
