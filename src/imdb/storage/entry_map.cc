#include "imdb/storage/entry_map.h"

#include <bit>

namespace vexo::imdb {

size_t ImdbEntryMap::Home(uint64_t key) const {
  // Fibonacci hashing: the row offsets step by block sizes, their high bits vary.
  const uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(mixed >> (64 - std::countr_zero(slots_.size())));
}

void ImdbEntryMap::Reserve(size_t more) {
  if ((filled_ + more) * 10 > slots_.size() * 7) Grow(live_ + more);
}

void ImdbEntryMap::Grow(size_t keys) {
  std::vector<Slot> old;
  old.swap(slots_);
  size_t size = 16;
  while (size * 7 < (keys + 1) * 20) size *= 2;  // at most about a third full after growing
  slots_.assign(size, Slot{});
  filled_ = live_;
  const size_t mask = size - 1;
  for (const Slot& s : old) {
    if (s.key == kFree || s.key == kGone) continue;
    size_t i = Home(s.key);
    while (slots_[i].key != kFree) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void ImdbEntryMap::Set(uint64_t key, uint32_t value) {
  if ((filled_ + 1) * 10 > slots_.size() * 7) Grow(live_);
  const size_t mask = slots_.size() - 1;
  size_t place = slots_.size();
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.key == key) {
      s.value = value;
      return;
    }
    if (s.key == kGone && place == slots_.size()) place = i;
    if (s.key == kFree) {
      if (place == slots_.size()) {
        place = i;
        ++filled_;
      }
      break;
    }
  }
  slots_[place] = Slot{key, value};
  ++live_;
}

uint32_t ImdbEntryMap::Get(uint64_t key) const {
  if (slots_.empty()) return 0;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.key == key) return s.value;
    if (s.key == kFree) return 0;
  }
}

void ImdbEntryMap::Erase(uint64_t key) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.key == key) {
      s.key = kGone;
      if (--live_ == 0) Clear();  // an empty table answers without a probe
      return;
    }
    if (s.key == kFree) return;
  }
}

void ImdbEntryMap::Clear() {
  std::vector<Slot>().swap(slots_);
  live_ = 0;
  filled_ = 0;
}

}  // namespace vexo::imdb
