#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "imdb/storage/entry_map.h"
#include "imdb/storage/image_layout.h"

namespace vexo::imdb {

// One column's entry of a value list, the input of the row builders. An entry
// is NULL when its length is 0, or when its length is 1 and its NULL marker
// is 1. For integer, counter and double columns `data` points to 8 bytes, for
// text and binary columns to `length` bytes; for boolean columns `data` being
// non-null is the value.
struct ImdbValueEntry {
  const void* data = nullptr;
  uint32_t length = 0;
  uint32_t nullMarker = 0;
};

[[nodiscard]] inline bool IsNullEntry(const ImdbValueEntry& entry) {
  return entry.length == 0 || (entry.length == 1 && entry.nullMarker == 1);
}

// A value to look up in an index, by the storage class of the column.
struct ImdbKeyValue {
  ImdbStorageClass storageClass = ImdbStorageClass::kNone;
  int64_t integer = 0;
  double real = 0;
  const char* text = nullptr;
  uint32_t length = 0;
};

// The head entries of one column's multi-value index, in key order, as
// offsets into the store whose image starts at `base`.
struct ImdbIndexList {
  const uint8_t* base = nullptr;
  std::vector<uint32_t> heads;
};

// What both stores share: a heap inside one image addressed by 32-bit
// offsets, the ternary trie with its node and entry pools, the table records
// with their rows, and the indexes that keep step with them. The private store
// keeps its image in a reservation of its own, the shared store in the shared
// mapping; they differ in how pages are committed and in the code that reports
// lack of memory (7 or 8).
class CImdbStoreBase {
 public:
  explicit CImdbStoreBase(int outOfMemoryCode) : outOfMemoryCode_(outOfMemoryCode) {}
  virtual ~CImdbStoreBase() = default;
  CImdbStoreBase(const CImdbStoreBase&) = delete;
  CImdbStoreBase& operator=(const CImdbStoreBase&) = delete;

  [[nodiscard]] bool IsOpen() const { return base_ != nullptr; }
  [[nodiscard]] uint8_t* Base() const { return base_; }
  [[nodiscard]] int OutOfMemoryCode() const { return outOfMemoryCode_; }
  // The rows that repairs have dropped since the count was last cleared:
  // rows that were not whole or that a unique index refused, and rows that
  // a table counted but no walk of its chain found.
  [[nodiscard]] uint64_t DroppedRows() const { return droppedRows_; }
  void ClearDroppedRows() { droppedRows_ = 0; }
  [[nodiscard]] ImdbSharedHeader* Header() const { return reinterpret_cast<ImdbSharedHeader*>(base_); }
  [[nodiscard]] uint32_t ToOffset(const void* address) const {
    return address ? static_cast<uint32_t>(static_cast<const uint8_t*>(address) - base_) : 0;
  }
  template <class T>
  [[nodiscard]] T* At(uint32_t offset) const {
    return offset ? reinterpret_cast<T*>(base_ + offset) : nullptr;
  }
  // The heap. Addresses are valid in this process; null on lack of room.
  [[nodiscard]] virtual void* Alloc(uint32_t size);
  virtual void Free(void* block);
  [[nodiscard]] virtual void* Realloc(void* block, uint32_t size);
  // Moves the end of the used part; returns the old end (growing), the new
  // end (shrinking) or -1.
  int64_t MoveBreak(int64_t delta);
  void ExtendTop(uint32_t rounded);
  int Trim(uint32_t pad);
  // Walks every block and bin; a description of the first fault, or empty.
  [[nodiscard]] virtual std::string VerifyHeap() const;

  // The trie. Keys are NUL-terminated, at most 255 bytes, and begin with a
  // byte from 1 to 126. Values are offsets, or plain numbers for tokens.
  int TrieInsert(const char* key, uint32_t value, uint32_t* terminator = nullptr);
  [[nodiscard]] uint32_t TrieFind(const char* key) const;
  [[nodiscard]] uint32_t TrieFindNode(const char* key, uint32_t* terminator) const;
  uint32_t TrieDelete(const char* key);
  void TrieDeletePrefix(const char* prefix, bool multiValue);
  int GrowNodePool();
  int GrowEntryPool();

