/*
 * Builds tables directly through the storage calls and checks them afterwards. FillTable creates a
 * table with MakeTable and writes rows whose values all follow from their id, so CheckTable can
 * recompute each one from the row count alone. RowsAgreeWithTheirKeys needs no such pattern: it
 * takes the keys from the rows themselves and looks them up again. These three return an empty
 * string on success and otherwise name the first mismatch.
 */
#include "imdb_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "imdb/storage/named_lock.h"
#include "imdb/storage/shared_store.h"

namespace vexo::imdb::test {
namespace {

// Types without a case of their own, kTypeInt among them, are stored as integers.
ImdbStorageClass ClassOf(int32_t type) {
  switch (type) {
    case kTypeCounter:
      return ImdbStorageClass::kCounter;
    case kTypeBlob:
    case kTypeLongBinary:
      return ImdbStorageClass::kBinary;
    case kTypeChar:
    case kTypeCharacter:
    case kTypeVarchar:
    case kTypeText:
    case kTypeGuid:
      return ImdbStorageClass::kCharacter;
    case kTypeSingle:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeCurrency:
    case kTypeReal:
      return ImdbStorageClass::kDouble;
    case kTypeYesNo:
    case kTypeBool:
    case kTypeBoolean:
      return ImdbStorageClass::kBoolean;
    default:
      return ImdbStorageClass::kInteger;
  }
}

}  // namespace

std::string UniqueBaseName(const char* what) {
  static std::atomic<int> counter{0};
  // The x keeps pid 12 with counter 34 apart from pid 123 with counter 4.
  return std::string("t") + what + std::to_string(::getpid()) + "x" + std::to_string(counter++);
}

CImdbTable* MakeTable(CImdbInstance& instance, bool shared, const char* name,
                      std::initializer_list<ColumnSpec> columns) {
  uint32_t error = 0;
  CImdbTable* table = instance.CreateTable(shared, name, 0, &error);
  EXPECT_NE(table, nullptr) << "error " << error;
  if (!table) return nullptr;
  table->flags = kTableSql;
  // Slots start 72 bytes into the row and take 8 each, so FillTable's id, grp and name land at 72,
  // 80 and 88. CheckTable has 72 and 88 written in and must change along with this.
  uint32_t slot = 72;
  uint32_t c = 0;
  for (const ColumnSpec& spec : columns) {
    std::strcpy(table->columnNames[c], spec.name);
    table->typeToken[c] = spec.type;
    const ImdbStorageClass cls = ClassOf(spec.type);
    table->storageClass[c] = static_cast<uint32_t>(cls);
    table->maxLength[c] = spec.maxLength;
    // A boolean column uses up no slot: int, bool, int puts the integers at 72 and 80.
    if (cls != ImdbStorageClass::kBoolean) {
      table->slotOffset[c] = slot;
      slot += 8;
    }
    if (spec.index == IndexKind::kUnique) SetBit(table->uniqueColumns, c);
    if (spec.index == IndexKind::kMulti) SetBit(table->multiColumns, c);
    ++c;
  }
  table->columnCount = c;
  EXPECT_EQ(instance.AddToCatalog(table), 1);
  return table;
}

namespace {

// Copies the bytes, so the address needs no alignment. For a character column the result is the
// offset of its data from the start of the row.
int64_t SlotInt(const uint8_t* row, uint32_t offset) {
  int64_t value;
  std::memcpy(&value, row + offset, 8);
  return value;
}

}  // namespace

std::string FillTable(CImdbInstance& db, bool shared, const char* name, int64_t count) {
  CImdbTable* table = MakeTable(
      db, shared, name,
      {{"id", kTypeInt, 0, IndexKind::kUnique}, {"grp", kTypeInt, 0, IndexKind::kMulti}, {"name", kTypeVarchar, 20}});
  if (!table) return "create";
  for (int64_t id = 0; id < count; ++id) {
    // Spreads the rows over four groups, so ids 1, 5 and 9 share group 1 and the multi-value index
    // has several rows under one key.
    int64_t group = id % 4;
    const std::string text = "row" + std::to_string(id);
    const ImdbValueEntry values[3] = {{&id, 8, 0}, {&group, 8, 0}, {text.data(), uint32_t(text.size()), 0}};
    uint32_t error = 0;
    if (!db.BuildRow(table, values, &error)) return "insert " + std::to_string(error);
  }
  return {};
}

// Tests the same rows by three routes, the chain, the unique index and the multi-value index, and
// takes no lock itself.
std::string CheckTable(CImdbInstance& db, const char* name, int64_t count) {
  // Other processes may have changed the image, as when the lock is taken.
  CImdbStore::Process().OthersChanged();
  CImdbTable* table = db.FindTable(name);
  if (!table) return "missing table";
  if (table->count != count) return "count " + std::to_string(table->count);
  int64_t walked = 0;
  // The chain must give the rows in the order of their insertion, so the id in each equals its
  // position.
  for (uint8_t* row = db.FirstRow(table); row; row = db.NextRow(table, row))
    if (SlotInt(row, 72) != walked++) return "chain order";
  if (walked != count) return "chain length";
  for (int64_t id = 0; id < count; ++id) {
    uint8_t* row = db.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, id});
    if (!row || SlotInt(row, 72) != id) return "unique " + std::to_string(id);
    const std::string text = "row" + std::to_string(id);
    // Slot 88 leads to a 4-byte length with the text behind it; the comparison reads the text up
    // to a terminating zero.
    if (text != reinterpret_cast<const char*>(row + SlotInt(row, 88) + 4)) return "name " + std::to_string(id);
  }
  for (int64_t group = 0; group < 4; ++group) {
    const auto rows = db.FindIndexedRows(table, 1, ImdbKeyValue{ImdbStorageClass::kInteger, group});
    // Rounds up for the groups that get an extra row: with 10 rows, groups 0 and 1 hold 3 and
    // groups 2 and 3 hold 2.
    if (static_cast<int64_t>(rows.size()) != (count + 3 - group) / 4) return "multi " + std::to_string(group);
    // Strictly rising ids also rule out a row listed twice.
    for (size_t i = 1; i < rows.size(); ++i)
      if (SlotInt(rows[i - 1], 72) >= SlotInt(rows[i], 72)) return "multi order";
  }
  return {};
}

