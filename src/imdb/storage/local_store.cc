/*
 * Runs the private heap of the process inside one reserved stretch of 4 GiB, addressing blocks by
 * 32-bit offsets from its base. The lower 3 GiB grow and shrink with a break, and the rest serves
 * large blocks as separate mappings. Alloc searches the free lists, then cuts from the top block
 * at the end of the heap, and finally calls GrowHeap; Free files blocks or merges them, and
 * Consolidate joins the small ones whose merging was put off. Init must succeed before memory can
 * be had, and Reset ends every block at once. The methods take no lock of their own.
 */
#include "imdb/storage/local_store.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "imdb/storage/shared_store.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// In builds with the address sanitizer, free memory is marked so that a stray access is reported;
// in others the macros just evaluate their arguments. Whatever hands out memory must therefore
// unpoison it first.
#define VEXO_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VEXO_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VEXO_POISON(address, size) ((void)(address), (void)(size))
#define VEXO_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace vexo::imdb {
namespace {

constexpr uint64_t kReservation = uint64_t{1} << 32;
constexpr uint32_t kStateOffset = 1080;
constexpr uint32_t kBreakStart = 8192;
constexpr uint64_t kBreakEnd = uint64_t{3} << 30;  // the mapping area follows
// The last page stays unused, so the end of the mapping area still fits in 32 bits.
constexpr uint64_t kMappingEnd = kReservation - kPageSize;
constexpr uint32_t kPage = 4096;
constexpr uint32_t kGranularity = 65536;
constexpr uint64_t kCommitUnit = uint64_t{kPage} * 256;

// A block begins with two words: the size of the previous block, valid while that one is free, and
// its own size with flag bits. kInUse speaks of the previous block, not of this one; whether a
// block is free is read from the block after it. The payload starts at +8, where free blocks keep
// their list links.
constexpr uint32_t kInUse = 1;
constexpr uint32_t kMapped = 2;
constexpr uint32_t kMinBlock = 16;
constexpr uint32_t kFastLimit = 72;
// These two bits share a word with the fast limit. kFreedFlag says that some block has been freed,
// so the lists are worth a search; kFastFlag says that fast lists may hold blocks waiting to be
// merged.
constexpr uint32_t kFreedFlag = 1;
constexpr uint32_t kFastFlag = 2;
// Below this size each bin holds one size, at index size / 8; larger blocks share bins by range.
constexpr uint32_t kSmallLimit = 256;
constexpr uint32_t kUnsorted = 1;
constexpr uint32_t kConsolidateTrigger = 0x800000;
constexpr uint32_t kFallbackMinimum = 0x100000;

static_assert(kStateOffset >= kHeaderSize && kStateOffset + sizeof(ImdbHeapState) <= kBreakStart);

// Adds 4 bytes, not 8, and rounds up to a multiple of 8, since a block in use may also fill the
// first word of the next one. A request of 20 gives 24, with 24 - 8 + 4 = 20 bytes of room; 21
// gives 32.
constexpr uint32_t RoundRequest(uint32_t request) {
  const uint32_t rounded = (request + 11) & ~7u;
  return rounded < kMinBlock ? kMinBlock : rounded;
}

constexpr uint64_t RoundUp(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

CImdbLocalStore::CImdbLocalStore() : CImdbStoreBase(7) { KeepEntryCache(); }

CImdbLocalStore::~CImdbLocalStore() { Reset(); }

CImdbLocalStore& CImdbLocalStore::Process() {
  static CImdbLocalStore store;
  return store;
}

// Splits each power of two into four bins by the two bits below the highest. For 1000, units is 3
// and m is 1, and (1000 >> 7) & 3 is 3, so the bin is 39, for sizes 896 to 1023. The size must be
// at least 256, as the bit count is undefined for 0 units.
uint32_t CImdbLocalStore::LargeBinIndex(uint32_t size) {
  if (size >= (1u << 24)) return 95;
  const uint32_t units = size >> 8;
  const uint32_t m = 31 - static_cast<uint32_t>(__builtin_clz(units));
  return 32 + 4 * m + ((size >> (m + 6)) & 3);
}

int CImdbLocalStore::Init() {
  Reset();
  // Reserves addresses without access; pages become usable when Commit or MapDirect opens them.
  void* address = ::mmap(nullptr, kReservation, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (address == MAP_FAILED) return 7;
  SetImage(static_cast<uint8_t*>(address));
  committed_ = 0;
  break_ = kBreakStart;
  freeDirect_.clear();
  freeDirect_[static_cast<uint32_t>(kBreakEnd)] = static_cast<uint32_t>(kMappingEnd - kBreakEnd);
  // Must come before the first write to the header, whose pages are closed until then. Commit also
  // poisons what it opens, so the header area is unpoisoned next.
  if (!Commit(0, kBreakStart)) {
    Reset();
    return 7;
  }
  VEXO_UNPOISON(Base(), kBreakStart);
  ImdbSharedHeader* header = Header();
  std::memset(header, 0, kHeaderSize);
  header->lowestBreak = header->breakOffset = kBreakStart;
  header->mappingSize = static_cast<uint32_t>(kBreakEnd);
  state_ = At<ImdbHeapState>(kStateOffset);
  std::memset(state_, 0, sizeof(ImdbHeapState));  // the first Alloc finds fastLimit 0
  if (InitTrie() != 0) {
    Reset();
    return 7;
  }
  return 0;
}

void CImdbLocalStore::Reset() {
  if (!IsOpen()) return;
  ReleaseLocalMemory();
}

void CImdbLocalStore::ReleaseLocalMemory() {
  // The marks are lifted for the whole range because a later mapping may be given the same
  // addresses.
  VEXO_UNPOISON(Base(), kReservation);
  ::munmap(Base(), kReservation);
  SetImage(nullptr);
  state_ = nullptr;
  committed_ = break_ = 0;
  freeDirect_.clear();
}

// Opens memory in steps of 1 MiB from where the last step ended, so a `to` of 8192 opens the first
// whole MiB. It doesn't move the break.
bool CImdbLocalStore::Commit(uint32_t /*from*/, uint32_t to) {
  if (to <= committed_) return true;
  const uint64_t end = RoundUp(to, kCommitUnit);
  if (end > kBreakEnd) return false;
  if (::mprotect(Base() + committed_, end - committed_, PROT_READ | PROT_WRITE) != 0) return false;
  VEXO_POISON(Base() + committed_, end - committed_);
  committed_ = end;
  return true;
}

void CImdbLocalStore::Decommit(uint32_t from, uint32_t to) {
  if (from >= to) return;
  ::madvise(Base() + from, to - from, MADV_DONTNEED);
}

// Moves the break. Growth returns the old break, which is where the new room starts; shrinking
// returns the new one; -1 means that nothing changed.
int64_t CImdbLocalStore::AdjustLocalMemory(int64_t delta) {
  const uint64_t old = break_;
  if (delta >= 0) {
    const uint64_t end = old + static_cast<uint64_t>(delta);
    if (end > kBreakEnd || !Commit(0, static_cast<uint32_t>(end))) return -1;
    break_ = end;
    Header()->breakOffset = static_cast<uint32_t>(end);
    return static_cast<int64_t>(old);
  }
  const uint64_t amount = static_cast<uint64_t>(-delta);
  if (amount > old - kBreakStart) return -1;
  const uint64_t end = old - amount;
  // Pages go back in whole units. With 3 MiB open and a new break at 1.5 MiB, `keep` is 2 MiB and
  // the third MiB is closed; with 2 MiB open nothing would be returned.
  if (committed_ - end >= kCommitUnit) {
    const uint64_t keep = RoundUp(end, kCommitUnit);
    if (keep < committed_) {
      Decommit(static_cast<uint32_t>(keep), static_cast<uint32_t>(committed_));
      ::mprotect(Base() + keep, committed_ - keep, PROT_NONE);
      committed_ = keep;
    }
  }
  break_ = end;
  Header()->breakOffset = static_cast<uint32_t>(end);
  return static_cast<int64_t>(end);
}

// Takes the first free range that is large enough and enters its rest again. 0 means failure and
// can't be mistaken for a block, since the heap's header lies at offset 0.
uint32_t CImdbLocalStore::MapDirect(uint32_t size) {
  for (auto range = freeDirect_.begin(); range != freeDirect_.end(); ++range) {
    if (range->second < size) continue;
    const uint32_t offset = range->first;
    const uint32_t rest = range->second - size;
    freeDirect_.erase(range);
    if (rest) freeDirect_[offset + size] = rest;
    // The range has already left the free map, so a failure puts it back through UnmapDirect,
    // which also joins it with the rest split off above.
    if (::mprotect(Base() + offset, size, PROT_READ | PROT_WRITE) != 0) {
      UnmapDirect(offset, size);
      return 0;
    }
    return offset;
  }
  return 0;
}

void CImdbLocalStore::UnmapDirect(uint32_t offset, uint32_t size) {
  VEXO_UNPOISON(Base() + offset, size);
  ::madvise(Base() + offset, size, MADV_DONTNEED);
  ::mprotect(Base() + offset, size, PROT_NONE);
  auto [at, inserted] = freeDirect_.emplace(offset, size);
  if (!inserted) return;
  // Joining both neighbours keeps free ranges from ever touching, so the search in MapDirect sees
  // the full size of a gap. It relies on the map being ordered by offset.
  const auto next = std::next(at);
  if (next != freeDirect_.end() && at->first + at->second == next->first) {
    at->second += next->second;
    freeDirect_.erase(next);
  }
  if (at != freeDirect_.begin()) {
    const auto previous = std::prev(at);
    if (previous->first + previous->second == at->first) {
      previous->second += at->second;
      freeDirect_.erase(at);
    }
  }
}

// Gives an offset 8 bytes before the bin's pair of links, so the pair sits at +8 and +12 just as
// in a free block. List code can then treat the head as one more block, and an empty bin links to
// itself.
uint32_t CImdbLocalStore::Bin(uint32_t index) const {
  return kStateOffset + static_cast<uint32_t>(offsetof(ImdbHeapState, bins)) + 8 * index - 8;
}

uint32_t CImdbLocalStore::TopSize() const { return SizeOf(state_->top); }

// For blocks in the bins, which are linked both ways. Fast lists are linked through +8 alone, so
// their blocks must not come here.
void CImdbLocalStore::Unlink(uint32_t block) {
  const uint32_t next = Word(block + 8);
  const uint32_t prev = Word(block + 12);
  Word(prev + 8) = next;
  Word(next + 12) = prev;
}

// Files a merged free block at the front, while Alloc takes from the back. The in-use bit can be
// set outright because a free block in front would have been merged already. The caller sees to it
// that the next block's bit is clear; the size at the end lets that block find this one's start.
void CImdbLocalStore::ToUnsorted(uint32_t block, uint32_t size) {
  const uint32_t unsorted = Bin(kUnsorted);
  const uint32_t first = Word(unsorted + 8);
  Word(block + 8) = first;
  Word(block + 12) = unsorted;
  Word(first + 12) = block;
  Word(unsorted + 8) = block;
  Word(block + 4) = size | kInUse;
  Word(block + size) = size;
  PoisonFree(block, size);
}

// A bit is set when a block is filed and cleared later, when Alloc finds the bin empty. A clear
// bit thus proves a bin empty, while a set one may be out of date.
void CImdbLocalStore::MarkBin(uint32_t index) { state_->binMap[index / 32] |= 1u << (index % 32); }

void* CImdbLocalStore::Hand(uint32_t block, uint32_t size) {
  Word(block + size + 4) |= kInUse;
  UnpoisonPayload(block, size);
  return Base() + block + 8;
}

// Hands out the front of a free, unlinked block; a rest of 16 bytes or more
// becomes the only block of the unsorted list.
void* CImdbLocalStore::SplitOff(uint32_t block, uint32_t size, uint32_t wanted, bool remember) {
  const uint32_t rest = size - wanted;
  if (rest < kMinBlock) return Hand(block, size);
  Word(block + 4) = wanted | (Word(block + 4) & kInUse);
  const uint32_t remainder = block + wanted;
  const uint32_t unsorted = Bin(kUnsorted);
  // Overwrites the list head instead of inserting, which is right only because the unsorted list
  // is empty whenever this is called; any block in it would be lost.
  Word(unsorted + 8) = Word(unsorted + 12) = remainder;
  Word(remainder + 8) = Word(remainder + 12) = unsorted;
  Word(remainder + 4) = rest | kInUse;
  Word(remainder + rest) = rest;
  if (remember) state_->lastRemainder = remainder;
  PoisonFree(remainder, rest);
  UnpoisonPayload(block, wanted);
  return Base() + block + 8;
}

void CImdbLocalStore::InitState() {
  for (uint32_t bin = 1; bin < 96; ++bin) state_->bins[bin][0] = state_->bins[bin][1] = Bin(bin);
  state_->growthFlags |= 1;
  state_->fastLimit = kFastLimit | (state_->fastLimit & (kFreedFlag | kFastFlag));
  state_->topPad = 0;
  state_->mapMax = 65536;
  state_->mapThreshold = 0x40000;
  state_->trimThreshold = 0x1000000;
  state_->top = Bin(kUnsorted);  // of size 0, so that the first request grows the heap
  state_->pageSize = kPage;
  state_->granularity = kGranularity;
}

// Also sets up the heap: a limit word of 0 means that nothing has been allocated yet. Otherwise it
// empties the fast lists and merges their blocks. Such blocks still count as in use for their
// neighbours, so a merge here can't run into another block of a fast list.
void CImdbLocalStore::Consolidate() {
  if (state_->fastLimit == 0) {
    InitState();
    return;
  }
  state_->fastLimit &= ~kFastFlag;
  for (uint32_t& list : state_->fastBins) {
    for (uint32_t block = list; block;) {
      // Read before merging, because ToUnsorted writes its own link into the same word.
      const uint32_t following = Word(block + 8);
      uint32_t size = SizeOf(block);
      uint32_t start = block;
      if (!(Word(start + 4) & kInUse)) {
        const uint32_t previous = Word(start);
        start -= previous;
        size += previous;
        Unlink(start);
      }
      // Uses the block's own size word, which is unchanged, since `start` and `size` may already
      // include the block before it.
      const uint32_t next = block + SizeOf(block);
      if (next != state_->top) {
        const uint32_t nextSize = SizeOf(next);
        if (!(Word(next + nextSize + 4) & kInUse)) {
          Unlink(next);
          size += nextSize;
        } else {
          Word(next + 4) &= ~kInUse;
        }
        ToUnsorted(start, size);
      } else {
        size += TopSize();
        Word(start + 4) = size | kInUse;
        state_->top = start;
        PoisonFree(start, size);
      }
      block = following;
    }
    list = 0;
  }
}

void* CImdbLocalStore::Alloc(uint32_t request) {
  // The bound keeps the rounding in RoundRequest from wrapping around.
  if (!IsOpen() || request > 0x7FFFFFF0u) return nullptr;
  ImdbHeapState& s = *state_;
  const uint32_t wanted = RoundRequest(request);

  if (!(s.fastLimit & kFreedFlag)) {
    if (s.fastLimit == 0) Consolidate();
  } else {
    if (wanted <= (s.fastLimit & ~3u)) {
      // Sizes 16 to 72 map to lists 0 to 7. The last block freed is the first reused, and no flags
      // need changing, as the next block still has this one marked as in use.
      uint32_t& list = s.fastBins[wanted / 8 - 2];
      if (list) {
        const uint32_t block = list;
        list = Word(block + 8);
        UnpoisonPayload(block, wanted);
        return Base() + block + 8;
      }
    }
    uint32_t index = 0;
    if (wanted < kSmallLimit) {
      index = wanted / 8;
      const uint32_t bin = Bin(index);
      const uint32_t victim = Word(bin + 12);
      if (victim != bin) {
        Unlink(victim);
        return Hand(victim, wanted);
      }
    } else {
      index = LargeBinIndex(wanted);
      // Merging first may turn many small pieces into one block large enough for this request.
      if (s.fastLimit & kFastFlag) Consolidate();
    }

    // Every freed block passes here once and is filed.
    const uint32_t unsorted = Bin(kUnsorted);
    for (uint32_t victim = Word(unsorted + 12); victim != unsorted; victim = Word(unsorted + 12)) {
      const uint32_t size = SizeOf(victim);
      const uint32_t behind = Word(victim + 12);
      // A small request may cut again from the rest of the last split, if that is the sole
      // unsorted block. Small blocks requested in a row then lie side by side.
      if (wanted < kSmallLimit && behind == unsorted && victim == s.lastRemainder && size > wanted + kMinBlock) {
        Unlink(victim);
        return SplitOff(victim, size, wanted, true);
      }
      Unlink(victim);
      if (size == wanted) return Hand(victim, size);
      uint32_t front = 0;  // the block after which this one goes
      uint32_t bin = 0;
      if (size < kSmallLimit) {
        bin = size / 8;
        front = Bin(bin);
      } else {
        bin = LargeBinIndex(size);
        const uint32_t head = Bin(bin);
        front = head;
        if (Word(head + 8) != head) {
          if (size <= SizeOf(Word(head + 12))) {
            front = Word(head + 12);
          } else {
            // Large bins run from the largest block at the head to the smallest at the tail. The
            // walk stops at the first block that isn't larger; it can't pass the end, because the
            // tail was just found to be smaller than this block.
            uint32_t at = Word(head + 8);
            while (SizeOf(at) > size) at = Word(at + 8);
            front = Word(at + 12);
          }
        }
      }
      const uint32_t after = Word(front + 8);
      Word(victim + 8) = after;
      Word(victim + 12) = front;
      Word(after + 12) = victim;
      Word(front + 8) = victim;
      MarkBin(bin);
    }

    if (wanted >= kSmallLimit) {
      const uint32_t head = Bin(index);
      // Goes from the smallest block upwards, so the first that fits is the best fit of its bin.
      for (uint32_t victim = Word(head + 12); victim != head; victim = Word(victim + 12)) {
        const uint32_t size = SizeOf(victim);
        if (size < wanted) continue;
        Unlink(victim);
        return SplitOff(victim, size, wanted, false);
      }
    }

    // The bin map, from the next bin up.
    for (uint32_t bin = index + 1; bin < 96; ++bin) {
      const uint32_t word = bin / 32;
      // No marked bin is left in this word. From bin 40 the index jumps to 63, and the loop's step
      // moves on to 64, the start of the next word.
      if (s.binMap[word] >> (bin % 32) == 0) {
        bin = (word + 1) * 32 - 1;
        continue;
      }
      if (!((s.binMap[word] >> (bin % 32)) & 1)) continue;
      const uint32_t head = Bin(bin);
      const uint32_t victim = Word(head + 12);
      if (victim == head) {
        s.binMap[word] &= ~(1u << (bin % 32));
        continue;
      }
      // Blocks in a higher bin are larger than the request, so this one fits without a test.
      const uint32_t size = SizeOf(victim);
      Unlink(victim);
      return SplitOff(victim, size, wanted, wanted < kSmallLimit);
    }
  }

  const uint32_t top = s.top;
  const uint32_t topSize = TopSize();
  // At least 16 bytes must remain, so that the top is still a valid block after the cut.
  if (topSize >= wanted + kMinBlock) {
    Word(top + 4) = wanted | kInUse;
    const uint32_t newTop = top + wanted;
    Word(newTop + 4) = (topSize - wanted) | kInUse;
    s.top = newTop;
    PoisonFree(newTop, topSize - wanted);
    UnpoisonPayload(top, wanted);
    return Base() + top + 8;
  }
  return GrowHeap(wanted, request);
}

void* CImdbLocalStore::GrowHeap(uint32_t wanted, uint32_t request) {
  ImdbHeapState& s = *state_;
  // Tries the merged blocks before asking for more memory. The recursion ends because Consolidate
  // clears the flag.
  if (s.fastLimit & kFastFlag) {
    Consolidate();
    return Alloc(request);
  }
  if (wanted >= s.mapThreshold && s.mapCount < s.mapMax) {
    // A mapped block has no neighbour whose first word it could use, so it needs 4 bytes more than
    // a heap block. A request of 300000 gives 300008 wanted, and with the 11 added it rounds up to
    // 74 pages, 303104 bytes.
    const auto size = static_cast<uint32_t>(RoundUp(uint64_t{wanted} + 11, kPage));
    if (const uint32_t block = MapDirect(size)) {
      Word(block) = 0;
      Word(block + 4) = size | kMapped;
      ++s.mapCount;
      s.mappedBytes += size;
      if (s.mapCount > s.mapPeak) s.mapPeak = s.mapCount;
      if (s.mappedBytes > s.mappedPeak) s.mappedPeak = s.mappedBytes;
      if (s.mappedBytes + s.breakBytes > s.totalPeak) s.totalPeak = s.mappedBytes + s.breakBytes;
      UnpoisonPayload(block, size);
      return Base() + block + 8;
    }
  }
  const uint32_t oldTop = s.top;
  const uint32_t oldSize = TopSize();
  const uint32_t oldEnd = oldTop + oldSize;
  const bool contiguous = s.growthFlags & 1;
  // What the top still holds counts towards the need while the heap is in one piece. For 5000
  // wanted and a top of 1000, 4016 bytes are missing and one page is added, leaving 5096, enough
  // for 5000 and the 16 to spare.
  int64_t size = int64_t{wanted} + s.topPad + kMinBlock - (contiguous ? int64_t{oldSize} : 0);
  size = size > 0 ? static_cast<int64_t>(RoundUp(static_cast<uint64_t>(size), kPage)) : 0;
  int64_t start = size > 0 ? AdjustLocalMemory(size) : -1;
  bool fallback = false;
  if (start < 0) {
    // Room through a mapping of its own, which ends the contiguous break.
    uint64_t mapped = RoundUp(uint64_t{wanted} + s.topPad + kMinBlock, kPage);
    if (mapped < kFallbackMinimum) mapped = kFallbackMinimum;
    if (wanted >= mapped) return nullptr;
    const uint32_t block = MapDirect(static_cast<uint32_t>(mapped));
    if (!block) return nullptr;
    start = block;
    size = static_cast<int64_t>(mapped);
    fallback = true;
    s.growthFlags &= ~1u;
  }
  s.breakBytes += static_cast<uint32_t>(size);
  const auto brk = static_cast<uint32_t>(start);
  // The new room directly follows the top and simply extends it. Otherwise a new top starts there
  // and the old one is closed off below.
  if (brk == oldEnd && !fallback && oldTop != Bin(kUnsorted)) {
    Word(oldTop + 4) = (oldSize + static_cast<uint32_t>(size)) | (Word(oldTop + 4) & kInUse);
    PoisonFree(oldTop, oldSize + static_cast<uint32_t>(size));
  } else {
    if ((s.growthFlags & 1) && oldSize && brk < oldEnd) s.growthFlags &= ~1u;
    const uint32_t newTop = brk + ((brk + 8) % 8 ? 8 - (brk + 8) % 8 : 0);
    s.top = newTop;
    Word(newTop + 4) = static_cast<uint32_t>(brk + size - newTop) | kInUse;
    PoisonFree(newTop, static_cast<uint32_t>(brk + size - newTop));
    if (oldTop != Bin(kUnsorted) && oldSize >= kMinBlock) {
      // The old top is shortened to make place for two end markers with the in-use bit. Freeing it
      // then finds a next block in use and doesn't merge beyond its area. An old top of 1000 is
      // cut to 984.
      const uint32_t cut = (oldSize - 12) & ~7u;
      Word(oldTop + 4) = cut | (Word(oldTop + 4) & kInUse);
      Word(oldTop + cut + 4) = 4 | kInUse;
      Word(oldTop + cut + 8) = 4 | kInUse;
      if (cut >= kMinBlock) {
        const uint32_t threshold = s.trimThreshold;
        // Keeps the Free call below from trimming the heap while it is still being extended.
        s.trimThreshold = UINT32_MAX;
        UnpoisonPayload(oldTop, cut);
        Free(Base() + oldTop + 8);
        s.trimThreshold = threshold;
      }
    }
  }
  if (s.breakBytes > s.breakPeak) s.breakPeak = s.breakBytes;
  if (s.breakBytes + s.mappedBytes > s.totalPeak) s.totalPeak = s.breakBytes + s.mappedBytes;
  const uint32_t top = s.top;
  const uint32_t topSize = TopSize();
  if (topSize < wanted + kMinBlock) return nullptr;
  Word(top + 4) = wanted | kInUse;
  const uint32_t newTop = top + wanted;
  Word(newTop + 4) = (topSize - wanted) | kInUse;
  s.top = newTop;
  PoisonFree(newTop, topSize - wanted);
  UnpoisonPayload(top, wanted);
  return Base() + top + 8;
}

int CImdbLocalStore::Trim(uint32_t pad) {
  const uint32_t top = state_->top;
  const int64_t topSize = TopSize();
  // Whole pages are given up so that the pad and at least 17 bytes remain. For a top of 20000 and
  // no pad, 24079 / 4096 - 1 gives 4 pages, and 3616 bytes stay.
  const int64_t extra = kPage * ((topSize - pad - 17 + kPage) / kPage - 1);
  if (extra <= 0) return 0;
  // A top that doesn't end at the break, such as one in a fallback mapping, can't be shortened by
  // moving the break.
  if (static_cast<uint64_t>(top + topSize) != break_) return 0;
  const int64_t before = static_cast<int64_t>(break_);
  if (AdjustLocalMemory(-extra) < 0) return 0;
  const int64_t released = before - static_cast<int64_t>(break_);
  if (released <= 0) return 0;
  state_->breakBytes -= static_cast<uint32_t>(released);
  Word(top + 4) = static_cast<uint32_t>(topSize - released) | kInUse;
  return 1;
}

void CImdbLocalStore::Free(void* payload) {
  if (!payload || !IsOpen()) return;
  ImdbHeapState& s = *state_;
  uint32_t block = ToOffset(payload) - 8;
  const uint32_t word = Word(block + 4);
  uint32_t size = word & ~7u;
  if (size <= s.fastLimit) {  // the limit word with its flags, as the block sizes are multiples of 8
    uint32_t& list = s.fastBins[size / 8 - 2];
    // Pushes the block without clearing the next one's in-use bit, so neighbours won't merge with
    // it until Consolidate runs.
    Word(block + 8) = list;
    list = block;
    s.fastLimit |= kFreedFlag | kFastFlag;
    PoisonFree(block, size);
    return;
  }
  if (word & kMapped) {
    --s.mapCount;
    s.mappedBytes -= size;
    UnmapDirect(block - Word(block), size + Word(block));
    return;
  }
  s.fastLimit |= kFreedFlag;
  const uint32_t next = block + size;
  // The previous block is free, so this block's first word holds that one's size and leads back to
  // its start.
  if (!(word & kInUse)) {
    const uint32_t previous = Word(block);
    block -= previous;
    size += previous;
    Unlink(block);
  }
  if (next != s.top) {
    const uint32_t nextSize = SizeOf(next);
    if (!(Word(next + nextSize + 4) & kInUse)) {
      Unlink(next);
      size += nextSize;
    } else {
      Word(next + 4) &= ~kInUse;
    }
    ToUnsorted(block, size);
  } else {
    // A block next to the top is absorbed by it and is not filed in any list.
    size += TopSize();
    Word(block + 4) = size | kInUse;
    s.top = block;
    PoisonFree(block, size);
  }
  // A merged piece of 8 MiB or more is the sign to do the put-off merging and, if the top has
  // reached the trim threshold, to return memory.
  if (size >= kConsolidateTrigger) {
    if (s.fastLimit & kFastFlag) Consolidate();
    if (TopSize() >= s.trimThreshold) Trim(s.topPad);
  }
}

// Keeps the block in place where it can: by growing into the top, or into a free next block. When
// it returns null, the old block is unchanged and still belongs to the caller. A request of 0
// doesn't free: it shrinks the block to the minimum of 16.
void* CImdbLocalStore::Realloc(void* payload, uint32_t request) {
  if (!payload) return Alloc(request);
  if (request > 0x7FFFFFF0u) return nullptr;
  ImdbHeapState& s = *state_;
  const uint32_t wanted = RoundRequest(request);
  const uint32_t block = ToOffset(payload) - 8;
  const uint32_t oldSize = SizeOf(block);
  if (Word(block + 4) & kMapped) {
    if (oldSize >= wanted + 4) return payload;
    void* fresh = Alloc(request);
    if (!fresh) return nullptr;
    std::memcpy(fresh, payload, oldSize - 8);
    Free(payload);
    return fresh;
  }
  uint32_t newSize = oldSize;
  if (oldSize < wanted) {
    const uint32_t next = block + oldSize;
    if (next == s.top && oldSize + TopSize() >= wanted + kMinBlock) {
      const uint32_t total = oldSize + TopSize();
      Word(block + 4) = wanted | (Word(block + 4) & kInUse);
      const uint32_t newTop = block + wanted;
      Word(newTop + 4) = (total - wanted) | kInUse;
      s.top = newTop;
      PoisonFree(newTop, total - wanted);
      UnpoisonPayload(block, wanted);
      return payload;
    }
    const uint32_t nextSize = next == s.top ? 0 : SizeOf(next);
    if (next != s.top && !(Word(next + nextSize + 4) & kInUse) && oldSize + nextSize >= wanted) {
      Unlink(next);
      newSize += nextSize;
    } else {
      void* fresh = Alloc(request);
      if (!fresh) return nullptr;
      const uint32_t freshBlock = ToOffset(fresh) - 8;
      // The fresh block happens to lie right behind the old one, so the two are joined and nothing
      // is copied.
      if (freshBlock == next) {
        newSize += SizeOf(freshBlock);
      } else {
        // The copy covers 4 bytes more than the block's own payload, as the contents may reach
        // into the next block's first word.
        std::memcpy(fresh, payload, oldSize - 4);
        Free(payload);
        return fresh;
      }
    }
  }
  // With a block of 104 and 64 wanted, the 40 left over are made into a block and freed; with 96
  // wanted, the 8 left over are too few and stay in the block.
  const uint32_t rest = newSize - wanted;
  if (rest >= kMinBlock) {
    Word(block + 4) = wanted | (Word(block + 4) & kInUse);
    const uint32_t remainder = block + wanted;
    Word(remainder + 4) = rest | kInUse;
    // Free expects a block in use, so the rest is marked as such in the block after it.
    Word(remainder + rest + 4) |= kInUse;
    UnpoisonPayload(block, wanted);
    UnpoisonPayload(remainder, rest);
    Free(Base() + remainder + 8);
  } else {
    Word(block + 4) = newSize | (Word(block + 4) & kInUse);
    Word(block + newSize + 4) |= kInUse;
    UnpoisonPayload(block, newSize);
  }
  return payload;
}

// Returns an empty string when the checks pass, otherwise the first mismatch. It changes nothing,
// and a heap that has not served a request yet passes at once.
std::string CImdbLocalStore::VerifyHeap() const {
  if (!state_ || state_->fastLimit == 0 || state_->top == Bin(kUnsorted)) return {};
  uint32_t fast = 0;
  for (uint32_t list : state_->fastBins)
    for (uint32_t block = list; block; block = Word(block + 8)) {
      if (SizeOf(block) > kFastLimit) return "large block on a fast list";
      ++fast;
    }
  // The break area from its start: every block reaches the next, free ones
  // carry their footer, and no two free ones touch.
  uint32_t block = kBreakStart + ((kBreakStart + 8) % 8 ? 8 - (kBreakStart + 8) % 8 : 0);
  uint32_t freeBlocks = 0;
  bool previousFree = false;
  const bool contiguous = state_->growthFlags & 1;
  while (contiguous && block != state_->top) {
    if (block >= break_) return "block walk passes the break at " + std::to_string(block);
    // One of the end markers that GrowHeap leaves behind an old top; they are 4 bytes apart.
    if ((Word(block + 4) & ~kInUse) == 4) {
      block += 4;
      previousFree = false;
      continue;
    }
    const uint32_t size = SizeOf(block);
    if (size < kMinBlock) return "block of size " + std::to_string(size) + " at " + std::to_string(block);
    if (((Word(block + 4) & kInUse) == 0) != previousFree) return "wrong in-use bit at " + std::to_string(block);
    const bool isFree = !(Word(block + size + 4) & kInUse);
    if (isFree) {
      if (previousFree) return "two free blocks in a row at " + std::to_string(block);
      if (Word(block + size) != size) return "wrong footer at " + std::to_string(block);
      ++freeBlocks;
    }
    previousFree = isFree;
    block += size;
  }
  uint32_t binned = 0;
  for (uint32_t bin = 1; bin < 96; ++bin) {
    const uint32_t head = Bin(bin);
    uint32_t previous = head;
    for (uint32_t member = Word(head + 8); member != head; member = Word(member + 8)) {
      if (Word(member + 12) != previous) return "broken bin list " + std::to_string(bin);
      const uint32_t size = SizeOf(member);
      if (bin >= 2 && (size < kSmallLimit ? size / 8 : LargeBinIndex(size)) != bin) return "block in wrong bin";
      if (bin >= 32 && previous != head && SizeOf(previous) < size) return "unsorted large bin";
      if (bin >= 2 && !((state_->binMap[bin / 32] >> (bin % 32)) & 1)) return "unmarked bin";
      previous = member;
      ++binned;
    }
  }
  // The walk sees every free block only while the heap is in one piece, so the counts are compared
  // just then. Fast blocks appear in neither count, as they are still marked as in use.
  if (contiguous && binned != freeBlocks) return "free blocks missing from the bins";
  return {};
}

}  // namespace vexo::imdb