  // The catalog of this store: upper-cased table names.
  [[nodiscard]] CImdbTable* FindTableRecord(const char* upperName) const;
  CImdbTable* CreateTableRecord(const char* upperName, int* error);
  int DropTableRecord(const char* upperName);
  int AddKey(const char* upperName, CImdbTable* table);
  void RemoveKey(const char* upperName);

  // Token dictionary of XML tables.
  uint32_t AddTokenRow(CImdbTable* table, const char* name, uint32_t length, bool upperCase);
  [[nodiscard]] uint32_t FindToken(const CImdbTable* table, const char* name, uint32_t length) const;
  void DropTokenRows(CImdbTable* table);

  // Rows are addressed by the row proper, 8 bytes after the links.
  [[nodiscard]] uint8_t* FirstRow(const CImdbTable* table) const { return RowAt(table->first); }
  [[nodiscard]] uint8_t* LastRow(const CImdbTable* table) const { return RowAt(table->last); }
  [[nodiscard]] uint8_t* NextRow(const uint8_t* row) const { return RowAt(Links(row)[0]); }
  [[nodiscard]] uint8_t* PrevRow(const uint8_t* row) const { return RowAt(Links(row)[1]); }
  [[nodiscard]] uint8_t* SideRow(const CImdbTable* table) const { return RowAt(table->sideBlock); }

  // With `replaces`, the row is linked as its replacement (BeginReplacing).
  uint8_t* BuildRow(CImdbTable* table, const ImdbValueEntry* values, bool keepCounter, int* error,
                    const uint8_t* replaces = nullptr);
  // Allocates an unlinked row block of `rowBytes` bytes (links excluded).
  uint8_t* AllocRow(uint32_t rowBytes);
  void FreeRow(uint8_t* row);
  // A chain {first, last, count} of nodes {next, previous}: inserts after
  // `after` (0: at the front), and unlinks.
  void ListInsert(uint32_t* list, uint32_t node, uint32_t after);
  uint32_t ListUnlink(uint32_t* list, uint32_t node);
  // Links a finished row after `after` (null: at the end of the chain).
  void LinkRow(CImdbTable* table, uint8_t* row, uint8_t* after);
  void LinkRowFirst(CImdbTable* table, uint8_t* row);
  void UnlinkRow(CImdbTable* table, uint8_t* row);

  uint8_t* UpdateRow(uint8_t* row, CImdbTable* table, const ImdbValueEntry* values, int* error);
  // A row about to be linked in the place of `old`, which leaves the chain
  // after it: a cut between the two leaves the new row only.
  void BeginReplacing(uint8_t* fresh, const uint8_t* old) const;
  void EndReplacing(uint8_t* fresh) const;
  // The new nodes of one XML change (kRowNewNode): each is flagged before it
  // is linked, the first (`head`) with what it takes the place or the
  // content of (`old`, or null for an insertion); NodesIn says that all are
  // linked, after which the old nodes go, and EndNewNodes settles the run.
  void BeginNewNode(CImdbTable* table, uint8_t* fresh, bool head, const uint8_t* old, uint32_t takes);
  void NodesIn(CImdbTable* table, uint8_t* head);
  void EndNewNodes(uint8_t* head);
  // An XML node about to go with its subtree, or to lose its content.
  void BeginDeletingNode(CImdbTable* table, uint8_t* node, bool contentOnly);
  void EndDeletingContent(uint8_t* node) const;
  // The children of `parent` (null: the top elements) are to be counted
  // again; EndRenumber once they are.
  void BeginRenumber(CImdbTable* table, uint8_t* parent);
  // Token rows that this take added are the table's own from here on.
  void SettleNewTokens(CImdbTable* table);
  // Takes the dictionary key of a token row out when it leads to the row's
  // token; the row stays linked.
  void ForgetTokenKey(const CImdbTable* table, const uint8_t* row);
  void EndRenumber(CImdbTable* table, uint8_t* parent);
  void DeleteRow(CImdbTable* table, uint8_t* row);
  // A GRAB takes its rows out of their tables under a record of this process
  // (BeginTaking: its offset, or 0 for lack of room); EndTaking gives the
  // rows and the record back. The record is listed before the first row
  // leaves its table and unlisted before the first row is freed, so a cut
  // anywhere leaves every row in a table, in a record or unreachable.
  [[nodiscard]] uint32_t BeginTaking();
  void TakeRow(CImdbTable* table, uint8_t* row, uint32_t record);
  void EndTaking(uint32_t record);
  void DeleteAllRows(CImdbTable* table);
  // Frees every row of an XML table flagged kTableXmlDeletingAll, from the
  // last, then its token dictionary, and clears the flag.
  void FinishDeletingAll(CImdbTable* table);

