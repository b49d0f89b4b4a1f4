/*
 * Carries one database connection: it grants and gives up table locks, passes row, index and XML
 * requests on to the store that holds the table, and reads typed values from the current result.
 * The lock state is kept in the table itself, as an owner word and a reader count, and a registry
 * of this process hands out the ids that stand in the owner word. ReleaseLocks gives locks back by
 * walking the tables that Touch entered, with writeFlag telling which kind they are. Value reads
 * need a row that MoveFirst or MoveNext has set.
 */
#include "imdb/storage/instance.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "imdb/storage/local_store.h"
#include "imdb/storage/reader_list.h"
#include "imdb/storage/result.h"
#include "imdb/storage/shared_store.h"
#include "platform/os/process_state.h"

namespace vexo::imdb {
namespace {

// Write-owner identities: the process id in the high bits, a slot of the
// process in the low ten bits.
constexpr uint32_t kSlotBits = 10;
constexpr uint32_t kSlots = 1u << kSlotBits;

// The mutex guards both lists. `used` is indexed by slot; entry 0 stays false, because slot 0 is
// what an instance gets when no other is left.
struct InstanceRegistry {
  std::mutex mutex;
  std::vector<CImdbInstance*> alive;
  std::vector<bool> used = std::vector<bool>(kSlots, false);
};

// The registry is built on first use, inside the first instance's constructor. Its construction
// therefore ends before that of a static instance, and it is destroyed after it, so the instance's
// destructor still finds it.
InstanceRegistry& Registry() {
  static InstanceRegistry registry;
  return registry;
}

// The caller holds the registry mutex; locking it here again would deadlock. The lowest free slot
// from 1 up is taken, so a slot given back by a destructor is soon used again. 0 means that all
// 1023 are taken.
uint32_t TakeSlot() {
  InstanceRegistry& registry = Registry();
  for (uint32_t slot = 1; slot < kSlots; ++slot) {
    if (!registry.used[slot]) {
      registry.used[slot] = true;
      return slot;
    }
  }
  return 0;
}

}  // namespace

// The list is copied under the mutex and visited without it, so `visit` may itself create an
// instance or call code that takes the mutex. The copied pointers must stay valid until their
// visit: no instance may be destroyed during the walk.
void ImdbForEachInstance(void (*visit)(CImdbInstance&)) {
  std::vector<CImdbInstance*> alive;
  {
    std::lock_guard<std::mutex> hold(Registry().mutex);
    alive = Registry().alive;
  }
  for (CImdbInstance* instance : alive) visit(*instance);
}

CImdbInstance::CImdbInstance() {
  std::strcpy(dateFormat, "MM/DD/YYYY");
  std::strcpy(dateTimeFormat, "MM/DD/YYYY HH:mm");
  std::strcpy(timeFormat, "HH:mm");
  std::lock_guard<std::mutex> hold(Registry().mutex);
  const uint32_t slot = TakeSlot();
  // With every slot taken the instance shares slot 0; the process id still
  // keeps it apart from other processes.
  id_ = (static_cast<uint32_t>(::getpid()) << kSlotBits) | slot;
  Registry().alive.push_back(this);
}

// Gives back the slot and the list entry. Table locks are not touched here; they go through
// ReleaseLocks, which Shutdown calls.
CImdbInstance::~CImdbInstance() {
  std::lock_guard<std::mutex> hold(Registry().mutex);
  auto& alive = Registry().alive;
  alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
  const uint32_t slot = id_ & (kSlots - 1);
  if (slot) Registry().used[slot] = false;
}

void* CImdbInstance::AllocLocal(uint32_t size) { return CImdbLocalStore::Process().Alloc(size); }

void* CImdbInstance::ReallocLocal(void* block, uint32_t size) {
  return CImdbLocalStore::Process().Realloc(block, size);
}

void CImdbInstance::FreeLocal(void* block) { CImdbLocalStore::Process().Free(block); }

void CImdbInstance::FreeShared(void* block) { CImdbStore::Process().Free(block); }

// The choice rests on the table's own flag, so a request can't reach the wrong heap: offsets and
// rows have a meaning only within the store they came from.
CImdbStoreBase& CImdbInstance::StoreOf(const CImdbTable* table) {
  if (table->shared) return CImdbStore::Process();
  return CImdbLocalStore::Process();
}

// Undoes the shift of the constructor: process 1234 with slot 5 has the id 1234 * 1024 + 5 =
// 1263621, and 1263621 >> 10 is 1234 again. The slot plays no part, so the answer holds for a
// whole process and not for one instance.
bool ImdbOwnerRuns(uint32_t owner) {
  const int64_t pid = owner >> kSlotBits;
  // The instances of this process give up their own locks.
  return pid == ::getpid() || ProcessRuns(pid);
}

bool CImdbInstance::ReleaseAbandonedLocks(CImdbTable* table) {
  bool released = false;
  if (table->writeOwner != 0 && !ImdbOwnerRuns(table->writeOwner)) {
    table->writeOwner = 0;
    released = true;
  }
  // Private tables are left out because AcquireReadLocks enters just the shared ones into the
  // reader list.
  if (table->shared && table->readers > 0) {
    const uint32_t taken = CImdbReaderList::Process().TakeAbandoned(StoreOf(table).ToOffset(table), &ImdbOwnerRuns);
    if (taken > 0) {
      // The minimum keeps the unsigned count from wrapping: 3 entries taken against a count of 2
      // leave 0 readers.
      table->readers -= std::min(taken, table->readers);
      released = true;
    }
  }
  return released;
}

// A free table is answered without asking about processes. Otherwise the dead owners' locks are
// cleared first, so the call can change the table, and what remains belongs to running processes,
// this instance included.
bool CImdbInstance::TableInUse(CImdbTable* table) {
  if (table->writeOwner == 0 && table->readers == 0) return false;
  ReleaseAbandonedLocks(table);
  return table->writeOwner != 0 || table->readers != 0;
}

bool CImdbInstance::Repaired(std::span<CImdbTable* const> tables, uint32_t* error) {
  for (CImdbTable* table : tables) {
    // A null entry ends the list early, here and in the other loops over a statement's tables, so
    // unused places must come last.
    if (!table) break;
    if (table->changeMark == kUnrepairedMark) {
      *error = static_cast<uint32_t>(StoreOf(table).OutOfMemoryCode());
      return false;
    }
  }
  return true;
}

// Returns 1 when every table up to the first null is locked. On failure, tables locked earlier in
// the list stay owned by this instance; ReleaseWriteLocks clears the owner of those that are in
// the touched list.
int CImdbInstance::AcquireWriteLocks(std::span<CImdbTable* const> tables, uint32_t* error) {
  if (!Repaired(tables, error)) return 0;
  for (CImdbTable* table : tables) {
    if (!table) break;
    // An owner other than this instance is first checked for being alive, and the test is then
    // repeated. A table this instance already owns passes, so locking it again for writing is
    // harmless.
    if (table->writeOwner != 0 && table->writeOwner != id_) ReleaseAbandonedLocks(table);
    if (table->writeOwner != 0 && table->writeOwner != id_) {
      *error = 31;
      return 0;
    }
    table->writeOwner = id_;
    // The owner word is already set when the readers are looked at. A failure with 63 thus leaves
    // this instance as the writer until the lock is released.
    if (table->readers > 0) ReleaseAbandonedLocks(table);
    if (table->readers > 0) {
      *error = 63;
      return 0;
    }
  }
  return 1;
}

int CImdbInstance::AcquireReadLocks(std::span<CImdbTable* const> tables, uint32_t* error) {
  if (!Repaired(tables, error)) return 0;
  for (CImdbTable* table : tables) {
    if (!table) break;
    if (table->writeOwner != 0 && table->writeOwner != id_) ReleaseAbandonedLocks(table);
    // Unlike the write case, this instance's own write lock is refused too.
    if (table->writeOwner != 0) {
      *error = 31;
      return 0;
    }
  }
  // Counts are raised in a second pass, after all tables have passed the test. A refusal in the
  // first pass therefore leaves no reader count or list entry to undo.
  for (CImdbTable* table : tables) {
    if (!table) break;
    if (table->shared) CImdbReaderList::Process().Add(id_, StoreOf(table).ToOffset(table));
    ++table->readers;
  }
  return 1;
}

// The owner is compared because a touched table may belong to another writer, namely when its lock
// was refused; that owner must stay.
void CImdbInstance::ReleaseWriteLocks() {
  for (CImdbTable* table : touchedTables)
    if (table->writeOwner == id_) table->writeOwner = 0;
  touchedTables.clear();
}

// Each touched table with readers loses one, without a check that this instance added it. Tables
// must therefore be touched for reading only when their read locks were granted. A count of 0 is
// skipped, as lowering it would wrap.
void CImdbInstance::ReleaseReadLocks() {
  for (CImdbTable* table : touchedTables) {
    if (table->readers == 0) continue;
    --table->readers;
    if (table->shared) CImdbReaderList::Process().Remove(id_, StoreOf(table).ToOffset(table));
  }
  touchedTables.clear();
}

// A table named twice by a statement is entered once, so that releasing lowers its reader count
// once.
void CImdbInstance::Touch(std::span<CImdbTable* const> tables) {
  for (CImdbTable* table : tables) {
    if (!table) break;
    if (std::find(touchedTables.begin(), touchedTables.end(), table) == touchedTables.end())
      touchedTables.push_back(table);
  }
}

void CImdbInstance::ReleaseLocks() {
  // The flag has to match the kind of locks taken: the read path lowers counters, whereas the
  // write path clears owner words. It falls back to 0 afterwards, so a second call finds an empty
  // list and does nothing.
  if (writeFlag) {
    ReleaseWriteLocks();
  } else {
    ReleaseReadLocks();
  }
  writeFlag = 0;
}

// Up to 256 arguments are taken; the next one gives error 42. The pointer is kept, not the value
// behind it, so the value must outlive its use.
int CImdbInstance::AddPreparedArgument(const void* value) {
  if (preparedArguments.size() >= 256) {
    error = 42;
    return 0;
  }
  preparedArguments.push_back(value);
  return 1;
}

void CImdbInstance::AddTempTable(CImdbTable* table) {
  if (std::find(tempTables.begin(), tempTables.end(), table) == tempTables.end()) tempTables.push_back(table);
}

void CImdbInstance::Shutdown() {
  // The statement objects and the result belong to the execution engine,
  // which gives them back with the private heap; the locks go here.
  ReleaseLocks();
  result = nullptr;
  currentRow = nullptr;
  analyzer = engine = query = nullptr;
}

uint8_t* CImdbInstance::FirstRow(const CImdbTable* table) { return StoreOf(table).FirstRow(table); }
uint8_t* CImdbInstance::LastRow(const CImdbTable* table) { return StoreOf(table).LastRow(table); }
uint8_t* CImdbInstance::NextRow(const CImdbTable* table, const uint8_t* row) { return StoreOf(table).NextRow(row); }
uint8_t* CImdbInstance::PrevRow(const CImdbTable* table, const uint8_t* row) { return StoreOf(table).PrevRow(row); }

// `out` may be null and is written on failure only, so a code from an earlier call stays there
// after a success.
uint8_t* CImdbInstance::BuildRow(CImdbTable* table, const ImdbValueEntry* values, uint32_t* out) {
  int code = 0;
  uint8_t* row = StoreOf(table).BuildRow(table, values, false, &code);
  if (!row && out) *out = static_cast<uint32_t>(code);
  return row;
}

int CImdbInstance::InsertRow(CImdbTable* table, uint8_t* row) {
  CImdbStoreBase& store = StoreOf(table);
  int code = 0;
  // Indexing comes first because it can fail. A refused row has then not been linked into the
  // table, and it is not freed here: it stays with the caller.
  if (!store.IndexRow(row, table, &code)) {
    error = static_cast<uint32_t>(code);
    return 0;
  }
  store.LinkRow(table, row, nullptr);
  return 1;
}

// Links the new row and makes no index entries; IndexRow does that separately.
void CImdbInstance::InsertRowAfter(CImdbTable* table, uint8_t* row, uint8_t* newRow) {
  StoreOf(table).LinkRow(table, newRow, row);
}

void CImdbInstance::DeleteRow(CImdbTable* table, uint8_t* row) { StoreOf(table).DeleteRow(table, row); }

void CImdbInstance::DeleteAllRows(CImdbTable* table) { StoreOf(table).DeleteAllRows(table); }

uint8_t* CImdbInstance::UpdateRow(CImdbTable* table, uint8_t* row, const ImdbValueEntry* values, uint32_t* out) {
  int code = 0;
  uint8_t* updated = StoreOf(table).UpdateRow(row, table, values, &code);
  if (!updated && out) *out = static_cast<uint32_t>(code);
  return updated;
}

int CImdbInstance::TakeRow(CImdbTable* table, uint8_t* row, ImdbTakenRows* taken) {
  CImdbStoreBase& store = StoreOf(table);
  // A reference, so the record begun for the first row is written back into `taken` and later rows
  // from the same store go under it. 0 stands for no record yet.
  uint32_t& record = table->shared ? taken->shared : taken->local;
  if (record == 0) record = store.BeginTaking();
  if (record == 0) return store.OutOfMemoryCode();
  store.TakeRow(table, row, record);
  return 0;
}

void CImdbInstance::ReleaseTaken(ImdbTakenRows* taken) {
  // The shared store may have been closed in the meantime, in which case there is nothing left to
  // end. Clearing the structure afterwards makes a repeated call do nothing.
  if (taken->shared != 0 && CImdbStore::Process().IsOpen()) CImdbStore::Process().EndTaking(taken->shared);
  if (taken->local != 0) CImdbLocalStore::Process().EndTaking(taken->local);
  *taken = ImdbTakenRows{};
}

// The new row is linked behind the old one while that still marks the place, then the old one is
// unlinked and finally freed; another order would lose the place or free a row still in the chain.
// Index entries are not handled here.
void CImdbInstance::ReplaceRow(CImdbTable* table, uint8_t* oldRow, uint8_t* newRow) {
  CImdbStoreBase& store = StoreOf(table);
  store.BeginReplacing(newRow, oldRow);
  store.LinkRow(table, newRow, oldRow);
  store.UnlinkRow(table, oldRow);
  store.FreeRow(oldRow);
  store.EndReplacing(newRow);
}

int CImdbInstance::ReplaceXmlNodeRow(CImdbTable* table, uint8_t* oldRow, uint8_t* newRow, int64_t token,
                                     const char* path) {
  CImdbStoreBase& store = StoreOf(table);
  // The index entries are moved before the row chain changes. When that fails, the old row is
  // still in its place and the new one, which nobody else holds, is freed.
  if (const int code = store.RepointXmlEntries(table, oldRow, newRow, token, path)) {
    store.FreeRow(newRow);
    error = static_cast<uint32_t>(code);
    return 0;
  }
  ReplaceRow(table, oldRow, newRow);
  return 1;
}

// Clears from `from` up to but not including `to`. With a null `to`, or one that is not reached,
// the walk ends at the last row.
void CImdbInstance::ClearMarks(const CImdbTable* table, uint8_t* from, const uint8_t* to) {
  CImdbStoreBase& store = StoreOf(table);
  for (uint8_t* row = from; row && row != to; row = store.NextRow(row))
    reinterpret_cast<ImdbRowHead*>(row)->flags &= ~kRowMarked;
}

uint8_t* CImdbInstance::FindUniqueRow(const CImdbTable* table, uint32_t column, const ImdbKeyValue& value) {
  return StoreOf(table).FindUniqueRow(table, column, value);
}

std::vector<uint8_t*> CImdbInstance::FirstRowsInKeyOrder(const CImdbTable* table, uint32_t column, bool descending,
                                                         size_t limit) {
  return StoreOf(table).FirstRowsInKeyOrder(table, column, descending, limit);
}

void CImdbInstance::VisitRowsInKeyOrder(const CImdbTable* table, uint32_t column, bool descending,
                                        const std::function<bool(uint8_t*)>& visit,
                                        const std::function<void()>& restart) {
  StoreOf(table).VisitRowsInKeyOrder(table, column, descending, visit, restart);
}

std::vector<uint8_t*> CImdbInstance::FindIndexedRows(const CImdbTable* table, uint32_t column,
                                                     const ImdbKeyValue& value) {
  return StoreOf(table).FindIndexedRows(table, column, value);
}

std::vector<uint8_t*> CImdbInstance::FindCompositeRows(const CImdbTable* table, uint32_t number,
                                                       const ImdbKeyValue* values) {
  return StoreOf(table).FindCompositeRows(table, number, values);
}

std::optional<ImdbIndexList> CImdbInstance::ListIndexEntries(const CImdbTable* table, uint32_t column) {
  return StoreOf(table).ListIndexEntries(table, column);
}

int CImdbInstance::IndexRow(CImdbTable* table, uint8_t* row, uint32_t* out) {
  int code = 0;
  if (StoreOf(table).IndexRow(row, table, &code)) return 1;
  if (out) *out = static_cast<uint32_t>(code);
  return 0;
}

// Stops at the first row that can't be indexed and leaves the entries made before it.
int CImdbInstance::IndexAllRows(CImdbTable* table, uint32_t* out) {
  CImdbStoreBase& store = StoreOf(table);
  const bool xml = (table->flags & kTableXml) != 0;
  for (uint8_t* row = store.FirstRow(table); row; row = store.NextRow(row)) {
    // The token rows of an XML table (level 0) are not indexed; an SQL
    // table's first slot is a value like any other.
    int64_t level = 1;
    // Offset 72 is the first value slot, where NewXmlNode stores the level.
    if (xml) std::memcpy(&level, row + 72, 8);
    if (level == 0) continue;
    int code = 0;
    if (!store.IndexRow(row, table, &code)) {
      if (out) *out = static_cast<uint32_t>(code);
      return 0;
    }
  }
  return 1;
}

void CImdbInstance::DropIndexes(const CImdbTable* table) { StoreOf(table).DropIndexes(table); }

// Lays out a row by hand: six 8-byte slots from 72 (level, token, position, path offset, value
// offset, node id), then the path from 120 and the value behind it. Each text is a 4-byte length,
// the bytes and a zero. The row is returned neither linked nor indexed.
uint8_t* CImdbInstance::NewXmlNode(CImdbTable* table, const ImdbXmlNode& node, uint32_t* out) {
  CImdbStoreBase& store = StoreOf(table);
  // The path area takes 16 bytes plus the length rounded down to 8, enough for length word and
  // final zero. For a length of 13, pathRoom is 8 and the value starts at 144, while the path ends
  // with its zero at 137.
  const uint32_t pathRoom = node.pathLength & ~7u;
  const uint32_t size = 136 + pathRoom + (node.value ? CharacterAreaSize(node.valueLength) : 0);
  uint8_t* row = store.AllocRow(size);
  if (!row) {
    if (out) *out = static_cast<uint32_t>(store.OutOfMemoryCode());
    return nullptr;
  }
  // Clears the head and the slots, so a node without a value keeps the value offset 0.
  std::memset(row, 0, 120);
  std::memcpy(row + 72, &node.level, 8);
  std::memcpy(row + 80, &node.token, 8);
  std::memcpy(row + 88, &node.position, 8);
  const int64_t pathAt = 120;
  std::memcpy(row + 96, &pathAt, 8);
  std::memcpy(row + 120, &node.pathLength, 4);
  std::memcpy(row + 124, node.path, node.pathLength);
  row[124 + node.pathLength] = 0;
  auto* head = reinterpret_cast<ImdbRowHead*>(row);
  if (node.value) {
    const int64_t valueAt = 136 + pathRoom;
    std::memcpy(row + 104, &valueAt, 8);
    std::memcpy(row + valueAt, &node.valueLength, 4);
    std::memcpy(row + valueAt + 4, node.value, node.valueLength);
    row[valueAt + 4 + node.valueLength] = 0;
  } else {
    // Bit 4 belongs to the slot at 104, as (104 - 72) / 8 = 4; bit 5 below goes with the slot at
    // 112.
    SetBit(head->nullBits, 4);
  }
  if (node.attribute) SetBit(head->boolBits, 5);
  int64_t id = node.nodeId;
  // The counter moves after the allocation has succeeded, so a failed call uses up no id.
  if (id == 0) id = ++table->lastValue;
  std::memcpy(row + 112, &id, 8);
  return row;
}

uint32_t CImdbInstance::AddToken(CImdbTable* table, const char* name, uint32_t length) {
  if (!name) return 0;
  // A length of 0 means that the name ends with a zero byte and is measured here.
  if (length == 0) length = static_cast<uint32_t>(std::strlen(name));
  return StoreOf(table).AddTokenRow(table, name, length, false);
}

uint32_t CImdbInstance::FindToken(const CImdbTable* table, const char* name, uint32_t length) {
  if (!name) return 0;
  if (length == 0) length = static_cast<uint32_t>(std::strlen(name));
  return StoreOf(table).FindToken(table, name, length);
}

void CImdbInstance::DropTokenRows(CImdbTable* table) { StoreOf(table).DropTokenRows(table); }

// The current result.

const void* CImdbInstance::MoveFirst() {
  rowIndex = -1;
  return MoveNext();
}

// Running off the end resets the index to -1. With two rows, calls give row 0, row 1 and null, and
// the next call starts again at row 0.
const void* CImdbInstance::MoveNext() {
  currentRow = nullptr;
  if (result == nullptr || rowIndex + 1 >= static_cast<long>(result->RowCount())) {
    rowIndex = -1;
    return nullptr;
  }
  ++rowIndex;
  currentRow = static_cast<uint8_t*>(const_cast<void*>(result->RowAt(static_cast<size_t>(rowIndex))));
  return currentRow;
}

bool CImdbInstance::CurrentValue(uint32_t column, ImdbValue* value) {
  if (!CurrentColumn(column)) return false;
  *value = result->Value(static_cast<size_t>(rowIndex), column - 1);
  return true;
}

// Guards the typed reads: callers may use rowIndex and `column - 1` only after it returned true.
// Success leaves `error` as it was, so an older code can still stand there.
bool CImdbInstance::CurrentColumn(uint32_t column) {
  if (result == nullptr || rowIndex < 0 || currentRow == nullptr) {
    error = 32;
    return false;
  }
  if (column < 1 || column > result->ColumnCount()) {
    error = 33;
    return false;
  }
  return true;
}

int64_t CImdbInstance::GetInt64(uint32_t column) {
  ImdbValue value;
  if (!CurrentValue(column, &value)) return 0;
  if (value.kind == ImdbValue::kInt) return value.i;
  // NaN and the infinities give 0, not an end of the range.
  if (value.kind != ImdbValue::kDouble || !std::isfinite(value.d)) return 0;
  // Toward zero; values beyond the range stop at its ends.
  if (value.d >= 9223372036854775807.0) return INT64_MAX;
  // The cast of a double outside the range is undefined, hence both ends are caught first. The
  // upper constant rounds to 2^63 as a double, the first value that no longer fits. -3.7 becomes
  // -3.
  if (value.d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value.d);
}

double CImdbInstance::GetDouble(uint32_t column) {
  ImdbValue value;
  if (!CurrentValue(column, &value) || !value.IsNumber()) return 0.0;
  return value.AsDouble();
}

const char* CImdbInstance::GetValue(uint32_t column, uint32_t* length) {
  // Set first, so that every early return reports a length of 0.
  if (length != nullptr) *length = 0;
  if (!CurrentColumn(column)) return "";
  const char* bytes = result->Bytes(static_cast<size_t>(rowIndex), column - 1, length);
  return bytes ? bytes : "";
}

const char* CImdbInstance::GetData(uint32_t column, uint32_t* length) {
  if (length != nullptr) *length = 0;
  if (!CurrentColumn(column)) return nullptr;
  return result->Bytes(static_cast<size_t>(rowIndex), column - 1, length);
}

// Any number other than zero counts as true, so 0.5 gives 1; texts give 0 whatever they hold.
int CImdbInstance::GetBool(uint32_t column) {
  ImdbValue value;
  if (!CurrentValue(column, &value) || !value.IsNumber()) return 0;
  return value.kind == ImdbValue::kInt ? (value.i != 0 ? 1 : 0) : (value.d != 0.0 ? 1 : 0);
}

int CImdbInstance::IsNull(uint32_t column) {
  ImdbValue value;
  // An error also answers 0, the same as a stored value; `error` tells them apart.
  if (!CurrentValue(column, &value)) return 0;
  if (value.kind == ImdbValue::kNull) return 1;
  if (value.IsNumber()) return 0;
  return value.s.empty() ? 1 : 0;  // an empty text has no stored value
}

}  // namespace vexo::imdb
