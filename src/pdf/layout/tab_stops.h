#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexo::pdf {

enum class TabKind : int16_t { kLeft = 0, kRight = 1, kCentre = 2, kDecimal = 3 };

struct TabStop {
  TabKind kind = TabKind::kLeft;
  int32_t position = 0;  // twips from the line's start
};

// The tab stops of an area or a paragraph, sorted by position, stops at one
// position in the order they came. A stop that comes waits beside the sorted
// ones until the stops are read, so that adding many costs one sort, not a
// move of all the stops behind each of them.
class TabStops {
 public:
  TabStops() = default;
  // The stops of `stops`, sorted.
  explicit TabStops(std::vector<TabStop> stops);
  TabStops(const TabStops& other) = default;
  TabStops& operator=(const TabStops& other) = default;
  TabStops(TabStops&&) noexcept = default;
  TabStops& operator=(TabStops&&) noexcept = default;
  ~TabStops() = default;

  // Behind the stops at its position.
  void Insert(TabStop stop);
  // Takes back the last stop of that kind at that position; false when none.
  bool RemoveLast(TabKind kind, int32_t position);
  void Clear();

  [[nodiscard]] size_t size() const { return list_ ? list_->stops.size() : 0; }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] const TabStop& operator[](size_t index) const { return Sorted()[index]; }
  [[nodiscard]] const TabStop& back() const { return Sorted().back(); }
  [[nodiscard]] std::vector<TabStop>::const_iterator begin() const { return Sorted().begin(); }
  [[nodiscard]] std::vector<TabStop>::const_iterator end() const { return Sorted().end(); }
  // The index of the first stop beyond `position`.
  [[nodiscard]] size_t IndexAfter(int32_t position) const;

 private:
  const std::vector<TabStop>& Sorted() const;

  struct List {
    std::vector<TabStop> stops;
    // The first `sorted` are sorted; the others wait behind them in the
    // order they came.
    size_t sorted = 0;
  };
  // The list that only this object holds, copied first when others share it.
  List& Own();

  // None while there are no stops, as in most areas and paragraphs: every
  // plain table cell among them. Copies share one list until one of them
  // changes: each paragraph, page body and column takes its area's stops.
  std::shared_ptr<List> list_;
};

}  // namespace vexo::pdf