  // Indexes.
  // With `columns` (a set of 256 bits), only the indexes over one of them.
  int IndexRow(uint8_t* row, const CImdbTable* table, int* error, const uint64_t* columns = nullptr);
  void UnindexRow(uint8_t* row, const CImdbTable* table, const uint64_t* columns = nullptr);
  void DropIndexes(const CImdbTable* table);
  [[nodiscard]] uint8_t* FindUniqueRow(const CImdbTable* table, uint32_t column, const ImdbKeyValue& value) const;
  [[nodiscard]] std::vector<uint8_t*> FindIndexedRows(const CImdbTable* table, uint32_t column,
                                                      const ImdbKeyValue& value) const;
  // Rows under the k-th composite multi-value index whose columns hold
  // `values` (one for each column of its mask, in column order), oldest first.
  [[nodiscard]] std::vector<uint8_t*> FindCompositeRows(const CImdbTable* table, uint32_t number,
                                                        const ImdbKeyValue* values) const;
  [[nodiscard]] std::optional<ImdbIndexList> ListIndexEntries(const CImdbTable* table, uint32_t column) const;
  // The first `limit` rows of a unique index over an integer or counter
  // column, in the order of their values, rows holding NULL left out.
  [[nodiscard]] std::vector<uint8_t*> FirstRowsInKeyOrder(const CImdbTable* table, uint32_t column, bool descending,
                                                          size_t limit) const;
  // Hands `visit` the rows of such an index in the order of their values
  // until it returns false. `restart` tells that the rows handed on so far
  // are void and the walk begins again.
  void VisitRowsInKeyOrder(const CImdbTable* table, uint32_t column, bool descending,
                           const std::function<bool(uint8_t*)>& visit, const std::function<void()>& restart) const;
  // Points the entries for `oldRow` under the TOKEN key of `token` and the
  // PATH key of `path` at `newRow`, and moves its composite keys to the new
  // row's values. 0, or the code of a failure that changed nothing.
  int RepointXmlEntries(const CImdbTable* table, uint8_t* oldRow, uint8_t* newRow, int64_t token, const char* path);

  [[nodiscard]] ImdbTrieRoots* Roots() const { return At<ImdbTrieRoots>(Header()->rootsOffset); }

