/*
 * Keeps a sequence in one std::vector whose unused slots form a single gap, and offers it through
 * indexes and iterators. Insertions and erasures come down to the two members that take an index
 * and a count. Both first bring the gap to the index with MoveGap; an insertion then lets Reserve
 * widen it if needed and fills it from the front, while an erasure lets it swallow the values
 * behind it. Reads go through Physical, which steps over the gap. Throughout, gap_start_ <=
 * gap_end_ <= buffer_.size() holds.
 */
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <vector>

namespace vexo::host {

// Values in a gap buffer: the free space stands where the last insertion or
// erasure took place, so an edit costs what it changes plus its distance from
// the edit before, and edits in order never move the tail. Reading, writing a
// value in place and iterating do not move the gap. Iterators hold an index,
// not an address.
template <typename T, size_t kMinimumGap = 8>
class CGapVector {
 public:
  // The position is a logical index that knows nothing of the gap, so an iterator outlives a
  // reallocation. After an edit before it, it names whichever value now has that index: at index 3
  // it reads the former value 2 once a value goes in at 0.
  template <bool kConst>
  class Iterator {
   public:
    using Owner = std::conditional_t<kConst, const CGapVector, CGapVector>;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const T*, T*>;
    using reference = std::conditional_t<kConst, const T&, T&>;

    Iterator() = default;
    Iterator(Owner* owner, size_t index) : owner_(owner), index_(index) {}
    operator Iterator<true>() const  // NOLINT: an iterator converts to a const one
        requires(!kConst) {
      return {owner_, index_};
    }
    reference operator*() const { return (*owner_)[index_]; }
    pointer operator->() const { return &(*owner_)[index_]; }
    reference operator[](difference_type n) const { return (*owner_)[Offset(n)]; }
    Iterator& operator++() { return ++index_, *this; }
    Iterator operator++(int) { return {owner_, index_++}; }
    Iterator& operator--() { return --index_, *this; }
    Iterator operator--(int) { return {owner_, index_--}; }
    Iterator& operator+=(difference_type n) { return index_ = Offset(n), *this; }
    Iterator& operator-=(difference_type n) { return index_ = Offset(-n), *this; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(Iterator a, Iterator b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(Iterator a, Iterator b) { return a.index_ == b.index_; }
    friend auto operator<=>(Iterator a, Iterator b) { return a.index_ <=> b.index_; }
    [[nodiscard]] size_t Index() const { return index_; }

   private:
    [[nodiscard]] size_t Offset(difference_type n) const {
      // The sum is signed so that a negative n steps back: index 5 with n = -2 gives 3.
      return static_cast<size_t>(static_cast<difference_type>(index_) + n);
    }
    Owner* owner_ = nullptr;
    size_t index_ = 0;
  };
  using value_type = T;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  CGapVector() = default;
  CGapVector(std::initializer_list<T> values) { insert(0, values.begin(), values.size()); }

  [[nodiscard]] size_t size() const { return buffer_.size() - (gap_end_ - gap_start_); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] const T& operator[](size_t index) const { return buffer_[Physical(index)]; }
  // The reference holds only until the next edit, since even an edit that does not reallocate may
  // move values across the gap.
  [[nodiscard]] T& operator[](size_t index) { return buffer_[Physical(index)]; }
  [[nodiscard]] const T& front() const { return (*this)[0]; }
  [[nodiscard]] const T& back() const { return (*this)[size() - 1]; }
  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, size()}; }
  [[nodiscard]] iterator begin() { return {this, 0}; }
  [[nodiscard]] iterator end() { return {this, size()}; }
  [[nodiscard]] const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  [[nodiscard]] const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The index may be at most size(). Three values put into an empty vector make Reserve open 8
  // slots by default; gap_start_ then goes from 0 to 3 and 5 slots stay free.
  void insert(size_t index, const T* values, size_t count) {
    if (count == 0) return;
    MoveGap(index);
    Reserve(count);
    std::copy(values, values + count, buffer_.begin() + static_cast<std::ptrdiff_t>(gap_start_));
    gap_start_ += count;
  }
  iterator insert(const_iterator at, const T& value) {
    insert(at.Index(), &value, 1);
    return {this, at.Index()};
  }
  template <typename InputIt>
  iterator insert(const_iterator at, InputIt first, InputIt last) {
    // The range is copied out first because it may lie in this very vector, whose values are about
    // to move.
    const std::vector<T> values(first, last);
    insert(at.Index(), values.data(), values.size());
    return {this, at.Index()};
  }
  template <typename InputIt>
  void assign(InputIt first, InputIt last) {
    // The range must come from elsewhere, as clear() runs before it is read.
    clear();
    insert(end(), first, last);
  }
  void push_back(const T& value) { insert(size(), &value, 1); }

  void erase(size_t index, size_t count) {
    // A count past the end is cut: index 8 and count 5 in 10 values erase 2. The index must not
    // exceed size(), or the subtraction wraps.
    count = std::min(count, size() - index);
    if (count == 0) return;
    MoveGap(index);
    gap_end_ += count;
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    erase(first.Index(), last.Index() - first.Index());
    return {this, first.Index()};
  }
  // Erases every value equal to the given one; returns how many went.
  size_t Remove(const T& value) {
    size_t removed = 0;
    // Walking from the back keeps the indexes still to be visited valid, as an erasure shifts only
    // the values behind it.
    for (size_t at = size(); at-- > 0;) {
      if ((*this)[at] == value) erase(at, 1), ++removed;
    }
    return removed;
  }
  void clear() { buffer_.clear(), gap_start_ = gap_end_ = 0; }

  friend bool operator==(const CGapVector& a, const CGapVector& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 protected:
  [[nodiscard]] size_t Physical(size_t index) const {
    // With a gap from 3 to 7, index 2 stays 2 and index 3 becomes 7.
    return index < gap_start_ ? index : index + (gap_end_ - gap_start_);
  }

  // Puts the gap at the index, moving the values between it and the index.
  void MoveGap(size_t index) const {
    if (index == gap_start_) return;
    const auto data = buffer_.begin();
    if (index < gap_start_) {
      const size_t moved = gap_start_ - index;
      // With a gap from 5 to 8 and index 2, slots 2 to 4 go to 5 to 7 and the gap becomes 2 to 5.
      // Starting from the back matters when more values move than the gap has slots: otherwise
      // some would be overwritten first.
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

  // Makes the gap at least count values long; a growth at least doubles the
  // room, so that appending does not reallocate at every value.
  void Reserve(size_t count) {
    if (gap_end_ - gap_start_ >= count) return;
    const size_t used = size();
    // The old gap is not added to the new one: 6 values with 2 free slots and a count of 5 give
    // max(5, 6, 8) = 8 free slots in a buffer of 14.
    const size_t gap = std::max({count, used, kMinimumGap});
    std::vector<T> grown(used + gap);
    std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(gap_start_), grown.begin());
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(gap_end_), buffer_.end(),
              grown.begin() + static_cast<std::ptrdiff_t>(gap_start_ + gap));
    // The members change only after both copies, so a copy that throws leaves the old buffer in
    // use.
    buffer_ = std::move(grown);
    gap_end_ = gap_start_ + gap;
  }

  // Mutable because MoveGap is const: it changes the slots but not the sequence that indexes show.
  mutable std::vector<T> buffer_;  // values before the gap, the gap, the values behind it
  mutable size_t gap_start_ = 0;
  mutable size_t gap_end_ = 0;
};

}  // namespace vexo::host
