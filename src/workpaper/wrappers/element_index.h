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

// The element IDs of one wrapper tree, the first place of each ID kept. The
// kept places stand in the order they were added; an open-addressed table
// finds one by part of its ID's hash. The ID itself is read back from the
// wrapper, so the index keeps no copy of it.
//
// Lookups that follow the order of adding, as a walk of a document does,
// read the places side by side: each first tries the place found last and
// the few after it, and only then the table.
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
  struct Kept {
    CElementPlace place;
    uint32_t tag = 0;  // the hash's high half
  };
  // 8 bytes: eight share a cache line.
  struct Slot {
    uint32_t kept = kEmpty;  // the position in kept_
    uint32_t tag = 0;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Added {
    uint64_t hash;
    CElementPlace place;
  };

  std::vector<Added> added_;
  std::vector<Kept> kept_;   // in the order of adding
  std::vector<Slot> slots_;  // a power of two, at most half full
  mutable size_t last_ = 0;  // the position of the place found last
};

}  // namespace vexo
