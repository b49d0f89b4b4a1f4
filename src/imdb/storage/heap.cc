// The boundary-tag heap inside a store's image. Blocks carry their size in
// word 1 (bit 0: the block in front is in use) and, while free, their size
// again in the next block's word 0. Free blocks sit in 128 bins whose list
// heads are pseudo-blocks inside the header; bin 1 keeps the last remainder
// of a split, bins 2-63 hold exact small sizes and 64-126 ranges of large
// sizes sorted from the largest. The top block borders the break.

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "imdb/storage/store_base.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VEXO_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VEXO_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VEXO_POISON(address, size) ((void)(address), (void)(size))
#define VEXO_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace vexo::imdb {
namespace {

constexpr uint32_t kInUse = 1;
constexpr uint32_t kMinBlock = 16;
constexpr uint32_t kBin0 = 32;  // the pseudo-block of bin 0; its `next` is top
constexpr uint32_t kLastRemainderBin = 1;
constexpr uint32_t kSmallLimit = 512;

constexpr uint32_t BinBlock(uint32_t bin) { return kBin0 + 8 * bin; }

constexpr uint32_t BinIndex(uint32_t size) {
  if (size < kSmallLimit) return size >> 3;
  const uint32_t units = size >> 9;
  if (units <= 4) return 56 + (size >> 6);
  if (units <= 20) return 91 + (size >> 9);
  if (units <= 84) return 110 + (size >> 12);
  if (units <= 340) return 119 + (size >> 15);
  if (units <= 1364) return 124 + (size >> 18);
  return 126;
}

constexpr uint32_t RoundRequest(uint32_t request) {
  const uint32_t rounded = (request + 11) & ~7u;
  return rounded < kMinBlock ? kMinBlock : rounded;
}

}  // namespace

uint32_t& CImdbStoreBase::Word(uint32_t offset) const {
  // Header words of blocks may lie where a free block's poisoned payload was.
  VEXO_UNPOISON(base_ + (offset & ~7u), 8);
  return *reinterpret_cast<uint32_t*>(base_ + offset);
}

void CImdbStoreBase::PoisonFree(uint32_t block, uint32_t size) const {
  if (size > kMinBlock) VEXO_POISON(base_ + block + kMinBlock, size - kMinBlock);
}

void CImdbStoreBase::UnpoisonPayload(uint32_t block, uint32_t size) const {
  VEXO_UNPOISON(base_ + block + 8, size - 8);
}

bool CImdbStoreBase::IsHandedOut(uint32_t block) const {
  const ImdbSharedHeader* header = Header();
  const uint32_t top = header->top;
  if (header->breakBase == -1 || top == kBin0 || block % 8 != 0) return false;
  if (block < static_cast<uint32_t>(header->breakBase) || block >= top || top - block < kMinBlock) return false;
  const uint32_t size = SizeOf(block);
  if (size < kMinBlock || size > top - block) return false;
  return (Word(block + size + 4) & kInUse) != 0;
}

uint32_t CImdbStoreBase::TopSize() const {
  const uint32_t top = Header()->top;
  return top == kBin0 ? 0 : SizeOf(top);
}

void CImdbStoreBase::Unlink(uint32_t block) {
  const uint32_t next = Word(block + 8);
  const uint32_t prev = Word(block + 12);
  Word(prev + 8) = next;
  Word(next + 12) = prev;
}

void CImdbStoreBase::MarkInUse(uint32_t block, uint32_t size) { Word(block + size + 4) |= kInUse; }

void CImdbStoreBase::FileBlock(uint32_t block, uint32_t size) {
  ImdbSharedHeader* header = Header();
  const uint32_t bin = BinIndex(size);
  const uint32_t head = BinBlock(bin);
  uint32_t before = head;  // the block in front of which this one goes
  if (size < kSmallLimit) {
    before = Word(head + 8);
  } else {
    before = Word(head + 8);
    while (before != head && SizeOf(before) > size) before = Word(before + 8);
  }
  const uint32_t after = Word(before + 12);
  Word(block + 8) = before;
  Word(block + 12) = after;
  Word(after + 8) = block;
  Word(before + 12) = block;
  header->binBlocks |= 1u << (bin / 4);
}

