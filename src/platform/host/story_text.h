#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::host {

// A story's UTF-16 units in a gap buffer: the free space stands where the
// last edit took place, so an edit costs what it inserts or deletes plus its
// distance from the edit before. Edits in text order never move the tail.
//
// Reading a unit or finding one does not move the gap; View, which needs the
// range in one piece, moves the gap out of it (a change of layout only, so it
// is allowed on a const text).
class CStoryText {
 public:
  static constexpr size_t npos = std::u16string::npos;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char16_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const char16_t*;
    using reference = char16_t;

    const_iterator() = default;
    const_iterator(const CStoryText* text, size_t index) : text_(text), index_(index) {}
    char16_t operator*() const { return (*text_)[index_]; }
    char16_t operator[](difference_type n) const { return (*text_)[Offset(n)]; }
    const_iterator& operator++() { return ++index_, *this; }
    const_iterator operator++(int) { return {text_, index_++}; }
    const_iterator& operator--() { return --index_, *this; }
    const_iterator operator--(int) { return {text_, index_--}; }
    const_iterator& operator+=(difference_type n) { return index_ = Offset(n), *this; }
    const_iterator& operator-=(difference_type n) { return index_ = Offset(-n), *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.index_ == b.index_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.index_ <=> b.index_; }

   private:
    [[nodiscard]] size_t Offset(difference_type n) const {
      return static_cast<size_t>(static_cast<difference_type>(index_) + n);
    }
    const CStoryText* text_ = nullptr;
    size_t index_ = 0;
  };

  CStoryText() = default;
  explicit CStoryText(std::u16string_view text) { insert(0, text); }

  [[nodiscard]] size_t size() const { return buffer_.size() - (gap_end_ - gap_start_); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] char16_t operator[](size_t index) const {
    return buffer_[index < gap_start_ ? index : index + (gap_end_ - gap_start_)];
  }
  [[nodiscard]] char16_t back() const { return (*this)[size() - 1]; }
  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, size()}; }

  // The first unit at or behind from that equals unit; npos if none.
  [[nodiscard]] size_t find(char16_t unit, size_t from = 0) const;

  // The range [index, index + length) in one piece, valid until the next call
  // that edits or views the text. length is cut at the end.
  [[nodiscard]] std::u16string_view View(size_t index = 0, size_t length = npos) const;
  // A copy of the range, or of the whole text.
  [[nodiscard]] std::u16string substr(size_t index, size_t length = npos) const;
  [[nodiscard]] std::u16string Str() const { return substr(0); }

  void insert(size_t index, std::u16string_view text);
  void erase(size_t index, size_t length);
  void clear() { buffer_.clear(), gap_start_ = gap_end_ = 0; }
  CStoryText& operator+=(std::u16string_view text) { return insert(size(), text), *this; }
  CStoryText& operator+=(char16_t unit) { return insert(size(), std::u16string_view(&unit, 1)), *this; }
  void push_back(char16_t unit) { *this += unit; }

  friend bool operator==(const CStoryText& a, std::u16string_view b);
  friend bool operator==(const CStoryText& a, const CStoryText& b);

 private:
  // Puts the gap at the index, moving the units between it and the index.
  void MoveGap(size_t index) const;
  // Makes the gap at least length units long.
  void Reserve(size_t length);

  mutable std::vector<char16_t> buffer_;  // text before the gap, the gap, the text behind it
  mutable size_t gap_start_ = 0;
  mutable size_t gap_end_ = 0;
};

}  // namespace vexo::host
