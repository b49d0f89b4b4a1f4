#pragma once

// Byte layouts of the database image. Shared tables live in a mapping that
// every process maps at its own address and that can be written to a backing
// file, so every structure here is a stored format: little-endian, 32-bit
// offsets from the start of the image, offset 0 standing for "none". The
// private store uses the same layouts inside its own reservation.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vexo::imdb {

static_assert(std::endian::native == std::endian::little, "the image is little-endian");

inline constexpr uint32_t kHeaderSize = 1076;
inline constexpr uint32_t kBinCount = 128;
inline constexpr uint32_t kPageSize = 4096;
inline constexpr uint32_t kMaxColumns = 256;
inline constexpr uint32_t kCompositeMasks = 6;
inline constexpr uint32_t kNameSize = 65;
inline constexpr uint32_t kTrieRoots = 127;
inline constexpr uint32_t kMaxKeyLength = 255;
inline constexpr uint32_t kSideBlockSize = 2128;
inline constexpr uint32_t kRowHeader = 72;  // flags, reserved, null bits, boolean bits
inline constexpr uint32_t kLinkSize = 8;    // next and previous row in front of every row

// The header at offset 0 of the image. The heap state lives here, so that
// every attached process works on the same heap.
struct ImdbSharedHeader {
  uint32_t breakOffset;    // end of the used part; the file is cut here at the last close
  uint32_t lowestBreak;    // 1076
  uint32_t trimThreshold;  // 1 MiB
  int32_t breakBase;       // where the first heap extension started; -1 until then
  uint32_t breakPeak;
  uint32_t totalPeak;
  uint32_t breakBytes;
  // The table record that is being made or dropped and is not (or no
  // longer) in the catalog; when the holder that marked it died, it goes.
  uint32_t tableInFlux;
  // Bin 0's size word before its block, which the heap never reads: an
  // ImdbRepairState, not 0 while a repair after a dead holder is under way or
  // could not finish.
  uint32_t repairPending;
  uint32_t binBlocks;  // bin 0's size word: bit b when bins 4b..4b+3 may be non-empty
  uint32_t top;        // bin 0's next word
  uint32_t bin0Prev;
  uint32_t bins[kBinCount - 1][2];  // bins 1..127 as {next, prev}
  uint32_t rootsOffset;
  uint32_t openCount;
  uint32_t mappingSize;
};
static_assert(sizeof(ImdbSharedHeader) == kHeaderSize);
static_assert(offsetof(ImdbSharedHeader, binBlocks) == 36);
static_assert(offsetof(ImdbSharedHeader, top) == 40);
static_assert(offsetof(ImdbSharedHeader, bins) == 48);
static_assert(offsetof(ImdbSharedHeader, rootsOffset) == 1064);
static_assert(offsetof(ImdbSharedHeader, openCount) == 1068);
static_assert(offsetof(ImdbSharedHeader, mappingSize) == 1072);

// The one ternary trie of a store: its catalog, its indexes and the token
// dictionaries of its XML tables. No key begins with byte 0, so `roots[0]`
// heads the list of ImdbTakenRecord instead.
struct ImdbTrieRoots {
  uint32_t nodeBlocks;   // {block, next record} records, newest first
  uint32_t freeNodes;    // chained through `equal`
  uint32_t entryBlocks;  // same records for value-entry blocks
  uint32_t freeEntries;  // chained through `next`
  uint32_t roots[kTrieRoots];
};
inline constexpr uint32_t kTakenRoot = 0;

// The rows that one GRAB result holds out of their tables, chained through
// their `next` links (the `previous` link is 0), under the process that
// holds the result. A repair after a dead holder keeps the rows of records
// whose process runs and gives back the others.
struct ImdbTakenRecord {
  uint32_t next;   // the next record
  uint32_t owner;  // process id
  uint32_t first;  // the newest row node
  uint32_t count;
};
static_assert(sizeof(ImdbTakenRecord) == 16);
static_assert(sizeof(ImdbTrieRoots) == 524);

struct ImdbTrieNode {
  int8_t splitChar;
  uint8_t pad[3];
  uint32_t lower;
  uint32_t equal;  // in a terminator (splitChar 0): the key's value
  uint32_t higher;
};
static_assert(sizeof(ImdbTrieNode) == 16);
static_assert(offsetof(ImdbTrieNode, lower) == 4 && offsetof(ImdbTrieNode, higher) == 12);

