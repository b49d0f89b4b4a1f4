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
  slots_.clear();
}

void CElementIndex::Add(std::string_view id, CElementPlace place) { added_.push_back({HashOf(id), place}); }

void CElementIndex::Seal() {
  size_t size = 16;
  while (size < 2 * added_.size()) size *= 2;
  slots_.assign(size, Slot{});
  const size_t mask = size - 1;
  for (const Added& added : added_) {
    const uint32_t tag = TagOf(added.hash);
    size_t at = added.hash & mask;
    bool known = false;
    for (; slots_[at].wrapper != nullptr && !known; at = (at + 1) & mask) {
      // Only an equal tag reads the IDs back: a second place of one ID.
      known = slots_[at].tag == tag && slots_[at].Place().ID() == added.place.ID();
    }
    if (!known) slots_[at] = {added.place.wrapper, added.place.column, tag};
  }
  added_.clear();
  added_.shrink_to_fit();
}

CElementPlace CElementIndex::Find(std::string_view id, bool& stale) const {
  stale = false;
  if (slots_.empty()) return {};
  const uint64_t hash = HashOf(id);
  const uint32_t tag = TagOf(hash);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.wrapper == nullptr) return {};
    if (slot.tag != tag) continue;
    if (slot.Place().Holds(id)) return slot.Place();
    // Another ID of the same tag, or a place whose ID has changed.
    stale = true;
  }
}

}  // namespace vexo
