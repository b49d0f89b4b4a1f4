#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo::host {

// Consecutive lengths with their sums kept in a binary indexed tree: the start
// of an entry, the entry at an offset, a changed length and an entry added at
// the back each cost logarithmic time.
class CLengthTree {
 public:
  [[nodiscard]] size_t Size() const { return lengths_.size(); }
  [[nodiscard]] int32_t At(size_t entry) const { return lengths_[entry]; }
  [[nodiscard]] int32_t Total() const { return Prefix(lengths_.size()); }

  // The sum of the entries before this one.
  [[nodiscard]] int32_t Prefix(size_t entry) const {
    int32_t sum = 0;
    for (size_t i = entry; i > 0; i -= i & (~i + 1)) sum += tree_[i - 1];
    return sum;
  }

  // The entry that holds the offset (0 to Total() - 1); Size() behind them.
  [[nodiscard]] size_t Find(int32_t offset) const {
    size_t at = 0;
    size_t step = 1;
    while (step * 2 <= tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (at + step <= tree_.size() && tree_[at + step - 1] <= offset) {
        at += step;
        offset -= tree_[at - 1];
      }
    }
    return at;
  }

  void Add(size_t entry, int32_t delta) {
    lengths_[entry] += delta;
    for (size_t i = entry + 1; i <= tree_.size(); i += i & (~i + 1)) tree_[i - 1] += delta;
  }

  void Append(int32_t length) {
    const size_t entry = lengths_.size() + 1;  // one-based
    const size_t low = entry & (~entry + 1);
    lengths_.push_back(length);
    tree_.push_back(length + Prefix(entry - 1) - Prefix(entry - low));
  }

  // Entries [first, first + count) become the given ones. Equal counts and
  // changes at the back keep their cost; others rebuild the sums.
  void Replace(size_t first, size_t count, const std::vector<int32_t>& lengths) {
    if (count == lengths.size()) {
      for (size_t i = 0; i < count; ++i) Add(first + i, lengths[i] - lengths_[first + i]);
      return;
    }
    if (first + count == lengths_.size()) {
      // Sums of the entries in front do not depend on those behind.
      lengths_.resize(first);
      tree_.resize(first);
      for (int32_t length : lengths) Append(length);
      return;
    }
    std::vector<int32_t> all(lengths_.begin(), lengths_.begin() + static_cast<std::ptrdiff_t>(first));
    all.insert(all.end(), lengths.begin(), lengths.end());
    all.insert(all.end(), lengths_.begin() + static_cast<std::ptrdiff_t>(first + count), lengths_.end());
    Assign(all);
  }

  void Assign(const std::vector<int32_t>& lengths) {
    lengths_ = lengths;
    tree_ = lengths;
    for (size_t i = 1; i <= tree_.size(); ++i) {
      const size_t parent = i + (i & (~i + 1));
      if (parent <= tree_.size()) tree_[parent - 1] += tree_[i - 1];
    }
  }

 private:
  std::vector<int32_t> lengths_;
  std::vector<int32_t> tree_;
};

}  // namespace vexo::host
