#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

class CFormatWorkerWrapper;

// Where an element with an ID sits in a wrapper tree: the wrapper and the
// column (0 for the wrapper's own element).
struct CElementPlace {
  CFormatWorkerWrapper* wrapper = nullptr;
  int32_t column = 0;
  // Whether the wrapper carries the ID there now.
  [[nodiscard]] bool Holds(std::string_view id) const;
  [[nodiscard]] std::string ID() const;
};

// The element IDs of one wrapper tree in one open-addressed table, the first
// place of each ID kept. A slot holds a place and part of its ID's hash; the
// ID itself is read back from the wrapper, so the table keeps no copy of it
// and a lookup reads one slot and the wrapper it names.
class CElementIndex {
 public:
  void Clear();
  // Adds the place of an ID; of the places of one ID the first added is kept.
  void Add(std::string_view id, CElementPlace place);
  // Makes the table of the places added so far; Find answers from it.
  void Seal();
  // The place that holds the ID; one without a wrapper when none does.
  // stale tells that a place kept for the ID holds another one now: the
  // tree has changed.
  [[nodiscard]] CElementPlace Find(std::string_view id, bool& stale) const;

 private:
  // 16 bytes: a lookup reads one slot, and four share a cache line.
  struct Slot {
    CFormatWorkerWrapper* wrapper = nullptr;
    int32_t column = 0;
    uint32_t tag = 0;  // the hash's high half
    [[nodiscard]] CElementPlace Place() const { return {wrapper, column}; }
  };
  struct Added {
    uint64_t hash;
    CElementPlace place;
  };

  std::vector<Added> added_;
  std::vector<Slot> slots_;  // a power of two, at most half full
};

}  // namespace vexo