  // Marks a table as changed under the current take of the database lock,
  // before the change; the private store, whose tables die with the process,
  // marks nothing. The mark stays until the take ends (ClearChangeMarks) or,
  // when the holder dies, until a repair of the table has finished.
  void MarkChanging(const CImdbTable* table) {
    if (changeMark_ == 0 || table->changeMark == changeMark_) return;
    // The record lies in the writable image; the mark is no part of its value.
    const_cast<CImdbTable*>(table)->changeMark = changeMark_;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    marked_.push_back(ToOffset(table));
  }
  // The take ends with every change whole: the marks it set go, on the
  // records that are still tables of this store.
  void ClearChangeMarks();
  // A record that goes back to the heap keeps no place among the marked.
  void ForgetMarked(const CImdbTable* table) { std::erase(marked_, ToOffset(table)); }
  // Records the index that a CREATE INDEX is about to add (kNone: it is
  // complete, or undone), before the table's definition changes.
  void RecordUnfinishedIndex(CImdbTable* table, ImdbUnfinishedIndex kind, uint32_t part) {
    table->unfinishedIndexPart = part;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    table->unfinishedIndex = static_cast<uint32_t>(kind);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  // A table record being made, until it is in the catalog, or being
  // dropped, from when it leaves the catalog; one at a time.
  void SetTableInFlux(const CImdbTable* table) {
    MarkChanging(table);
    Header()->tableInFlux = ToOffset(table);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  void ClearTableInFlux(const CImdbTable* table) {
    if (Header()->tableInFlux == ToOffset(table)) Header()->tableInFlux = 0;
  }
  // After a dead holder: drops the table in flux when the catalog does not
  // name it (`catalogued`). The record that went, or null.
  const CImdbTable* DropTableInFlux(const std::vector<uint32_t>& inUse,
                                    const std::function<bool(const CImdbTable*)>& catalogued);
  // The table records that the trie's names lead to, each whose own name is
  // the key, found by a walk that cuts every link which leads out of the
  // node pools or to a node reached before (what a deletion cut off between
  // its two link changes leaves). `inUse` as RebuildFreeLists returns it.
  [[nodiscard]] std::vector<CImdbTable*> NamedTables(const std::vector<uint32_t>& inUse);
  // What a chain's repair met: rows that were not whole or a walk that broke
  // off (an image read at more than one moment, or damaged), and how many of
  // the rows that the table counted it left out.
  struct ChainRepair {
    bool torn = false;
    uint32_t dropped = 0;
  };
  // Makes a table's chain hold whole rows only: it ends at the first link
  // that leads to no block in use, the back links and the count follow it.
  // True when anything changed.
  bool RepairChain(CImdbTable* table, const std::vector<uint32_t>& inUse, ChainRepair* outcome = nullptr);
  // After the chains of a file image were repaired (`torn` those that met
  // rows not whole): runs of two or more whole rows that still link to each
  // other both ways, and that no chain, record or result holds, go behind
  // the chain of the one torn SQL table whose rows they fit. A copy of an
  // image read while a writer ran holds such runs; their rows are counted as
  // kept again.
  void KeepStrandedRuns(const std::vector<std::pair<CImdbTable*, ChainRepair>>& torn,
                        const std::vector<CImdbTable*>& tables, const std::vector<uint32_t>& inUse,
                        const std::vector<uint32_t>& cut);
  // For a file image: when an SQL table's chain up to the row that its
  // record names as the last holds exactly the record's count of whole rows
  // and goes on behind it, the record was read before the rows behind were
  // linked (a copy read while a writer ran). Nothing ties such a row to the
  // row that it may replace, so the rows behind go, counted as dropped,
  // rather than stand twice. Their nodes are added to `cut`.
  void CutRowsPastLast(CImdbTable* table, const std::vector<uint32_t>& inUse, std::vector<uint32_t>& cut);
  // Whether the row at `node` fits its block: the fixed part, and every
  // text or binary value that it points to.
  [[nodiscard]] bool RowHolds(const CImdbTable* table, uint32_t node) const;
  // After a process died in the middle of a change of this image: walks the
  // heap's blocks, joins free neighbours, fixes the top's size from the break
  // and files every free block anew, so that no block is handed out twice.
  // Returns the in-use blocks in address order, or nothing when there are no
  // blocks or they cannot be walked.
  [[nodiscard]] std::optional<std::vector<uint32_t>> RebuildFreeLists();
  // For an image read from a file of `length` bytes: when the top's own size
  // does not end at the break, blocks were cut from the top after the header
  // was read (a copy read front to back while a writer ran). The blocks past
  // the header's top are then walked up to the first that does not hold; the
  // last of them is the top, and its end the break.
  void ReclaimPastTop(uint64_t length);
  // Makes a table's chain hold whole rows only (it ends at the first link
  // that leads to no block in use), counts them, and enters every row into
  // the table's indexes anew; a row that a unique index refuses goes. Returns
  // 0, or the code of lack of memory: then every row stays, the indexes are
  // incomplete and the repair has to run again.
  int RepairTable(CImdbTable* table, const std::vector<uint32_t>& inUse);
  // Finishes or undoes the node changes of an XML table that a cut left
  // half done (kRowNewNode, kRowDeleting, kRowRenumber): the run of new
  // nodes stays and what it takes the place of goes once all of it was
  // linked, otherwise the run goes; a node being deleted goes with its
  // subtree; marked children are counted again. Idempotent.
  bool SettleXmlChanges(CImdbTable* table);
  // Takes out of a table's definition the index that a cut-off CREATE INDEX
  // was adding, once its keys are gone.
  void UndoUnfinishedIndex(CImdbTable* table);
  // Gives back what nothing reachable from the trie's roots holds: trie
  // nodes and index entries that no key leads to return to their pools, and
  // heap blocks that are neither a pool, a table record reached through its
  // name, a table's side block nor a row of its chain are freed. Run after
  // the tables are whole, under a repair. Returns the number of heap blocks
  // freed.
  uint32_t SweepUnreachable(const std::vector<uint32_t>& inUse);
  // Whether the trie's root record and the records of its pools lie in
  // blocks in use that are large enough.
  [[nodiscard]] bool TrieCanBeWalked(const std::vector<uint32_t>& inUse) const;
  // After a dead holder: the taken-row records of processes that no longer
  // run leave the list (their rows are then unreachable), and every kept
  // record's chain holds whole blocks only. Returns the blocks of the kept
  // records and their rows.
  std::vector<uint32_t> KeepLiveTakenRows(const std::vector<uint32_t>& inUse);

  class Key;  // an index key being built, at most 255 bytes

 protected:
  // Block words of the heap; blocks are given by their offsets.
  [[nodiscard]] uint32_t& Word(uint32_t offset) const;
  [[nodiscard]] uint32_t SizeOf(uint32_t block) const { return Word(block + 4) & ~7u; }
  // What the address sanitizer may know of free and handed-out blocks.
  void PoisonFree(uint32_t block, uint32_t size) const;
  void UnpoisonPayload(uint32_t block, uint32_t size) const;

  // Makes [from, to) of the image usable; false when there is no room.
  virtual bool Commit(uint32_t from, uint32_t to) = 0;
  // Gives [from, to) back to the system; its content is lost.
  virtual void Decommit(uint32_t from, uint32_t to) = 0;
  [[nodiscard]] virtual bool FileBacked() const { return false; }

  // Lays out a new header and trie in an image whose first 1076 bytes are
  // committed. Returns 0 or the code of lack of memory.
  int InitImage(uint32_t mappingSize);
  // Builds the trie's root record and pools through Alloc.
  int InitTrie();
  void SetChangeMark(uint32_t mark) { changeMark_ = mark; }
  void SetImage(uint8_t* base) {
    base_ = base;
    entryOf_.Clear();
    marked_.clear();
  }

 private:
  [[nodiscard]] uint8_t* RowAt(uint32_t node) const { return node ? base_ + node + kLinkSize : nullptr; }
  [[nodiscard]] uint32_t* Links(const uint8_t* row) const {
    return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(row) - kLinkSize);
  }
  [[nodiscard]] uint32_t NodeOf(const uint8_t* row) const { return ToOffset(row - kLinkSize); }

  // Heap internals (offsets of blocks, not of payloads).
  [[nodiscard]] uint32_t TopSize() const;
  // Whether `block` lies below the top, holds a size that stays below it, and
  // is marked in use by the block after it.
  [[nodiscard]] bool IsHandedOut(uint32_t block) const;
  void Unlink(uint32_t block);
  void FileBlock(uint32_t block, uint32_t size);
  void MarkInUse(uint32_t block, uint32_t size);
  void Split(uint32_t block, uint32_t size, uint32_t wanted, bool asLastRemainder);

  // Trie internals.
  [[nodiscard]] ImdbTrieNode* Node(uint32_t offset) const { return At<ImdbTrieNode>(offset); }
  [[nodiscard]] ImdbIndexEntry* Entry(uint32_t offset) const { return At<ImdbIndexEntry>(offset); }
  bool EnsureFreeNodes(uint32_t needed);
  uint32_t TakeNode();
  void ReleaseNode(uint32_t node);
  uint32_t TakeEntry();
  void ReleaseEntry(uint32_t entry);
  void FreeSubtree(uint32_t node, bool multiValue);
  void CollectValues(uint32_t node, std::vector<uint32_t>& values) const;
  [[nodiscard]] uint32_t WalkPrefix(const char* prefix) const;
  // Hands `visit` the values of the keys below `top` that go on in exactly
  // `digits` decimal digits, in the order of their texts (or the reverse),
  // until it returns false; false then.
  template <class Visit>
  bool VisitDigitKeys(uint32_t top, uint32_t digits, bool reverse, Visit& visit) const;
  // The keys of a unique integer column below `top` with their rows, in the
  // order of their values, kept while the table is unchanged.
  [[nodiscard]] const std::vector<std::pair<int64_t, uint32_t>>& KeysInOrder(const CImdbTable* table, uint32_t column,
                                                                             uint32_t top, bool fresh) const;

  // The repair's walks (table_repair.cc). The payloads of a pool's blocks and
  // of their records, in the records' order; false when the records do not
  // lead through blocks in use of at least `bytes`.
  bool PoolBlocks(uint32_t records, uint32_t bytes, const std::vector<uint32_t>& inUse, std::vector<uint32_t>& blocks,
                  std::vector<uint32_t>& recordBlocks) const;
  // Walks the trie below `link` (keys that begin with `key`), cutting links
  // that lead out of `pools` or to a node in `reached`, and calls `terminal`
  // with each key and its terminator.
  void WalkTrie(uint32_t* link, std::string key, const std::vector<uint32_t>& pools, std::vector<bool>& reached,
                const std::function<void(const std::string&, uint32_t)>& terminal);
  // Walks every key (as WalkTrie) and collects the records that names lead
  // to, and with `strays` the table names that lead to no record of theirs,
  // each with the record it leads to (0: none).
  void WalkNames(const std::vector<uint32_t>& inUse, const std::vector<uint32_t>& pools, std::vector<bool>& reached,
                 std::vector<CImdbTable*>& tables, std::vector<std::pair<std::string, uint32_t>>* strays = nullptr);

  [[nodiscard]] bool RowHasValue(const CImdbTable* table, uint32_t column, const uint8_t* row,
                                 const ImdbKeyValue& value) const;
  int InsertUnique(Key& key, const CImdbTable* table, const char* kind, uint32_t number, uint64_t columnMask,
                   uint32_t firstColumn, uint8_t* row);
  void RemoveUnique(Key& key, const CImdbTable* table, const char* kind, uint32_t number, uint64_t columnMask,
                    uint32_t firstColumn, uint8_t* row);
  int InsertMulti(const Key& key, uint32_t slot, uint8_t* row);
  void RemoveMulti(const Key& key, uint32_t slot, uint8_t* row);
  void ForgetEntries(const CImdbTable* table);
  void FreeRowBlocks(CImdbTable* table);
  bool NeedsRebuild(const CImdbTable* table, const uint8_t* row, const ImdbValueEntry* values) const;
  [[nodiscard]] bool TouchesIndex(const CImdbTable* table, const ImdbValueEntry* values) const;

  uint8_t* base_ = nullptr;
  uint64_t droppedRows_ = 0;
  int outOfMemoryCode_;
  uint32_t changeMark_ = 0;
  std::vector<uint32_t> marked_;  // table records marked under the current take
  bool repairing_ = false;        // the image is being made whole after a dead holder
  // While repairing: the payloads of the trie's node and entry pools, sorted,
  // which are all that a link followed then may lead to.
  std::vector<uint32_t> repairNodePools_;
  std::vector<uint32_t> repairEntryPools_;
  void BeginRepairing(const std::vector<uint32_t>& inUse);
  [[nodiscard]] bool InRepairPool(uint32_t offset, bool entry) const;
  // Where each row's entry in each multi-value list is, so that removing a
  // row does not search the list. The shared store forgets it whenever
  // another process may have changed the image.
  bool cacheEntries_ = false;
  ImdbEntryMap entryOf_;
  // Unique integer keys in the order of their values, by table and column,
  // with what the table looked like when they were read. The trie keeps
  // keys in the order of their texts; this order serves the reads that go
  // from the largest value down, or start among negative values.
  struct KeyOrder {
    uint32_t changeCount = 0, count = 0, first = 0, last = 0, top = 0;
    std::vector<std::pair<int64_t, uint32_t>> keys;  // value, row
  };
  mutable std::unordered_map<uint64_t, KeyOrder> keyOrders_;

 protected:
  void KeepEntryCache() { cacheEntries_ = true; }
  void ForgetEntryCache() { entryOf_.Clear(); }
};

// Whether a table record read from an image can be used: its names end
// inside their fields, and its column count, storage classes and value slots
// describe rows that the row code can walk.
[[nodiscard]] bool ImdbRecordHolds(const CImdbTable* table);
// Whether a record under `upperName` has the columns that the catalog code
// reads, when the name is one of the catalog's; true for other names.
[[nodiscard]] bool ImdbCatalogShapeHolds(const CImdbTable* table, const char* upperName);

// Upper-cases ASCII letters of a table name into `out` (at most 64 bytes and
// a NUL); false when the name is too long or empty.
bool ImdbUpperName(const char* name, uint32_t length, char* out);

}  // namespace vexo::imdb
