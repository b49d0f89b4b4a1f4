/*
 * Reads a story's text although a gap may split it in the buffer. Text indices below gap_start_
 * are buffer indices as they stand, and the others lie further on by the gap's length. Finding,
 * copying and comparing work on the two pieces in turn, while View moves the gap if it falls
 * inside the range.
 */
#include "platform/host/story_text.h"

#include <algorithm>

namespace vexo::host {

size_t CStoryText::find(char16_t unit, size_t from) const {
  const std::u16string_view before(buffer_.data(), gap_start_);
  if (from < gap_start_) {
    if (const size_t at = before.find(unit, from); at != npos) return at;
    // Nothing before the gap matched, so the search goes on at the first unit behind it. This also
    // keeps the subtraction below from wrapping.
    from = gap_start_;
  }
  const std::u16string_view behind(buffer_.data() + gap_end_, buffer_.size() - gap_end_);
  const size_t at = behind.find(unit, from - gap_start_);
  return at == npos ? npos : at + gap_start_;
}

std::u16string_view CStoryText::View(size_t index, size_t length) const {
  const size_t total = size();
  index = std::min(index, total);
  length = std::min(length, total - index);
  const size_t end = index + length;
  // Move the gap out by the shorter way.
  if (index < gap_start_ && gap_start_ < end && gap_start_ != gap_end_)
    MoveGap(gap_start_ - index <= end - gap_start_ ? index : end);
  // With the gap at 4 and the range 2..10, moving it to 2 passes 2 units instead of 6. The range
  // then starts behind the gap, so its length is added.
  const size_t offset = index < gap_start_ || length == 0 ? index : index + (gap_end_ - gap_start_);
  return {buffer_.data() + offset, length};
}

std::u16string CStoryText::substr(size_t index, size_t length) const {
  const size_t total = size();
  index = std::min(index, total);
  length = std::min(length, total - index);
  std::u16string copy;
  copy.reserve(length);
  const size_t end = index + length;
  // With the gap at buffer places 3 to 6, substr(2, 4) takes one unit from place 2, then three
  // from place 6.
  if (index < gap_start_) copy.append(buffer_.data() + index, std::min(end, gap_start_) - index);
  if (end > gap_start_) {
    const size_t from = std::max(index, gap_start_);
    copy.append(buffer_.data() + from + (gap_end_ - gap_start_), end - from);
  }
  return copy;
}

bool operator==(const CStoryText& a, std::u16string_view b) {
  // Equal sizes also guarantee that gap_start_ lies within b, where substr would otherwise throw.
  if (a.size() != b.size()) return false;
  const std::u16string_view before(a.buffer_.data(), a.gap_start_);
  return b.substr(0, a.gap_start_) == before &&
         b.substr(a.gap_start_) == std::u16string_view(a.buffer_.data() + a.gap_end_, a.buffer_.size() - a.gap_end_);
}

}  // namespace vexo::host
