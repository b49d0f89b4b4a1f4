/*
 * Checks the private and the shared heap store, and the rows and lookup map beside them, mostly by
 * running seeded random operations next to a simple model and comparing the two. StoreTest opens a
 * facade for each case and runs the body once per store, reaching the heap through the common base
 * class. The stores come from Process(), so a case works on them between Open and Close. Heap
 * cases lean on VerifyHeap, while row cases compare the row walk, index lookups and raw row bytes.
 * The repair case damages heap words by hand and expects RebuildFreeLists to mend them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/entry_map.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/local_store.h"
#include "imdb/storage/named_lock.h"
#include "imdb/storage/shared_store.h"
#include "imdb_fixture.h"

namespace vexo::imdb {
namespace {

using test::ColumnSpec;
using test::IndexKind;

// The bool parameter picks the store: true runs the case on the shared heap, false on the private
// one.
class StoreTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    base_ = test::UniqueBaseName("store");
    ASSERT_EQ(facade_.Open(nullptr, base_.c_str()), 1) << facade_.GetLastError();
  }
  void TearDown() override { facade_.Close(); }
  [[nodiscard]] bool Shared() const { return GetParam(); }
  // Both branches are cast to the base because the conditional operator finds no common type for
  // two sibling classes by itself.
  CImdbStoreBase& Store() {
    return Shared() ? static_cast<CImdbStoreBase&>(CImdbStore::Process())
                    : static_cast<CImdbStoreBase&>(CImdbLocalStore::Process());
  }
  CImdbInstance& Instance() { return facade_.Instance(); }

  std::string base_;
  CImdb facade_;
};

// Half of the steps allocate, three in ten free and two in ten resize, and an empty block list
// forces an allocation. The seed is fixed, so a failing step number can be reached again.
TEST_P(StoreTest, RandomHeapOperationsKeepBlocksAndContents) {
  CImdbStoreBase& store = Store();
  std::mt19937 random(7);
  struct Block {
    uint8_t* data;
    uint32_t size;
    uint8_t fill;
  };
  std::vector<Block> blocks;
  // Byte i of a block holds fill + i modulo 256, so fill 250 gives 4 at index 10. A rising pattern
  // shows contents that were copied to the wrong position, which one repeated byte would not.
  const auto check = [](const Block& block) {
    for (uint32_t i = 0; i < block.size; ++i)
      if (block.data[i] != static_cast<uint8_t>(block.fill + i)) return false;
    return true;
  };
  // Four size classes are equally likely: up to 12, 599, 4999 and 69999 bytes. Small requests
  // would be rare if one wide range were used. Zero is a possible result in each class, for Alloc
  // as well as for Realloc.
  const auto sizeOf = [&]() -> uint32_t {
    switch (random() % 4) {
      case 0:
        return random() % 13;
      case 1:
        return random() % 600;
      case 2:
        return random() % 5000;
      default:
        return random() % 70000;
    }
  };
  for (int step = 0; step < 20000; ++step) {
    const unsigned action = random() % 10;
    if (action < 5 || blocks.empty()) {
      const uint32_t size = sizeOf();
      auto* data = static_cast<uint8_t*>(store.Alloc(size));
      if (!data) continue;  // the shared mapping is only 16 MiB
      const auto fill = static_cast<uint8_t>(random());
      for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(fill + i);
      blocks.push_back({data, size, fill});
    } else if (action < 8) {
      const size_t pick = random() % blocks.size();
      ASSERT_TRUE(check(blocks[pick])) << "step " << step;
      store.Free(blocks[pick].data);
      // The entry leaves the list together with its block, so no later step can check or free that
      // address again.
      blocks.erase(blocks.begin() + static_cast<long>(pick));
    } else {
      Block& block = blocks[random() % blocks.size()];
      const uint32_t size = sizeOf();
      auto* data = static_cast<uint8_t*>(store.Realloc(block.data, size));
      if (!data) {
        ASSERT_TRUE(check(block));  // a failed resize keeps the old block
        continue;
      }
      block.data = data;
      // Only the bytes common to both sizes have known contents. Growing from 40 to 100 checks 40
      // bytes, and shrinking from 100 to 40 also checks 40. The loop below then fills the whole
      // new size before that size is recorded.
      block.size = std::min(block.size, size);
      ASSERT_TRUE(check(block)) << "step " << step;
      for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(block.fill + i);
      block.size = size;
    }
    // Walking the whole heap is slow, so it happens at step 0 and then every 997 steps. A step
    // whose request failed has already moved on and skips it.
    if (step % 997 == 0) {
      ASSERT_EQ(store.VerifyHeap(), "") << "step " << step;
    }
  }
  for (const Block& block : blocks) {
    ASSERT_TRUE(check(block));
    store.Free(block.data);
  }
  EXPECT_EQ(store.VerifyHeap(), "");
  // The shared heap merged everything back into the top, which gave its pages
  // back; the private one keeps them until a large block is freed.
  if (Shared()) {
    EXPECT_LT(store.Header()->breakOffset, 2u * 1024 * 1024);
  }
}

TEST(PrivateHeap, FastListsBinsAndDirectMappings) {
  CImdb facade;
  ASSERT_EQ(facade.Open(nullptr, test::UniqueBaseName("heap").c_str()), 1);
  CImdbLocalStore& heap = CImdbLocalStore::Process();
  // These values fit four bins to each doubling: from 256 to 512 a bin spans 64 bytes, so 319
  // still shares bin 32 and 320 opens bin 33. By that count 16 MiB, sixteen doublings above 256,
  // would reach 32 + 64 = 96, but the expected index stops at 95.
  EXPECT_EQ(CImdbLocalStore::LargeBinIndex(256), 32u);
  EXPECT_EQ(CImdbLocalStore::LargeBinIndex(319), 32u);
  EXPECT_EQ(CImdbLocalStore::LargeBinIndex(320), 33u);
  EXPECT_EQ(CImdbLocalStore::LargeBinIndex(512), 36u);
  EXPECT_EQ(CImdbLocalStore::LargeBinIndex(16u << 20), 95u);
  // A 72-byte block goes to a fast list and comes back; an 80-byte one (a
  // request of 69 bytes) does not.
  void* small = heap.Alloc(64);
  // This block stays allocated behind the one about to be freed, as the fence does further down,
  // so that the freed block does not lie at the end of the used heap.
  void* guard = heap.Alloc(8);
  heap.Free(small);
  // The lists hold offsets of blocks, not of payloads, and a payload starts 8 bytes into its
  // block. List 7 serves 72-byte blocks: 72 / 8 - 2 = 7.
  EXPECT_EQ(heap.State().fastBins[7], heap.ToOffset(small) - 8);
  EXPECT_EQ(heap.Alloc(64), small);
  void* larger = heap.Alloc(69);
  [[maybe_unused]] void* fence = heap.Alloc(8);
  heap.Free(larger);
  for (uint32_t list : heap.State().fastBins) EXPECT_NE(list, heap.ToOffset(larger) - 8);
  // A quarter mebibyte is mapped on its own and given back at once.
  const uint32_t mapped = heap.State().mapCount;
  void* big = heap.Alloc(256 * 1024);
  ASSERT_NE(big, nullptr);
  std::memset(big, 1, 256 * 1024);
  EXPECT_EQ(heap.State().mapCount, mapped + 1);
  EXPECT_EQ(heap.Realloc(big, 200 * 1024), big);
  heap.Free(big);
  EXPECT_EQ(heap.State().mapCount, mapped);
  // Shrinking keeps the address.
  auto* block = static_cast<char*>(heap.Alloc(1000));
  std::memset(block, 7, 1000);
  EXPECT_EQ(heap.Realloc(block, 100), block);
  // Index 99 is the last byte that the shrunken block still has to keep.
  EXPECT_EQ(block[99], 7);
  heap.Free(guard);
  EXPECT_EQ(heap.VerifyHeap(), "");
  facade.Close();
  // The reference taken at the start is used again after Close and a second Open, so Process() has
  // to keep giving the same object while its state is built anew.
  ASSERT_EQ(facade.Open(nullptr, test::UniqueBaseName("heap").c_str()), 1);
  EXPECT_EQ(heap.State().fastLimit & ~3u, 72u);  // rebuilt from nothing
  facade.Close();
}

TEST_P(StoreTest, RequestsRoundToTheirBlockSizes) {
  CImdbStoreBase& store = Store();
  // A block is the request plus 4 bytes, rounded up to a multiple of 8 and at least 16. So 12 + 4
  // stays at 16, 13 + 4 = 17 becomes 24, 64 + 4 = 68 becomes 72, and 496 + 4 = 500 becomes 504.
  for (const auto& [request, block] : {std::pair{0u, 16u}, {12u, 16u}, {13u, 24u}, {64u, 72u}, {496u, 504u}}) {
    void* p = store.Alloc(request);
    ASSERT_NE(p, nullptr);
    uint32_t size;
    // The size word lies directly before the payload. Sizes are multiples of 8, which leaves its
    // low three bits for flags, and the mask below removes them.
    std::memcpy(&size, static_cast<uint8_t*>(p) - 4, 4);
    EXPECT_EQ(size & ~7u, block) << request;
    store.Free(p);
  }
  // A freed small block is reused by the next request of its size.
  void* first = store.Alloc(64);
  void* keep = store.Alloc(64);
  store.Free(first);
  EXPECT_EQ(store.Alloc(64), first);
  store.Free(keep);
}

// What one row should hold. The id is the key of the model map and is not repeated here, so
// changing a row's id means moving its entry.
struct ModelRow {
  int64_t group;
  std::string name;  // empty: NULL
  double amount;
  bool flag;
};

// Values of the test table: id (unique), grp (multi-value), name, amount, flag.
struct RowValues {
  int64_t id = 0;
  int64_t group = 0;
  std::string name;
  double amount = 0;
  bool flag = false;
  ImdbValueEntry entries[5];
  const ImdbValueEntry* Entries(bool nameIsNull) {
    entries[0] = {&id, 8, 0};
    entries[1] = {&group, 8, 0};
    // NULL is passed as length 1 with the marker set. An entry of length 0 is a different thing in
    // an update, where it leaves the column as it was.
    entries[2] = nameIsNull ? ImdbValueEntry{nullptr, 1, 1} : ImdbValueEntry{name.data(), uint32_t(name.size()), 0};
    entries[3] = {&amount, 8, 0};
    // A boolean is carried by whether the pointer is set, not by what it points at. With id 0 and
    // flag true the bit is still expected to be set.
    entries[4] = {flag ? &id : nullptr, 1, 0};
    return entries;
  }
};

int64_t SlotInt(const uint8_t* row, uint32_t offset) {
  int64_t v;
  std::memcpy(&v, row + offset, 8);
  return v;
}

// Works on 400 ids, so inserts often meet rows that already exist. Slots begin at byte 72 with 8
// bytes each: id at 72, grp at 80, name at 88, amount at 96. The boolean has no slot and lives in
// the row head's bits.
TEST_P(StoreTest, RandomRowChangesAgreeWithAMapAndTheIndexes) {
  CImdbInstance& db = Instance();
  CImdbTable* table = test::MakeTable(db, Shared(), "Rows",
                                      {{"id", kTypeInt, 0, IndexKind::kUnique},
                                       {"grp", kTypeInt, 0, IndexKind::kMulti},
                                       {"name", kTypeVarchar, 40},
                                       {"amount", kTypeDouble},
                                       {"flag", kTypeBool}});
  ASSERT_NE(table, nullptr);
  std::map<int64_t, ModelRow> model;
  std::mt19937 random(11);
  const auto findRow = [&](int64_t id) {
    return db.FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, id});
  };
  for (int step = 0; step < 20000; ++step) {
    const int64_t id = random() % 400;
    RowValues values;
    values.id = id;
    values.group = random() % 4;
    values.name = std::string(random() % 6, static_cast<char>('a' + random() % 3));
    values.amount = static_cast<double>(random() % 1000) / 8;
    values.flag = random() % 2;
    const bool nameNull = values.name.empty();
    const unsigned action = random() % 4;
    const auto existing = model.find(id);
    uint32_t error = 0;
    // An id that is missing can only be inserted, whatever action was drawn. Inserting an existing
    // id must fail with 10, the code for a duplicate key, and the model stays as it is.
    if (action == 0 || existing == model.end()) {
      uint8_t* row = db.BuildRow(table, values.Entries(nameNull), &error);
      if (existing != model.end()) {
        ASSERT_EQ(row, nullptr);
        ASSERT_EQ(error, 10u);
      } else {
        ASSERT_NE(row, nullptr) << error;
        model[id] = {values.group, values.name, values.amount, values.flag};
      }
    } else if (action == 1) {
      uint8_t* row = findRow(id);
      ASSERT_NE(row, nullptr);
      // Deleting directly and taking the row before releasing it must come to the same: at the
      // next comparison the row is gone from the count, the walk and the indexes.
      if (random() % 2) {
        db.DeleteRow(table, row);
      } else {
        ImdbTakenRows taken;
        ASSERT_EQ(db.TakeRow(table, row, &taken), 0);
        ASSERT_EQ(db.TakeRow(table, row, &taken), 0);  // met twice, freed once
        db.ReleaseTaken(&taken);
      }
      model.erase(existing);
    } else {
      // Change group, name and flag; keep id. Sometimes move to another id,
      // which may collide.
      uint8_t* row = findRow(id);
      ASSERT_NE(row, nullptr);
      const bool moveId = action == 3;
      const int64_t target = moveId ? random() % 400 : id;
      values.id = target;
      ImdbValueEntry* entries = const_cast<ImdbValueEntry*>(values.Entries(nameNull));
      // An empty entry means that the column keeps its value, so the unique key is not supplied at
      // all here.
      if (!moveId) entries[0] = {};
      if (random() % 3 == 0) entries[3] = {};  // amount unchanged
      uint8_t* updated = db.UpdateRow(table, row, entries, &error);
      // Only a different row holding the target id is a collision. Moving id 5 to 5 has to
      // succeed, although the model already contains 5.
      if (moveId && target != id && model.count(target)) {
        ASSERT_EQ(updated, nullptr);
        ASSERT_EQ(error, 10u);
      } else {
        ASSERT_NE(updated, nullptr) << error;
        // The new model row is built before the erase, because it may read the old amount through
        // the iterator that the erase invalidates. Inserting after the erase also matters when
        // target equals id, since the reverse order would drop the fresh row.
        ModelRow next{values.group, values.name, entries[3].length ? values.amount : existing->second.amount,
                      values.flag};
        model.erase(existing);
        model[target] = next;
      }
    }
    // The full comparison runs eleven times: at steps 0, 2000 and so on up to 18000, and after the
    // last step.
    if (step % 2000 != 0 && step != 19999) continue;
    // Compare everything.
    ASSERT_EQ(table->count, model.size());
    std::set<int64_t> seen;
    for (uint8_t* row = db.FirstRow(table); row; row = db.NextRow(table, row)) {
      const int64_t rowId = SlotInt(row, 72);
      // A second sighting of an id would mean that the row is linked into the walk twice.
      ASSERT_TRUE(seen.insert(rowId).second);
      const auto found = model.find(rowId);
      ASSERT_NE(found, model.end());
      EXPECT_EQ(SlotInt(row, 80), found->second.group);
      const auto* head = reinterpret_cast<const ImdbRowHead*>(row);
      if (found->second.name.empty()) {
        // Null and boolean bits are numbered by column, so name is bit 2 and flag is bit 4,
        // although flag takes no slot.
        EXPECT_TRUE(TestBit(head->nullBits, 2));
      } else {
        // A text slot holds the distance from the start of the row to a 4-byte length, and the
        // characters follow that length.
        const int64_t at = SlotInt(row, 88);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(row + at + 4)), found->second.name);
      }
      double amount;
      std::memcpy(&amount, row + 96, 8);
      EXPECT_EQ(amount, found->second.amount);
      EXPECT_EQ(TestBit(head->boolBits, 4), found->second.flag);
      EXPECT_EQ(findRow(rowId), row);
    }
    for (int64_t group = 0; group < 4; ++group) {
      std::set<int64_t> expected;
      // The expected ids come from a scan of the model. Both sides are sets, so this checks which
      // rows the index lists but not their order.
      for (const auto& [key, row] : model)
        if (row.group == group) expected.insert(key);
      std::set<int64_t> indexed;
      for (uint8_t* row : db.FindIndexedRows(table, 1, ImdbKeyValue{ImdbStorageClass::kInteger, group}))
        indexed.insert(SlotInt(row, 72));
      EXPECT_EQ(indexed, expected) << "group " << group;
    }
    ASSERT_EQ(Store().VerifyHeap(), "");
  }
  uint32_t error = 0;
  // The table was created as "Rows", so the drop also shows that names match without regard to
  // case.
  ASSERT_EQ(db.DropTableByName("rows", 0, &error), 1);
  EXPECT_EQ(db.FindTable("Rows"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothStores, StoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Shared" : "Private"; });

// The entry table answers as a map does through growth and reused places.
// The states that a heap change cut off by a kill can leave: a freed block
// that is in no bin, an allocated block taken out of its bin but not marked,
// and a top whose size was cut before it moved. Filing the free lists anew
// from the blocks makes the heap whole, hands out no block in use again and
// keeps the contents of every block in use.
TEST(SharedHeapRepair, FreeListsFiledFromTheBlocksMakeACutOffChangeWhole) {
  CImdb facade;
  ASSERT_EQ(facade.Open(nullptr, test::UniqueBaseName("heal").c_str()), 1);
  CImdbStore& store = CImdbStore::Process();
  CImdbLockGuard guard(CImdbNamedLock::Process());
  const auto word = [&](uint32_t offset) -> uint32_t& { return *reinterpret_cast<uint32_t*>(store.Base() + offset); };
  // The block head is 8 bytes before the payload, with the size and its flags in the word at
  // offset 4. In a free block the words at 8 and 12 link to the next and previous block of its
  // bin.
  const auto blockOf = [&](void* payload) { return store.ToOffset(payload) - 8; };
  std::vector<uint8_t*> blocks;
  for (int i = 0; i < 8; ++i) {
    blocks.push_back(static_cast<uint8_t*>(store.Alloc(100)));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), 'a' + i, 100);
  }
  // Blocks 1 and 3 have neighbours in use on both sides, so neither can merge and each is filed as
  // a free block of its own.
  store.Free(blocks[1]);
  store.Free(blocks[3]);
  ASSERT_EQ(store.VerifyHeap(), "");
  // A free cut off after its first word: the block counts as free, in no bin.
  const uint32_t freed = blockOf(blocks[5]);
  // Whether a block is in use is told by bit 0 of the size word of the block after it. Clearing
  // that bit marks block 5 as free while no bin lists it.
  word(freed + (word(freed + 4) & ~7u) + 4) &= ~1u;
  // An allocation cut off after it took its block out of the bin.
  const uint32_t taken = blockOf(blocks[1]);
  // The two neighbours are linked to each other around the block. Block 2 still says that the
  // block before it is free, so block 1 ends up free and unlisted.
  word(word(taken + 12) + 8) = word(taken + 8);
  word(word(taken + 8) + 12) = word(taken + 12);
  // An allocation from the top cut off before the top moved.
  const uint32_t top = store.Header()->top;
  // The top now claims 64 bytes while it still starts at the old place, so it no longer reaches
  // breakOffset. Its low flag bit is kept, as it speaks of the block before.
  word(top + 4) = 64 | (word(top + 4) & 1u);
  ASSERT_NE(store.VerifyHeap(), "");

  const std::optional<std::vector<uint32_t>> inUse = store.RebuildFreeLists();
  ASSERT_TRUE(inUse.has_value());
  EXPECT_EQ(store.VerifyHeap(), "");
  // The result lists the offsets of blocks in use, and it has to be sorted for binary_search to be
  // valid. Blocks 1 and 5 count as free, so both interrupted changes end on the free side.
  for (int i : {0, 2, 4, 6, 7}) EXPECT_TRUE(std::binary_search(inUse->begin(), inUse->end(), blockOf(blocks[i]))) << i;
  for (int i : {1, 3, 5}) EXPECT_FALSE(std::binary_search(inUse->begin(), inUse->end(), blockOf(blocks[i]))) << i;
  EXPECT_EQ(store.Header()->top + (word(store.Header()->top + 4) & ~7u), store.Header()->breakOffset);
  // The free room goes out again, and never over a block in use.
  std::vector<void*> fresh;
  for (int i = 0; i < 6; ++i) {
    uint8_t* block = static_cast<uint8_t*>(store.Alloc(100));
    ASSERT_NE(block, nullptr);
    // Two 100-byte ranges are apart when one ends at or before the start of the other.
    for (int live : {0, 2, 4, 6, 7}) EXPECT_TRUE(block + 100 <= blocks[live] || block >= blocks[live] + 100) << i;
    std::memset(block, 'z', 100);
    fresh.push_back(block);
  }
  for (int live : {0, 2, 4, 6, 7})
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blocks[live]), 100), std::string(100, static_cast<char>('a' + live)));
  for (void* block : fresh) store.Free(block);
  for (int live : {0, 2, 4, 6, 7}) store.Free(blocks[live]);
  EXPECT_EQ(store.VerifyHeap(), "");
}

TEST(EntryMapTest, AnswersAsAMapThroughGrowthAndErasures) {
  ImdbEntryMap table;
  std::map<uint64_t, uint32_t> expected;
  std::mt19937 random(5);
  for (int i = 0; i < 200000; ++i) {
    // Keys run from 1 << 9 to (5000 << 9) | 2, so 0 is never used as a key. Draws of 0 and 2 give
    // 512 + 2 = 514. There are 15000 possible keys, few enough for overwriting and erasing to be
    // common.
    const uint64_t key = ((uint64_t{random() % 5000} + 1) << 9) | (random() % 3);
    switch (random() % 3) {
      case 0:
      case 1:
        // The value is i + 1 and not i, because Get answers 0 for a missing key and a stored 0
        // could not be told from that.
        table.Set(key, static_cast<uint32_t>(i + 1));
        expected[key] = static_cast<uint32_t>(i + 1);
        break;
      default:
        table.Erase(key);
        expected.erase(key);
        break;
    }
    if (i % 997 == 0) {
      const uint64_t probe = ((uint64_t{random() % 5000} + 1) << 9) | (random() % 3);
      const auto found = expected.find(probe);
      ASSERT_EQ(table.Get(probe), found == expected.end() ? 0u : found->second) << i;
    }
  }
  for (const auto& [key, value] : expected) ASSERT_EQ(table.Get(key), value);
  EXPECT_EQ(table.Empty(), expected.empty());
  table.Clear();
  EXPECT_TRUE(table.Empty());
  // The model is not cleared, so this asks for a key that was in the table until a moment ago.
  EXPECT_EQ(table.Get(expected.begin()->first), 0u);
}

}  // namespace
}  // namespace vexo::imdb
