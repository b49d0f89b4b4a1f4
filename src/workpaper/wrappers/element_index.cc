#include "workpaper/wrappers/element_index.h"

#include <functional>

#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {

namespace {

uint64_t HashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }
uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

}  // namespace

bool CElementPlace::Holds(std::string_view id) const {
  return column == 0 ? wrapper->ElementID == id : wrapper->GetColumnElementID(column) == id;
}

std::string CElementPlace::ID() const { return column == 0 ? wrapper->ElementID : wrapper->GetColumnElementID(column); }

void CElementIndex::Clear() {
  added_.clear();
  kept_.clear();
  slots_.clear();
  last_ = 0;
}

void CElementIndex::Add(std::string_view id, CElementPlace place) { added_.push_back({HashOf(id), place}); }

void CElementIndex::Seal() {
  size_t size = 16;
  while (size < 2 * added_.size()) size *= 2;
  slots_.assign(size, Slot{});
  kept_.clear();
  kept_.reserve(added_.size());
  const size_t mask = size - 1;
  for (const Added& added : added_) {
    const uint32_t tag = TagOf(added.hash);
    size_t at = added.hash & mask;
    bool known = false;
    for (; slots_[at].kept != kEmpty && !known; at = (at + 1) & mask) {
      // Only an equal tag reads the IDs back: a second place of one ID.
      known = slots_[at].tag == tag && kept_[slots_[at].kept].place.ID() == added.place.ID();
    }
    if (known) continue;
    slots_[at] = {static_cast<uint32_t>(kept_.size()), tag};
    kept_.push_back({added.place, tag});
  }
  added_.clear();
  added_.shrink_to_fit();
  last_ = 0;
}

CElementPlace CElementIndex::Find(std::string_view id, bool& stale) const {
  // How many places from the one found last are tried first: one ID is
  // often asked several times in a row, and a walk of a document skips a
  // few, such as a row's own element between its fields.
  constexpr size_t kAhead = 4;
  stale = false;
  if (slots_.empty()) return {};
  const uint64_t hash = HashOf(id);
  const uint32_t tag = TagOf(hash);
  for (size_t at = last_; at < kept_.size() && at < last_ + kAhead; ++at) {
    if (kept_[at].tag == tag && kept_[at].place.Holds(id)) {
      last_ = at;
      return kept_[at].place;
    }
  }
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.kept == kEmpty) return {};
    if (slot.tag != tag) continue;
    const Kept& kept = kept_[slot.kept];
    if (kept.place.Holds(id)) {
      last_ = slot.kept;
      return kept.place;
    }
    // Another ID of the same tag, or a place whose ID has changed.
    stale = true;
  }
}

}  // namespace vexo