// Holds the process's named lock for the whole walk, so that others who take it cannot change the
// table between reading a key and looking it up.
std::string RowsAgreeWithTheirKeys(CImdbInstance& db, const char* name) {
  CImdbLockGuard guard(CImdbNamedLock::Process());
  CImdbTable* table = db.FindTable(name);
  if (!table) return "no table " + std::string(name);
  CImdbStoreBase& store = db.StoreOf(table);
  if (const std::string heap = store.VerifyHeap(); !heap.empty()) return "heap: " + heap;
  uint32_t rows = 0;
  std::unordered_map<std::string, std::unordered_set<const uint8_t*>> multi;
  for (uint8_t* row = db.FirstRow(table); row; row = db.NextRow(table, row), ++rows) {
    // Ends the walk if the chain runs in a circle. With a count of 3 the fifth row stops here; a
    // single row too many is caught by the comparison after the loop.
    if (rows > table->count) return "the chain holds more rows than the table counts";
    const auto* head = reinterpret_cast<const ImdbRowHead*>(row);
    // The token rows of an XML table (LEVEL 0) are in no index.
    if ((table->flags & kTableXml) && SlotInt(row, table->slotOffset[0]) == 0) continue;
    for (uint32_t c = 0; c < table->columnCount; ++c) {
      const bool unique = TestBit(table->uniqueColumns, c);
      // Only indexed columns with a value are looked up; a null has no key to search by.
      if ((!unique && !TestBit(table->multiColumns, c)) || TestBit(head->nullBits, c)) continue;
      ImdbKeyValue key{static_cast<ImdbStorageClass>(table->storageClass[c])};
      const int64_t slot = SlotInt(row, table->slotOffset[c]);
      if (key.storageClass == ImdbStorageClass::kCharacter) {
        std::memcpy(&key.length, row + slot, 4);
        key.text = reinterpret_cast<const char*>(row + slot + 4);
      } else {
        key.integer = slot;
        // The same 8 bytes fill both members, so the key is right for an integer and for a double
        // column.
        std::memcpy(&key.real, &slot, 8);
      }
      // The rows under a multi-value key are looked up once for each key.
      const bool found = unique ? db.FindUniqueRow(table, c, key) == row : [&] {
        // The column number keeps equal values of two columns apart, as in 1:5 and 2:5. A double
        // goes in as its bit pattern, so no rounding merges two keys.
        std::string value = std::to_string(c) + ':';
        value += key.text ? std::string(key.text, key.length) : std::to_string(key.integer);
        auto [under, added] = multi.try_emplace(value);
        if (added)
          for (uint8_t* member : db.FindIndexedRows(table, c, key)) under->second.insert(member);
        return under->second.count(row) != 0;
      }();
      if (!found) return "row " + std::to_string(rows) + " is not found through the key of column " + std::to_string(c);
    }
  }
  // Catches a chain that is too short as well. Rows skipped as unindexed are included, because the
  // loop header does the counting.
  if (rows != table->count) return std::to_string(rows) + " rows in the chain, counted " + std::to_string(table->count);
  return {};
}

// Linux keeps POSIX shared memory objects as files in this directory. The name may stand anywhere
// in the file name, so objects with a prefix or suffix count too.
int CountNamedObjects(const std::string& baseName) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
    if (entry.path().filename().string().find(baseName) != std::string::npos) ++count;
  return count;
}

}  // namespace vexo::imdb::test
