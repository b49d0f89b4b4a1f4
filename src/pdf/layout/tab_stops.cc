#include "pdf/layout/tab_stops.h"

#include <algorithm>
#include <iterator>

namespace vexo::pdf {
namespace {

bool ByPosition(const TabStop& a, const TabStop& b) { return a.position < b.position; }

}  // namespace

TabStops::TabStops(std::vector<TabStop> stops) : sorted_(std::move(stops)) {
  std::stable_sort(sorted_.begin(), sorted_.end(), ByPosition);
}

void TabStops::Insert(TabStop stop) { waiting_.push_back(stop); }

bool TabStops::RemoveLast(TabKind kind, int32_t position) {
  // The waiting stops stand behind the sorted ones of their position.
  for (auto stop = waiting_.rbegin(); stop != waiting_.rend(); ++stop) {
    if (stop->kind == kind && stop->position == position) {
      waiting_.erase(std::next(stop).base());
      return true;
    }
  }
  auto at = std::upper_bound(sorted_.begin(), sorted_.end(), position,
                             [](int32_t p, const TabStop& stop) { return p < stop.position; });
  while (at != sorted_.begin()) {
    --at;
    if (at->position != position) break;
    if (at->kind == kind) {
      sorted_.erase(at);
      return true;
    }
  }
  return false;
}

void TabStops::Clear() {
  sorted_.clear();
  waiting_.clear();
}

size_t TabStops::IndexAfter(int32_t position) const {
  const std::vector<TabStop>& stops = Sorted();
  return static_cast<size_t>(std::upper_bound(stops.begin(), stops.end(), position,
                                              [](int32_t p, const TabStop& stop) { return p < stop.position; }) -
                             stops.begin());
}

const std::vector<TabStop>& TabStops::Sorted() const {
  if (waiting_.empty()) return sorted_;
  // A stable sort keeps the order in which stops of one position came, and
  // the merge puts them behind the sorted stops of that position.
  std::stable_sort(waiting_.begin(), waiting_.end(), ByPosition);
  std::vector<TabStop> merged;
  merged.reserve(sorted_.size() + waiting_.size());
  std::merge(sorted_.begin(), sorted_.end(), waiting_.begin(), waiting_.end(), std::back_inserter(merged), ByPosition);
  sorted_ = std::move(merged);
  waiting_.clear();
  return sorted_;
}

}  // namespace vexo::pdf
