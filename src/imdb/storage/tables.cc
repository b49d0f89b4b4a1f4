// Table records, their row chains, token rows and row building and changes.

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "imdb/storage/store_base.h"

namespace vexo::imdb {
namespace {

constexpr uint32_t kTrimThreshold = 1024 * 1024;

ImdbRowHead* Head(uint8_t* row) { return reinterpret_cast<ImdbRowHead*>(row); }

ImdbStorageClass ClassOf(const CImdbTable* table, uint32_t column) {
  return static_cast<ImdbStorageClass>(table->storageClass[column]);
}

// Copies through memcpy because the offset need not be aligned and the bytes hold other types as
// well. ReadInt mirrors it.
void WriteInt(uint8_t* row, uint32_t offset, int64_t value) { std::memcpy(row + offset, &value, 8); }

int64_t ReadInt(const uint8_t* row, uint32_t offset) {
  int64_t value;
  std::memcpy(&value, row + offset, 8);
  return value;
}

// The entry of an update: unchanged, set to NULL, or a new value.
bool SetsNull(const ImdbValueEntry& entry) { return entry.nullMarker == 1 && entry.length <= 1; }
// An entry with nullMarker 1 and length 0 or 1 asks for NULL, while length 0 without that marker
// leaves the column as it is. So an update entry of length 0 cannot by itself store an empty
// string: UpdateRow passes over it.
bool Unchanged(const ImdbValueEntry& entry) { return entry.length == 0 && !SetsNull(entry); }

// Each column that is not boolean owns an 8-byte slot; booleans live in the bit sets of the row
// head. An integer, a boolean and a character column thus need 2 slots, 16 bytes.
uint32_t SlotCount(const CImdbTable* table) {
  uint32_t slots = 0;
  for (uint32_t c = 0; c < table->columnCount; ++c)
    if (ClassOf(table, c) != ImdbStorageClass::kBoolean) ++slots;
  return slots;
}

}  // namespace

// Lays out an empty image: the header is cleared, given its starting offsets, and then InitTrie
// makes the first allocations. Whatever the header held before is lost. Returns 0, or the
// out-of-memory code when the dictionary cannot be set up.
int CImdbStoreBase::InitImage(uint32_t mappingSize) {
  ImdbSharedHeader* header = Header();
  std::memset(header, 0, kHeaderSize);
  header->breakBase = -1;
  header->trimThreshold = kTrimThreshold;
  header->mappingSize = mappingSize;
  header->top = header->bin0Prev = 32;
  // Both links of a bin start at the same offset, 32 + 8 * bin: bin 1 gets 40 and bin 2 gets 48.
  // Bin 0 has no pair in this array; its two links are top and bin0Prev, set to 32 above.
  for (uint32_t bin = 1; bin < kBinCount; ++bin) header->bins[bin - 1][0] = header->bins[bin - 1][1] = 32 + 8 * bin;
  // Nothing is handed out yet, so the used part of the image ends right behind the header.
  header->lowestBreak = header->breakOffset = kHeaderSize;
  return InitTrie();
}

// Needs a header that InitImage has already filled. The root block is zeroed before the header
// points to it, so no root starts with a stray offset.
int CImdbStoreBase::InitTrie() {
  ImdbSharedHeader* header = Header();
  entryOf_.Clear();
  void* roots = Alloc(sizeof(ImdbTrieRoots));
  if (!roots) return outOfMemoryCode_;
  std::memset(roots, 0, sizeof(ImdbTrieRoots));
  header->rootsOffset = ToOffset(roots);
  if (GrowNodePool() != 0 || GrowEntryPool() != 0) return outOfMemoryCode_;
  return 0;
}

// Makes the record, enters its name and gives it a side row, undoing the earlier steps when a
// later one fails. On failure it returns null with the reason in *error. The name has to arrive in
// upper case already, since it is used as the key unchanged.
CImdbTable* CImdbStoreBase::CreateTableRecord(const char* upperName, int* error) {
  void* block = Alloc(sizeof(CImdbTable));
  if (!block) {
    *error = outOfMemoryCode_;
    return nullptr;
  }
  // The record is whole and named before its name leads to it.
  auto* table = static_cast<CImdbTable*>(block);
  std::memset(table, 0, sizeof(CImdbTable));
  // The record was zeroed and one byte is held back, so a name that is cut here still ends in a
  // zero.
  std::strncpy(table->name, upperName, kNameSize - 1);
  SetTableInFlux(table);
  const int inserted = TrieInsert(upperName, ToOffset(table));
  if (inserted != 0) {
    ClearTableInFlux(table);
    ForgetMarked(table);
    Free(block);
    *error = inserted == 10 ? 108 : inserted;
    return nullptr;
  }
  void* side = Alloc(kSideBlockSize);
  if (!side) {
    // The name goes before the block is freed, so that a lookup cannot lead to released memory.
    TrieDelete(upperName);
    ClearTableInFlux(table);
    ForgetMarked(table);
    Free(block);
    *error = outOfMemoryCode_;
    return nullptr;
  }
  // The row that an outer join puts where a table has no partner: all NULL.
  std::memset(side, 0, kSideBlockSize);
  // Sets 32 bytes, 256 bits, to ones from byte 8 of the row, which itself begins kLinkSize into
  // the block. The values stay zero.
  std::memset(static_cast<uint8_t*>(side) + kLinkSize + 8, 0xFF, 32);
  table->sideBlock = ToOffset(side);
  return table;
}

// Empties the chain without touching index entries or token keys; the callers drop those
// themselves.
void CImdbStoreBase::FreeRowBlocks(CImdbTable* table) {
  MarkChanging(table);
  ++table->changeCount;
  // Each row leaves the chain before its block is freed, so a chain cut off
  // anywhere holds whole rows only.
  for (uint8_t* row = FirstRow(table); row;) {
    uint8_t* next = NextRow(row);
    table->first = next ? NodeOf(next) : 0;
    if (next) {
      Links(next)[1] = 0;
    } else {
      table->last = 0;
    }
    if (table->count) --table->count;
    // Keeps the compiler from moving the chain updates past the release of the block. It is a
    // fence for the compiler and orders nothing between processors.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Free(row - kLinkSize);
    row = next;
  }
  table->first = table->last = table->count = 0;
}

// Returns 1 when a table was dropped and 0 when the name is not known, which is no error. The
// keyTag and the flags are read from the record, so the record itself is freed last.
int CImdbStoreBase::DropTableRecord(const char* upperName) {
  CImdbTable* table = FindTableRecord(upperName);
  if (!table) return 0;
  MarkChanging(table);
  uint8_t* side = At<uint8_t>(table->sideBlock);
  // The offset is cleared before the block goes, so an interrupted drop leaves no reference to a
  // freed side row.
  table->sideBlock = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Free(side);
  if (table->flags & kTableXml) TrieDeletePrefix((std::string(table->keyTag) + ".T.").c_str(), false);
  ForgetEntries(table);
  FreeRowBlocks(table);
  DropIndexes(table);
  TrieDelete(upperName);
  ClearTableInFlux(table);
  ForgetMarked(table);
  // A table made later may take the record's place.
  keyOrders_.clear();
  Free(table);
  return 1;
}

// A row pointer lies kLinkSize behind the start of its block, with the two chain links in front of
// it. Such a pointer must therefore go back through FreeRow, or through Free after the same
// subtraction.
uint8_t* CImdbStoreBase::AllocRow(uint32_t rowBytes) {
  auto* block = static_cast<uint8_t*>(Alloc(rowBytes + kLinkSize));
  return block ? block + kLinkSize : nullptr;
}

void CImdbStoreBase::FreeRow(uint8_t* row) {
  if (row) Free(row - kLinkSize);
}

// Works on offsets, with 0 for "none". The list is three adjacent words: first, last and count, so
// a caller passing &table->first relies on last and count following it in the record. With after =
// 0 the node goes to the front. Putting B behind a lone A gives B the links 0 and A, makes B the
// next of A and the last of the list, and raises the count from 1 to 2.
void CImdbStoreBase::ListInsert(uint32_t* list, uint32_t node, uint32_t after) {
  uint32_t* links = At<uint32_t>(node);
  const uint32_t next = after ? At<uint32_t>(after)[0] : list[0];
  links[0] = next;
  links[1] = after;
  if (after) {
    At<uint32_t>(after)[0] = node;
  } else {
    list[0] = node;
  }
  if (next) {
    At<uint32_t>(next)[1] = node;
  } else {
    list[1] = node;
  }
  ++list[2];
}

// The node must be in this list: nothing here checks it, and the count drops in either case. Its
// links are zeroed, so a caller that walks the chain has to fetch the next row first.
uint32_t CImdbStoreBase::ListUnlink(uint32_t* list, uint32_t node) {
  uint32_t* links = At<uint32_t>(node);
  if (links[1]) {
    At<uint32_t>(links[1])[0] = links[0];
  } else {
    list[0] = links[0];
  }
  if (links[0]) {
    At<uint32_t>(links[0])[1] = links[1];
  } else {
    list[1] = links[1];
  }
  links[0] = links[1] = 0;
  --list[2];
  return node;
}

// Without a row to follow, the new row goes behind the last one. In an empty table last is 0,
// which ListInsert takes as the front.
void CImdbStoreBase::LinkRow(CImdbTable* table, uint8_t* row, uint8_t* after) {
  MarkChanging(table);
  ++table->changeCount;
  ListInsert(&table->first, NodeOf(row), after ? NodeOf(after) : table->last);
}

// Token rows enter here, which keeps them ahead of rows that LinkRow appends. SettleNewTokens,
// DropTokenRows and FinishDeletingAll depend on that order.
void CImdbStoreBase::LinkRowFirst(CImdbTable* table, uint8_t* row) {
  MarkChanging(table);
  ++table->changeCount;
  ListInsert(&table->first, NodeOf(row), 0);
}

void CImdbStoreBase::UnlinkRow(CImdbTable* table, uint8_t* row) {
  MarkChanging(table);
  ++table->changeCount;
  ListUnlink(&table->first, NodeOf(row));
}

namespace {

// Puts the table's own tag in front, so equal names in two tables get separate keys. With the tag
// K the name ITEM becomes K.T.ITEM, and dropping the prefix K.T. removes the names of that table
// together.
void TokenKey(std::string& key, const CImdbTable* table, const char* name, uint32_t length) {
  key.assign(table->keyTag);
  key += ".T.";
  key.append(name, length);
}

}  // namespace

// Returns the number of a name, adding a row when the name is new; 0 means failure or a name that
// cannot be a key. Names holding a zero byte are refused because the dictionary takes C strings
// and would see just the part before it. Upper-casing covers the letters a to z alone.
uint32_t CImdbStoreBase::AddTokenRow(CImdbTable* table, const char* name, uint32_t length, bool upperCase) {
  if (length == 0 || std::memchr(name, 0, length)) return 0;
  std::string text(name, length);
  if (upperCase)
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string key;
  TokenKey(key, table, text.data(), length);
  if (key.size() > kMaxKeyLength) return 0;
  if (const uint32_t known = TrieFind(key.c_str())) return known;
  // The row is linked before its key goes in, so that a cut leaves no key
  // of a token without a row; a shared table's new token rows are flagged
  // until the change that wanted them is in.
  const uint32_t rowBytes = 128 + CharacterAreaSize(length);
  uint8_t* row = AllocRow(rowBytes);
  if (!row) return 0;
  const uint32_t token = table->lastToken + 1;
  std::memset(row, 0, rowBytes);
  WriteInt(row, 80, token);
  // Character slots hold the offset of their area, which is a 4-byte length and then the text.
  // Here the slot at 96 leads to the one-character text "0" at 120, and the slot at 104 to the
  // name at 128. A name of 4 bytes fills 132 to 135, with the zeroed byte at 136 behind it.
  WriteInt(row, 96, 120);
  const uint32_t one = 1;
  std::memcpy(row + 120, &one, 4);
  row[124] = '0';
  WriteInt(row, 104, 128);
  std::memcpy(row + 128, &length, 4);
  std::memcpy(row + 132, text.data(), length);
  // DropTokenRows takes this null bit, together with a zero at offset 72, as the sign of a token
  // row.
  if (table->flags & kTableXmlTouched) SetBit(Head(row)->nullBits, 5);
  MarkChanging(table);
  if (changeMark_ != 0) Head(row)->flags |= kRowNewToken;
  LinkRowFirst(table, row);
  table->lastToken = token;
  if (TrieInsert(key.c_str(), token) != 0) {
    // Without its key the row could not be found by name, so row and number are both taken back
    // and the next attempt gets the same number.
    UnlinkRow(table, row);
    FreeRow(row);
    table->lastToken = token - 1;
    return 0;
  }
  return token;
}

// New token rows are put at the front, so the flagged ones form a run there and the walk can stop
// at the first row without the flag.
void CImdbStoreBase::SettleNewTokens(CImdbTable* table) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (uint8_t* row = FirstRow(table); row && (Head(row)->flags & kRowNewToken); row = NextRow(row))
    Head(row)->flags &= ~kRowNewToken;
}

