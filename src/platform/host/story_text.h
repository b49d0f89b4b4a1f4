#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/gap_vector.h"

namespace vexo::host {

// A story's UTF-16 units in a gap buffer: the free space stands where the
// last edit took place, so an edit costs what it inserts or deletes plus its
// distance from the edit before. Edits in text order never move the tail.
//
// Reading a unit or finding one does not move the gap; View, which needs the
// range in one piece, moves the gap out of it (a change of layout only, so it
// is allowed on a const text).
class CStoryText : public CGapVector<char16_t, 64> {
 public:
  static constexpr size_t npos = std::u16string::npos;

  CStoryText() = default;
  explicit CStoryText(std::u16string_view text) { insert(0, text); }

  // The first unit at or behind from that equals unit; npos if none.
  [[nodiscard]] size_t find(char16_t unit, size_t from = 0) const;

  // The range [index, index + length) in one piece, valid until the next call
  // that edits or views the text. length is cut at the end.
  [[nodiscard]] std::u16string_view View(size_t index = 0, size_t length = npos) const;
  // A copy of the range, or of the whole text.
  [[nodiscard]] std::u16string substr(size_t index, size_t length = npos) const;
  [[nodiscard]] std::u16string Str() const { return substr(0); }

  void insert(size_t index, std::u16string_view text) { CGapVector::insert(index, text.data(), text.size()); }
  CStoryText& operator+=(std::u16string_view text) { return insert(size(), text), *this; }
  CStoryText& operator+=(char16_t unit) { return insert(size(), std::u16string_view(&unit, 1)), *this; }

  friend bool operator==(const CStoryText& a, std::u16string_view b);
  friend bool operator==(const CStoryText& a, const CStoryText& b) {
    return static_cast<const CGapVector&>(a) == static_cast<const CGapVector&>(b);
  }
};

}  // namespace vexo::host
