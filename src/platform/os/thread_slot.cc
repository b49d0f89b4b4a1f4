#include "platform/os/thread_slot.h"

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vexo {
namespace {

// Indexes that are live now. Allocation and release happen at start-up and
// shut-down. Every release is counted, so that a thread need ask the table
// only when a release has happened since it last looked.
struct SlotTable {
  std::mutex mutex;
  int32_t next = 0;
  std::unordered_set<int32_t> live;
  std::atomic<uint64_t> releases{0};
};

SlotTable& Slots() {
  static SlotTable table;
  return table;
}

// The values that one thread has stored, one entry for each live index that
// it used: a handful at most, so they are searched in order.
struct ThreadValues {
  std::vector<std::pair<int32_t, std::weak_ptr<void>>> values;
  uint64_t releases_seen = 0;
};

// Reached through a plain pointer, so that a thread that never stored a value
// pays nothing for looking; the owner below holds the values until the thread
// ends.
thread_local ThreadValues* t_slots = nullptr;

struct ThreadValuesOwner {
  ThreadValuesOwner() { t_slots = values.get(); }
  ~ThreadValuesOwner() { t_slots = nullptr; }
  ThreadValuesOwner(const ThreadValuesOwner&) = delete;
  ThreadValuesOwner& operator=(const ThreadValuesOwner&) = delete;

  std::unique_ptr<ThreadValues> values = std::make_unique<ThreadValues>();
};

ThreadValues& ThisThreadsValues() {
  thread_local ThreadValuesOwner owner;
  return *owner.values;
}

std::weak_ptr<void>* Find(ThreadValues& slots, int32_t index) {
  for (auto& [slot, value] : slots.values) {
    if (slot == index) return &value;
  }
  return nullptr;
}

// Drops the calling thread's values of indexes released since it last looked.
void ForgetReleasedIndexes(ThreadValues& slots) {
  SlotTable& table = Slots();
  const uint64_t releases = table.releases.load(std::memory_order_acquire);
  if (releases == slots.releases_seen) return;
  std::lock_guard lock(table.mutex);
  std::erase_if(slots.values, [&](const auto& entry) { return table.live.count(entry.first) == 0; });
  slots.releases_seen = table.releases.load(std::memory_order_relaxed);
}

bool IsLive(int32_t index) {
  SlotTable& table = Slots();
  std::lock_guard lock(table.mutex);
  return table.live.count(index) != 0;
}

}  // namespace

int32_t TlsAlloc() {
  SlotTable& table = Slots();
  std::lock_guard lock(table.mutex);
  if (table.next == std::numeric_limits<int32_t>::max()) return kTlsOutOfIndexes;
  const int32_t index = table.next++;
  table.live.insert(index);
  return index;
}

bool TlsFree(int32_t index) {
  SlotTable& table = Slots();
  {
    std::lock_guard lock(table.mutex);
    if (table.live.erase(index) == 0) return false;
    table.releases.fetch_add(1, std::memory_order_release);
  }
  if (t_slots != nullptr) ForgetReleasedIndexes(*t_slots);
  return true;
}

std::shared_ptr<void> TlsGetValue(int32_t index) {
  if (t_slots == nullptr) return nullptr;
  ForgetReleasedIndexes(*t_slots);
  const std::weak_ptr<void>* value = Find(*t_slots, index);
  return value == nullptr ? nullptr : value->lock();
}

bool TlsSetValue(int32_t index, std::weak_ptr<void> value) {
  if (index < 0 || !IsLive(index)) return false;
  ThreadValues& slots = ThisThreadsValues();
  ForgetReleasedIndexes(slots);
  if (std::weak_ptr<void>* stored = Find(slots, index)) {
    *stored = std::move(value);
  } else {
    slots.values.emplace_back(index, std::move(value));
  }
  return true;
}

}  // namespace vexo
