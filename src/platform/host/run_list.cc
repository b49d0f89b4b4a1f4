/*
 * Keeps the attribute runs of a text as a tree of end positions, where the owner of each marker is
 * the number of the slot in slots_ that holds the run's attributes. A run starts where the one
 * before it ends, so moving the end markers is enough to lengthen or shorten the text. Edits
 * follow one pattern: split at the borders of the range, change the markers or slots between them,
 * then merge neighbours that have become equal. Erase and Apply return the runs as they were, in
 * the form that Restore takes.
 */
#include <algorithm>

#include "platform/host/document_model.h"

namespace vexo::host {

std::vector<CRunList::Run> CRunList::Runs() const { return RunsIn(0, Length(), nullptr); }

const AttributeMap& CRunList::At(int32_t index) const {
  static const AttributeMap kNothing;
  if (ends_.Empty()) return kNothing;
  int32_t end = 0;
  // A run covers the positions below its end, so the search starts one behind the index: with ends
  // 4 and 7, position 4 belongs to the run that ends at 7. An index past the text falls back to
  // the run at its end.
  CMarkerTree::Handle run = ends_.FirstFrom(std::max(index, 0) + 1, &end);
  if (run == CMarkerTree::kNone) run = ends_.FirstFrom(Length(), &end);
  return AttributesOf(run);
}

// Only runs that end in (from, to] are listed, and the first is measured from from. A run that
// reaches beyond to is left out, so callers that change a range split at its borders first.
std::vector<CRunList::Run> CRunList::RunsIn(int32_t from, int32_t to, std::vector<uint32_t>* slots) const {
  std::vector<Run> runs;
  int32_t start = from;
  ends_.Visit(from + 1, to + 1, [&](uint32_t slot, bool, int32_t end) {
    runs.push_back({end - start, slots_[slot]});
    if (slots != nullptr) slots->push_back(slot);
    start = end;
  });
  return runs;
}

void CRunList::AddRun(int32_t end, const AttributeMap& attributes) {
  uint32_t slot = 0;
  if (free_slots_.empty()) {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back(attributes);
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
    slots_[slot] = attributes;
  }
  ends_.Insert(end, slot, false);
}

void CRunList::FreeSlot(uint32_t slot) {
  slots_[slot].clear();
  free_slots_.push_back(slot);
}

// The new marker ends the front part, while the old marker and its slot stay with the back part.
// An existing boundary is kept, so no two runs end at one index.
void CRunList::SplitAt(int32_t index) {
  int32_t end = 0;
  const CMarkerTree::Handle run = ends_.FirstFrom(index, &end);
  if (index <= 0 || run == CMarkerTree::kNone || end == index) return;
  AddRun(index, AttributesOf(run));
}

void CRunList::MergeAt(int32_t index) {
  int32_t end = 0;
  const CMarkerTree::Handle before = ends_.FirstFrom(index, &end);
  if (index <= 0 || before == CMarkerTree::kNone || end != index) return;
  const CMarkerTree::Handle behind = ends_.FirstFrom(index + 1, &end);
  if (behind == CMarkerTree::kNone || AttributesOf(before) != AttributesOf(behind)) return;
  // Without the end marker of the first run, the second one reaches back over it.
  const uint32_t slot = ends_.Owner(before);
  ends_.EraseRange(index, index + 1);
  // The slot number was read before the marker went, because the marker is the only link to it.
  FreeSlot(slot);
}

void CRunList::MergeIn(int32_t from, int32_t to) {
  // Merging erases markers, which must not happen during Visit, so the boundaries are collected
  // first. They stay correct, as a merge moves no other end.
  std::vector<int32_t> boundaries;
  ends_.Visit(from, to + 1, [&](uint32_t, bool, int32_t end) { boundaries.push_back(end); });
  for (int32_t boundary : boundaries) MergeAt(boundary);
}

void CRunList::Insert(int32_t index, int32_t length, const AttributeMap& attributes) {
  if (length <= 0) return;
  index = std::clamp(index, 0, Length());
  // Text typed into or beside a run with the same attributes only lengthens it.
  int32_t end = 0;
  const CMarkerTree::Handle run = ends_.FirstFrom(index, &end);
  if (run != CMarkerTree::kNone && AttributesOf(run) == attributes) {
    ends_.Shift(end, length);
    return;
  }
  if (run != CMarkerTree::kNone && end == index) {
    // At a boundary the first search finds the run in front of it, so the run behind needs a
    // second look.
    const CMarkerTree::Handle next = ends_.FirstFrom(index + 1, &end);
    if (next != CMarkerTree::kNone && AttributesOf(next) == attributes) {
      ends_.Shift(end, length);
      return;
    }
  }
  // Three units put at 4 into a single run of 10 with other attributes: the ends go from 10 to 4,
  // 10, then 4, 13, and finally 4, 7, 13.
  SplitAt(index);
  ends_.Shift(index + 1, length);
  AddRun(index + length, attributes);
  MergeAt(index);
  MergeAt(index + length);
}

bool CRunList::SplitRange(int32_t* index, int32_t length, int32_t* to) {
  *index = std::clamp(*index, 0, Length());
  *to = std::clamp(*index + std::max(length, 0), *index, Length());
  if (*to == *index) return false;
  SplitAt(*index);
  SplitAt(*to);
  return true;
}

std::vector<CRunList::Run> CRunList::Erase(int32_t index, int32_t length) {
  int32_t to = 0;
  if (!SplitRange(&index, length, &to)) return {};
  std::vector<uint32_t> slots;
  // Runs and slots are read before the markers go and the slots are cleared.
  std::vector<Run> removed = RunsIn(index, to, &slots);
  ends_.EraseRange(index + 1, to + 1);
  // The markers inside the range are already gone, so moving the rest back cannot take one past
  // another. Erasing 4 to 7 from the ends 4, 7, 13 leaves 4 and 10.
  ends_.Shift(index + 1, index - to);
  for (uint32_t slot : slots) FreeSlot(slot);
  MergeAt(index);
  return removed;
}

void CRunList::Restore(int32_t index, const std::vector<Run>& runs) {
  index = std::clamp(index, 0, Length());
  int32_t total = 0;
  for (const Run& run : runs) total += std::max(run.length, 0);
  if (total == 0) return;
  SplitAt(index);
  // Makes room behind the index first; the end markers of the restored runs then go into the gap
  // one by one.
  ends_.Shift(index + 1, total);
  int32_t end = index;
  for (const Run& run : runs) {
    if (run.length <= 0) continue;
    end += run.length;
    AddRun(end, run.attributes);
  }
  MergeIn(index, index + total);
}

std::vector<CRunList::Run> CRunList::Apply(int32_t index, int32_t length, const AttributeMap& overrides) {
  int32_t to = 0;
  if (!SplitRange(&index, length, &to)) return {};
  std::vector<uint32_t> slots;
  std::vector<Run> before = RunsIn(index, to, &slots);
  for (uint32_t slot : slots) {
    // Only the named attributes are replaced or added; the others in the slot stay. The split has
    // made sure that these slots cover nothing outside the range.
    for (const auto& [name, value] : overrides) slots_[slot][name] = value;
  }
  MergeIn(index, to);
  return before;
}

}  // namespace vexo::host
