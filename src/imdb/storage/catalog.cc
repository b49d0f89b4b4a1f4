// Tables of an instance: finding them (the private catalog first), creating,
// dropping and renaming them, and the two catalog tables that describe every
// table of the database but themselves.

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "imdb/storage/instance.h"
#include "imdb/storage/local_store.h"
#include "imdb/storage/shared_store.h"
#include "platform/os/process_state.h"

namespace vexo::imdb {
namespace {

// Keeps table records and describes them in rows of two ordinary tables. CreateTable makes a
// record with little more than a name; its caller fills in the columns, and AddToCatalog then
// enters one row for the table and one per column, tied together by the record's offset as the
// table id. Rows of private tables carry the process id, which tells apart equal offsets in the
// stores of different processes; rows of shared tables carry 0. Dropping by name and renaming mark
// the table before they touch its rows, and ImdbReconcileSharedCatalog brings the shared rows back
// in line with the records.
constexpr const char* kTableInfo = "QSYS_TABLE_INFO";
constexpr const char* kColumnInfo = "QSYS_COLUMN_INFO";
constexpr uint32_t kCatalogNameLength = 64;

// Slots and bits of the catalog rows.
enum TableInfo : uint32_t { kTid = 72, kTname = 80, kCcount = 88, kTprocess = 96, kXmlBit = 3, kTsharedBit = 4 };
// The values up to kCprocess are byte offsets of 8-byte slots in a row; kCsharedBit is a column
// number, looked up in the bits of the row head.
enum ColumnInfo : uint32_t {
  kRefTid = 72,
  kCid = 80,
  kCname = 88,
  kCtype = 96,
  kCsize = 104,
  kCindex = 112,
  kCprocess = 120,
  kCsharedBit = 6
};

enum CatalogType : int64_t {
  kCatalogBoolean = 1,
  kCatalogCounter = 2,
  kCatalogInteger = 3,
  kCatalogFloat = 4,
  kCatalogCharacter = 5,
  kCatalogDate = 6,
  kCatalogTime = 7,
  kCatalogDateTime = 8,
  kCatalogBinary = 9,
  kCatalogGuid = 10,
};

// Types that differ in size or spelling share a number, and currency counts as a float. A token
// not listed gives 0, and its column is still entered.
int64_t CatalogTypeOf(int32_t token) {
  switch (token) {
    case kTypeYesNo:
    case kTypeBool:
    case kTypeBoolean:
      return kCatalogBoolean;
    case kTypeCounter:
      return kCatalogCounter;
    case kTypeSmallInt:
    case kTypeShort:
    case kTypeLong:
    case kTypeInteger:
    case kTypeInt:
      return kCatalogInteger;
    case kTypeSingle:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeCurrency:
    case kTypeReal:
      return kCatalogFloat;
    case kTypeChar:
    case kTypeCharacter:
    case kTypeVarchar:
    case kTypeText:
      return kCatalogCharacter;
    case kTypeDate:
      return kCatalogDate;
    case kTypeTime:
      return kCatalogTime;
    case kTypeDateTime:
      return kCatalogDateTime;
    case kTypeBlob:
    case kTypeLongBinary:
      return kCatalogBinary;
    case kTypeGuid:
      return kCatalogGuid;
    default:
      return 0;
  }
}

int64_t SlotInt(const uint8_t* row, uint32_t slot) {
  int64_t value;
  std::memcpy(&value, row + slot, 8);
  return value;
}

// A text slot holds the distance from the row's start to a 4-byte length with the characters right
// behind it: slot value 128 puts the length at 128 and the text at 132. Slot value 0 means no
// text. The result points into the row, so it must be copied if it is needed after the row is
// deleted.
std::string_view SlotText(const uint8_t* row, uint32_t slot) {
  const int64_t at = SlotInt(row, slot);
  if (at == 0) return {};
  uint32_t length;
  std::memcpy(&length, row + at, 4);
  return {reinterpret_cast<const char*>(row + at + 4), length};
}

bool RowBit(const uint8_t* row, uint32_t column) {
  return TestBit(reinterpret_cast<const ImdbRowHead*>(row)->boolBits, column);
}

int64_t ProcessId() { return ::getpid(); }

// The digits are gathered lowest first and then reversed: offset 0x1A2F yields F, 2, A, 1 and the
// tag 1A2F. Offset 0 still gives one digit, and 32 bits give at most 8, which with the closing
// zero makes 9 bytes.
void WriteKeyTag(CImdbTable* table, uint32_t offset) {
  static const char kHex[] = "0123456789ABCDEF";
  char digits[9];
  int count = 0;
  do {
    digits[count++] = kHex[offset & 15];
    offset >>= 4;
  } while (offset);
  for (int i = 0; i < count; ++i) table->keyTag[i] = digits[count - 1 - i];
  table->keyTag[count] = 0;
}

void DefineColumn(CImdbTable* table, uint32_t column, const char* name, int32_t token, ImdbStorageClass cls,
                  uint32_t slot, uint32_t maxLength = 0) {
  std::strcpy(table->columnNames[column], name);
  table->typeToken[column] = token;
  table->storageClass[column] = static_cast<uint32_t>(cls);
  table->slotOffset[column] = slot;
  table->maxLength[column] = maxLength;
}

// Value lists of catalog rows.
class ValueList {
 public:
  // The entry points into this object, so the list must neither be copied nor go away before the
  // row is built from it.
  void Int(uint32_t column, int64_t value) {
    numbers_[column] = value;
    entries_[column] = {&numbers_[column], 8, 0};
  }
  void Text(uint32_t column, const char* text) {
    entries_[column] = {text, static_cast<uint32_t>(std::strlen(text)), 0};
  }
  // The pointer itself carries the truth: set for true, null for false. The number behind it stays
  // 0 either way.
  void Bool(uint32_t column, bool value) { entries_[column] = {value ? &numbers_[column] : nullptr, 1, 0}; }
  [[nodiscard]] const ImdbValueEntry* Entries() const { return entries_; }

