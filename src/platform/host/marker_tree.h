#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vexo::host {

// The tag markers of one story in text order, each kept as its distance from
// the marker before it in a balanced tree (a treap with parent links). Text
// inserted or deleted in front of a marker changes one distance, so an edit
// costs logarithmic time however many markers lie behind it, and a marker's
// index is the sum of the distances up to it.
class CMarkerTree {
 public:
  using Handle = int32_t;
  static constexpr Handle kNone = -1;

  // A marker at the index; markers at or behind it keep their indexes.
  Handle Insert(int32_t index, uint32_t owner, bool closing);
  void Erase(Handle marker);
  [[nodiscard]] int32_t Index(Handle marker) const;
  [[nodiscard]] uint32_t Owner(Handle marker) const { return nodes_[static_cast<size_t>(marker)].owner; }
  [[nodiscard]] bool IsClosing(Handle marker) const { return nodes_[static_cast<size_t>(marker)].closing; }
  [[nodiscard]] bool Empty() const { return root_ == kNone; }
  // The index of the last marker; -1 without markers.
  [[nodiscard]] int32_t Last() const;

  // The last marker at or before the index, with its index; kNone if none.
  [[nodiscard]] Handle LastUpTo(int32_t index, int32_t* found_index) const;
  // The first marker at or behind the index, with its index; kNone if none.
  [[nodiscard]] Handle FirstFrom(int32_t index, int32_t* found_index) const;

  // How many markers stand before the index.
  [[nodiscard]] int32_t CountBefore(int32_t index) const;

  // Moves every marker at or behind the index by delta.
  void Shift(int32_t index, int32_t delta);
  // Takes out the markers in [from, to); those behind keep their indexes.
  void EraseRange(int32_t from, int32_t to);
  // The markers in [from, to), in text order: their owner, kind and index.
  void Visit(int32_t from, int32_t to,
             const std::function<void(uint32_t owner, bool closing, int32_t index)>& visit) const;

 private:
  struct Node {
    Handle left = kNone, right = kNone, parent = kNone;
    uint32_t priority = 0;
    int32_t gap = 0;     // from the marker before, or from the story's start
    int32_t offset = 0;  // the gaps of the left subtree and its own: its index within the subtree
    int32_t sum = 0;     // the gaps of the subtree
    int32_t count = 1;   // the markers of the subtree
    uint32_t owner = 0;
    bool closing = false;
  };
  [[nodiscard]] const Node& At(Handle at) const { return nodes_[static_cast<size_t>(at)]; }
  Node& At(Handle at) { return nodes_[static_cast<size_t>(at)]; }
  [[nodiscard]] int32_t SumOf(Handle at) const { return at == kNone ? 0 : At(at).sum; }
  [[nodiscard]] int32_t CountOf(Handle at) const { return at == kNone ? 0 : At(at).count; }
  void Free(Handle subtree);
  void Update(Handle at);
  void UpdateUp(Handle at);
  // Widens the marker's gap, and the sums and offsets above it.
  void AddToGap(Handle at, int32_t delta);
  [[nodiscard]] Handle Next(Handle at) const;
  // Splits into the markers before the index and those at or behind it.
  void Split(Handle at, int32_t index, int32_t base, Handle* before, Handle* behind);
  Handle Merge(Handle first, Handle second);
  void Rotate(Handle marker);
  Handle NewNode();

  std::vector<Node> nodes_;
  std::vector<Handle> free_;
  Handle root_ = kNone;
  uint32_t seed_ = 0x9E3779B9U;
};

}  // namespace vexo::host
