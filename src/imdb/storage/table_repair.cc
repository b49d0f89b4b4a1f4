// Making the image whole again after the process that was changing it died.
// Every step depends on the image alone: a chain keeps the rows whose blocks
// are in use, keys are entered anew from those rows, and whatever no walk
// from the trie's roots reaches goes back to its pool or to the heap. Run
// twice, or cut off and run again, a repair gives the same image.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "imdb/storage/store_base.h"
#include "platform/os/process_state.h"

namespace vexo::imdb {
namespace {

constexpr uint32_t kNodesPerBlock = kNodeBlockBytes / sizeof(ImdbTrieNode);
constexpr uint32_t kEntriesPerBlock = kEntryBlockBytes / sizeof(ImdbIndexEntry);
constexpr uint32_t kRecordBytes = 8;

bool InUse(const std::vector<uint32_t>& inUse, uint32_t block) {
  return std::binary_search(inUse.begin(), inUse.end(), block);
}

// The slot number of `offset` among pools of `slots` slots of `bytes` each
// (pool payloads sorted), or -1 when it is no slot of them.
int64_t SlotOf(const std::vector<uint32_t>& pools, uint32_t offset, uint32_t slots, uint32_t bytes) {
  auto after = std::upper_bound(pools.begin(), pools.end(), offset);
  if (after == pools.begin()) return -1;
  const uint32_t start = *(after - 1);
  const uint32_t within = offset - start;
  if (within % bytes != 0 || within / bytes >= slots) return -1;
  return static_cast<int64_t>(after - 1 - pools.begin()) * slots + within / bytes;
}

// The upper-cased name of a record, when it is one.
std::string RecordName(const CImdbTable* table) {
  const size_t length = strnlen(table->name, kNameSize);
  char upper[kNameSize];
  if (length >= kNameSize || !ImdbUpperName(table->name, static_cast<uint32_t>(length), upper)) return {};
  return upper;
}

// Node rows: LEVEL, TOKEN and POSITION are the first slots; ATTRIB is the
// sixth column's bit.
constexpr uint32_t kLevelSlot = kRowHeader;
constexpr uint32_t kTokenSlot = kRowHeader + 8;
constexpr uint32_t kPositionSlot = kRowHeader + 16;
constexpr uint32_t kAttributeBit = 5;

int64_t Slot(const uint8_t* row, uint32_t slot) {
  int64_t value = 0;
  std::memcpy(&value, row + slot, sizeof value);
  return value;
}
int64_t NodeLevel(const uint8_t* row) { return Slot(row, kLevelSlot); }
bool IsAttributeNode(const uint8_t* row) {
  return TestBit(reinterpret_cast<const ImdbRowHead*>(row)->boolBits, kAttributeBit);
}
// Whether `row`, after a node of LEVEL `level`, lies in that node's subtree:
// deeper, or one of the node's own attributes.
bool BelowNode(const uint8_t* row, int64_t level) {
  const int64_t l = NodeLevel(row);
  return IsAttributeNode(row) ? l >= level : l > level;
}
uint32_t& FlagsOf(uint8_t* row) { return reinterpret_cast<ImdbRowHead*>(row)->flags; }

}  // namespace

bool ImdbRecordHolds(const CImdbTable* table) {
  if (table->columnCount > kMaxColumns || strnlen(table->name, kNameSize) == kNameSize ||
      strnlen(table->keyTag, sizeof table->keyTag) == sizeof table->keyTag)
    return false;
  uint32_t slots = 0;
  for (uint32_t c = 0; c < table->columnCount; ++c) {
    const uint32_t cls = table->storageClass[c];
    if (cls < static_cast<uint32_t>(ImdbStorageClass::kInteger) ||
        cls > static_cast<uint32_t>(ImdbStorageClass::kBoolean) ||
        strnlen(table->columnNames[c], kNameSize) == kNameSize)
      return false;
    if (cls != static_cast<uint32_t>(ImdbStorageClass::kBoolean)) ++slots;
  }
  for (uint32_t c = 0; c < table->columnCount; ++c) {
    if (table->storageClass[c] == static_cast<uint32_t>(ImdbStorageClass::kBoolean)) continue;
    const uint32_t slot = table->slotOffset[c];
    if (slot < kRowHeader || slot % 8 != 0 || slot + 8 > kRowHeader + 8 * slots) return false;
  }
  return true;
}

bool CImdbStoreBase::RowHolds(const CImdbTable* table, uint32_t node) const {
  // The payload of a block runs to the size word of the block after it.
  const uint32_t size = SizeOf(node - 8);
  if (size < 4 + kLinkSize + kRowHeader) return false;
  const uint32_t bytes = size - 4 - kLinkSize;
  const uint8_t* row = base_ + node + kLinkSize;
  const auto* head = reinterpret_cast<const ImdbRowHead*>(row);
  uint32_t fixed = kRowHeader;
  for (uint32_t c = 0; c < table->columnCount; ++c)
    if (table->storageClass[c] != static_cast<uint32_t>(ImdbStorageClass::kBoolean)) fixed += 8;
  if (bytes < fixed) return false;
  for (uint32_t c = 0; c < table->columnCount; ++c) {
    const auto cls = static_cast<ImdbStorageClass>(table->storageClass[c]);
    if ((cls != ImdbStorageClass::kCharacter && cls != ImdbStorageClass::kBinary) || TestBit(head->nullBits, c))
      continue;
    const int64_t at = Slot(row, table->slotOffset[c]);
    if (at < fixed || at > int64_t{bytes} - 4) return false;
    uint32_t length = 0;
    std::memcpy(&length, row + at, sizeof length);
    const int64_t room = int64_t{bytes} - at - 4 - (cls == ImdbStorageClass::kCharacter ? 1 : 0);
    if (int64_t{length} > room) return false;
  }
  return true;
}

bool CImdbStoreBase::RepairChain(CImdbTable* table, const std::vector<uint32_t>& inUse, ChainRepair* outcome) {
  // A row's node is its block's payload; the block must be in use and hold
  // the links and the row's fixed part.
  const auto linksReadable = [&](uint32_t node) {
    if (node < 8 || node % 8 != 0 || node == table->sideBlock) return false;
    return InUse(inUse, node - 8) && SizeOf(node - 8) >= 8 + kLinkSize;
  };
  const auto wholeNode = [&](uint32_t node) {
    return linksReadable(node) && SizeOf(node - 8) >= 8 + kLinkSize + kRowHeader && RowHolds(table, node);
  };
  // The rows that stay, in chain order: forward from the first, past a row
  // that is not whole when its neighbour links back to it, and, when the
  // walk broke off, back from the last, so that one broken link loses no
  // whole row behind it.
  std::vector<uint32_t> kept;
  std::unordered_set<uint32_t> seen;
  // The row that the last walk stopped at when it was not whole: a row
  // after it may still name it as the one before.
  uint32_t stopped = 0;
  bool metTorn = false;
  // Walks forward from `node`; true when the walk broke off before the
  // end, or ended at a row that the table does not name as its last.
  const auto walk = [&](uint32_t node) {
    stopped = 0;
    while (node != 0) {
      if (!seen.insert(node).second) return true;
      if (wholeNode(node)) {
        kept.push_back(node);
        node = At<uint32_t>(node)[0];
        continue;
      }
      metTorn = true;
      const uint32_t next = linksReadable(node) ? At<uint32_t>(node)[0] : 0;
      if (next == 0 || !linksReadable(next) || At<uint32_t>(next)[1] != node) {
        stopped = node;
        return node != table->last;
      }
      node = next;
    }
    return !kept.empty() && kept.back() != table->last;
  };
  bool broke = walk(table->first);
  if (broke) metTorn = true;
  if (broke && !kept.empty()) {
    // Past a break the chain goes on at the one whole row, in no chain yet,
    // whose back link names the row that was not whole where the walk
    // stopped, or else the last row kept; rows whose back links agree are
    // all left out.
    constexpr uint32_t kAmbiguous = 0xFFFFFFFFu;
    std::unordered_map<uint32_t, uint32_t> after;
    for (const uint32_t block : inUse) {
      const uint32_t node = block + 8;
      if (seen.count(node) != 0 || !wholeNode(node)) continue;
      const uint32_t previous = At<uint32_t>(node)[1];
      if (previous == 0) continue;
      const auto [at, added] = after.emplace(previous, node);
      if (!added) at->second = kAmbiguous;
    }
    while (broke) {
      auto next = stopped != 0 ? after.find(stopped) : after.end();
      if (next == after.end()) next = after.find(kept.back());
      if (next == after.end() || next->second == kAmbiguous || seen.count(next->second) != 0) break;
      broke = walk(next->second);
    }
  }
  if (broke) {
    std::vector<uint32_t> tail;
    for (uint32_t node = table->last; node != 0 && wholeNode(node) && seen.insert(node).second;)
      tail.push_back(node), node = At<uint32_t>(node)[1];
    kept.insert(kept.end(), tail.rbegin(), tail.rend());
    // A row linked behind the last while the table still named another
    // last (a copy of the image read at two moments) goes on the chain.
    if (!kept.empty() && wholeNode(kept.back())) {
      const uint32_t next = At<uint32_t>(kept.back())[0];
      if (next != 0 && seen.count(next) == 0) walk(next);
    }
  }
  bool changed = false;
  const auto set = [&](uint32_t& word, uint32_t value) {
    if (word == value) return;
    word = value;
    changed = true;
  };
  // Links are set from the front, so that a repair cut off in between
  // leaves a chain that the next one walks the same way.
  for (size_t i = 0; i < kept.size(); ++i) {
    uint32_t* links = At<uint32_t>(kept[i]);
    set(links[1], i == 0 ? 0 : kept[i - 1]);
    set(links[0], i + 1 == kept.size() ? 0 : kept[i + 1]);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  set(table->first, kept.empty() ? 0 : kept.front());
  set(table->last, kept.empty() ? 0 : kept.back());
  const auto count = static_cast<uint32_t>(kept.size());
  const uint32_t dropped = table->count > count ? table->count - count : 0;
  droppedRows_ += dropped;
  if (outcome) *outcome = ChainRepair{metTorn, dropped};
  set(table->count, count);
  seen.clear();
  seen.insert(kept.begin(), kept.end());
  // A replacement that made it into the chain wins over the row it replaces.
  for (uint8_t* row = FirstRow(table); row; row = NextRow(row)) {
    auto* head = reinterpret_cast<ImdbRowHead*>(row);
    if (!(head->flags & kRowReplacing)) continue;
    const uint32_t old = head->reserved;
    if (old != 0 && old != NodeOf(row) && seen.count(old) != 0) {
      seen.erase(old);
      UnlinkRow(table, RowAt(old));
      FreeRow(RowAt(old));
    }
    head->flags &= ~kRowReplacing;
    head->reserved = 0;
    changed = true;
  }
  if ((table->flags & kTableXml) && SettleXmlChanges(table)) changed = true;
  if (table->sideBlock != 0 && (table->sideBlock < 8 || !InUse(inUse, table->sideBlock - 8))) {
    table->sideBlock = 0;
    changed = true;
  }
  return changed;
}

void CImdbStoreBase::CutRowsPastLast(CImdbTable* table, const std::vector<uint32_t>& inUse,
                                     std::vector<uint32_t>& cut) {
  if ((table->flags & kTableXml) || table->first == 0 || table->last == 0 || table->count == 0) return;
  const auto whole = [&](uint32_t node) {
    return node >= 8 && node % 8 == 0 && node != table->sideBlock && InUse(inUse, node - 8) &&
           SizeOf(node - 8) >= 8 + kLinkSize + kRowHeader && RowHolds(table, node);
  };
  // No chain holds more rows than the heap has blocks.
  const uint64_t most = inUse.size();
  std::unordered_set<uint32_t> chain;
  uint32_t node = table->first;
  uint32_t previous = 0;
  while (true) {
    if (!whole(node) || At<uint32_t>(node)[1] != previous || !chain.insert(node).second ||
        chain.size() > std::min<uint64_t>(table->count, most))
      return;
    if (node == table->last) break;
    previous = node;
    node = At<uint32_t>(node)[0];
  }
  if (chain.size() != table->count) return;
  const uint32_t next = At<uint32_t>(node)[0];
  if (next == 0) return;
  // What lies behind ends where it leads back into the chain.
  std::unordered_set<uint32_t> behind;
  for (uint32_t at = next; behind.size() < most && chain.count(at) == 0 && whole(at) && behind.insert(at).second;
       at = At<uint32_t>(at)[0])
    cut.push_back(at);
  At<uint32_t>(node)[0] = 0;
  droppedRows_ += behind.size();
}

void CImdbStoreBase::KeepStrandedRuns(const std::vector<std::pair<CImdbTable*, ChainRepair>>& torn,
                                      const std::vector<CImdbTable*>& tables, const std::vector<uint32_t>& inUse,
                                      const std::vector<uint32_t>& cut) {
  // The order of an XML table's rows is its document: a run of nodes has no
  // place that could be told, so only SQL tables take runs.
  std::vector<std::pair<CImdbTable*, ChainRepair>> sql;
  for (const auto& entry : torn)
    if (!(entry.first->flags & kTableXml)) sql.push_back(entry);
  if (sql.empty()) return;
  // What a chain, a table record or a side block holds is nobody's stray.
  std::unordered_set<uint32_t> held;
  const auto hold = [&](const CImdbTable* table) {
    held.insert(ToOffset(table));
    held.insert(table->sideBlock);
    for (uint32_t node = table->first; node >= 8 && InUse(inUse, node - 8) && held.insert(node).second;)
      node = At<uint32_t>(node)[0];
  };
  for (const CImdbTable* table : tables) hold(table);
  held.insert(cut.begin(), cut.end());
  if (const uint32_t flux = Header()->tableInFlux;
      flux >= 8 && flux % 8 == 0 && InUse(inUse, flux - 8) && SizeOf(flux - 8) >= sizeof(CImdbTable) + 4)
    hold(At<CImdbTable>(flux));
  // Each stray whole row and the one torn table whose rows it fits (null
  // when it fits more than one).
  std::unordered_map<uint32_t, CImdbTable*> stray;
  std::vector<uint32_t> order;
  for (const uint32_t block : inUse) {
    const uint32_t node = block + 8;
    if (held.count(node) != 0 || SizeOf(block) < 8 + kLinkSize + kRowHeader) continue;
    for (const auto& [table, outcome] : sql) {
      if (!RowHolds(table, node)) continue;
      const auto [at, added] = stray.emplace(node, table);
      if (added) {
        order.push_back(node);
      } else {
        at->second = nullptr;
      }
    }
  }
  const auto strayOf = [&](uint32_t node) -> CImdbTable* {
    const auto at = stray.find(node);
    return at == stray.end() ? nullptr : at->second;
  };
  // A run starts at a row whose row before does not link forward to it; a
  // single row is what a GRAB held or a cut unlink left, and stays out.
  std::unordered_set<uint32_t> taken;
  std::unordered_map<const CImdbTable*, uint32_t> regained;
  for (const uint32_t head : order) {
    CImdbTable* table = strayOf(head);
    if (table == nullptr) continue;
    const uint32_t before = At<uint32_t>(head)[1];
    if (strayOf(before) == table && At<uint32_t>(before)[0] == head) continue;
    std::vector<uint32_t> run{head};
    taken.insert(head);
    for (uint32_t next = At<uint32_t>(head)[0];
         strayOf(next) == table && At<uint32_t>(next)[1] == run.back() && taken.insert(next).second;
         next = At<uint32_t>(next)[0])
      run.push_back(next);
    if (run.size() < 2) {
      taken.erase(head);
      continue;
    }
    // Linked from the front, as a chain's repair links, behind the last row.
    uint32_t last = table->last;
    for (const uint32_t node : run) {
      uint32_t* links = At<uint32_t>(node);
      links[0] = 0;
      links[1] = last;
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (last != 0) {
        At<uint32_t>(last)[0] = node;
      } else {
        table->first = node;
      }
      table->last = last = node;
    }
    table->count += static_cast<uint32_t>(run.size());
    regained[table] += static_cast<uint32_t>(run.size());
  }
  for (const auto& [table, outcome] : sql) {
    const auto at = regained.find(table);
    if (at != regained.end()) droppedRows_ -= std::min(at->second, outcome.dropped);
  }
}

bool CImdbStoreBase::SettleXmlChanges(CImdbTable* table) {
  // Every row of the chain is a whole block; a node row holds its fixed
  // slots, or it is left alone.
  const auto isNode = [&](const uint8_t* row) { return SizeOf(NodeOf(row) - 8) >= 8 + kLinkSize + kPositionSlot + 8; };
  std::vector<uint8_t*> rows;
  for (uint8_t* row = FirstRow(table); row; row = NextRow(row)) rows.push_back(row);
  std::unordered_map<uint32_t, size_t> at;
  for (size_t i = 0; i < rows.size(); ++i) at.emplace(NodeOf(rows[i]), i);
  std::vector<bool> doomed(rows.size(), false);
  bool changed = false;
  // The rows of the node at `i` that a deletion takes: its subtree, and the
  // node itself unless only the content goes (its own attributes stay then).
  const auto doomNode = [&](size_t i, bool contentOnly, size_t end) {
    if (!isNode(rows[i])) return;
    const int64_t level = NodeLevel(rows[i]);
    if (!contentOnly) doomed[i] = true;
    // An attribute has no subtree: the rows after it are its element's.
    if (IsAttributeNode(rows[i])) return;
    for (size_t j = i + 1; j < end && isNode(rows[j]) && BelowNode(rows[j], level); ++j)
      if (!(contentOnly && IsAttributeNode(rows[j]) && NodeLevel(rows[j]) == level)) doomed[j] = true;
  };
  // Marks the element whose children a change at `i` renumbers: the one
  // that an attribute belongs to, or the parent of an element (the top:
  // the table). Marked before the change is settled, so that a cut repair
  // still counts them.
  const auto markParent = [&](size_t i) {
    if (!isNode(rows[i])) return;
    const int64_t level = NodeLevel(rows[i]) - (IsAttributeNode(rows[i]) ? 0 : 1);
    if (level < 1) {
      table->flags |= kTableXmlRenumberTop;
      return;
    }
    for (size_t j = i; j-- > 0;) {
      if (!isNode(rows[j])) break;
      if (!IsAttributeNode(rows[j]) && NodeLevel(rows[j]) == level) {
        FlagsOf(rows[j]) |= kRowRenumber;
        return;
      }
    }
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const uint32_t flags = FlagsOf(rows[i]);
    if (!(flags & kRowNodesHead)) continue;
    size_t end = i + 1;
    while (end < rows.size() && (FlagsOf(rows[end]) & kRowNewNode) && !(FlagsOf(rows[end]) & kRowNodesHead)) ++end;
    changed = true;
    if (!(flags & kRowNodesIn)) {
      // Not all of them were linked: the change is undone.
      for (size_t j = i; j < end; ++j) doomed[j] = true;
      continue;
    }
    markParent(i);
    const auto old = at.find(reinterpret_cast<ImdbRowHead*>(rows[i])->reserved);
    if (old != at.end() && old->second != i) {
      if (flags & kRowNodesTakePlace) doomNode(old->second, false, rows.size());
      // The old content lies between the node and its new content.
      if ((flags & kRowNodesTakeContent) && old->second < i) doomNode(old->second, true, i);
    }
    for (size_t j = end; j-- > i;) {
      FlagsOf(rows[j]) &= ~(kRowNewNode | kRowNodesHead | kRowNodesTakePlace | kRowNodesTakeContent | kRowNodesIn);
      if (j == i) reinterpret_cast<ImdbRowHead*>(rows[i])->reserved = 0;
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const uint32_t flags = FlagsOf(rows[i]);
    if (doomed[i] || !(flags & (kRowDeleting | kRowDeletingContent))) continue;
    if (flags & kRowDeleting) markParent(i);
    doomNode(i, (flags & kRowDeleting) == 0, rows.size());
    FlagsOf(rows[i]) &= ~kRowDeletingContent;
    changed = true;
  }
  // A token that a cut change added and that no node uses goes, its key
  // first; the next token then takes the number after the highest left.
  std::unordered_set<int64_t> used;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!doomed[i] && isNode(rows[i]) && NodeLevel(rows[i]) != 0) used.insert(Slot(rows[i], kTokenSlot));
  bool tokensGone = false;
  int64_t lowestGone = table->lastToken;
  for (size_t i = 0; i < rows.size() && (FlagsOf(rows[i]) & kRowNewToken); ++i) {
    changed = true;
    if (isNode(rows[i]) && NodeLevel(rows[i]) == 0 && !used.count(Slot(rows[i], kTokenSlot))) {
      ForgetTokenKey(table, rows[i]);
      doomed[i] = true;
      tokensGone = true;
      lowestGone = std::min(lowestGone, Slot(rows[i], kTokenSlot));
    } else {
      FlagsOf(rows[i]) &= ~kRowNewToken;
    }
  }
  if (tokensGone) {
    int64_t highest = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (!doomed[i] && isNode(rows[i])) highest = std::max(highest, Slot(rows[i], kTokenSlot));
    // The numbers that the cut change took come back, no more.
    const int64_t before = lowestGone - 1;
    if (before >= highest && before < table->lastToken) table->lastToken = static_cast<uint32_t>(before);
  }
  // Last to first, so that a cut repair leaves each node heading what is
  // left of its subtree.
  for (size_t i = rows.size(); i-- > 0;) {
    if (!doomed[i]) continue;
    UnlinkRow(table, rows[i]);
    FreeRow(rows[i]);
  }
  // An element's POSITION is its rank among the elements of its name under
  // its parent; top elements count across the table.
  const auto renumber = [&](uint8_t* from, int64_t level) {
    std::unordered_map<int64_t, int64_t> seen;
    for (uint8_t* row = from; row; row = NextRow(row)) {
      if (!isNode(row)) break;
      if (level > 1 && !BelowNode(row, level - 1)) break;
      if (NodeLevel(row) != level || IsAttributeNode(row)) continue;
      const int64_t position = ++seen[Slot(row, kTokenSlot)];
      if (Slot(row, kPositionSlot) != position) std::memcpy(row + kPositionSlot, &position, sizeof position);
    }
  };
  if (table->flags & kTableXmlRenumberTop) {
    renumber(FirstRow(table), 1);
    table->flags &= ~kTableXmlRenumberTop;
    changed = true;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (doomed[i] || !(FlagsOf(rows[i]) & kRowRenumber)) continue;
    if (isNode(rows[i])) renumber(NextRow(rows[i]), NodeLevel(rows[i]) + 1);
    FlagsOf(rows[i]) &= ~kRowRenumber;
    changed = true;
  }
  return changed;
}

void CImdbStoreBase::UndoUnfinishedIndex(CImdbTable* table) {
  // Its keys went with the others; the definition goes before the record,
  // so that a repair cut off in between finds nothing more to undo.
  const uint32_t part = table->unfinishedIndexPart;
  switch (static_cast<ImdbUnfinishedIndex>(table->unfinishedIndex)) {
    case ImdbUnfinishedIndex::kNone:
      return;
    case ImdbUnfinishedIndex::kUniqueColumn:
      if (part < kMaxColumns) ClearBit(table->uniqueColumns, part);
      break;
    case ImdbUnfinishedIndex::kMultiColumn:
      if (part < kMaxColumns) ClearBit(table->multiColumns, part);
      break;
    case ImdbUnfinishedIndex::kCompositeUnique:
      if (part < kCompositeMasks) table->compositeUnique[part] = 0;
      break;
    case ImdbUnfinishedIndex::kCompositeMulti:
      if (part < kCompositeMasks) table->compositeMulti[part] = 0;
      break;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  RecordUnfinishedIndex(table, ImdbUnfinishedIndex::kNone, 0);
}

int CImdbStoreBase::RepairTable(CImdbTable* table, const std::vector<uint32_t>& inUse) {
  RepairChain(table, inUse);
  ++table->changeCount;
  ForgetEntries(table);
  // Every key that goes is followed only inside the trie's pools.
  BeginRepairing(inUse);
  if ((table->flags & kTableXml) && (table->flags & kTableXmlDeletingAll)) FinishDeletingAll(table);
  DropIndexes(table);
  repairing_ = false;
  UndoUnfinishedIndex(table);
  const bool xml = (table->flags & kTableXml) != 0;
  for (uint8_t* row = FirstRow(table); row;) {
    uint8_t* next = NextRow(row);
    int64_t level = 1;
    if (xml) std::memcpy(&level, row + kRowHeader, sizeof level);
    // The token rows of an XML table are not indexed.
    int code = 0;
    if (level != 0 && !IndexRow(row, table, &code)) {
      // Half of a cut-off change that the keys refuse, a second row under a
      // unique key among them, does not stay. Any other failure is lack of
      // room: every row stays, and the repair runs again later.
      if (code != 10 && code != 30) return code ? code : outOfMemoryCode_;
      UnlinkRow(table, row);
      FreeRow(row);
      ++droppedRows_;
    }
    row = next;
  }
  return 0;
}

const CImdbTable* CImdbStoreBase::DropTableInFlux(const std::vector<uint32_t>& inUse,
                                                  const std::function<bool(const CImdbTable*)>& catalogued) {
  const uint32_t offset = Header()->tableInFlux;
  if (offset == 0) return nullptr;
  if (offset < 8 || offset % 8 != 0 || !InUse(inUse, offset - 8) || SizeOf(offset - 8) < sizeof(CImdbTable) + 8 ||
      !ImdbRecordHolds(At<CImdbTable>(offset))) {
    Header()->tableInFlux = 0;
    return nullptr;
  }
  CImdbTable* table = At<CImdbTable>(offset);
  if (catalogued(table)) {
    Header()->tableInFlux = 0;
    return nullptr;
  }
  const std::string upper = RecordName(table);
  if (upper.empty() || FindTableRecord(upper.c_str()) != table) {
    // Its name leads elsewhere or nowhere: nothing reaches the record, and
    // the sweep gives it back.
    Header()->tableInFlux = 0;
    return nullptr;
  }
  RepairChain(table, inUse);
  BeginRepairing(inUse);
  DropTableRecord(upper.c_str());
  repairing_ = false;
  Header()->tableInFlux = 0;
  return table;
}

bool CImdbStoreBase::PoolBlocks(uint32_t records, uint32_t bytes, const std::vector<uint32_t>& inUse,
                                std::vector<uint32_t>& blocks, std::vector<uint32_t>& recordBlocks) const {
  std::unordered_set<uint32_t> seen;
  for (uint32_t record = records; record != 0;) {
    if (record < 8 || record % 8 != 0 || !InUse(inUse, record - 8) || SizeOf(record - 8) < kRecordBytes + 4 ||
        !seen.insert(record).second)
      return false;
    const uint32_t* words = At<uint32_t>(record);
    const uint32_t block = words[0];
    if (block < 8 || block % 8 != 0 || !InUse(inUse, block - 8) || SizeOf(block - 8) < bytes + 4) return false;
    blocks.push_back(block);
    recordBlocks.push_back(record);
    record = words[1];
  }
  return true;
}

void CImdbStoreBase::WalkTrie(uint32_t* link, std::string key, const std::vector<uint32_t>& pools,
                              std::vector<bool>& reached,
                              const std::function<void(const std::string&, uint32_t)>& terminal) {
  // The equal subtree of a node is walked right after it, then its lower
  // and its higher side, so that the key so far is the bytes of the equal
  // steps above; a node that two links reach keeps the first in that order.
  struct Step {
    uint32_t* link;
    size_t depth;
  };
  const size_t base = key.size();
  std::vector<Step> pending{{link, base}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    const uint32_t offset = *step.link;
    if (offset == 0) continue;
    const int64_t slot = SlotOf(pools, offset, kNodesPerBlock, sizeof(ImdbTrieNode));
    if (slot < 0 || reached[static_cast<size_t>(slot)] || step.depth >= base + kMaxKeyLength) {
      *step.link = 0;
      continue;
    }
    reached[static_cast<size_t>(slot)] = true;
    ImdbTrieNode* node = Node(offset);
    key.resize(step.depth);
    pending.push_back({&node->higher, step.depth});
    pending.push_back({&node->lower, step.depth});
    if (node->splitChar == 0) {
      terminal(key, offset);
    } else {
      key.push_back(static_cast<char>(node->splitChar));
      pending.push_back({&node->equal, step.depth + 1});
    }
  }
}

void CImdbStoreBase::WalkNames(const std::vector<uint32_t>& inUse, const std::vector<uint32_t>& pools,
                               std::vector<bool>& reached, std::vector<CImdbTable*>& tables,
                               std::vector<std::pair<std::string, uint32_t>>* strays) {
  for (uint32_t first = 1; first < kTrieRoots; ++first) {
    WalkTrie(&Roots()->roots[first], std::string(1, static_cast<char>(first)), pools, reached,
             [&](const std::string& key, uint32_t terminator) {
               const uint32_t value = Node(terminator)->equal;
               const bool record = value >= 8 && value % 8 == 0 && InUse(inUse, value - 8) &&
                                   SizeOf(value - 8) >= sizeof(CImdbTable) + 4 &&
                                   ImdbRecordHolds(At<CImdbTable>(value));
               if (record && RecordName(At<CImdbTable>(value)) == key &&
                   ImdbCatalogShapeHolds(At<CImdbTable>(value), key.c_str())) {
                 tables.push_back(At<CImdbTable>(value));
               } else if (strays && key.find('.') == std::string::npos) {
                 strays->emplace_back(key, record ? value : 0);
               }
             });
  }
}

std::vector<CImdbTable*> CImdbStoreBase::NamedTables(const std::vector<uint32_t>& inUse) {
  std::vector<CImdbTable*> tables;
  std::vector<uint32_t> pools;
  std::vector<uint32_t> records;
  if (!PoolBlocks(Roots()->nodeBlocks, kNodeBlockBytes, inUse, pools, records)) return tables;
  std::sort(pools.begin(), pools.end());
  std::vector<bool> reached(pools.size() * kNodesPerBlock);
  std::vector<std::pair<std::string, uint32_t>> strays;
  WalkNames(inUse, pools, reached, tables, &strays);
  // A table name (the only keys without a dot) that leads to no record of
  // that name is what a cut-off rename left. A rename cut while it wrote the
  // record's name leaves a name that no key holds: the record takes the
  // first of the names that lead to it, which is its old or its new name,
  // before the others go.
  std::unordered_set<uint32_t> named;
  for (const CImdbTable* table : tables) named.insert(ToOffset(table));
  std::sort(strays.begin(), strays.end());
  // The record's bytes begin with the new name, as it was written, once
  // they are all in: that name, in its own letters, is taken first.
  const auto written = [&](const CImdbTable* table, const std::string& key) {
    char upper[kNameSize];
    return ImdbUpperName(table->name, static_cast<uint32_t>(key.size()), upper) && key == upper;
  };
  for (const bool fromBytes : {true, false}) {
    for (const auto& [key, record] : strays) {
      if (record == 0 || named.count(record) != 0 || key.size() >= kNameSize) continue;
      CImdbTable* table = At<CImdbTable>(record);
      // Only a marked record with a name is one that a rename was changing.
      if (table->changeMark == 0 || RecordName(table).empty()) continue;
      if (fromBytes && !written(table, key)) continue;
      char name[kNameSize] = {};
      std::memcpy(name, fromBytes ? table->name : key.data(), key.size());
      std::memcpy(table->name, name, kNameSize);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      named.insert(record);
      tables.push_back(table);
    }
  }
  for (const auto& [key, record] : strays)
    if (!(record != 0 && RecordName(At<CImdbTable>(record)) == key)) TrieDelete(key.c_str());
  return tables;
}

void CImdbStoreBase::BeginRepairing(const std::vector<uint32_t>& inUse) {
  repairing_ = true;
  repairNodePools_.clear();
  repairEntryPools_.clear();
  std::vector<uint32_t> records;
  if (!PoolBlocks(Roots()->nodeBlocks, kNodeBlockBytes, inUse, repairNodePools_, records)) repairNodePools_.clear();
  if (!PoolBlocks(Roots()->entryBlocks, kEntryBlockBytes, inUse, repairEntryPools_, records)) repairEntryPools_.clear();
  std::sort(repairNodePools_.begin(), repairNodePools_.end());
  std::sort(repairEntryPools_.begin(), repairEntryPools_.end());
}

bool CImdbStoreBase::InRepairPool(uint32_t offset, bool entry) const {
  return entry ? SlotOf(repairEntryPools_, offset, kEntriesPerBlock, sizeof(ImdbIndexEntry)) >= 0
               : SlotOf(repairNodePools_, offset, kNodesPerBlock, sizeof(ImdbTrieNode)) >= 0;
}

bool CImdbStoreBase::TrieCanBeWalked(const std::vector<uint32_t>& inUse) const {
  const uint32_t roots = Header()->rootsOffset;
  if (roots < 8 || roots % 8 != 0 || !InUse(inUse, roots - 8) || SizeOf(roots - 8) < sizeof(ImdbTrieRoots) + 4)
    return false;
  std::vector<uint32_t> pools;
  std::vector<uint32_t> records;
  return PoolBlocks(Roots()->nodeBlocks, kNodeBlockBytes, inUse, pools, records) &&
         PoolBlocks(Roots()->entryBlocks, kEntryBlockBytes, inUse, pools, records);
}

uint32_t CImdbStoreBase::SweepUnreachable(const std::vector<uint32_t>& inUse) {
  ImdbSharedHeader* header = Header();
  if (header->rootsOffset < 8 || !InUse(inUse, header->rootsOffset - 8)) return 0;
  std::vector<uint32_t> nodePools;
  std::vector<uint32_t> entryPools;
  std::vector<uint32_t> records;
  if (!PoolBlocks(Roots()->nodeBlocks, kNodeBlockBytes, inUse, nodePools, records) ||
      !PoolBlocks(Roots()->entryBlocks, kEntryBlockBytes, inUse, entryPools, records))
    return 0;
  std::vector<uint32_t> kept{header->rootsOffset - 8};
  for (const std::vector<uint32_t>* list : {&nodePools, &entryPools, &records})
    for (const uint32_t payload : *list) kept.push_back(payload - 8);
  std::sort(nodePools.begin(), nodePools.end());
  std::sort(entryPools.begin(), entryPools.end());

  // The nodes that keys lead through, and the records that names lead to.
  std::vector<CImdbTable*> tables;
  std::vector<bool> nodeReached(nodePools.size() * kNodesPerBlock);
  WalkNames(inUse, nodePools, nodeReached, tables);
  if (const uint32_t flux = header->tableInFlux;
      flux >= 8 && flux % 8 == 0 && InUse(inUse, flux - 8) && SizeOf(flux - 8) >= sizeof(CImdbTable) + 4)
    tables.push_back(At<CImdbTable>(flux));

  // The entries of every multi-value list, and each table's blocks.
  std::vector<bool> entryReached(entryPools.size() * kEntriesPerBlock);
  std::unordered_set<uint32_t> seenTables;
  for (CImdbTable* table : tables) {
    if (!seenTables.insert(ToOffset(table)).second) continue;
    kept.push_back(ToOffset(table) - 8);
    if (table->sideBlock >= 8 && InUse(inUse, table->sideBlock - 8)) kept.push_back(table->sideBlock - 8);
    std::unordered_set<uint32_t> seenRows;
    for (uint32_t node = table->first; node >= 8 && InUse(inUse, node - 8) && seenRows.insert(node).second;
         node = At<uint32_t>(node)[0])
      kept.push_back(node - 8);
    const size_t tagLength = strnlen(table->keyTag, sizeof table->keyTag);
    if (tagLength == 0 || tagLength == sizeof table->keyTag) continue;
    for (const char* kind : {".M", ".SM"}) {
      const std::string prefix = std::string(table->keyTag, tagLength) + kind;
      const uint32_t subtree = WalkPrefix(prefix.c_str());
      if (subtree == 0) continue;
      std::vector<uint32_t> heads;
      CollectValues(subtree, heads);
      for (const uint32_t head : heads) {
        for (uint32_t entry = head; entry != 0;) {
          const int64_t slot = SlotOf(entryPools, entry, kEntriesPerBlock, sizeof(ImdbIndexEntry));
          if (slot < 0 || entryReached[static_cast<size_t>(slot)]) break;
          entryReached[static_cast<size_t>(slot)] = true;
          uint32_t& next = Entry(entry)->next;
          if (next != 0 && SlotOf(entryPools, next, kEntriesPerBlock, sizeof(ImdbIndexEntry)) < 0) next = 0;
          entry = next;
        }
      }
    }
  }

  for (const uint32_t block : KeepLiveTakenRows(inUse)) kept.push_back(block);

  // Every slot that nothing reaches is free, and nothing else.
  ImdbTrieRoots* roots = Roots();
  roots->freeNodes = 0;
  for (size_t pool = nodePools.size(); pool-- > 0;) {
    for (uint32_t i = kNodesPerBlock; i-- > 0;) {
      if (nodeReached[pool * kNodesPerBlock + i]) continue;
      const uint32_t node = nodePools[pool] + i * static_cast<uint32_t>(sizeof(ImdbTrieNode));
      *Node(node) = ImdbTrieNode{};
      Node(node)->equal = roots->freeNodes;
      roots->freeNodes = node;
    }
  }
  roots->freeEntries = 0;
  for (size_t pool = entryPools.size(); pool-- > 0;) {
    for (uint32_t i = kEntriesPerBlock; i-- > 0;) {
      if (entryReached[pool * kEntriesPerBlock + i]) continue;
      const uint32_t entry = entryPools[pool] + i * static_cast<uint32_t>(sizeof(ImdbIndexEntry));
      *Entry(entry) = ImdbIndexEntry{0, 0, roots->freeEntries};
      roots->freeEntries = entry;
    }
  }
  entryOf_.Clear();

  // Heap blocks that nothing reaches go back.
  std::sort(kept.begin(), kept.end());
  uint32_t freed = 0;
  for (const uint32_t block : inUse) {
    if (std::binary_search(kept.begin(), kept.end(), block)) continue;
    Free(Base() + block + 8);
    ++freed;
  }
  return freed;
}

std::vector<uint32_t> CImdbStoreBase::KeepLiveTakenRows(const std::vector<uint32_t>& inUse) {
  std::vector<uint32_t> kept;
  const auto wholeBlock = [&](uint32_t payload, uint32_t bytes) {
    return payload >= 8 && payload % 8 == 0 && InUse(inUse, payload - 8) && SizeOf(payload - 8) >= bytes + 4;
  };
  std::unordered_set<uint32_t> seen;
  uint32_t* link = &Roots()->roots[kTakenRoot];
  while (*link != 0) {
    const uint32_t offset = *link;
    if (!wholeBlock(offset, sizeof(ImdbTakenRecord)) || !seen.insert(offset).second) {
      *link = 0;
      break;
    }
    auto* record = At<ImdbTakenRecord>(offset);
    const int64_t owner = record->owner;
    if (owner != ::getpid() && !ProcessRuns(owner)) {
      // Unlisted, the record and its rows are what nothing reaches.
      *link = record->next;
      continue;
    }
    kept.push_back(offset - 8);
    uint32_t count = 0;
    uint32_t* rowLink = &record->first;
    while (*rowLink != 0) {
      const uint32_t node = *rowLink;
      if (!wholeBlock(node, kLinkSize + kRowHeader) || !seen.insert(node).second) {
        *rowLink = 0;
        break;
      }
      kept.push_back(node - 8);
      ++count;
      rowLink = At<uint32_t>(node);
    }
    record->count = count;
    link = &record->next;
  }
  return kept;
}

void CImdbStoreBase::ClearChangeMarks() {
  for (const uint32_t offset : marked_) {
    auto* table = At<CImdbTable>(offset);
    // Only a record that its name still leads to is a table of this store.
    if (table->changeMark == kUnrepairedMark) continue;
    const std::string upper = RecordName(table);
    if (upper.empty() || FindTableRecord(upper.c_str()) != table) continue;
    if (table->flags & kTableXml) SettleNewTokens(table);
    table->changeMark = 0;
  }
  marked_.clear();
}

}  // namespace vexo::imdb
