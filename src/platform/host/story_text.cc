#include "platform/host/story_text.h"

#include <algorithm>

namespace vexo::host {

namespace {
// The least gap opened by a growth, so that typing does not reallocate at every key.
constexpr size_t kMinimumGap = 64;
}  // namespace

size_t CStoryText::find(char16_t unit, size_t from) const {
  const std::u16string_view before(buffer_.data(), gap_start_);
  if (from < gap_start_) {
    if (const size_t at = before.find(unit, from); at != npos) return at;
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
  if (index < gap_start_) copy.append(buffer_.data() + index, std::min(end, gap_start_) - index);
  if (end > gap_start_) {
    const size_t from = std::max(index, gap_start_);
    copy.append(buffer_.data() + from + (gap_end_ - gap_start_), end - from);
  }
  return copy;
}

void CStoryText::insert(size_t index, std::u16string_view text) {
  if (text.empty()) return;
  MoveGap(index);
  Reserve(text.size());
  std::copy(text.begin(), text.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(gap_start_));
  gap_start_ += text.size();
}

void CStoryText::erase(size_t index, size_t length) {
  length = std::min(length, size() - index);
  if (length == 0) return;
  MoveGap(index);
  gap_end_ += length;
}

void CStoryText::MoveGap(size_t index) const {
  if (index == gap_start_) return;
  const auto data = buffer_.begin();
  if (index < gap_start_) {
    const size_t moved = gap_start_ - index;
    std::move_backward(data + static_cast<std::ptrdiff_t>(index), data + static_cast<std::ptrdiff_t>(gap_start_),
                       data + static_cast<std::ptrdiff_t>(gap_end_));
    gap_start_ -= moved, gap_end_ -= moved;
  } else {
    const size_t moved = index - gap_start_;
    std::move(data + static_cast<std::ptrdiff_t>(gap_end_), data + static_cast<std::ptrdiff_t>(gap_end_ + moved),
              data + static_cast<std::ptrdiff_t>(gap_start_));
    gap_start_ += moved, gap_end_ += moved;
  }
}

void CStoryText::Reserve(size_t length) {
  if (gap_end_ - gap_start_ >= length) return;
  const size_t used = size();
  const size_t gap = std::max({length, used, kMinimumGap});
  std::vector<char16_t> grown(used + gap);
  std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(gap_start_), grown.begin());
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(gap_end_), buffer_.end(),
            grown.begin() + static_cast<std::ptrdiff_t>(gap_start_ + gap));
  buffer_ = std::move(grown);
  gap_end_ = gap_start_ + gap;
}

bool operator==(const CStoryText& a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const std::u16string_view before(a.buffer_.data(), a.gap_start_);
  return b.substr(0, a.gap_start_) == before &&
         b.substr(a.gap_start_) == std::u16string_view(a.buffer_.data() + a.gap_end_, a.buffer_.size() - a.gap_end_);
}

bool operator==(const CStoryText& a, const CStoryText& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace vexo::host
