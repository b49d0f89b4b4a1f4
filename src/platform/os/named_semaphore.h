#pragma once

#include <cstdint>
#include <string_view>

namespace vexo {

// A counting semaphore shared between processes by name. It is a System V
// semaphore set whose key is made from the name, so a process that releases
// and then waits never takes its own release back unless the count allows it.
// The set holds the count, the room left below the maximum, and the number of
// objects of all processes that hold it; the last one to close removes it.
// Sets are open to their owner and group only.
class CNamedSemaphore {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  CNamedSemaphore() = default;
  ~CNamedSemaphore();
  CNamedSemaphore(const CNamedSemaphore&) = delete;
  CNamedSemaphore& operator=(const CNamedSemaphore&) = delete;

  // Creates the semaphore, or opens it when the name exists already (its
  // counts stay as they are then). An empty name makes one of this process.
  // A maximum below 1 or an initial count outside 0 to the maximum is
  // refused; the maximum is limited to what the system allows (32767).
  bool Create(int32_t initial_count, int32_t maximum_count, std::string_view name);
  // Opens a semaphore that another object created; false when there is none.
  bool Open(std::string_view name);

  // Adds one to the count; false when the count stands at its maximum.
  bool Release();
  // True only when the semaphore was obtained; false on time-out or failure.
  bool Wait(uint32_t milliseconds);

  // A wait and a release that one process makes as a pair: the system keeps
  // what the process holds, and gives it back should the process end before
  // its GiveBack. Only for a count that no other process releases for it.
  bool Take(uint32_t milliseconds);
  bool GiveBack();
  void Close();

  // The process whose wait or release last changed the count (0 when none
  // did or the semaphore is not open): while the count stands at 0 after a
  // release, it is the one that took that release.
  [[nodiscard]] int64_t LastOperator() const;

  [[nodiscard]] bool IsOpen() const { return id_ >= 0; }

 private:
  bool Attach();
  bool Decrement(uint32_t milliseconds, short flags);
  bool Increment(short flags);

  int id_ = -1;
};

}  // namespace vexo