// Removes the key but leaves the row alone. The key must still lead to this row's number: if the
// name has since been entered for another row, that entry stays.
void CImdbStoreBase::ForgetTokenKey(const CImdbTable* table, const uint8_t* row) {
  const int64_t at = ReadInt(row, 104);
  if (at <= 0) return;
  uint32_t length = 0;
  std::memcpy(&length, row + at, 4);
  std::string key;
  TokenKey(key, table, reinterpret_cast<const char*>(row + at + 4), length);
  if (key.size() <= kMaxKeyLength && TrieFind(key.c_str()) == static_cast<uint32_t>(ReadInt(row, 80)))
    TrieDelete(key.c_str());
}

// Returns 0 for an unknown name. The case is not changed here, so the name must be spelled as it
// was stored.
uint32_t CImdbStoreBase::FindToken(const CImdbTable* table, const char* name, uint32_t length) const {
  if (length == 0) return 0;
  std::string key;
  TokenKey(key, table, name, length);
  // The dictionary lookup would stop at a zero byte, and a name such as AB, zero, C would wrongly
  // find AB.
  if (key.size() > kMaxKeyLength || key.find('\0') != std::string::npos) return 0;
  return TrieFind(key.c_str());
}

// Removes the run of token rows at the head of the chain, ending at the first row that does not
// look like one. The next row is fetched up front because unlinking clears the links and freeing
// ends the row.
void CImdbStoreBase::DropTokenRows(CImdbTable* table) {
  std::string key;
  for (uint8_t* row = FirstRow(table); row;) {
    if (ReadInt(row, 72) != 0 || !TestBit(Head(row)->nullBits, 5)) break;
    uint8_t* next = NextRow(row);
    // The name's dictionary entry goes with its row.
    const int64_t at = ReadInt(row, 104);
    if (at) {
      uint32_t length;
      std::memcpy(&length, row + at, 4);
      TokenKey(key, table, reinterpret_cast<const char*>(row + at + 4), length);
      if (key.size() <= kMaxKeyLength) TrieDelete(key.c_str());
    }
    UnlinkRow(table, row);
    FreeRow(row);
    row = next;
  }
}

