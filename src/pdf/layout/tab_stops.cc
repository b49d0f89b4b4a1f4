#include "pdf/layout/tab_stops.h"

#include <algorithm>

namespace vexo::pdf {
namespace {

bool ByPosition(const TabStop& a, const TabStop& b) { return a.position < b.position; }

}  // namespace

TabStops::TabStops(std::vector<TabStop> stops) {
  if (!stops.empty()) list_ = std::make_shared<List>(List{std::move(stops), 0});
}

TabStops::List& TabStops::Own() {
  if (list_ == nullptr) {
    list_ = std::make_shared<List>();
  } else if (list_.use_count() > 1) {
    list_ = std::make_shared<List>(*list_);
  }
  return *list_;
}

void TabStops::Insert(TabStop stop) { Own().stops.push_back(stop); }

bool TabStops::RemoveLast(TabKind kind, int32_t position) {
  if (list_ == nullptr) return false;
  List& list = Own();
  std::vector<TabStop>& stops = list.stops;
  size_t& sorted = list.sorted;
  // The waiting stops stand behind the sorted ones of their position.
  for (size_t i = stops.size(); i > sorted; --i) {
    if (stops[i - 1].kind == kind && stops[i - 1].position == position) {
      stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(i - 1));
      return true;
    }
  }
  const auto sorted_end = stops.begin() + static_cast<std::ptrdiff_t>(sorted);
  auto at = std::upper_bound(stops.begin(), sorted_end, position,
                             [](int32_t p, const TabStop& stop) { return p < stop.position; });
  while (at != stops.begin()) {
    --at;
    if (at->position != position) break;
    if (at->kind == kind) {
      stops.erase(at);
      --sorted;
      return true;
    }
  }
  return false;
}

void TabStops::Clear() { list_.reset(); }

size_t TabStops::IndexAfter(int32_t position) const {
  const std::vector<TabStop>& stops = Sorted();
  return static_cast<size_t>(std::upper_bound(stops.begin(), stops.end(), position,
                                              [](int32_t p, const TabStop& stop) { return p < stop.position; }) -
                             stops.begin());
}

const std::vector<TabStop>& TabStops::Sorted() const {
  static const std::vector<TabStop> kNone;
  if (list_ == nullptr) return kNone;
  std::vector<TabStop>& stops = list_->stops;
  if (list_->sorted == stops.size()) return stops;
  // A stable sort keeps the order in which stops of one position came, and
  // the merge puts them behind the sorted stops of that position. Every
  // holder of a shared list reads the same order, so it is sorted in place.
  const auto middle = stops.begin() + static_cast<std::ptrdiff_t>(list_->sorted);
  std::stable_sort(middle, stops.end(), ByPosition);
  std::inplace_merge(stops.begin(), middle, stops.end(), ByPosition);
  list_->sorted = stops.size();
  return stops;
}

}  // namespace vexo::pdf
