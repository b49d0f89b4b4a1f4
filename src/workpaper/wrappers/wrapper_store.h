#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vexo {

// The memory of work-paper wrappers: large chunks carved in the order the
// wrappers are made. A work paper is read in document order, so a walk of
// its tree runs through memory in order instead of over objects scattered
// across the heap. A freed block goes to the free list of its size and is
// the next one given out for that size; chunks are kept for the process.
// Blocks larger than a wrapper come from the heap.
class CWrapperStore {
 public:
  static constexpr size_t kChunkSize = size_t{2} << 20;
  static constexpr size_t kLargestBlock = 4096;

  // The store the wrapper classes allocate from.
  static CWrapperStore& Instance();

  CWrapperStore() = default;
  CWrapperStore(const CWrapperStore&) = delete;
  CWrapperStore& operator=(const CWrapperStore&) = delete;
  ~CWrapperStore();

  // A block of at least size bytes, aligned for any object; throws
  // std::bad_alloc when no memory is left.
  [[nodiscard]] void* Allocate(size_t size);
  // Gives back a block that Allocate gave for the same size.
  void Release(void* block, size_t size) noexcept;

  // What the store holds, for its tests.
  [[nodiscard]] size_t ChunkCount() const;
  [[nodiscard]] size_t FreeBlockCount(size_t size) const;

 private:
  static constexpr size_t kGrain = alignof(std::max_align_t);
  static constexpr size_t kClasses = kLargestBlock / kGrain;
  static size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain - 1; }

  struct FreeBlock {
    FreeBlock* next;
  };
  struct ChunkDeleter {
    void operator()(std::byte* chunk) const noexcept;
  };

  void NewChunk();

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<std::byte, ChunkDeleter>> chunks_;
  std::byte* next_ = nullptr;  // the untouched rest of the last chunk
  size_t left_ = 0;
  FreeBlock* free_[kClasses] = {};
};

// Allocation of a class's objects from the wrapper store, inherited by the
// wrapper classes; a virtual destructor hands the object's own size back.
struct CWrapperStoreAllocated {
  static void* operator new(size_t size) { return CWrapperStore::Instance().Allocate(size); }
  static void operator delete(void* block, size_t size) noexcept { CWrapperStore::Instance().Release(block, size); }
};

}  // namespace vexo
