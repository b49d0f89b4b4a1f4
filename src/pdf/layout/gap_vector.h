/*
 * Keeps the elements in one vector of slots, with the unused slots together in a gap between
 * gap_begin_ and gap_end_. Callers and iterators count elements without the gap, and Slot turns
 * such an index into a place in the vector. Inserting and erasing first bring the gap to the index
 * and then take a slot from it or give one back; an insert without a gap left goes through Grow.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace vexo::pdf {

// A vector with a gap of free slots at the place of its last insert or
// erase, as the cells of a table row: cells added one after the other at
// one place, or near it, cost O(1) each, where a vector moves every element
// behind them each time. Reaching an element by its index costs what it
// costs in a vector. Moving the gap moves the elements between its old and
// its new place, once.
template <typename T>
class GapVector {
 public:
  using value_type = T;
  using size_type = size_t;

  // Holds the owner and an index, not a pointer to the element. After an insert or erase it
  // therefore stands for whatever element now has that index. Moving the container does not carry
  // its iterators along: they still name the old object.
  template <bool kConst>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const T*, T*>;
    using reference = std::conditional_t<kConst, const T&, T&>;
    using Owner = std::conditional_t<kConst, const GapVector, GapVector>;

    Iterator() = default;
    Iterator(Owner* owner, size_t index) : owner_(owner), index_(index) {}
    // A mutable iterator gives a constant one.
    template <bool kOther, typename = std::enable_if_t<kConst && !kOther>>
    Iterator(const Iterator<kOther>& other) : owner_(other.owner_), index_(other.index_) {}  // NOLINT

    reference operator*() const { return (*owner_)[index_]; }
    pointer operator->() const { return &(*owner_)[index_]; }
    reference operator[](difference_type n) const { return (*owner_)[Offset(n)]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    Iterator& operator--() {
      --index_;
      return *this;
    }
    Iterator operator--(int) {
      Iterator before = *this;
      --index_;
      return before;
    }
    Iterator& operator+=(difference_type n) {
      index_ = Offset(n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator at, difference_type n) { return at += n; }
    friend Iterator operator+(difference_type n, Iterator at) { return at += n; }
    friend Iterator operator-(Iterator at, difference_type n) { return at -= n; }
    // Both indexes become signed before the subtraction, so 2 - 5 gives -3 and does not wrap.
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    // Compares indexes alone, so both iterators must belong to the same container.
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

    [[nodiscard]] size_t Index() const { return index_; }

   private:
    // Lets the converting constructor read the private fields of the other kind.
    friend class Iterator<!kConst>;
    [[nodiscard]] size_t Offset(difference_type n) const {
      return static_cast<size_t>(static_cast<difference_type>(index_) + n);
    }
    Owner* owner_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  GapVector() = default;
  GapVector(const GapVector&) = delete;
  GapVector& operator=(const GapVector&) = delete;
  GapVector(GapVector&& other) noexcept
      : slots_(std::move(other.slots_)), gap_begin_(other.gap_begin_), gap_end_(other.gap_end_) {
    // Without this the source would keep the gap bounds of slots it no longer has, and its size()
    // would be wrong.
    other.Reset();
  }
  GapVector& operator=(GapVector&& other) noexcept {
    if (this != &other) {
      slots_ = std::move(other.slots_);
      gap_begin_ = other.gap_begin_;
      gap_end_ = other.gap_end_;
      other.Reset();
    }
    return *this;
  }
  ~GapVector() = default;

  // With 8 slots and a gap from 3 to 6 there are 5 elements.
  [[nodiscard]] size_t size() const { return slots_.size() - (gap_end_ - gap_begin_); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  // The index is not checked and must be below size().
  T& operator[](size_t index) { return slots_[Slot(index)]; }
  const T& operator[](size_t index) const { return slots_[Slot(index)]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  // Needs at least one element, as size() - 1 wraps at zero.
  T& back() { return (*this)[size() - 1]; }
  const T& back() const { return (*this)[size() - 1]; }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // The item must not be an element of this container: moving the gap or growing shifts the
  // elements before the item is read.
  iterator insert(const_iterator at, T&& item) {
    const size_t index = at.Index();
    if (gap_begin_ == gap_end_) {
      Grow(index);
    } else {
      MoveGapTo(index);
    }
    // The gap now begins right behind the new element, so an insert there moves nothing.
    slots_[gap_begin_++] = std::move(item);
    return {this, index};
  }
  // `at` must stand for an element, not end(). The result stands for the element that followed the
  // erased one.
  iterator erase(const_iterator at) {
    const size_t index = at.Index();
    MoveGapTo(index);
    // Assigning an empty value releases what the erased element held at once; the slot itself
    // stays and joins the gap.
    slots_[gap_end_++] = T();
    return {this, index};
  }
  void push_back(T&& item) { insert(end(), std::move(item)); }
  void clear() {
    slots_.clear();
    Reset();
  }

 private:
  // With a gap from 3 to 6, index 2 is slot 2 and index 3 is slot 6.
  [[nodiscard]] size_t Slot(size_t index) const { return index < gap_begin_ ? index : index + (gap_end_ - gap_begin_); }
  void Reset() {
    slots_.clear();
    gap_begin_ = 0;
    gap_end_ = 0;
  }
  // Takes a gap from 3 to 6 to index 1 by moving slots 1 and 2 to 4 and 5, which leaves the gap
  // from 1 to 4. Going left copies from the back, since the two ranges may overlap.
  void MoveGapTo(size_t index) {
    if (index < gap_begin_) {
      std::move_backward(slots_.begin() + static_cast<std::ptrdiff_t>(index),
                         slots_.begin() + static_cast<std::ptrdiff_t>(gap_begin_),
                         slots_.begin() + static_cast<std::ptrdiff_t>(gap_end_));
    } else if (index > gap_begin_) {
      std::move(slots_.begin() + static_cast<std::ptrdiff_t>(gap_end_),
                slots_.begin() + static_cast<std::ptrdiff_t>(gap_end_ + (index - gap_begin_)),
                slots_.begin() + static_cast<std::ptrdiff_t>(gap_begin_));
    }
    // The end is set first because it needs the old beginning for the width of the gap.
    gap_end_ = index + (gap_end_ - gap_begin_);
    gap_begin_ = index;
  }
  // Doubles the slots, with the gap at `index`.
  void Grow(size_t index) {
    // Four full slots become eight. With index 1, element 0 stays in place, elements 1 to 3 go to
    // slots 5 to 7, and the gap runs from 1 to 5. An empty container starts with four slots.
    const size_t count = size();
    std::vector<T> slots(std::max<size_t>(4, count * 2));
    const size_t gap = slots.size() - count;
    for (size_t i = 0; i < count; ++i) slots[i < index ? i : i + gap] = std::move(slots_[Slot(i)]);
    slots_ = std::move(slots);
    gap_begin_ = index;
    gap_end_ = index + gap;
  }

  std::vector<T> slots_;
  size_t gap_begin_ = 0;  // the free slots, from here
  size_t gap_end_ = 0;    // to here
};

}  // namespace vexo::pdf