// Cuts `wanted` bytes from the front of a free, unlinked block; a rest of 16
// bytes or more becomes a free block of its own.
void CImdbStoreBase::Split(uint32_t block, uint32_t size, uint32_t wanted, bool asLastRemainder) {
  const uint32_t rest = size - wanted;
  if (rest < kMinBlock) {
    MarkInUse(block, size);
    UnpoisonPayload(block, size);
    return;
  }
  // The remainder's words come first: until the block's own size changes
  // they lie inside it, so a change cut off anywhere leaves blocks that can
  // be walked.
  const uint32_t remainder = block + wanted;
  Word(remainder + 4) = rest | kInUse;
  Word(remainder + rest) = rest;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Word(block + 4) = wanted | (Word(block + 4) & kInUse);
  UnpoisonPayload(block, wanted);
  if (asLastRemainder) {
    const uint32_t bin = BinBlock(kLastRemainderBin);
    Word(bin + 8) = Word(bin + 12) = remainder;
    Word(remainder + 8) = Word(remainder + 12) = bin;
  } else {
    FileBlock(remainder, rest);
  }
  PoisonFree(remainder, rest);
}

void* CImdbStoreBase::Alloc(uint32_t request) {
  if (!base_ || request > 0x7FFFFFF0u) return nullptr;
  ImdbSharedHeader* header = Header();
  const uint32_t wanted = RoundRequest(request);
  uint32_t index = 0;

  if (wanted < 504) {
    index = wanted >> 3;
    for (uint32_t bin = index; bin <= index + 1; ++bin) {
      const uint32_t head = BinBlock(bin);
      const uint32_t victim = Word(head + 12);
      if (victim != head) {
        Unlink(victim);
        const uint32_t size = SizeOf(victim);
        MarkInUse(victim, size);
        UnpoisonPayload(victim, size);
        return base_ + victim + 8;
      }
    }
    index += 2;
  } else {
    index = BinIndex(wanted);
    const uint32_t head = BinBlock(index);
    bool stop = false;
    for (uint32_t victim = Word(head + 12); victim != head; victim = Word(victim + 12)) {
      const uint32_t size = SizeOf(victim);
      if (size >= wanted + kMinBlock) {
        stop = true;
        break;
      }
      if (size >= wanted) {
        Unlink(victim);
        MarkInUse(victim, size);
        UnpoisonPayload(victim, size);
        return base_ + victim + 8;
      }
    }
    if (!stop) ++index;
  }

  // The last remainder.
  const uint32_t lastBin = BinBlock(kLastRemainderBin);
  const uint32_t last = Word(lastBin + 8);
  if (last != lastBin) {
    const uint32_t size = SizeOf(last);
    if (size >= wanted + kMinBlock) {
      Unlink(last);
      Split(last, size, wanted, true);
      return base_ + last + 8;
    }
    Word(lastBin + 8) = Word(lastBin + 12) = lastBin;
    if (size >= wanted) {
      MarkInUse(last, size);
      UnpoisonPayload(last, size);
      return base_ + last + 8;
    }
    FileBlock(last, size);
  }

  // The marked blocks of bins.
  for (uint32_t group = index / 4; group < kBinCount / 4; ++group) {
    const uint32_t bit = 1u << group;
    if (header->binBlocks < bit) break;
    if (!(header->binBlocks & bit)) {
      index = (group + 1) * 4;
      continue;
    }
    const uint32_t first = index < group * 4 ? group * 4 : index;
    for (uint32_t bin = first; bin < (group + 1) * 4; ++bin) {
      const uint32_t head = BinBlock(bin);
      for (uint32_t victim = Word(head + 12); victim != head; victim = Word(victim + 12)) {
        const uint32_t size = SizeOf(victim);
        if (size < wanted) continue;
        Unlink(victim);
        Split(victim, size, wanted, true);
        return base_ + victim + 8;
      }
    }
    bool empty = true;
    for (uint32_t bin = group == 0 ? 2 : group * 4; bin < (group + 1) * 4; ++bin) {
      const uint32_t head = BinBlock(bin);
      if (Word(head + 8) != head) empty = false;
    }
    if (empty) header->binBlocks &= ~bit;
    index = (group + 1) * 4;
  }

  // The top.
  if (TopSize() < wanted + kMinBlock) {
    ExtendTop(wanted);
    if (TopSize() < wanted + kMinBlock) return nullptr;
  }
  const uint32_t top = header->top;
  const uint32_t topSize = TopSize();
  // Until the top moves, a cut-off change leaves the top at its place, and
  // the top reaches the break again when it is repaired.
  Word(top + 4) = wanted | kInUse;
  const uint32_t newTop = top + wanted;
  Word(newTop + 4) = (topSize - wanted) | kInUse;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  header->top = newTop;
  UnpoisonPayload(top, wanted);
  PoisonFree(newTop, topSize - wanted);
  return base_ + top + 8;
}

