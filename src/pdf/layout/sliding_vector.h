#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace vexo::pdf {

// A vector that also gives up its first elements cheaply, as the flow does
// when it hands the rest of an area on to the next one. Elements taken from
// the front are released at once and skipped; their slots are reclaimed
// when they make up half of the storage, so each costs O(1) amortised. A
// small one costs what a vector costs: every area and every paragraph holds
// one, and a table holds thousands of areas.
//
// Unlike a deque, adding an element may move the others.
template <typename T>
class SlidingVector {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  SlidingVector() = default;
  SlidingVector(const SlidingVector& other) : items_(other.begin(), other.end()) {}
  SlidingVector& operator=(const SlidingVector& other) {
    if (this != &other) {
      items_.assign(other.begin(), other.end());
      start_ = 0;
    }
    return *this;
  }
  SlidingVector(SlidingVector&& other) noexcept : items_(std::move(other.items_)), start_(other.start_) {
    other.clear();
  }
  SlidingVector& operator=(SlidingVector&& other) noexcept {
    if (this != &other) {
      items_ = std::move(other.items_);
      start_ = other.start_;
      other.clear();
    }
    return *this;
  }
  ~SlidingVector() = default;

  [[nodiscard]] size_t size() const { return items_.size() - start_; }
  [[nodiscard]] bool empty() const { return size() == 0; }
  T& operator[](size_t index) { return items_[start_ + index]; }
  const T& operator[](size_t index) const { return items_[start_ + index]; }
  T& front() { return items_[start_]; }
  const T& front() const { return items_[start_]; }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }

  iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(start_); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(start_); }
  const_iterator end() const { return items_.end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  void push_back(const T& item) { items_.push_back(item); }
  void push_back(T&& item) { items_.push_back(std::move(item)); }
  void pop_back() {
    items_.pop_back();
    if (empty()) clear();
  }
  void push_front(T&& item) {
    if (start_ > 0) {
      items_[--start_] = std::move(item);
    } else {
      items_.insert(items_.begin(), std::move(item));
    }
  }
  void pop_front() { pop_front(1); }
  // Gives up the first `count` elements at the cost of those alone.
  void pop_front(size_t count) {
    for (size_t i = 0; i < count; ++i) items_[start_ + i] = T();
    start_ += count;
    if (start_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(start_));
      start_ = 0;
    }
  }
  iterator insert(const_iterator at, T&& item) { return items_.insert(at, std::move(item)); }
  iterator insert(const_iterator at, size_t count, const T& item) { return items_.insert(at, count, item); }
  void clear() {
    items_.clear();
    start_ = 0;
  }

 private:
  std::vector<T> items_;
  size_t start_ = 0;  // elements before it have left
};

}  // namespace vexo::pdf
