/*
 * Serves small blocks from 2 MiB chunks and passes larger requests to the heap. Allocate first
 * pops the free list of the size class, then cuts from the rest of the last chunk, and calls
 * NewChunk when that rest is too short. Release pushes the block back on its list. One mutex
 * guards the lists, the chunks and the cut position.
 */
#include "workpaper/wrappers/wrapper_store.h"

#include <sys/mman.h>

#include <cstdlib>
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
  // The chunks are freed after this body, so the poison must be lifted before the heap gets the
  // memory back.
  for (const auto& chunk : chunks_) Unpoison(chunk.get(), kChunkSize);
}

void CWrapperStore::ChunkDeleter::operator()(std::byte* chunk) const noexcept { std::free(chunk); }

void CWrapperStore::NewChunk() {
  // aligned_alloc needs a size that is a multiple of the alignment; using the chunk size for both
  // meets that.
  void* memory = std::aligned_alloc(kChunkSize, kChunkSize);
  if (memory == nullptr) throw std::bad_alloc();
  // Large pages where the system has them: one translation for the chunk.
  (void)madvise(memory, kChunkSize, MADV_HUGEPAGE);
  chunks_.emplace_back(static_cast<std::byte*>(memory));
  next_ = chunks_.back().get();
  left_ = kChunkSize;
  Poison(next_, left_);
}

void* CWrapperStore::Allocate(size_t size) {
  // Zero would make ClassOf wrap below its first index. With a grain of 16, size 40 gives index 2
  // and a block of 48 bytes.
  if (size == 0) size = 1;
  if (size > kLargestBlock) return ::operator new(size);
  const size_t index = ClassOf(size);
  const size_t bytes = (index + 1) * kGrain;
  const std::lock_guard lock(mutex_);
  if (FreeBlock* block = free_[index]) {
    // The link lies inside the poisoned block, so unpoison before reading it.
    Unpoison(block, bytes);
    free_[index] = block->next;
    return block;
  }
  if (left_ < bytes) NewChunk();
  std::byte* block = next_;
  next_ += bytes;
  left_ -= bytes;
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
  // The list is chosen from size alone, so it must fall in the class used by Allocate.
  const size_t index = ClassOf(size);
  const std::lock_guard lock(mutex_);
  auto* entry = static_cast<FreeBlock*>(block);
  entry->next = free_[index];
  free_[index] = entry;
  Poison(block, (index + 1) * kGrain);
}

size_t CWrapperStore::ChunkCount() const {
  const std::lock_guard lock(mutex_);
  return chunks_.size();
}

size_t CWrapperStore::FreeBlockCount(size_t size) const {
  if (size == 0) size = 1;
  if (size > kLargestBlock) return 0;
  const std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const FreeBlock* block = free_[ClassOf(size)]; block != nullptr;) {
    // Opens just the link for reading, then closes it again, as the block stays free.
    Unpoison(block, sizeof(FreeBlock));
    const FreeBlock* next = block->next;
    Poison(block, sizeof(FreeBlock));
    block = next;
    ++count;
  }
  return count;
}

}  // namespace vexo