void CImdbStoreBase::ExtendTop(uint32_t wanted) {
  ImdbSharedHeader* header = Header();
  const uint32_t oldTop = header->top;
  const uint32_t oldSize = TopSize();
  const uint32_t oldEnd = oldTop + oldSize;
  const bool initial = oldTop == kBin0;
  uint64_t size = uint64_t{wanted} + kMinBlock;
  if (header->breakBase != -1) size = (size + kPageSize - 1) & ~uint64_t{kPageSize - 1};
  const int64_t start = MoveBreak(static_cast<int64_t>(size));
  if (start < 0) return;
  const auto brk = static_cast<uint32_t>(start);
  if (brk < oldEnd && !initial) return;
  header->breakBytes += static_cast<uint32_t>(size);
  if (brk == oldEnd && !initial) {
    Word(oldTop + 4) = (oldSize + static_cast<uint32_t>(size)) | (Word(oldTop + 4) & kInUse);
  } else {
    if (header->breakBase == -1) {
      header->breakBase = static_cast<int32_t>(brk);
    } else {
      header->breakBytes += brk - oldEnd;
    }
    uint32_t correction = (brk + 8) % 8 ? 8 - (brk + 8) % 8 : 0;
    const uint64_t end = uint64_t{brk} + size + correction;
    correction += static_cast<uint32_t>((kPageSize - end % kPageSize) % kPageSize);
    if (MoveBreak(correction) < 0) return;
    const uint32_t newTop = brk + ((brk + 8) % 8 ? 8 - (brk + 8) % 8 : 0);
    const uint32_t newSize = static_cast<uint32_t>(brk + size + correction - newTop);
    header->top = newTop;
    Word(newTop + 4) = newSize | kInUse;
    PoisonFree(newTop, newSize);
    if (!initial) {
      if (oldSize < kMinBlock) {
        Word(newTop + 4) = kInUse;
      } else {
        const uint32_t cut = (oldSize - 12) & ~7u;
        Word(oldTop + 4) = cut | (Word(oldTop + 4) & kInUse);
        Word(oldTop + cut + 4) = 4 | kInUse;
        Word(oldTop + cut + 8) = 4 | kInUse;
        if (cut >= kMinBlock) {
          UnpoisonPayload(oldTop, cut);
          Free(base_ + oldTop + 8);
        }
      }
    }
  }
  if (header->breakBytes > header->breakPeak) header->breakPeak = header->breakBytes;
  if (header->breakBytes > header->totalPeak) header->totalPeak = header->breakBytes;
}

int64_t CImdbStoreBase::MoveBreak(int64_t delta) {
  ImdbSharedHeader* header = Header();
  const uint32_t old = header->breakOffset;
  if (delta > 0) {
    const uint64_t end = uint64_t{old} + static_cast<uint64_t>(delta);
    if (end > header->mappingSize) return -1;
    if (!Commit(old, static_cast<uint32_t>(end))) return -1;
    header->breakOffset = static_cast<uint32_t>(end);
    return old;
  }
  if (delta == 0) return old;
  const int64_t end = int64_t{old} + delta;
  const int64_t rounded = (end + kPageSize - 1) & ~int64_t{kPageSize - 1};
  if (end >= 0 && rounded >= header->lowestBreak) {
    if (!FileBacked() && rounded < old) Decommit(static_cast<uint32_t>(rounded), old);
    header->breakOffset = static_cast<uint32_t>(end);
    return end;
  }
  if (!FileBacked()) {
    const uint32_t from = (header->lowestBreak + kPageSize - 1) & ~(kPageSize - 1);
    if (from < old) Decommit(from, old);
  }
  header->breakOffset = header->lowestBreak;
  return -1;
}

