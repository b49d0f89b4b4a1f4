#include "platform/os/wrapper_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VEXO_STORE_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXO_STORE_POISONS 1
#endif
#endif

#ifdef VEXO_STORE_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace vexo {
namespace {

// Under the address sanitizer a block is out of bounds while the store
// keeps it, so that a read of a destroyed wrapper is still reported.
void Poison(const void* block, size_t size) {
#ifdef VEXO_STORE_POISONS
  ASAN_POISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

void Unpoison(const void* block, size_t size) {
#ifdef VEXO_STORE_POISONS
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace

CWrapperStore& CWrapperStore::Instance() {
  // Never destroyed: wrappers held by other statics may go after it.
  static CWrapperStore* store = new CWrapperStore;
  return *store;
}

CWrapperStore::~CWrapperStore() {
  for (const auto& chunk : chunks_) Unpoison(chunk.get(), kChunkSize);
}

void CWrapperStore::ChunkDeleter::operator()(std::byte* chunk) const noexcept { std::free(chunk); }

void CWrapperStore::StartCarving(ChunkHead& head) {
  carving_ = &head;
  next_ = reinterpret_cast<std::byte*>(&head) + sizeof(ChunkHead);
  left_ = kChunkSize - sizeof(ChunkHead);
}

void CWrapperStore::TakeChunk() {
  if (!emptied_.empty()) {
    ChunkHead* head = emptied_.back();
    emptied_.pop_back();
    StartCarving(*head);
    return;
  }
  emptied_.reserve(chunks_.size() + 1);
  void* memory = std::aligned_alloc(kChunkSize, kChunkSize);
  if (memory == nullptr) throw std::bad_alloc();
  // Large pages where the system has them: one translation for the chunk.
  (void)madvise(memory, kChunkSize, MADV_HUGEPAGE);
  try {
    chunks_.emplace_back(static_cast<std::byte*>(memory));
  } catch (...) {
    std::free(memory);
    throw;
  }
  auto* head = new (memory) ChunkHead;
  Poison(head + 1, kChunkSize - sizeof(ChunkHead));
  StartCarving(*head);
}

void CWrapperStore::Order(FreeList& list) {
  std::erase_if(list.blocks, [](const FreeBlock& free) { return Stale(free); });
  std::sort(list.blocks.begin(), list.blocks.end(),
            [](const FreeBlock& first, const FreeBlock& second) { return first.block > second.block; });
  list.ordered = list.blocks.size();
}

void* CWrapperStore::Allocate(size_t size) {
  if (size == 0) size = 1;
  if (size > kLargestBlock) return ::operator new(size);
  const size_t index = ClassOf(size);
  const size_t bytes = (index + 1) * kGrain;
  const std::lock_guard lock(mutex_);
  FreeList& list = free_[index];
  while (!list.blocks.empty()) {
    if (list.blocks.size() - list.ordered > list.ordered) Order(list);
    if (list.blocks.empty()) break;
    const FreeBlock free = list.blocks.back();
    list.blocks.pop_back();
    list.ordered = std::min(list.ordered, list.blocks.size());
    if (Stale(free)) continue;
    ++HeadOf(free.block).live;
    ++list.live;
    Unpoison(free.block, bytes);
    return free.block;
  }
  if (list.blocks.capacity() < list.live + 1) list.blocks.reserve(std::max<size_t>(64, 2 * (list.live + 1)));
  if (left_ < bytes) TakeChunk();
  std::byte* block = next_;
  next_ += bytes;
  left_ -= bytes;
  ++carving_->live;
  ++list.live;
  Unpoison(block, bytes);
  return block;
}

void CWrapperStore::Release(void* block, size_t size) noexcept {
  if (block == nullptr) return;
  if (size == 0) size = 1;
  if (size > kLargestBlock) {
    ::operator delete(block, size);
    return;
  }
  const size_t index = ClassOf(size);
  const std::lock_guard lock(mutex_);
  FreeList& list = free_[index];
  ChunkHead& head = HeadOf(block);
  // Within the room reserved when the block was given out.
  list.blocks.push_back(FreeBlock{static_cast<std::byte*>(block), head.empties});
  --list.live;
  Poison(block, (index + 1) * kGrain);
  if (--head.live != 0) return;
  // Every block of the chunk is free: its entries in the free lists go
  // stale, and it is carved again from its start.
  ++head.empties;
  if (&head == carving_) {
    StartCarving(head);
  } else {
    emptied_.push_back(&head);
  }
}

size_t CWrapperStore::ChunkCount() const {
  const std::lock_guard lock(mutex_);
  return chunks_.size();
}

size_t CWrapperStore::FreeBlockCount(size_t size) const {
  if (size == 0) size = 1;
  if (size > kLargestBlock) return 0;
  const std::lock_guard lock(mutex_);
  const std::vector<FreeBlock>& blocks = free_[ClassOf(size)].blocks;
  return static_cast<size_t>(
      std::count_if(blocks.begin(), blocks.end(), [](const FreeBlock& free) { return !Stale(free); }));
}

}  // namespace vexo
