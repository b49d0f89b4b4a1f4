#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo::imdb {

// Where a row's entry in one multi-value list is: a key of the row's offset
// and the index slot, never 0, to the entry's offset, never 0. One table of
// open addressing, since a load enters a few keys for every row.
class ImdbEntryMap {
 public:
  void Set(uint64_t key, uint32_t value);
  // 0 when the key is absent.
  [[nodiscard]] uint32_t Get(uint64_t key) const;
  void Erase(uint64_t key);
  // Makes room for `more` further keys at once.
  void Reserve(size_t more);
  void Clear();
  [[nodiscard]] bool Empty() const { return live_ == 0; }

 private:
  static constexpr uint64_t kFree = 0;
  static constexpr uint64_t kGone = ~uint64_t{0};
  struct Slot {
    uint64_t key = kFree;
    uint32_t value = 0;
  };
  [[nodiscard]] size_t Home(uint64_t key) const;
  void Grow(size_t keys);

  std::vector<Slot> slots_;  // a power of two of them, or none
  size_t live_ = 0;
  size_t filled_ = 0;  // live and gone slots
};

}  // namespace vexo::imdb
