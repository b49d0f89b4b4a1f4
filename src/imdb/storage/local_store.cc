#include "imdb/storage/local_store.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vexo::imdb {
namespace {

constexpr uint64_t kReservation = uint64_t{1} << 32;
constexpr uint64_t kCommitUnit = 1024 * 1024;

}  // namespace

CImdbLocalStore::CImdbLocalStore() : CImdbStoreBase(7) { KeepEntryCache(); }

CImdbLocalStore::~CImdbLocalStore() { Reset(); }

CImdbLocalStore& CImdbLocalStore::Process() {
  static CImdbLocalStore store;
  return store;
}

int CImdbLocalStore::Init() {
  Reset();
  void* address = ::mmap(nullptr, kReservation, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (address == MAP_FAILED) return 7;
  SetImage(static_cast<uint8_t*>(address));
  committed_ = 0;
  if (!Commit(0, kHeaderSize)) {
    Reset();
    return 7;
  }
  // The image's tail beyond the break is not the program's to touch.
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(Base() + kHeaderSize, committed_ - kHeaderSize);
#endif
  if (InitImage(static_cast<uint32_t>(kReservation - kCommitUnit)) != 0) {
    Reset();
    return 7;
  }
  return 0;
}

void CImdbLocalStore::Reset() {
  if (!IsOpen()) return;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(Base(), committed_);
#endif
  ::munmap(Base(), kReservation);
  SetImage(nullptr);
  committed_ = 0;
}

bool CImdbLocalStore::Commit(uint32_t /*from*/, uint32_t to) {
  if (to <= committed_) return true;
  const uint64_t end = (uint64_t{to} + kCommitUnit - 1) & ~(kCommitUnit - 1);
  if (end > kReservation) return false;
  if (::mprotect(Base() + committed_, end - committed_, PROT_READ | PROT_WRITE) != 0) return false;
#if defined(__SANITIZE_ADDRESS__)
  if (committed_ >= kHeaderSize) ASAN_POISON_MEMORY_REGION(Base() + committed_, end - committed_);
#endif
  committed_ = end;
  return true;
}

void CImdbLocalStore::Decommit(uint32_t from, uint32_t to) {
  const uint64_t start = (uint64_t{from} + kCommitUnit - 1) & ~(kCommitUnit - 1);
  if (start >= to || start >= committed_) return;
  ::madvise(Base() + start, committed_ - start, MADV_DONTNEED);
}

}  // namespace vexo::imdb