 private:
  int64_t numbers_[8] = {};
  ImdbValueEntry entries_[8] = {};
};

// The first byte must lie between 1 and kTrieRoots - 1. Read as signed, bytes from 0x80 up are
// negative and fail, as does an empty name.
bool Valid(const char* upper) {
  const auto first = static_cast<signed char>(upper[0]);
  return first > 0 && first < static_cast<signed char>(kTrieRoots);
}

// Enters the catalog rows that describe `table`; false when a row does not
// fit.
bool AddCatalogRows(CImdbStoreBase& store, CImdbTable* tables, CImdbTable* columns, const CImdbTable* table,
                    int64_t tid, int64_t process) {
  ValueList row;
  row.Int(0, tid);
  row.Text(1, table->name);
  row.Int(2, table->columnCount);
  row.Bool(3, table->flags & kTableXml);
  row.Bool(4, table->shared != 0);
  row.Int(5, process);
  int ignored = 0;
  if (!store.BuildRow(tables, row.Entries(), false, &ignored)) return false;
  for (uint32_t c = 0; c < table->columnCount; ++c) {
    ValueList column;
    column.Int(0, tid);
    // Derived from the table's id so that it differs between the columns of one table: column 0
    // gets tid + 4434, column 1 that plus kNameSize.
    column.Int(1, tid + 4434 + kNameSize * c);
    column.Text(2, table->columnNames[c]);
    column.Int(3, CatalogTypeOf(table->typeToken[c]));
    column.Int(4, table->storageClass[c] == static_cast<uint32_t>(ImdbStorageClass::kCharacter)
                      ? int64_t{table->maxLength[c]}
                      : 0);
    // The multi bit is asked first: a column with both bits set is entered as 2, one with the
    // unique bit alone as 1.
    column.Int(5, TestBit(table->multiColumns, c) ? 2 : TestBit(table->uniqueColumns, c) ? 1 : 0);
    column.Bool(6, table->shared != 0);
    column.Int(7, process);
    if (!store.BuildRow(columns, column.Entries(), false, &ignored)) return false;
  }
  return true;
}

// The columns of the two catalog tables as CreateCatalog defines them: the
// catalog code reads their rows at these slots.
struct CatalogColumn {
  ImdbStorageClass storageClass;
  uint32_t slot;
};
constexpr CatalogColumn kTableInfoColumns[] = {
    {ImdbStorageClass::kInteger, kTid},    {ImdbStorageClass::kCharacter, kTname},
    {ImdbStorageClass::kInteger, kCcount}, {ImdbStorageClass::kBoolean, 0},
    {ImdbStorageClass::kBoolean, 0},       {ImdbStorageClass::kInteger, kTprocess}};
constexpr CatalogColumn kColumnInfoColumns[] = {
    {ImdbStorageClass::kInteger, kRefTid},  {ImdbStorageClass::kInteger, kCid},
    {ImdbStorageClass::kCharacter, kCname}, {ImdbStorageClass::kInteger, kCtype},
    {ImdbStorageClass::kInteger, kCsize},   {ImdbStorageClass::kInteger, kCindex},
    {ImdbStorageClass::kBoolean, 0},        {ImdbStorageClass::kInteger, kCprocess}};

}  // namespace

// Compares storage classes and slots, because the catalog code reads rows at fixed slots and would
// take wrong bytes from a table laid out otherwise. Column names and type tokens are not compared,
// and a table of another name passes.
bool ImdbCatalogShapeHolds(const CImdbTable* table, const char* upperName) {
  const auto holds = [&](const auto& columns) {
    if (table->columnCount != std::size(columns)) return false;
    for (uint32_t c = 0; c < table->columnCount; ++c) {
      if (table->storageClass[c] != static_cast<uint32_t>(columns[c].storageClass)) return false;
      if (columns[c].storageClass != ImdbStorageClass::kBoolean && table->slotOffset[c] != columns[c].slot)
        return false;
    }
    return true;
  };
  if (std::strcmp(upperName, kTableInfo) == 0) return holds(kTableInfoColumns);
  if (std::strcmp(upperName, kColumnInfo) == 0) return holds(kColumnInfoColumns);
  return true;
}

// The private store is asked first, so a private table hides a shared one of the same name. A
// store that is not open is passed over.
CImdbTable* CImdbInstance::FindTable(const char* name, uint32_t length) {
  char upper[kNameSize];
  if (!ImdbUpperName(name, length, upper)) return nullptr;
  if (CImdbLocalStore::Process().IsOpen())
    if (CImdbTable* table = CImdbLocalStore::Process().FindTableRecord(upper)) return table;
  if (CImdbStore::Process().IsOpen()) return CImdbStore::Process().FindTableRecord(upper);
  return nullptr;
}

CImdbTable* CImdbInstance::FindCatalog(const char* name) { return FindTable(name, 0); }

// Leaves flags and columns for the caller to fill in before AddToCatalog reads them. A null result
// comes with a code: 16 for a name that cannot be used, 108 for one taken in either store, 20 for
// a closed store, or the store's own.
CImdbTable* CImdbInstance::CreateTable(bool shared, const char* name, uint32_t length, uint32_t* out) {
  if (name && length == 0) length = static_cast<uint32_t>(std::strlen(name));
  char upper[kNameSize];
  if (!ImdbUpperName(name, length, upper) || !Valid(upper)) {
    *out = 16;
    return nullptr;
  }
  if (FindTable(upper)) {
    *out = 108;
    return nullptr;
  }
  CImdbStoreBase& store = shared ? static_cast<CImdbStoreBase&>(CImdbStore::Process())
                                 : static_cast<CImdbStoreBase&>(CImdbLocalStore::Process());
  if (!store.IsOpen()) {
    *out = 20;
    return nullptr;
  }
  int code = 0;
  CImdbTable* table = store.CreateTableRecord(upper, &code);
  if (!table) {
    *out = static_cast<uint32_t>(code);
    return nullptr;
  }
  std::memcpy(table->name, name, length);
  table->name[length] = 0;
  table->shared = shared ? 1 : 0;
  WriteKeyTag(table, store.ToOffset(table));
  return table;
}

int CImdbInstance::AddToCatalog(CImdbTable* table) {
  CImdbTable* tables = FindCatalog(kTableInfo);
  CImdbTable* columns = FindCatalog(kColumnInfo);
  if (!tables || !columns) {
    error = 91;
    return 0;
  }
  const int64_t tid = StoreOf(table).ToOffset(table);
  const int64_t process = table->shared ? 0 : ProcessId();
  if (!AddCatalogRows(StoreOf(tables), tables, columns, table, tid, process)) {
    error = 91;
    return 0;
  }
  // Reached only once all rows are in, so a table whose description failed halfway keeps the mark
  // it has.
  StoreOf(table).ClearTableInFlux(table);
  return 1;
}

// Removes the rows of one table, or with `allOfKind` those of all shared tables or of all private
// tables of this process; `tid` and `name` are then not read, so the name may be null.
void CImdbInstance::DeleteCatalogRows(bool shared, bool allOfKind, uint32_t tid, const char* name) {
  const int64_t process = shared ? 0 : ProcessId();
  if (CImdbTable* tables = FindCatalog(kTableInfo)) {
    CImdbStoreBase& store = StoreOf(tables);
    for (uint8_t* row = store.LastRow(tables); row;) {
      // The neighbour is fetched first, because the row may be deleted before the walk goes on.
      uint8_t* previous = store.PrevRow(row);
      if (RowBit(row, kTsharedBit) == shared && SlotInt(row, kTprocess) == process &&
          (allOfKind || (SlotInt(row, kTid) == tid && SlotText(row, kTname) == name))) {
        store.DeleteRow(tables, row);
        // A table has one row here, so the search can stop; the loop over the column rows runs on,
        // as there is one per column.
        if (!allOfKind) break;
      }
      row = previous;
    }
  }
  if (CImdbTable* columns = FindCatalog(kColumnInfo)) {
    CImdbStoreBase& store = StoreOf(columns);
    for (uint8_t* row = store.LastRow(columns); row;) {
      uint8_t* previous = store.PrevRow(row);
      if (RowBit(row, kCsharedBit) == shared && SlotInt(row, kCprocess) == process &&
          (allOfKind || SlotInt(row, kRefTid) == tid))
        store.DeleteRow(columns, row);
      row = previous;
    }
  }
}

void CImdbInstance::RemoveFromCatalog(const CImdbTable* table) {
  // Matches by the name in the record, so it has to run while the record and its catalog row still
  // hold the same name.
  DeleteCatalogRows(table->shared != 0, false, StoreOf(table).ToOffset(table), table->name);
}

int CImdbInstance::DropTableByName(const char* name, uint32_t length, uint32_t* out) {
  char upper[kNameSize];
  CImdbTable* table = ImdbUpperName(name, length, upper) ? FindTable(upper) : nullptr;
  if (!table) {
    *out = 127;
    return 0;
  }
  if (TableInUse(table)) {
    *out = 95;
    return 0;
  }
  std::erase(touchedTables, table);
  std::erase(tempTables, table);
  StoreOf(table).SetTableInFlux(table);
  RemoveFromCatalog(table);
  // The same order as in FindTable, so that the record dropped is the one found above.
  if (CImdbLocalStore::Process().IsOpen() && CImdbLocalStore::Process().DropTableRecord(upper)) return 1;
  if (CImdbStore::Process().IsOpen() && CImdbStore::Process().DropTableRecord(upper)) return 1;
  *out = 127;
  return 0;
}

int CImdbInstance::RenameTable(const char* oldName, uint32_t oldLength, const char* newName, uint32_t newLength,
                               uint32_t* out) {
  char oldUpper[kNameSize];
  CImdbTable* table = ImdbUpperName(oldName, oldLength, oldUpper) ? FindTable(oldUpper) : nullptr;
  if (!table) {
    *out = 127;
    return 0;
  }
  if (newName && newLength == 0) newLength = static_cast<uint32_t>(std::strlen(newName));
  char newUpper[kNameSize];
  if (!ImdbUpperName(newName, newLength, newUpper) || !Valid(newUpper)) {
    *out = 16;
    return 0;
  }
  // A change of case alone counts as taken: renaming Orders to ORDERS gives the same key, which
  // finds the table itself and ends with 108.
  if (FindTable(newUpper)) {
    *out = 108;
    return 0;
  }
  CImdbStoreBase& store = StoreOf(table);
  // Marked before its catalog rows go: a repair after a cut describes the
  // table again under the name that its record holds.
  store.MarkChanging(table);
  RemoveFromCatalog(table);
  // The new name leads to the record before the old one goes, so that a
  // rename cut off anywhere leaves the table reached by the name that its
  // record holds; the repair removes the other.
  const int added = store.AddKey(newUpper, table);
  // The record still holds the old name here, so its description is entered again as it was, and
  // the store's code is reported.
  if (added != 0) {
    AddToCatalog(table);
    *out = static_cast<uint32_t>(added);
    return 0;
  }
  std::memcpy(table->name, newName, newLength);
  table->name[newLength] = 0;
  // Keeps the compiler from moving the removal of the old key ahead of the new name in the record;
  // it orders nothing between processors.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  store.RemoveKey(oldUpper);
  if (!AddToCatalog(table)) {
    *out = 91;
    return 0;
  }
  return 1;
}

int CImdbInstance::DropAll(bool shared, uint32_t* out) {
  CImdbTable* tables = FindCatalog(kTableInfo);
  if (!tables) return 1;
  CImdbStoreBase& catalogStore = StoreOf(tables);
  CImdbStoreBase& store = shared ? static_cast<CImdbStoreBase&>(CImdbStore::Process())
                                 : static_cast<CImdbStoreBase&>(CImdbLocalStore::Process());
  const int64_t process = ProcessId();
  for (uint8_t* row = catalogStore.LastRow(tables); row;) {
    uint8_t* previous = catalogStore.PrevRow(row);
    const bool rowShared = RowBit(row, kTsharedBit);
    // Private rows of other processes stay, since their records are not in this process's store.
    if (rowShared == shared && (shared || SlotInt(row, kTprocess) == process)) {
      // Tables are reached by their names, which nobody can change into
      // somebody else's record.
      const std::string name(SlotText(row, kTname));
      char upper[kNameSize];
      CImdbTable* table = ImdbUpperName(name.c_str(), 0, upper) ? store.FindTableRecord(upper) : nullptr;
      // Stops at the first table in use; tables dropped on the way there stay dropped.
      if (table && TableInUse(table)) {
        *out = 95;
        return 0;
      }
      const auto tid = static_cast<uint32_t>(SlotInt(row, kTid));
      // A row whose name leads to no record still goes from the catalog; only the steps on the
      // record are left out.
      if (table) store.SetTableInFlux(table);
      DeleteCatalogRows(shared, false, tid, name.c_str());
      if (table) {
        std::erase(touchedTables, table);
        std::erase(tempTables, table);
        store.DropTableRecord(upper);
      }
    }
    row = previous;
  }
  return 1;
}

int CImdbInstance::DropAllShared(uint32_t* out) { return DropAll(true, out); }

int CImdbInstance::DropAllLocal(uint32_t* out) { return DropAll(false, out); }

// Drops the record without a check for use and without touching its catalog rows, and reports
// success even when no store knew the name.
int CImdbInstance::DropTable(const CImdbTable* table) {
  char upper[kNameSize];
  if (!ImdbUpperName(table->name, 0, upper)) return 1;
  std::erase(touchedTables, const_cast<CImdbTable*>(table));
  if (CImdbLocalStore::Process().IsOpen() && CImdbLocalStore::Process().DropTableRecord(upper)) return 1;
  if (CImdbStore::Process().IsOpen()) CImdbStore::Process().DropTableRecord(upper);
  return 1;
}

void CImdbInstance::RemoveProcessTables() { DeleteCatalogRows(false, true, 0, nullptr); }

int CImdbInstance::CreateCatalog(bool shared) {
  // For a private catalog one in either store will do, as rows of private tables can also go into
  // a shared catalog. A shared one must be in the shared store itself.
  if (shared ? CImdbStore::Process().FindTableRecord(kTableInfo) != nullptr : FindTable(kTableInfo) != nullptr)
    return 1;
  uint32_t code = 0;
  CImdbTable* tables = CreateTable(shared, kTableInfo, 0, &code);
  if (!tables) {
    error = code;
    return 0;
  }
  // The columns defined here and below must agree with kTableInfoColumns and kColumnInfoColumns in
  // order, class and slot, or ImdbCatalogShapeHolds turns the tables down.
  tables->flags = kTableSql;
  tables->columnCount = 6;
  DefineColumn(tables, 0, "TID", kTypeInt, ImdbStorageClass::kInteger, kTid);
  DefineColumn(tables, 1, "TNAME", kTypeVarchar, ImdbStorageClass::kCharacter, kTname, kCatalogNameLength);
  DefineColumn(tables, 2, "CCOUNT", kTypeInt, ImdbStorageClass::kInteger, kCcount);
  DefineColumn(tables, 3, "XML", kTypeBool, ImdbStorageClass::kBoolean, 0);
  DefineColumn(tables, 4, "TSHARED", kTypeBool, ImdbStorageClass::kBoolean, 0);
  DefineColumn(tables, 5, "PROCESSID", kTypeInt, ImdbStorageClass::kInteger, kTprocess);
  CImdbTable* columns = CreateTable(shared, kColumnInfo, 0, &code);
  if (!columns) {
    // Both tables or neither: a later call looks for the first one only and would take a half-made
    // catalog for complete.
    StoreOf(tables).DropTableRecord(kTableInfo);
    error = code;
    return 0;
  }
  columns->flags = kTableSql;
  columns->columnCount = 8;
  DefineColumn(columns, 0, "REFTID", kTypeInt, ImdbStorageClass::kInteger, kRefTid);
  DefineColumn(columns, 1, "CID", kTypeInt, ImdbStorageClass::kInteger, kCid);
  DefineColumn(columns, 2, "CNAME", kTypeVarchar, ImdbStorageClass::kCharacter, kCname, kCatalogNameLength);
  DefineColumn(columns, 3, "CTYPE", kTypeInt, ImdbStorageClass::kInteger, kCtype);
  DefineColumn(columns, 4, "CSIZE", kTypeInt, ImdbStorageClass::kInteger, kCsize);
  DefineColumn(columns, 5, "CINDEX", kTypeInt, ImdbStorageClass::kInteger, kCindex);
  DefineColumn(columns, 6, "CSHARED", kTypeBool, ImdbStorageClass::kBoolean, 0);
  DefineColumn(columns, 7, "PROCESSID", kTypeInt, ImdbStorageClass::kInteger, kCprocess);
  return 1;
}

// Moves the descriptions, not the tables: private tables stay in their store and are described
// again in the shared catalog, with this process's id.
int CImdbInstance::MoveCatalogToShared() {
  CImdbLocalStore& local = CImdbLocalStore::Process();
  CImdbTable* tables = local.FindTableRecord(kTableInfo);
  if (!tables) return CreateCatalog(true);
  std::vector<CImdbTable*> described;
  for (uint8_t* row = local.FirstRow(tables); row; row = local.NextRow(row)) {
    const std::string name(SlotText(row, kTname));
    char upper[kNameSize];
    if (ImdbUpperName(name.c_str(), 0, upper))
      if (CImdbTable* table = local.FindTableRecord(upper)) described.push_back(table);
  }
  // The private catalog has to go before the new rows are entered, because FindCatalog would still
  // find it first. The loop above has already collected the records that its rows name.
  local.DropTableRecord(kTableInfo);
  local.DropTableRecord(kColumnInfo);
  if (!CreateCatalog(true)) return 0;
  for (CImdbTable* table : described)
    if (!AddToCatalog(table)) return 0;
  return 1;
}

// The two catalog tables are visited separately, as no row describes them. `visit` must leave the
// catalog row of its table in place, since the walk goes on from that row.
void ImdbForEachSharedTable(CImdbStoreBase& shared, const std::function<void(CImdbTable*)>& visit) {
  CImdbTable* tables = shared.FindTableRecord(kTableInfo);
  if (tables) visit(tables);
  if (CImdbTable* columns = shared.FindTableRecord(kColumnInfo)) visit(columns);
  if (!tables) return;
  for (uint8_t* row = shared.FirstRow(tables); row; row = shared.NextRow(row)) {
    if (!RowBit(row, kTsharedBit)) continue;
    const std::string name(SlotText(row, kTname));
    char upper[kNameSize];
    if (!ImdbUpperName(name.c_str(), 0, upper)) continue;
    if (CImdbTable* table = shared.FindTableRecord(upper)) visit(table);
  }
}

bool ImdbCataloguedShared(CImdbStoreBase& shared, const CImdbTable* table) {
  CImdbTable* tables = shared.FindTableRecord(kTableInfo);
  if (!tables) return false;
  const int64_t tid = shared.ToOffset(table);
  for (uint8_t* row = shared.FirstRow(tables); row; row = shared.NextRow(row))
    if (RowBit(row, kTsharedBit) && SlotInt(row, kTid) == tid) return true;
  return false;
}

// Works in three steps: it deletes rows that belong to no named table, tallies the others per
// table, and describes anew the changed tables whose tally does not fit. It returns false only
// when a row could not be entered; without both catalog tables there is nothing to compare.
bool ImdbReconcileSharedCatalog(CImdbStoreBase& shared, const std::vector<CImdbTable*>& named,
                                const std::vector<CImdbTable*>& changed) {
  CImdbTable* tables = shared.FindTableRecord(kTableInfo);
  CImdbTable* columns = shared.FindTableRecord(kColumnInfo);
  if (!tables || !columns) return true;
  // What the catalog says of each shared table, by the table's offset.
  struct Described {
    uint32_t tableRows = 0;
    uint32_t columnRows = 0;
    bool agrees = false;
  };
  std::unordered_map<int64_t, Described> described;
  // The lookup alone makes an entry with no rows counted, so a table that is missing from the
  // catalog is noticed as well.
  for (const CImdbTable* table : named)
    if (table != tables && table != columns && table->shared) described[shared.ToOffset(table)];
  // Rows of tables that no name leads to any more (a cut-off DROP or
  // CREATE) go.
  for (uint8_t* row = shared.LastRow(tables); row;) {
    uint8_t* previous = shared.PrevRow(row);
    if (RowBit(row, kTsharedBit)) {
      const auto found = described.find(SlotInt(row, kTid));
      if (found == described.end()) {
        shared.DeleteRow(tables, row);
      } else {
        const auto* table = shared.At<CImdbTable>(static_cast<uint32_t>(found->first));
        ++found->second.tableRows;
        // Holds for the last row seen, which is enough: a changed table with more than one row is
        // described anew whatever this says.
        found->second.agrees =
            SlotText(row, kTname) == std::string_view(table->name, strnlen(table->name, kNameSize)) &&
            SlotInt(row, kCcount) == int64_t{table->columnCount};
      }
    }
    row = previous;
  }
  for (uint8_t* row = shared.LastRow(columns); row;) {
    uint8_t* previous = shared.PrevRow(row);
    if (RowBit(row, kCsharedBit)) {
      const auto found = described.find(SlotInt(row, kRefTid));
      if (found == described.end()) {
        shared.DeleteRow(columns, row);
      } else {
        ++found->second.columnRows;
      }
    }
    row = previous;
  }
  // A changed table that the catalog does not describe as it is (a rename
  // or a catalog change cut off) is described anew.
  std::unordered_set<int64_t> redo;
  for (const CImdbTable* table : changed) {
    const auto found = described.find(shared.ToOffset(table));
    if (found == described.end()) continue;
    const Described& d = found->second;
    // A table of 5 columns whose entry was cut off after 3 has one agreeing table row but 3 column
    // rows, so it is done again.
    if (d.tableRows != 1 || !d.agrees || d.columnRows != table->columnCount) redo.insert(found->first);
  }
  if (redo.empty()) return true;
  // The old rows go from both tables before new ones are entered, so that no column ends up
  // described twice.
  for (CImdbTable* catalog : {tables, columns}) {
    const uint32_t slot = catalog == tables ? uint32_t{kTid} : uint32_t{kRefTid};
    const uint32_t bit = catalog == tables ? uint32_t{kTsharedBit} : uint32_t{kCsharedBit};
    for (uint8_t* row = shared.LastRow(catalog); row;) {
      uint8_t* previous = shared.PrevRow(row);
      if (RowBit(row, bit) && redo.count(SlotInt(row, slot)) != 0) shared.DeleteRow(catalog, row);
      row = previous;
    }
  }
  for (const int64_t tid : redo)
    if (!AddCatalogRows(shared, tables, columns, shared.At<CImdbTable>(static_cast<uint32_t>(tid)), tid, 0))
      return false;
  return true;
}

// Sets the lock fields of the shared tables to 0 and removes the rows of private tables whatever
// process they name, so it fits only a moment when no process is using the store.
void CImdbInstance::ClearLeftovers() {
  CImdbStore& shared = CImdbStore::Process();
  if (CImdbTable* tables = shared.FindTableRecord(kTableInfo)) {
    tables->readers = tables->writeOwner = 0;
    for (uint8_t* row = shared.FirstRow(tables); row; row = shared.NextRow(row)) {
      if (!RowBit(row, kTsharedBit)) continue;
      const std::string name(SlotText(row, kTname));
      char upper[kNameSize];
      if (!ImdbUpperName(name.c_str(), 0, upper)) continue;
      if (CImdbTable* table = shared.FindTableRecord(upper)) table->readers = table->writeOwner = 0;
    }
  }
  if (CImdbTable* columns = shared.FindTableRecord(kColumnInfo)) columns->readers = columns->writeOwner = 0;
  // Private tables died with their processes.
  for (const auto& [catalog, bit] :
       {std::pair{kTableInfo, uint32_t{kTsharedBit}}, std::pair{kColumnInfo, uint32_t{kCsharedBit}}}) {
    CImdbTable* table = shared.FindTableRecord(catalog);
    if (!table) continue;
    for (uint8_t* row = shared.LastRow(table); row;) {
      uint8_t* previous = shared.PrevRow(row);
      if (!RowBit(row, bit)) shared.DeleteRow(table, row);
      row = previous;
    }
  }
}

// Unlike ClearLeftovers, it can run beside other processes: a private row goes only when the
// process named in it no longer runs.
void CImdbInstance::RemoveEndedProcessRows() {
  CImdbStore& shared = CImdbStore::Process();
  for (const auto& [catalog, bit, process] : {std::tuple{kTableInfo, uint32_t{kTsharedBit}, uint32_t{kTprocess}},
                                              std::tuple{kColumnInfo, uint32_t{kCsharedBit}, uint32_t{kCprocess}}}) {
    CImdbTable* table = shared.FindTableRecord(catalog);
    // A result that reads the catalog keeps its rows.
    if (!table || TableInUse(table)) continue;
    for (uint8_t* row = shared.LastRow(table); row;) {
      uint8_t* previous = shared.PrevRow(row);
      if (!RowBit(row, bit) && !ProcessRuns(SlotInt(row, process))) shared.DeleteRow(table, row);
      row = previous;
    }
  }
}

}  // namespace vexo::imdb