int CImdbStoreBase::Trim(uint32_t pad) {
  ImdbSharedHeader* header = Header();
  const uint32_t top = header->top;
  const int64_t topSize = TopSize();
  const int64_t extra = ((topSize - pad - kMinBlock + kPageSize - 1) / kPageSize - 1) * kPageSize;
  if (extra < kPageSize) return 0;
  if (top + topSize != header->breakOffset) return 0;
  if (MoveBreak(-extra) >= 0) {
    Word(top + 4) = static_cast<uint32_t>(topSize - extra) | (Word(top + 4) & kInUse);
    header->breakBytes -= static_cast<uint32_t>(extra);
    return 1;
  }
  if (header->breakOffset - top >= kMinBlock) {
    Word(top + 4) = (header->breakOffset - top) | (Word(top + 4) & kInUse);
    header->breakBytes = header->breakOffset - static_cast<uint32_t>(header->breakBase);
  }
  return 0;
}

void CImdbStoreBase::Free(void* payload) {
  if (!payload || !base_) return;
  ImdbSharedHeader* header = Header();
  // The room that a repair lacked may be there now.
  if (header->repairPending == kRepairShortOfRoom) header->repairPending = kRepairDue;
  uint32_t block = ToOffset(payload) - 8;
  // A block that is not a handed-out block of this heap (freed already, or
  // named by a damaged link) is left alone: filing it twice would tie its
  // bin into a loop.
  if (!IsHandedOut(block)) return;
  uint32_t size = SizeOf(block);
  const uint32_t next = block + size;

  if (next == header->top) {
    size += TopSize();
    if (!(Word(block + 4) & kInUse)) {
      const uint32_t prevSize = Word(block);
      block -= prevSize;
      size += prevSize;
      Unlink(block);
    }
    // The top moves first: a top whose size was not written yet is repaired
    // from the break, a block whose size ran past the top could not be walked.
    header->top = block;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Word(block + 4) = size | kInUse;
    PoisonFree(block, size);
    if (size >= header->trimThreshold) Trim(0);
    return;
  }

  const uint32_t lastBin = BinBlock(kLastRemainderBin);
  const uint32_t nextSize = SizeOf(next);
  Word(next + 4) &= ~kInUse;
  bool joinedRemainder = false;
  if (!(Word(block + 4) & kInUse)) {
    const uint32_t prevSize = Word(block);
    block -= prevSize;
    size += prevSize;
    if (Word(block + 8) == lastBin) {
      joinedRemainder = true;
    } else {
      Unlink(block);
    }
  }
  if (!(Word(next + nextSize + 4) & kInUse)) {
    size += nextSize;
    if (!joinedRemainder && Word(next + 8) == lastBin) {
      joinedRemainder = true;
      Word(lastBin + 8) = Word(lastBin + 12) = block;
      Word(block + 8) = Word(block + 12) = lastBin;
    } else {
      Unlink(next);
    }
  }
  Word(block + 4) = size | kInUse;
  Word(block + size) = size;
  if (!joinedRemainder) FileBlock(block, size);
  PoisonFree(block, size);
}

