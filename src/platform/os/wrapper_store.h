#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace vexo {

// The memory of work-paper wrappers and their workers: large chunks carved
// in the order the objects are made. A work paper is read in document
// order, so a walk of its tree runs through memory in order instead of over
// objects scattered across the heap. A freed block goes to the free list of
// its size: the latest freed blocks are given out first, and once they
// outnumber the rest the list is put in address order again. A chunk whose
// blocks are all free is carved again from its start, so that a tree made
// after another was freed lies in memory in the order it is made, whatever
// its shape. Chunks are kept for the process; blocks larger than 16 KB
// come from the heap.
class CWrapperStore {
 public:
  static constexpr size_t kChunkSize = size_t{2} << 20;
  static constexpr size_t kLargestBlock = 16384;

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

  // What the store holds, for its tests: chunks, and free blocks of the
  // size outside emptied chunks.
  [[nodiscard]] size_t ChunkCount() const;
  [[nodiscard]] size_t FreeBlockCount(size_t size) const;

 private:
  static constexpr size_t kGrain = alignof(std::max_align_t);
  static constexpr size_t kClasses = kLargestBlock / kGrain;
  static size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain - 1; }

  // The start of every chunk.
  struct alignas(64) ChunkHead {
    size_t live = 0;       // blocks given out and not back
    uint64_t empties = 0;  // how often all its blocks came back
  };
  struct FreeBlock {
    std::byte* block;
    uint64_t empties;  // of its chunk when it was freed: a later count means the chunk was carved anew
  };
  struct FreeList {
    // Room for every block of the size that is given out, so that a release
    // never allocates.
    std::vector<FreeBlock> blocks;
    size_t ordered = 0;  // the first ones, from the highest address down
    size_t live = 0;
  };
  struct ChunkDeleter {
    void operator()(std::byte* chunk) const noexcept;
  };

  static ChunkHead& HeadOf(const void* block) {
    return *reinterpret_cast<ChunkHead*>(reinterpret_cast<uintptr_t>(block) & ~(kChunkSize - 1));
  }
  static bool Stale(const FreeBlock& free) { return HeadOf(free.block).empties != free.empties; }
  // Drops the blocks of chunks carved anew and puts the rest in order.
  static void Order(FreeList& list);
  // Carving goes on in an emptied chunk, else in a new one.
  void TakeChunk();
  void StartCarving(ChunkHead& head);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<std::byte, ChunkDeleter>> chunks_;
  std::vector<ChunkHead*> emptied_;  // room for every chunk
  ChunkHead* carving_ = nullptr;
  std::byte* next_ = nullptr;  // the untouched rest of the chunk being carved
  size_t left_ = 0;
  FreeList free_[kClasses];
};

// Allocation of a class's objects from the wrapper store, inherited by the
// wrapper classes; a virtual destructor hands the object's own size back.
struct CWrapperStoreAllocated {
  static void* operator new(size_t size) { return CWrapperStore::Instance().Allocate(size); }
  static void operator delete(void* block, size_t size) noexcept { CWrapperStore::Instance().Release(block, size); }
};

// An allocator from a block store, for what a wrapper keeps beside it: its
// lists of children come next to the children themselves. Store names the
// store; a library that hands its objects to others gives its own store
// through a function that it exports, so that every caller's copies are
// made and freed in the one store.
template <class T, CWrapperStore& (*Store)() = &CWrapperStore::Instance>
struct CWrapperStoreAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = CWrapperStoreAllocator<U, Store>;
  };

  CWrapperStoreAllocator() = default;
  template <class U>
  CWrapperStoreAllocator(const CWrapperStoreAllocator<U, Store>& /*other*/) noexcept {
  }  // NOLINT(google-explicit-constructor)

  [[nodiscard]] T* allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(Store().Allocate(count * sizeof(T)));
  }
  void deallocate(T* block, size_t count) noexcept { Store().Release(block, count * sizeof(T)); }

  template <class U>
  friend bool operator==(const CWrapperStoreAllocator& /*first*/, const CWrapperStoreAllocator<U, Store>& /*second*/) {
    return true;
  }
};

// A wrapper's list of its children.
template <class T>
using WrapperList = std::vector<T, CWrapperStoreAllocator<T>>;

}  // namespace vexo
