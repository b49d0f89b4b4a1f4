#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace vexo::imdb {

// The database's named lock: it serialises every call that touches tables
// across the threads of this process and across processes. It is recursive,
// waited for without a time-out, and freed by the system when its holder
// dies. The object is open to its owner and group only and is not inherited
// by programs that the process starts.
class CImdbNamedLock {
 public:
  CImdbNamedLock() = default;
  ~CImdbNamedLock();
  CImdbNamedLock(const CImdbNamedLock&) = delete;
  CImdbNamedLock& operator=(const CImdbNamedLock&) = delete;

  // Creates or opens the lock of a full database name; false when it cannot.
  bool Open(const std::string& fullName);
  void Close();
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  [[nodiscard]] const std::string& FullName() const { return fullName_; }

  void Lock();
  void Unlock();

  // The lock of the database that this process has open.
  static CImdbNamedLock& Process();
  // Removes the lock's name; the caller holds the lock and is the last user.
  void RemoveName();

  // Called when this process takes the lock afresh after another process
  // held it, so that the stores forget what they knew of the shared image.
  void (*onOthersChanged)() = nullptr;
  // Called after every take with the take's number and, when the process
  // that held the lock before died holding it, that holder's take (else 0):
  // what it was changing may be cut off anywhere.
  void (*onTaken)(uint64_t take, uint64_t deadHolderTake) = nullptr;
  // Called before every release of the lock by this process, while it still
  // holds it.
  void (*onReleasing)() = nullptr;

 private:
  bool Reopen();
  void Unmap();

  std::recursive_mutex threads_;
  int depth_ = 0;
  int fd_ = -1;
  // The lock object's words: a counter raised by every process that takes
  // the lock (a value other than the one this process left means others were
  // in), and the holder's process id while it holds the lock, which only a
  // holder that died leaves behind.
  struct Words {
    uint64_t takes;
    uint64_t holder;
  };
  Words* words_ = nullptr;
  uint64_t lastTake_ = 0;
  std::string fullName_;
  std::string objectName_;
};

// Holds a lock for a scope.
class CImdbLockGuard {
 public:
  explicit CImdbLockGuard(CImdbNamedLock& lock) : lock_(lock) { lock_.Lock(); }
  ~CImdbLockGuard() { lock_.Unlock(); }
  CImdbLockGuard(const CImdbLockGuard&) = delete;
  CImdbLockGuard& operator=(const CImdbLockGuard&) = delete;

 private:
  CImdbNamedLock& lock_;
};

}  // namespace vexo::imdb