void* CImdbStoreBase::Realloc(void* payload, uint32_t request) {
  if (!payload) return Alloc(request);
  if (request > 0x7FFFFFF0u) return nullptr;
  ImdbSharedHeader* header = Header();
  const uint32_t wanted = RoundRequest(request);
  uint32_t block = ToOffset(payload) - 8;
  const uint32_t oldSize = SizeOf(block);
  uint32_t newSize = oldSize;
  const uint32_t next = block + oldSize;

  if (oldSize < wanted) {
    const bool nextIsTop = next == header->top;
    const uint32_t nextSize = nextIsTop ? TopSize() : SizeOf(next);
    const bool nextFree = !nextIsTop && !(Word(next + nextSize + 4) & kInUse);
    bool done = false;
    if (nextIsTop && oldSize + nextSize >= wanted + kMinBlock) {
      Word(block + 4) = wanted | (Word(block + 4) & kInUse);
      const uint32_t newTop = block + wanted;
      Word(newTop + 4) = (oldSize + nextSize - wanted) | kInUse;
      header->top = newTop;
      UnpoisonPayload(block, wanted);
      PoisonFree(newTop, oldSize + nextSize - wanted);
      return base_ + block + 8;
    }
    if (nextFree && oldSize + nextSize >= wanted) {
      Unlink(next);
      newSize += nextSize;
      done = true;
    }
    if (!done && !(Word(block + 4) & kInUse)) {
      const uint32_t prev = block - Word(block);
      const uint32_t prevSize = SizeOf(prev);
      const auto move = [&](uint32_t target) {
        VEXO_UNPOISON(base_ + target + 8, oldSize);
        std::memmove(base_ + target + 8, base_ + block + 8, oldSize - 4);
      };
      if (nextIsTop && prevSize + oldSize + nextSize >= wanted + kMinBlock) {
        Unlink(prev);
        move(prev);
        const uint32_t total = prevSize + oldSize + nextSize;
        Word(prev + 4) = wanted | (Word(prev + 4) & kInUse);
        const uint32_t newTop = prev + wanted;
        Word(newTop + 4) = (total - wanted) | kInUse;
        header->top = newTop;
        UnpoisonPayload(prev, wanted);
        PoisonFree(newTop, total - wanted);
        return base_ + prev + 8;
      }
      if (nextFree && prevSize + oldSize + nextSize >= wanted) {
        Unlink(next);
        Unlink(prev);
        move(prev);
        block = prev;
        newSize = prevSize + oldSize + nextSize;
        Word(block + 4) = newSize | (Word(block + 4) & kInUse);
        done = true;
      } else if (prevSize + oldSize >= wanted) {
        Unlink(prev);
        move(prev);
        block = prev;
        newSize = prevSize + oldSize;
        Word(block + 4) = newSize | (Word(block + 4) & kInUse);
        done = true;
      }
    }
    if (!done) {
      void* fresh = Alloc(request);
      if (!fresh) return nullptr;
      const uint32_t freshBlock = ToOffset(fresh) - 8;
      if (freshBlock == next) {
        newSize += SizeOf(freshBlock);
      } else {
        std::memcpy(fresh, payload, oldSize - 4);
        Free(payload);
        return fresh;
      }
    }
  }

  const uint32_t rest = newSize - wanted;
  if (rest >= kMinBlock) {
    Word(block + 4) = wanted | (Word(block + 4) & kInUse);
    const uint32_t remainder = block + wanted;
    Word(remainder + 4) = rest | kInUse;
    MarkInUse(remainder, rest);
    UnpoisonPayload(block, wanted);
    UnpoisonPayload(remainder, rest);
    Free(base_ + remainder + 8);
  } else {
    Word(block + 4) = newSize | (Word(block + 4) & kInUse);
    MarkInUse(block, newSize);
    UnpoisonPayload(block, newSize);
  }
  return base_ + block + 8;
}

void CImdbStoreBase::ReclaimPastTop(uint64_t length) {
  ImdbSharedHeader* header = Header();
  if (header->breakBase == -1 || header->top == kBin0) return;
  const uint64_t limit = std::min<uint64_t>(length, header->mappingSize);
  uint32_t block = header->top;
  if (block >= header->breakOffset || limit < uint64_t{block} + 8) return;
  if (SizeOf(block) == header->breakOffset - block) return;
  uint32_t last = 0;
  while (limit - block >= 8) {
    if ((Word(block + 4) & ~kInUse) == 4) {  // the fence left behind an old top
      block += 4;
      continue;
    }
    const uint32_t size = SizeOf(block);
    if (size < kMinBlock || size > limit - block) break;
    last = block;
    block += size;
  }
  // Not one block holds: the top stays, and the walk of the heap ends it at
  // the break as for any cut-off change.
  if (last == 0) return;
  header->top = last;
  header->breakOffset = std::max(header->breakOffset, block);
  header->breakBytes = header->breakOffset - static_cast<uint32_t>(header->breakBase);
  header->breakPeak = std::max(header->breakPeak, header->breakBytes);
  header->totalPeak = std::max(header->totalPeak, header->breakBytes);
}

