#include "platform/os/thread_slot.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace vexo {
namespace {

// Indexes that are live now. Allocation and release happen at start-up and
// shut-down; a read asks only when the calling thread holds a value.
struct SlotTable {
  std::mutex mutex;
  int32_t next = 0;
  std::unordered_set<int32_t> live;
};

SlotTable& Slots() {
  static SlotTable table;
  return table;
}

bool IsLive(int32_t index) {
  if (index < 0) return false;
  SlotTable& table = Slots();
  std::lock_guard lock(table.mutex);
  return table.live.count(index) != 0;
}

thread_local std::unordered_map<int32_t, std::weak_ptr<void>> t_values;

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
  std::lock_guard lock(table.mutex);
  if (table.live.erase(index) == 0) return false;
  t_values.erase(index);
  return true;
}

std::weak_ptr<void> TlsGetValue(int32_t index) {
  const auto found = t_values.find(index);
  if (found == t_values.end() || !IsLive(index)) return {};
  return found->second;
}

bool TlsSetValue(int32_t index, std::weak_ptr<void> value) {
  if (!IsLive(index)) return false;
  if (value.expired()) {
    t_values.erase(index);
  } else {
    t_values[index] = std::move(value);
  }
  return true;
}

}  // namespace vexo
