/*
 * Stores positions as gaps in a treap, where the in-order sequence is text order and a parent's
 * priority is not below its children's. The nodes live in one vector and are named by handles;
 * erased ones wait in free_ for reuse, so a handle is valid only until its marker is erased.
 * Searches go down from root_ and add up offsets, while changes to a gap go up the parent links to
 * correct the cached sums. Insert places a leaf and rotates it up, Erase merges the two subtrees
 * of a node, and EraseRange cuts the tree in three and joins the outer parts. The searches rely on
 * indexes that do not fall in text order, so no gap may become negative.
 */
#include "platform/host/marker_tree.h"

namespace vexo::host {

int32_t CMarkerTree::Last() const { return root_ == kNone ? -1 : At(root_).sum; }

// Recomputes the cached values from the children, which must be up to date themselves; after a
// change of links, the lower node is updated first.
void CMarkerTree::Update(Handle at) {
  Node& node = At(at);
  node.offset = SumOf(node.left) + node.gap;
  node.sum = node.offset + SumOf(node.right);
  node.count = CountOf(node.left) + 1 + CountOf(node.right);
}

void CMarkerTree::UpdateUp(Handle at) {
  for (; at != kNone; at = At(at).parent) Update(at);
}

// An ancestor's sum always contains the changed gap, but its offset covers only its left subtree
// and itself, so it changes only when the path comes up from the left.
void CMarkerTree::AddToGap(Handle at, int32_t delta) {
  Node& node = At(at);
  node.gap += delta;
  node.offset += delta;
  node.sum += delta;
  for (Handle parent = node.parent; parent != kNone; at = parent, parent = At(parent).parent) {
    Node& above = At(parent);
    above.sum += delta;
    if (above.left == at) above.offset += delta;
  }
}

CMarkerTree::Handle CMarkerTree::NewNode() {
  // A xorshift sequence: priorities need only be spread, not unpredictable.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  Handle at = kNone;
  if (!free_.empty()) {
    at = free_.back();
    free_.pop_back();
    // A reused node still has the links and sums of its former marker, so it is reset to the
    // defaults, with a count of 1.
    At(at) = {};
  } else {
    at = static_cast<Handle>(nodes_.size());
    nodes_.emplace_back();
  }
  At(at).priority = seed_;
  return at;
}

// For markers 4, 7 and 10 with 10 as root, 4 as its left child and 7 as the right child of 4, the
// offset of 7 is 3. Its parent is reached from the right and adds 4; the root is reached from the
// left and adds nothing, which gives 7.
int32_t CMarkerTree::Index(Handle marker) const {
  // Up the parent links: a parent reached from its right adds its offset, so
  // no sibling subtree is read.
  const Node* node = &At(marker);
  int32_t index = node->offset;
  for (Handle at = marker; node->parent != kNone;) {
    const Node& parent = At(node->parent);
    if (parent.left != at) index += parent.offset;
    at = node->parent;
    node = &parent;
  }
  return index;
}

// Of several markers at the same index this finds the first in text order, because a hit goes on
// searching to the left. found_index is written only on a hit.
CMarkerTree::Handle CMarkerTree::FirstFrom(int32_t index, int32_t* found_index) const {
  Handle found = kNone;
  int32_t base = 0;
  for (Handle at = root_; at != kNone;) {
    const Node& node = At(at);
    const int32_t here = base + node.offset;
    if (here >= index) {
      found = at;
      *found_index = here;
      at = node.left;
    } else {
      base = here;
      at = node.right;
    }
  }
  return found;
}

// The mirror of FirstFrom: a hit goes on to the right, so of several markers at one index the last
// is found.
CMarkerTree::Handle CMarkerTree::LastUpTo(int32_t index, int32_t* found_index) const {
  Handle found = kNone;
  int32_t base = 0;
  for (Handle at = root_; at != kNone;) {
    const Node& node = At(at);
    const int32_t here = base + node.offset;
    if (here <= index) {
      found = at;
      *found_index = here;
      base = here;
      at = node.right;
    } else {
      at = node.left;
    }
  }
  return found;
}

// The in-order successor: the leftmost node of the right subtree or, without one, the first
// ancestor reached from its left side. The last marker gives kNone.
CMarkerTree::Handle CMarkerTree::Next(Handle at) const {
  if (At(at).right != kNone) {
    for (at = At(at).right; At(at).left != kNone;) at = At(at).left;
    return at;
  }
  while (At(at).parent != kNone && At(At(at).parent).right == at) at = At(at).parent;
  return At(at).parent;
}

// base is the index that the subtree's first gap counts from. A marker exactly at the index goes
// to the part behind.
void CMarkerTree::Split(Handle at, int32_t index, int32_t base, Handle* before, Handle* behind) {
  if (at == kNone) {
    *before = *behind = kNone;
    return;
  }
  Node& node = At(at);
  const int32_t here = base + node.offset;
  if (here < index) {
    Handle low = kNone;
    // Gaps in the right subtree follow on from this marker, so its own index is their base; the
    // left subtree keeps the base it was given.
    Split(node.right, index, here, &low, behind);
    At(at).right = low;
    if (low != kNone) At(low).parent = at;
    *before = at;
  } else {
    Handle high = kNone;
    Split(node.left, index, base, before, &high);
    At(at).left = high;
    if (high != kNone) At(high).parent = at;
    *behind = at;
  }
  // Each part leaves as a root of its own; the calling level sets the parent again where it hangs
  // the part in.
  At(at).parent = kNone;
  Update(at);
}

// Every marker of first must stand before those of second, as only priorities are compared. The
// parent of the returned root is left to the caller.
CMarkerTree::Handle CMarkerTree::Merge(Handle first, Handle second) {
  if (first == kNone) return second;
  if (second == kNone) return first;
  if (At(first).priority > At(second).priority) {
    const Handle right = Merge(At(first).right, second);
    At(first).right = right;
    At(right).parent = first;
    Update(first);
    return first;
  }
  const Handle left = Merge(first, At(second).left);
  At(second).left = left;
  At(left).parent = second;
  Update(second);
  return second;
}

CMarkerTree::Handle CMarkerTree::Insert(int32_t index, uint32_t owner, bool closing) {
  // Down to a leaf's place in front of the first marker at or behind the
  // index, then up by rotations while the new priority is the higher: one
  // path of the tree, where splitting and merging would rebuild two.
  Handle parent = kNone;
  bool as_left = false;
  Handle successor = kNone;  // the first marker at or behind the index
  int32_t before = 0;        // the index of the last marker before it
  int32_t base = 0;
  for (Handle at = root_; at != kNone;) {
    const Node& node = At(at);
    const int32_t here = base + node.offset;
    parent = at;
    if (here < index) {
      before = base = here;
      as_left = false;
      at = node.right;
    } else {
      successor = at;
      as_left = true;
      at = node.left;
    }
  }
  // NewNode may grow nodes_ and move every node, so the descent hands on handles, and references
  // are taken only afterwards.
  const Handle marker = NewNode();
  Node& node = At(marker);
  node.owner = owner;
  node.closing = closing;
  // With markers at 4 and 10, a new one at 7 gets the gap 3 and the gap of 10 falls from 6 to 3,
  // so 10 keeps its index.
  node.gap = node.offset = node.sum = index - before;
  node.parent = parent;
  if (parent == kNone) {
    root_ = marker;
  } else {
    (as_left ? At(parent).left : At(parent).right) = marker;
  }
  // The successor now counts from the new marker: the sums and offsets from
  // the successor up stay, those below it grow by the new gap.
  const int32_t gap = At(marker).gap;
  if (successor != kNone) At(successor).gap -= gap;
  bool above_successor = false;
  for (Handle child = marker, at = parent; at != kNone; child = at, at = At(at).parent) {
    Node& ancestor = At(at);
    ancestor.count += 1;
    above_successor = above_successor || at == successor;
    // From the successor up, the new gap and the successor's reduced gap cancel out, so only the
    // count changes there.
    if (above_successor) continue;
    ancestor.sum += gap;
    if (ancestor.left == child) ancestor.offset += gap;
  }
  while (At(marker).parent != kNone && At(marker).priority > At(At(marker).parent).priority) Rotate(marker);
  return marker;
}

// Lifts the marker above its parent, keeping text order.
void CMarkerTree::Rotate(Handle marker) {
  const Handle parent = At(marker).parent;
  const Handle grandparent = At(parent).parent;
  if (At(parent).left == marker) {
    const Handle middle = At(marker).right;
    At(parent).left = middle;
    if (middle != kNone) At(middle).parent = parent;
    At(marker).right = parent;
  } else {
    const Handle middle = At(marker).left;
    At(parent).right = middle;
    if (middle != kNone) At(middle).parent = parent;
    At(marker).left = parent;
  }
  At(parent).parent = marker;
  At(marker).parent = grandparent;
  if (grandparent == kNone) {
    root_ = marker;
  } else {
    (At(grandparent).left == parent ? At(grandparent).left : At(grandparent).right) = marker;
  }
  // The old parent is now the child, so it comes first. The subtree's total is the same as before,
  // which is why nothing above needs an update.
  Update(parent);
  Update(marker);
}

void CMarkerTree::Erase(Handle marker) {
  // The successor has to be found while the links are still whole.
  const Handle next = Next(marker);
  const Node node = At(marker);
  const Handle joined = Merge(node.left, node.right);
  if (joined != kNone) At(joined).parent = node.parent;
  if (node.parent == kNone) {
    root_ = joined;
  } else {
    Node& parent = At(node.parent);
    (parent.left == marker ? parent.left : parent.right) = joined;
    UpdateUp(node.parent);
  }
  if (next != kNone) {
    // The successor takes over the erased gap and so keeps its index: without 7 in 4, 7, 10, the
    // gap of 10 grows from 3 to 6. The links must be final here, because the change travels up
    // them.
    AddToGap(next, node.gap);
  }
  free_.push_back(marker);
}

// One gap moves everything behind it: in 4, 7, 13, Shift(5, 2) widens the gap of 7 from 3 to 5 and
// gives 4, 9, 15. For a negative delta, the caller first takes out the markers in the stretch that
// disappears.
void CMarkerTree::Shift(int32_t index, int32_t delta) {
  int32_t found_index = 0;
  const Handle first = FirstFrom(index, &found_index);
  if (first == kNone) return;
  AddToGap(first, delta);
}

int32_t CMarkerTree::CountBefore(int32_t index) const {
  int32_t count = 0;
  int32_t base = 0;
  for (Handle at = root_; at != kNone;) {
    const Node& node = At(at);
    const int32_t here = base + node.offset;
    if (here < index) {
      // This marker and its whole left subtree stand before the index, so they are counted without
      // being visited.
      count += CountOf(node.left) + 1;
      base = here;
      at = node.right;
    } else {
      at = node.left;
    }
  }
  return count;
}

void CMarkerTree::Free(Handle subtree) {
  std::vector<Handle> work;
  if (subtree != kNone) work.push_back(subtree);
  while (!work.empty()) {
    const Handle at = work.back();
    work.pop_back();
    if (At(at).left != kNone) work.push_back(At(at).left);
    if (At(at).right != kNone) work.push_back(At(at).right);
    free_.push_back(at);
  }
}

void CMarkerTree::EraseRange(int32_t from, int32_t to) {
  if (root_ == kNone || to <= from) return;
  Handle before = kNone;
  Handle rest = kNone;
  Split(root_, from, 0, &before, &rest);
  Handle inside = kNone;
  Handle behind = kNone;
  // The first gap in rest still counts from the last marker of before, whose index is the sum of
  // that part.
  Split(rest, to, SumOf(before), &inside, &behind);
  if (behind != kNone && inside != kNone) {
    // The first marker behind now counts from the last one before the range.
    Handle first = behind;
    while (At(first).left != kNone) first = At(first).left;
    // With 4, 7, 13 and the range [5, 8), the removed sum is 3, and the gap of 13 grows from 6 to
    // 9, its distance from 4.
    const int32_t removed = SumOf(inside);
    AddToGap(first, removed);
  }
  Free(inside);
  root_ = Merge(before, behind);
  if (root_ != kNone) At(root_).parent = kNone;
}

// The callback must not change the tree, since the walk goes on from the current handle after each
// call.
void CMarkerTree::Visit(int32_t from, int32_t to,
                        const std::function<void(uint32_t owner, bool closing, int32_t index)>& visit) const {
  int32_t index = 0;
  for (Handle at = FirstFrom(from, &index); at != kNone && index < to;) {
    visit(At(at).owner, At(at).closing, index);
    at = Next(at);
    if (at != kNone) index += At(at).gap;
  }
}

}  // namespace vexo::host
