/*
 * Builds a named counting semaphore with an upper limit from a System V set of three members. One
 * member holds the free units, one the room left up to the maximum, and one the number of attached
 * objects. Each take or release moves a unit between the first two in a single atomic call, so
 * their sum stays the maximum. Create or Open has to succeed before the other operations work, and
 * the last object to close removes the set.
 */
#include "platform/os/named_semaphore.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace vexo {
namespace {

enum Member : unsigned short { kCount = 0, kRoom = 1, kHolders = 2, kMembers = 3 };

constexpr int kPermissions = 0660;
constexpr int kLargestValue = 32767;  // the smallest limit that System V promises

// The key of a name: FNV-1a over its bytes, never IPC_PRIVATE.
key_t KeyOf(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // IPC_PRIVATE would make a new set on each call, so peers could not meet under the name.
  if (hash == static_cast<uint32_t>(IPC_PRIVATE)) hash = 1;
  return static_cast<key_t>(hash);
}

// The fourth argument of semctl, which the calling program has to define itself.
union SemaphoreArgument {
  int val;
  semid_ds* buf;
  unsigned short* array;
};

// An interrupted call is repeated only without a timeout. With one, EINTR goes back to the caller,
// which must first work out the time left.
int Operate(int id, sembuf* operations, size_t count, const timespec* timeout) {
  int result;
  do {
    result = timeout == nullptr ? ::semop(id, operations, count) : ::semtimedop(id, operations, count, timeout);
  } while (result != 0 && errno == EINTR && timeout == nullptr);
  return result;
}

}  // namespace

CNamedSemaphore::~CNamedSemaphore() { Close(); }

bool CNamedSemaphore::Create(int32_t initial_count, int32_t maximum_count, std::string_view name) {
  Close();
  if (maximum_count < 1 || initial_count < 0 || initial_count > maximum_count) return false;
  // With initial 1 and maximum 3 the count starts at 1 and the room at 2, so two releases succeed
  // and a third fails.
  const int maximum = std::min(maximum_count, kLargestValue);
  const int initial = std::min(initial_count, maximum);
  const key_t key = name.empty() ? IPC_PRIVATE : KeyOf(name);
  int id = ::semget(key, kMembers, IPC_CREAT | IPC_EXCL | kPermissions);
  if (id >= 0) {
    // The holders' member is left alone: a peer may have joined already.
    SemaphoreArgument count{};
    count.val = initial;
    SemaphoreArgument room{};
    room.val = maximum - initial;
    if (::semctl(id, kCount, SETVAL, count) != 0 || ::semctl(id, kRoom, SETVAL, room) != 0) {
      ::semctl(id, 0, IPC_RMID);
      return false;
    }
  } else if (errno == EEXIST) {
    // An existing set keeps its count and maximum; the values given here are not applied to it.
    id = ::semget(key, kMembers, 0);
  }
  if (id < 0) return false;
  id_ = id;
  return Attach();
}

bool CNamedSemaphore::Open(std::string_view name) {
  Close();
  if (name.empty()) return false;
  const int id = ::semget(KeyOf(name), kMembers, 0);
  if (id < 0) return false;
  id_ = id;
  return Attach();
}

// Counts this object among the holders; the undo entry takes the count back
// should the process end without closing.
bool CNamedSemaphore::Attach() {
  sembuf hold{kHolders, 1, SEM_UNDO};
  if (Operate(id_, &hold, 1, nullptr) != 0) {
    id_ = -1;
    return false;
  }
  return true;
}

bool CNamedSemaphore::Release() { return Increment(0); }

bool CNamedSemaphore::Wait(uint32_t milliseconds) { return Decrement(milliseconds, 0); }

// The undo entries of a take and of its give-back cancel out, so a process
// that ends between them leaves the count as if it had given back.
bool CNamedSemaphore::Take(uint32_t milliseconds) { return Decrement(milliseconds, SEM_UNDO); }

bool CNamedSemaphore::GiveBack() { return Increment(SEM_UNDO); }

bool CNamedSemaphore::Increment(short flags) {
  if (id_ < 0) return false;
  // Both operations happen or neither does. At the maximum the room is 0, and IPC_NOWAIT makes the
  // call fail at once instead of waiting for a take.
  sembuf operations[2] = {{kRoom, -1, static_cast<short>(IPC_NOWAIT | flags)}, {kCount, 1, flags}};
  return Operate(id_, operations, 2, nullptr) == 0;
}

bool CNamedSemaphore::Decrement(uint32_t milliseconds, short flags) {
  if (id_ < 0) return false;
  sembuf operations[2] = {{kCount, -1, flags}, {kRoom, 1, flags}};
  if (milliseconds == kInfinite) return Operate(id_, operations, 2, nullptr) == 0;
  if (milliseconds == 0) {
    operations[0].sem_flg = static_cast<short>(IPC_NOWAIT | flags);
    return Operate(id_, operations, 2, nullptr) == 0;
  }
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps the deadline right when the system time is changed. After a signal only
  // the rest is waited for: 1500 ms left become 1 s and 500000000 ns.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    if (Operate(id_, operations, 2, &timeout) == 0) return true;
    if (errno != EINTR) return false;
  }
}

int64_t CNamedSemaphore::LastOperator() const {
  if (id_ < 0) return 0;
  // The kernel keeps the process that last operated on each member; an error gives 0 too.
  const int pid = ::semctl(id_, kCount, GETPID);
  return pid > 0 ? pid : 0;
}

void CNamedSemaphore::Close() {
  if (id_ < 0) return;
  // SEM_UNDO cancels the entry made by Attach; without it the end of the process would take this
  // holder off a second time.
  sembuf leave{kHolders, -1, SEM_UNDO | IPC_NOWAIT};
  if (Operate(id_, &leave, 1, nullptr) == 0 && ::semctl(id_, kHolders, GETVAL) == 0) ::semctl(id_, 0, IPC_RMID);
  id_ = -1;
}

}  // namespace vexo
