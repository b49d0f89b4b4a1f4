#include "imdb/storage/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "imdb/storage/shared_store.h"

namespace vexo::imdb {
namespace {

// POSIX shared-memory objects live in this folder.
std::string ObjectPath(const std::string& objectName) { return "/dev/shm" + objectName; }

}  // namespace

CImdbNamedLock::~CImdbNamedLock() { Close(); }

CImdbNamedLock& CImdbNamedLock::Process() {
  static CImdbNamedLock lock;
  return lock;
}

bool CImdbNamedLock::Open(const std::string& fullName) {
  Close();
  objectName_ = ImdbObjectName(fullName, ".lock");
  if (objectName_.empty()) return false;
  fullName_ = fullName;
  return Reopen();
}

bool CImdbNamedLock::Reopen() {
  Unmap();
  if (fd_ >= 0) ::close(fd_);
  // No count of a fresh object matches: its first take checks the name.
  lastTake_ = ~uint64_t{0};
  fd_ = ::shm_open(objectName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (fd_ < 0) return false;
  ::fchmod(fd_, 0660);
  struct stat status {};
  if (::fstat(fd_, &status) == 0 && status.st_size < static_cast<off_t>(sizeof(Words)) &&
      ::ftruncate(fd_, sizeof(Words)) != 0) {
    return true;  // the lock works without its words; every take then counts as foreign
  }
  void* view = ::mmap(nullptr, sizeof(Words), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (view != MAP_FAILED) words_ = static_cast<Words*>(view);
  return true;
}

void CImdbNamedLock::Unmap() {
  if (words_) ::munmap(words_, sizeof(Words));
  words_ = nullptr;
}

void CImdbNamedLock::Close() {
  Unmap();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  depth_ = 0;
}

void CImdbNamedLock::Lock() {
  threads_.lock();
  if (depth_++ > 0 || fd_ < 0) return;
  for (;;) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Nobody took the lock since this process last held it, so nobody can
    // have removed its name.
    if (words_ && words_->takes == lastTake_) break;
    // The last user may have removed the name while this process waited:
    // then the lock held is an orphan, and the name's new object counts.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd_, &held) == 0 && ::stat(ObjectPath(objectName_).c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
      break;
    if (!Reopen()) break;
  }
  const bool othersWereIn = !words_ || words_->takes != lastTake_;
  uint64_t deadHolderTake = 0;
  if (words_) {
    // A holder clears its word before it lets the lock go.
    if (words_->holder != 0) deadHolderTake = words_->takes;
    words_->holder = static_cast<uint64_t>(::getpid());
    lastTake_ = ++words_->takes;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  if (othersWereIn && onOthersChanged) onOthersChanged();
  if (onTaken) onTaken(lastTake_, deadHolderTake);
}

void CImdbNamedLock::Unlock() {
  if (depth_ > 0 && --depth_ == 0 && fd_ >= 0) {
    if (onReleasing) onReleasing();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (words_) words_->holder = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ::flock(fd_, LOCK_UN);
  }
  threads_.unlock();
}

void CImdbNamedLock::RemoveName() {
  if (!objectName_.empty()) ::shm_unlink(objectName_.c_str());
}

}  // namespace vexo::imdb