// Notes in the new row which row it stands in for. This has to happen before the new row is
// linked: between linking it and unlinking the old one both are in the chain, and the flag tells
// them apart.
void CImdbStoreBase::BeginReplacing(uint8_t* fresh, const uint8_t* old) const {
  Head(fresh)->reserved = NodeOf(old);
  Head(fresh)->flags |= kRowReplacing;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Call it once the old row is unlinked and freed, as UpdateRow does. The flag is cleared ahead of
// the offset it gives meaning to.
void CImdbStoreBase::EndReplacing(uint8_t* fresh) const {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Head(fresh)->flags &= ~kRowReplacing;
  Head(fresh)->reserved = 0;
}

// Flags a row before it is linked as part of a group of new nodes. The head of the group also
// carries the row it displaces, if there is one, and the takes flag that says how. For other rows,
// and for a head without an old row, takes is ignored. EndNewNodes clears just the two
// kRowNodesTake flags, so takes should be one of these.
void CImdbStoreBase::BeginNewNode(CImdbTable* table, uint8_t* fresh, bool head, const uint8_t* old, uint32_t takes) {
  MarkChanging(table);
  Head(fresh)->reserved = head && old ? NodeOf(old) : 0;
  Head(fresh)->flags |= kRowNewNode | (head ? kRowNodesHead | (old ? takes : 0u) : 0u);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Marks the group as complete first and then settles the token rows made for it, so that a cut in
// between leaves tokens flagged under a head that already counts as complete.
void CImdbStoreBase::NodesIn(CImdbTable* table, uint8_t* head) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Head(head)->flags |= kRowNodesIn;
  SettleNewTokens(table);
}

void CImdbStoreBase::EndNewNodes(uint8_t* head) {
  // The head is settled last, so that a cut in between leaves it heading
  // what is still flagged.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A group runs from its head through the following flagged rows, and the next head starts
  // another group, which is left alone.
  for (uint8_t* row = NextRow(head); row && (Head(row)->flags & kRowNewNode) && !(Head(row)->flags & kRowNodesHead);
       row = NextRow(row))
    Head(row)->flags &= ~kRowNewNode;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Head(head)->flags &= ~(kRowNewNode | kRowNodesHead | kRowNodesTakePlace | kRowNodesTakeContent | kRowNodesIn);
  Head(head)->reserved = 0;
}

// Flags the node before its deletion starts. With contentOnly the node itself stays, and
// EndDeletingContent has to clear the flag afterwards.
void CImdbStoreBase::BeginDeletingNode(CImdbTable* table, uint8_t* node, bool contentOnly) {
  MarkChanging(table);
  Head(node)->flags |= contentOnly ? kRowDeletingContent : kRowDeleting;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void CImdbStoreBase::EndDeletingContent(uint8_t* node) const {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Head(node)->flags &= ~kRowDeletingContent;
}

// The flag sits on the parent whose children get new numbers, or on the table when parent is null
// and the top level is meant. EndRenumber must get the same parent, or the flag stays set.
void CImdbStoreBase::BeginRenumber(CImdbTable* table, uint8_t* parent) {
  MarkChanging(table);
  if (parent) {
    Head(parent)->flags |= kRowRenumber;
  } else {
    table->flags |= kTableXmlRenumberTop;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void CImdbStoreBase::EndRenumber(CImdbTable* table, uint8_t* parent) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (parent) {
    Head(parent)->flags &= ~kRowRenumber;
  } else {
    table->flags &= ~kTableXmlRenumberTop;
  }
}

// Builds a row in two passes, one for the size and one for the values, then indexes and links it.
// With keepCounter a counter value is copied as given, which a rebuild needs; otherwise it may be
// drawn from or raise lastValue. The result goes to the end of the chain, also when it replaces a
// row. On failure it returns null and nothing is linked.
uint8_t* CImdbStoreBase::BuildRow(CImdbTable* table, const ImdbValueEntry* values, bool keepCounter, int* error,
                                  const uint8_t* replaces) {
  MarkChanging(table);
  const uint32_t columns = table->columnCount;
  uint32_t size = kRowHeader + 8 * SlotCount(table);
  for (uint32_t c = 0; c < columns; ++c) {
    // The sum is formed in 64 bits and checked at each column, so adding up the areas cannot wrap
    // the 32-bit size.
    const uint64_t grown =
        uint64_t{size} + (ClassOf(table, c) == ImdbStorageClass::kCharacter ? CharacterAreaSize(values[c].length)
                          : ClassOf(table, c) == ImdbStorageClass::kBinary  ? BinaryAreaSize(values[c].length)
                                                                            : 0);
    if (grown > 0x7FFF0000u) {
      *error = outOfMemoryCode_;
      return nullptr;
    }
    size = static_cast<uint32_t>(grown);
  }
  uint8_t* row = AllocRow(size);
  if (!row) {
    *error = outOfMemoryCode_;
    return nullptr;
  }
  // Clears the head and the slots alone, so a NULL column keeps a zero slot, which NeedsRebuild
  // reads as "no area". The areas behind are written value by value.
  std::memset(row, 0, kRowHeader + 8 * SlotCount(table));
  const uint32_t savedCounter = table->lastValue;
  uint32_t area = kRowHeader + 8 * SlotCount(table);
  ImdbRowHead* head = Head(row);
  for (uint32_t c = 0; c < columns; ++c) {
    const ImdbValueEntry& entry = values[c];
    const uint32_t slot = table->slotOffset[c];
    const ImdbStorageClass cls = ClassOf(table, c);
    if (cls == ImdbStorageClass::kCounter) {
      int64_t value = 0;
      if (keepCounter || !IsNullEntry(entry)) {
        if (entry.data && entry.length >= 8) std::memcpy(&value, entry.data, 8);
        // A loaded value only ever raises the counter.
        if (!keepCounter && static_cast<uint32_t>(value) > table->lastValue)
          table->lastValue = static_cast<uint32_t>(value);
      } else {
        // With lastValue at 7, a NULL entry gets 8. A loaded 20 would instead set lastValue to 20,
        // so the next row without a value gets 21, while a loaded 5 leaves it at 7.
        value = ++table->lastValue;
      }
      WriteInt(row, slot, value);
      continue;
    }
    const uint32_t areaSize = cls == ImdbStorageClass::kCharacter ? CharacterAreaSize(entry.length)
                              : cls == ImdbStorageClass::kBinary  ? BinaryAreaSize(entry.length)
                                                                  : 0;
    if (IsNullEntry(entry)) {
      SetBit(head->nullBits, c);
      // The first pass counted room for this entry whether NULL or not, so the position moves by
      // the same amount to keep both passes in step.
      area += areaSize;
      continue;
    }
    switch (cls) {
      case ImdbStorageClass::kInteger:
      case ImdbStorageClass::kDouble:
        std::memcpy(row + slot, entry.data, 8);
        break;
      case ImdbStorageClass::kCharacter:
      case ImdbStorageClass::kBinary:
        std::memcpy(row + area, &entry.length, 4);
        std::memcpy(row + area + 4, entry.data, entry.length);
        if (cls == ImdbStorageClass::kCharacter) row[area + 4 + entry.length] = 0;
        WriteInt(row, slot, area);
        area += areaSize;
        break;
      case ImdbStorageClass::kBoolean:
        // For a boolean the pointer itself is the value: non-null means true, and the byte it
        // points to is not read.
        if (entry.data) SetBit(head->boolBits, c);
        break;
      default:
        break;
    }
  }
  // Indexing comes before linking, so a refused key needs no unlinking: the counter goes back and
  // the row is freed.
  if (!IndexRow(row, table, error)) {
    table->lastValue = savedCounter;
    FreeRow(row);
    return nullptr;
  }
  if (replaces) BeginReplacing(row, replaces);
  LinkRow(table, row, nullptr);
  return row;
}

// Character and binary values are overwritten in place only when the length stays the same.
// Replacing a stored ABC by XYZ needs no new row, but ABCD does, and so does a change between NULL
// and a value. Columns of other classes fit their slot or bit and are skipped.
bool CImdbStoreBase::NeedsRebuild(const CImdbTable* table, const uint8_t* row, const ImdbValueEntry* values) const {
  const auto* head = reinterpret_cast<const ImdbRowHead*>(row);
  for (uint32_t c = 0; c < table->columnCount; ++c) {
    const ImdbStorageClass cls = ClassOf(table, c);
    if (cls != ImdbStorageClass::kCharacter && cls != ImdbStorageClass::kBinary) continue;
    const ImdbValueEntry& entry = values[c];
    const bool rowNull = TestBit(head->nullBits, c);
    if (SetsNull(entry) && !rowNull) return true;
    if (entry.length != 0 && rowNull) return true;
    if (entry.length != 0 && !SetsNull(entry)) {
      const int64_t at = ReadInt(row, table->slotOffset[c]);
      uint32_t stored = 0;
      if (at) std::memcpy(&stored, row + at, 4);
      if (!at || stored != entry.length) return true;
    }
  }
  return false;
}

// Tells whether an in-place update has to move index keys, which decides if UpdateRow pays for a
// backup.
bool CImdbStoreBase::TouchesIndex(const CImdbTable* table, const ImdbValueEntry* values) const {
  uint64_t composite = 0;
  for (uint32_t k = 0; k < kCompositeMasks; ++k) composite |= table->compositeMulti[k] | table->compositeUnique[k];
  for (uint32_t c = 0; c < table->columnCount; ++c) {
    if (!values[c].data && values[c].length == 0 && !SetsNull(values[c])) continue;
    if (TestBit(table->uniqueColumns, c) || TestBit(table->multiColumns, c)) return true;
    // The composite masks are 64 bits wide, so they can name columns 0 to 63; the bound also keeps
    // the shift within its defined range.
    if (c < 64 && ((composite >> c) & 1)) return true;
  }
  return false;
}

// Returns the row that now holds the values, which is a new address after a rebuild, and the
// rebuilt row stands at the end of the chain. Callers must go on with the returned pointer and
// fetch the next row beforehand. On null the old row is still in the table with its old values.
uint8_t* CImdbStoreBase::UpdateRow(uint8_t* row, CImdbTable* table, const ImdbValueEntry* values, int* error) {
  MarkChanging(table);
  if (row == SideRow(table)) return row;  // the NULL row of outer joins never changes
  ++table->changeCount;
  ImdbRowHead* head = Head(row);
  const uint32_t columns = table->columnCount;
  if (NeedsRebuild(table, row, values)) {
    // Scratch of the rebuild, kept between rows.
    thread_local std::vector<ImdbValueEntry> full;
    thread_local std::vector<uint8_t> bits;
    full.assign(values, values + columns);
    bits.assign(columns, 0);
    for (uint32_t c = 0; c < columns; ++c) {
      ImdbValueEntry& entry = full[c];
      // The columns that the update leaves alone are filled in from the old row, so BuildRow sees
      // a full set of values. The entries point into that row, which must therefore live until
      // BuildRow has copied them.
      if (!Unchanged(entry) || TestBit(head->nullBits, c)) continue;
      const uint32_t slot = table->slotOffset[c];
      switch (ClassOf(table, c)) {
        case ImdbStorageClass::kCharacter:
        case ImdbStorageClass::kBinary: {
          const int64_t at = ReadInt(row, slot);
          std::memcpy(&entry.length, row + at, 4);
          entry.data = row + at + 4;
          entry.nullMarker = 0;
          if (entry.length == 0) {  // an empty binary value keeps its room
            entry.length = 0;
          }
          break;
        }
        case ImdbStorageClass::kBoolean:
          // The address of a scratch byte serves as the non-null pointer that BuildRow reads as
          // true.
          entry.data = TestBit(head->boolBits, c) ? &bits[c] : nullptr;
          entry.length = 1;
          entry.nullMarker = 0;
          break;
        default:
          entry.data = row + slot;
          entry.length = 8;
          entry.nullMarker = 0;
          break;
      }
    }
    // The old keys go first, or an unchanged unique key would clash with the old row's own entry.
    // If the build fails, the old row is indexed again below.
    UnindexRow(row, table);
    uint8_t* fresh = BuildRow(table, full.data(), true, error, row);
    if (!fresh) {
      int ignored = 0;
      IndexRow(row, table, &ignored);
      return nullptr;
    }
    UnlinkRow(table, row);
    FreeRow(row);
    EndReplacing(fresh);
    return fresh;
  }

  const bool reindex = TouchesIndex(table, values);
  uint8_t* block = row - kLinkSize;
  // The block size is read from its chunk, which starts 8 bytes ahead. The backup spans the links
  // as well, so the row must not move in the chain until the backup is dropped.
  const uint32_t usable = SizeOf(ToOffset(block) - 8) - 4;
  // The row as it stood, for a key that the new values cannot enter.
  void* backup = nullptr;
  if (reindex) {
    backup = Alloc(usable);
    if (!backup) {
      *error = outOfMemoryCode_;
      return nullptr;
    }
    std::memcpy(backup, block, usable);
  }
  // Only the keys over changed columns move: the others stay where they are
  // in their lists, which keep the order of the chain.
  uint64_t changed[4] = {};
  for (uint32_t c = 0; c < columns; ++c)
    if (values[c].length != 0 || SetsNull(values[c])) SetBit(changed, c);
  // The old keys must be taken out while the row still holds the old values.
  if (reindex) UnindexRow(row, table, changed);
  for (uint32_t c = 0; c < columns; ++c) {
    const ImdbValueEntry& entry = values[c];
    if (entry.length == 0 && !SetsNull(entry)) continue;
    const uint32_t slot = table->slotOffset[c];
    const bool toNull = SetsNull(entry);
    switch (ClassOf(table, c)) {
      case ImdbStorageClass::kInteger:
      case ImdbStorageClass::kDouble:
        if (toNull) {
          WriteInt(row, slot, 0);
          SetBit(head->nullBits, c);
        } else {
          std::memcpy(row + slot, entry.data, 8);
          ClearBit(head->nullBits, c);
        }
        break;
      case ImdbStorageClass::kCharacter:
      case ImdbStorageClass::kBinary:
        // NeedsRebuild has sent the other cases away: a new value here has the stored length, and
        // a column set to NULL is NULL already.
        if (!toNull) {
          const int64_t at = ReadInt(row, slot);
          std::memcpy(row + at + 4, entry.data, entry.length);
        }
        break;
      case ImdbStorageClass::kBoolean:
        if (toNull) {
          ClearBit(head->boolBits, c);
          SetBit(head->nullBits, c);
        } else {
          if (entry.data) {
            SetBit(head->boolBits, c);
          } else {
            ClearBit(head->boolBits, c);
          }
          ClearBit(head->nullBits, c);
        }
        break;
      // Counter columns end up here and keep their number.
      default:
        break;
    }
  }
  if (reindex && !IndexRow(row, table, error, changed)) {
    // The old values come back first, since the keys are then entered from the row. The error
    // reported is the one from the failed attempt, not from this second one.
    std::memcpy(block, backup, usable);
    int ignored = 0;
    IndexRow(row, table, &ignored, changed);
    Free(backup);
    return nullptr;
  }
  if (backup != nullptr) Free(backup);
  return row;
}

// The keys are removed while the row's values can still be read. The side row is shared by outer
// joins and is left in place.
void CImdbStoreBase::DeleteRow(CImdbTable* table, uint8_t* row) {
  if (row == SideRow(table)) return;
  UnindexRow(row, table);
  UnlinkRow(table, row);
  FreeRow(row);
}

// Opens a list for rows that leave their table but keep their memory until EndTaking. The record
// carries the process id and is filled before the root leads to it. Returns its offset, or 0
// without memory; TakeRow and EndTaking do nothing for 0, so such rows stay in the table.
uint32_t CImdbStoreBase::BeginTaking() {
  auto* record = static_cast<ImdbTakenRecord*>(Alloc(sizeof(ImdbTakenRecord)));
  if (!record) return 0;
  uint32_t& list = Roots()->roots[kTakenRoot];
  *record = ImdbTakenRecord{list, static_cast<uint32_t>(::getpid()), 0, 0};
  std::atomic_signal_fence(std::memory_order_seq_cst);
  list = ToOffset(record);
  return list;
}

// Moves a row from its table to the record; the kRowTaken flag stops a second call from unlinking
// it again.
void CImdbStoreBase::TakeRow(CImdbTable* table, uint8_t* row, uint32_t record) {
  if (record == 0 || row == SideRow(table) || (Head(row)->flags & kRowTaken)) return;
  Head(row)->flags |= kRowTaken;
  UnindexRow(row, table);
  UnlinkRow(table, row);
  auto* taken = At<ImdbTakenRecord>(record);
  // Follows UnlinkRow because that clears the links. Rows are stacked through the first link:
  // after taking A and then B, the record leads to B and B to A.
  Links(row)[0] = taken->first;
  Links(row)[1] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  taken->first = NodeOf(row);
  ++taken->count;
}

void CImdbStoreBase::EndTaking(uint32_t record) {
  if (record == 0) return;
  // A record that is no longer listed was given back by a repair that took
  // its process for dead; its rows are no longer ours to free.
  uint32_t* link = &Roots()->roots[kTakenRoot];
  for (uint32_t steps = 0; *link != 0 && *link != record; ++steps) {
    // No more records than this fit in the used part of the image, so a list that loops ends the
    // search.
    if (steps > Header()->breakOffset / sizeof(ImdbTakenRecord)) return;
    link = &At<ImdbTakenRecord>(*link)->next;
  }
  if (*link != record) return;
  auto* taken = At<ImdbTakenRecord>(record);
  *link = taken->next;
  // The record leaves the list before its rows are freed, so a walk over the list cannot meet rows
  // that are already gone.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (uint32_t node = taken->first; node != 0;) {
    const uint32_t next = At<uint32_t>(node)[0];
    FreeRow(RowAt(node));
    node = next;
  }
  Free(taken);
}

// Empties the table but keeps its record. A plain table loses indexes and rows directly; an XML
// table goes through a flagged deletion that can be resumed.
void CImdbStoreBase::DeleteAllRows(CImdbTable* table) {
  MarkChanging(table);
  ++table->changeCount;
  if (!(table->flags & kTableXml)) {
    DropIndexes(table);
    FreeRowBlocks(table);
    return;
  }
  // Flagged first, so that a cut deletion is finished by the repair; the
  // nodes go before the names that they use.
  table->flags |= kTableXmlDeletingAll;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  FinishDeletingAll(table);
}

// Can start again after a cut at each step: the chain is shortened from the end one row at a time,
// and the flag falls last. lastToken is left alone, so later tokens get new numbers.
void CImdbStoreBase::FinishDeletingAll(CImdbTable* table) {
  DropIndexes(table);
  // Node rows lie behind the token rows: the chain is cut from its end.
  while (uint8_t* row = LastRow(table)) {
    uint8_t* previous = PrevRow(row);
    table->last = previous ? NodeOf(previous) : 0;
    if (previous) {
      Links(previous)[0] = 0;
    } else {
      table->first = 0;
    }
    if (table->count) --table->count;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Free(row - kLinkSize);
  }
  table->first = table->last = table->count = 0;
  // The rows were freed without looking at their names, so the token keys are removed together by
  // their prefix.
  TrieDeletePrefix((std::string(table->keyTag) + ".T.").c_str(), false);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // With no rows left, a pending renumbering of the top level has nothing to do and is cancelled
  // too.
  table->flags &= ~(kTableXmlDeletingAll | kTableXmlRenumberTop);
}

}  // namespace vexo::imdb