// One row under a multi-value key. The head of a list carries the list's
// length in `count`; in the other entries that word links back to the entry
// in front, so that an entry can be unlinked without a search.
struct ImdbIndexEntry {
  uint32_t count;
  uint32_t row;
  uint32_t next;
};
static_assert(sizeof(ImdbIndexEntry) == 12);

inline constexpr uint32_t kNodeBlockBytes = 64 * 1024;
inline constexpr uint32_t kEntryBlockBytes = 48 * 1024;

enum class ImdbStorageClass : uint32_t {
  kNone = 0,
  kInteger = 1,
  kCounter = 2,
  kBinary = 3,
  kCharacter = 4,
  kDouble = 5,
  kBoolean = 6,
};

enum ImdbTableFlags : uint32_t {
  kTableXml = 1,
  kTableSql = 2,
  kTableXmlTouched = 4,
  // The POSITIONs of an XML table's top elements have still to be counted
  // again (kRowRenumber for the top).
  kTableXmlRenumberTop = 8,
  // Every row of an XML table is going, its node rows before the token
  // dictionary: a repair finishes the deletion.
  kTableXmlDeletingAll = 16,
};

enum ImdbRowFlags : uint32_t {
  kRowMarked = 2,
  kRowTaken = 4,
  // A row linked in the place of another, whose node its `reserved` word
  // holds, until that one has left the chain: a repair finishes the swap.
  kRowReplacing = 8,
  // The new nodes of an XML change, flagged before they are linked, in one
  // run of the chain. The first carries kRowNodesHead and, in `reserved`,
  // the node whose place (kRowNodesTakePlace) or content
  // (kRowNodesTakeContent) they take, and kRowNodesIn once all of them are
  // linked: a repair then removes what the change had to remove and settles
  // the run, and before that it unlinks the run, so a cut change leaves the
  // old nodes or the new.
  kRowNewNode = 16,
  kRowNodesHead = 32,
  kRowNodesTakePlace = 64,
  kRowNodesTakeContent = 128,
  kRowNodesIn = 256,
  // An XML node going with its subtree (kRowDeleting) or losing its content
  // (kRowDeletingContent): a repair finishes that.
  kRowDeleting = 512,
  kRowDeletingContent = 1024,
  // An XML element whose children's POSITIONs a change has still to count
  // again: a repair counts them.
  kRowRenumber = 2048,
  // A token row that a change of the current take of the lock added, at the
  // front of the chain: a repair drops it when no node row uses its token.
  kRowNewToken = 4096,
};

// What a CREATE INDEX that has not finished is adding to a table.
enum class ImdbUnfinishedIndex : uint32_t {
  kNone = 0,
  kUniqueColumn = 1,
  kMultiColumn = 2,
  kCompositeUnique = 3,
  kCompositeMulti = 4,
};

// The change mark of a table whose repair ran out of room: its rows are
// whole, its keys are not, and every statement that meets it fails with the
// code of lack of memory until a repair finishes.
inline constexpr uint32_t kUnrepairedMark = 0xFFFFFFFFu;

// Where the repair after a dead holder stands.
enum ImdbRepairState : uint32_t {
  kRepairNone = 0,
  // Under way, or cut off: whoever takes the lock next runs it (again).
  kRepairDue = 1,
  // It stopped for want of room: it runs again once a block was freed.
  kRepairShortOfRoom = 2,
};

