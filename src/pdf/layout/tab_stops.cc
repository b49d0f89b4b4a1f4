#include "pdf/layout/tab_stops.h"

#include <algorithm>

namespace vexo::pdf {
namespace {

bool ByPosition(const TabStop& a, const TabStop& b) { return a.position < b.position; }

}  // namespace

TabStops::TabStops(std::vector<TabStop> stops) : stops_(std::move(stops)), sorted_(0) {}

void TabStops::Insert(TabStop stop) { stops_.push_back(stop); }

bool TabStops::RemoveLast(TabKind kind, int32_t position) {
  // The waiting stops stand behind the sorted ones of their position.
  for (size_t i = stops_.size(); i > sorted_; --i) {
    if (stops_[i - 1].kind == kind && stops_[i - 1].position == position) {
      stops_.erase(stops_.begin() + static_cast<std::ptrdiff_t>(i - 1));
      return true;
    }
  }
  const auto sorted_end = stops_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto at = std::upper_bound(stops_.begin(), sorted_end, position,
                             [](int32_t p, const TabStop& stop) { return p < stop.position; });
  while (at != stops_.begin()) {
    --at;
    if (at->position != position) break;
    if (at->kind == kind) {
      stops_.erase(at);
      --sorted_;
      return true;
    }
  }
  return false;
}

void TabStops::Clear() {
  stops_.clear();
  sorted_ = 0;
}

size_t TabStops::IndexAfter(int32_t position) const {
  const std::vector<TabStop>& stops = Sorted();
  return static_cast<size_t>(std::upper_bound(stops.begin(), stops.end(), position,
                                              [](int32_t p, const TabStop& stop) { return p < stop.position; }) -
                             stops.begin());
}

const std::vector<TabStop>& TabStops::Sorted() const {
  if (sorted_ == stops_.size()) return stops_;
  // A stable sort keeps the order in which stops of one position came, and
  // the merge puts them behind the sorted stops of that position.
  const auto middle = stops_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::stable_sort(middle, stops_.end(), ByPosition);
  std::inplace_merge(stops_.begin(), middle, stops_.end(), ByPosition);
  sorted_ = stops_.size();
  return stops_;
}

}  // namespace vexo::pdf