std::optional<std::vector<uint32_t>> CImdbStoreBase::RebuildFreeLists() {
  ImdbSharedHeader* header = Header();
  std::vector<uint32_t> inUse;
  // A heap that never grew holds no blocks, and nothing to make whole.
  if (header->breakBase == -1 || header->top == kBin0) return std::nullopt;
  const uint32_t top = header->top;
  const uint32_t end = header->breakOffset;
  if (top >= end || top < static_cast<uint32_t>(header->breakBase)) return std::nullopt;
  // The blocks up to the top, as VerifyHeap walks them.
  struct Block {
    uint32_t at;
    uint32_t size;
  };
  std::vector<Block> blocks;
  uint32_t block = static_cast<uint32_t>(header->breakBase);
  block += (block + 8) % 8 ? 8 - (block + 8) % 8 : 0;
  while (block != top) {
    if (block > top || top - block < 4) return std::nullopt;
    if ((Word(block + 4) & ~kInUse) == 4) {  // the fence left behind an old top
      block += 4;
      continue;
    }
    const uint32_t size = SizeOf(block);
    if (size < 8 || size > top - block) return std::nullopt;
    blocks.push_back({block, size});
    block += size;
  }
  // The top ends at the break, whatever a cut-off change left in its size.
  const auto inUseAfter = [&](size_t i) {
    const uint32_t next = blocks[i].at + blocks[i].size;
    return blocks[i].size < kMinBlock || (Word(next + 4) & kInUse) != 0;
  };
  for (uint32_t bin = 1; bin < kBinCount; ++bin) Word(BinBlock(bin) + 8) = Word(BinBlock(bin) + 12) = BinBlock(bin);
  header->binBlocks = 0;
  uint32_t topStart = top;
  for (size_t i = 0; i < blocks.size();) {
    if (inUseAfter(i)) {
      inUse.push_back(blocks[i].at);
      ++i;
      continue;
    }
    // A run of free neighbours becomes one free block; a fence in front of
    // a block counts as in use.
    const uint32_t start = blocks[i].at;
    const bool previousInUse = i == 0 || blocks[i - 1].at + blocks[i - 1].size != start || inUseAfter(i - 1);
    uint32_t size = 0;
    while (i < blocks.size() && !inUseAfter(i) && blocks[i].at == start + size) {
      size += blocks[i].size;
      ++i;
    }
    Word(start + 4) = size | (previousInUse ? kInUse : 0);
    if (start + size == top) {
      topStart = start;
    } else {
      Word(start + size) = size;
      Word(start + size + 4) &= ~kInUse;
      FileBlock(start, size);
      PoisonFree(start, size);
    }
  }
  header->top = topStart;
  Word(topStart + 4) = (end - topStart) | (Word(topStart + 4) & kInUse);
  PoisonFree(topStart, end - topStart);
  return inUse;
}

std::string CImdbStoreBase::VerifyHeap() const {
  const ImdbSharedHeader* header = Header();
  if (header->breakBase == -1) return {};
  // Walk the blocks from the first heap block to the top.
  uint32_t block = static_cast<uint32_t>(header->breakBase);
  block += (block + 8) % 8 ? 8 - (block + 8) % 8 : 0;
  uint32_t freeBlocks = 0;
  bool previousInUse = true;
  while (block != header->top) {
    if (block >= header->breakOffset) return "block walk passes the break at " + std::to_string(block);
    if ((Word(block + 4) & ~kInUse) == 4) {  // the fence left behind an old top
      block += 4;
      previousInUse = true;
      continue;
    }
    const uint32_t size = SizeOf(block);
    if (size < 8) return "block of size " + std::to_string(size) + " at " + std::to_string(block);
    if (((Word(block + 4) & kInUse) != 0) != previousInUse) return "wrong in-use bit at " + std::to_string(block);
    const bool inUse = Word(block + size + 4) & kInUse;
    if (!inUse && size >= kMinBlock) {
      ++freeBlocks;
      if (Word(block + size) != size) return "wrong footer at " + std::to_string(block);
      if (!previousInUse) return "two free blocks in a row at " + std::to_string(block);
    }
    previousInUse = inUse || size < kMinBlock;
    block += size;
  }
  // Every free block is in exactly one bin, of the right index.
  uint32_t binned = 0;
  for (uint32_t bin = 1; bin < kBinCount; ++bin) {
    const uint32_t head = BinBlock(bin);
    uint32_t previous = head;
    for (uint32_t member = Word(head + 8); member != head; member = Word(member + 8)) {
      if (Word(member + 12) != previous) return "broken bin list " + std::to_string(bin);
      if (bin != kLastRemainderBin && BinIndex(SizeOf(member)) != bin) return "block in wrong bin";
      if (bin >= 64 && previous != head && SizeOf(previous) < SizeOf(member)) return "unsorted large bin";
      if (bin != kLastRemainderBin && !(header->binBlocks & (1u << (bin / 4)))) return "unmarked bin";
      previous = member;
      if (++binned > freeBlocks) return "more binned blocks than free blocks";
    }
  }
  if (binned != freeBlocks) return "free blocks missing from the bins";
  return {};
}

}  // namespace vexo::imdb
