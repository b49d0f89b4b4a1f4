#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "imdb/storage/result_list.h"
#include "imdb/storage/store_base.h"

namespace vexo::imdb {

// The state of the private heap. It lives in the store's image, so that its
// bins are pseudo-blocks addressed by offsets like every block.
struct ImdbHeapState {
  uint32_t fastLimit;  // 72; bit 0: a block was freed, bit 1: the fast lists may hold blocks
  uint32_t fastBins[10];
  uint32_t top;
  uint32_t lastRemainder;
  uint32_t bins[96][2];  // {next, prev}; 1 unsorted, 2-31 small, 32-95 large
  uint32_t binMap[4];
  uint32_t trimThreshold;
  uint32_t topPad;
  uint32_t mapThreshold;
  uint32_t mapCount;
  uint32_t mapMax;
  uint32_t mapPeak;
  uint32_t pageSize;
  uint32_t granularity;
  uint32_t growthFlags;  // bit 0 while the break is contiguous
  uint32_t mappedBytes;
  uint32_t breakBytes;
  uint32_t breakPeak;
  uint32_t mappedPeak;
  uint32_t totalPeak;
};

// The heap of what only this process sees: local tables with their rows and
// indexes, and the work areas of statements. Its image is one reservation of
// 4 GiB of address space, so that the same 32-bit offsets serve as in the
// shared store: the break grows through the lower three quarters, committed a
// megabyte at a time, and blocks of 256 KiB or more are mapped one by one from
// the last quarter. Tiny blocks are kept on fast lists, every freed block
// passes an unsorted list, small blocks have bins of one size and large ones
// bins sorted by size. One instance per process.
class CImdbLocalStore : public CImdbStoreBase {
 public:
  CImdbLocalStore();
  ~CImdbLocalStore() override;

  // Makes a fresh, empty store; 0 or 7.
  int Init();
  // Gives the whole reservation back; every local table is gone.
  void Reset();

  [[nodiscard]] void* Alloc(uint32_t size) override;
  void Free(void* block) override;
  [[nodiscard]] void* Realloc(void* block, uint32_t size) override;
  [[nodiscard]] std::string VerifyHeap() const override;

  // Moves the break; the old break (growing), the new one (shrinking) or -1.
  int64_t AdjustLocalMemory(int64_t delta);
  static uint32_t LargeBinIndex(uint32_t size);
  [[nodiscard]] const ImdbHeapState& State() const { return *state_; }

  // The one store of the process.
  static CImdbLocalStore& Process();

  // Frees the rows that a result took out of their tables, each once, in
  // the store of its table: private rows here, shared ones in the shared
  // store. Rows that are not marked as taken stay.

  // The element after a result element: its first word.
  static ImdbListNode* NextResultRow(const ImdbListNode* element) { return element->next; }

 protected:
  bool Commit(uint32_t from, uint32_t to) override;
  void Decommit(uint32_t from, uint32_t to) override;

 private:
  void InitState();
  void Consolidate();
  void* GrowHeap(uint32_t rounded, uint32_t request);
  int Trim(uint32_t pad);
  void ReleaseLocalMemory();
  uint32_t MapDirect(uint32_t size);
  void UnmapDirect(uint32_t offset, uint32_t size);

  [[nodiscard]] uint32_t Bin(uint32_t index) const;
  [[nodiscard]] uint32_t TopSize() const;
  void Unlink(uint32_t block);
  void ToUnsorted(uint32_t block, uint32_t size);
  void MarkBin(uint32_t index);
  void* Hand(uint32_t block, uint32_t size);
  void* SplitOff(uint32_t block, uint32_t size, uint32_t wanted, bool remember);

  ImdbHeapState* state_ = nullptr;
  uint64_t committed_ = 0;                   // end of the committed part of the break area
  uint64_t break_ = 0;                       // the emulated break
  std::map<uint32_t, uint32_t> freeDirect_;  // free page ranges of the mapping area
};

}  // namespace vexo::imdb