// The table record.
struct CImdbTable {
  uint32_t first;
  uint32_t last;
  uint32_t count;
  // The index that a CREATE INDEX is entering the rows into, from before its
  // definition is set until every row is in it (ImdbUnfinishedIndex and the
  // column or composite slot); 0 in a table at rest. A repair takes such an
  // index, which nobody was told of, back out.
  uint32_t unfinishedIndex, unfinishedIndexPart;
  uint32_t count2;  // never used: rows only live in the main chain
  // The number of the database lock's take under which the rows or keys were
  // last changed (its low 32 bits): when the holder of that take died, the
  // table is made whole again before anybody uses it.
  uint32_t changeMark;
  uint32_t last3, count3;
  uint32_t sideBlock;
  uint32_t lastValue;  // counter values (SQL tables) or node ids (XML tables)
  uint32_t lastToken;
  uint32_t columnCount;
  uint32_t readers;
  uint32_t writeOwner;
  uint32_t storageClass[kMaxColumns];
  uint32_t maxLength[kMaxColumns];
  uint32_t slotOffset[kMaxColumns];
  int32_t typeToken[kMaxColumns];
  uint32_t changeCount;  // grows with every change of the rows, so that readers can tell a changed table
  uint64_t multiColumns[4];
  uint64_t uniqueColumns[4];
  uint64_t compositeMulti[kCompositeMasks];   // ended by a zero mask or by the sixth
  uint64_t compositeUnique[kCompositeMasks];  // likewise
  uint64_t notNullColumns[4];
  uint32_t shared;
  uint32_t flags;
  char name[kNameSize];
  char keyTag[9];
  char columnNames[kMaxColumns][kNameSize];
};
static_assert(sizeof(CImdbTable) == 21080);
static_assert(offsetof(CImdbTable, sideBlock) == 36);
static_assert(offsetof(CImdbTable, writeOwner) == 56);
static_assert(offsetof(CImdbTable, storageClass) == 60);
static_assert(offsetof(CImdbTable, maxLength) == 1084);
static_assert(offsetof(CImdbTable, slotOffset) == 2108);
static_assert(offsetof(CImdbTable, typeToken) == 3132);
static_assert(offsetof(CImdbTable, multiColumns) == 4160);
static_assert(offsetof(CImdbTable, uniqueColumns) == 4192);
static_assert(offsetof(CImdbTable, compositeMulti) == 4224);
static_assert(offsetof(CImdbTable, compositeUnique) == 4272);
static_assert(offsetof(CImdbTable, notNullColumns) == 4320);
static_assert(offsetof(CImdbTable, shared) == 4352);
static_assert(offsetof(CImdbTable, flags) == 4356);
static_assert(offsetof(CImdbTable, name) == 4360);
static_assert(offsetof(CImdbTable, keyTag) == 4425);
static_assert(offsetof(CImdbTable, columnNames) == 4434);

// The fixed part of a row; value slots follow at offset 72, then the
// variable areas of character and binary columns.
struct ImdbRowHead {
  uint32_t flags;
  uint32_t reserved;
  uint64_t nullBits[4];
  uint64_t boolBits[4];
};
static_assert(sizeof(ImdbRowHead) == kRowHeader);

inline constexpr bool TestBit(const uint64_t* set, uint32_t n) { return (set[n / 64] >> (n % 64)) & 1; }
inline constexpr void SetBit(uint64_t* set, uint32_t n) { set[n / 64] |= uint64_t{1} << (n % 64); }
inline constexpr void ClearBit(uint64_t* set, uint32_t n) { set[n / 64] &= ~(uint64_t{1} << (n % 64)); }
inline constexpr bool AnyBit(const uint64_t* set) { return (set[0] | set[1] | set[2] | set[3]) != 0; }

// The area sizes of variable columns: a 32-bit length, the bytes, and for
// text a NUL.
inline constexpr uint32_t CharacterAreaSize(uint32_t length) { return (length + 12) & ~7u; }
inline constexpr uint32_t BinaryAreaSize(uint32_t length) { return (length + 11) & ~7u; }

// The type keywords of columns, as the statement language writes them.
enum ImdbTypeToken : int32_t {
  kTypeChar = -47,
  kTypeReal = -57,
  kTypeBoolean = -76,
  kTypeBlob = -80,
  kTypeBool = -81,
  kTypeCharacter = -82,
  kTypeCounter = -83,
  kTypeCurrency = -84,
  kTypeDate = -85,
  kTypeDateTime = -86,
  kTypeDouble = -87,
  kTypeFloat = -88,
  kTypeInt = -89,
  kTypeInteger = -90,
  kTypeLong = -91,
  kTypeLongBinary = -92,
  kTypeShort = -93,
  kTypeSingle = -94,
  kTypeSmallInt = -95,
  kTypeText = -96,
  kTypeTime = -97,
  kTypeVarchar = -98,
  kTypeYesNo = -99,
  kTypeGuid = -163,
};

}  // namespace vexo::imdb
