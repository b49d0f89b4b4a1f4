/*
 * Checks tables from the catalog down to the bytes of a row: naming, locking, slot layout, unique
 * and multi-value indexes, updates, and the token dictionary of XML tables. Each TablesTest case
 * opens its own facade and works on the instance behind it, building rows from entry lists and
 * reading them back through slot offsets. Failures are checked as a pair, a null or zero result
 * with an error code, and often followed by a check that nothing was left behind. The last case
 * needs no facade and exercises the linked list alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/local_store.h"
#include "imdb/storage/shared_store.h"
#include "imdb_fixture.h"

namespace vexo::imdb {
namespace {

using test::IndexKind;

int64_t SlotInt(const uint8_t* row, uint32_t offset) {
  int64_t value;
  std::memcpy(&value, row + offset, 8);
  return value;
}

// A slot value of 0 serves as "no text", since that distance would point at the row head.
// Otherwise it leads to a 4-byte length with the characters behind it: a slot holding 96 means
// length at 96 and text from 100.
std::string SlotText(const uint8_t* row, uint32_t offset) {
  const int64_t at = SlotInt(row, offset);
  if (!at) return "<null>";
  uint32_t length;
  std::memcpy(&length, row + at, 4);
  return {reinterpret_cast<const char*>(row + at + 4), length};
}

// The bit number is the column number, not the slot number; the two differ once a boolean column,
// which has no slot, comes earlier.
bool NullBit(const uint8_t* row, uint32_t column) {
  return TestBit(reinterpret_cast<const ImdbRowHead*>(row)->nullBits, column);
}

class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(facade_.Open(nullptr, test::UniqueBaseName("tables").c_str()), 1); }
  void TearDown() override { facade_.Close(); }
  // The names of the catalog rows of a table, in order.
  std::vector<std::string> CatalogNames(const char* catalog, uint32_t slot) {
    std::vector<std::string> names;
    CImdbTable* table = db().FindTable(catalog);
    for (uint8_t* row = db().FirstRow(table); row; row = db().NextRow(table, row)) names.push_back(SlotText(row, slot));
    return names;
  }
  // The list is taken by value because BuildRow is given a pointer to its elements. What the
  // entries point at stays with the caller and must live through the call. Without an error
  // argument the code is dropped, which suits calls that are expected to succeed.
  uint8_t* Insert(CImdbTable* table, std::vector<ImdbValueEntry> values, uint32_t* error = nullptr) {
    uint32_t ignored = 0;
    return db().BuildRow(table, values.data(), error ? error : &ignored);
  }
  CImdbInstance& db() { return facade_.Instance(); }
  CImdb facade_;
};

TEST_F(TablesTest, CatalogDescribesTablesAndFollowsCreateRenameAndDrop) {
  CImdbTable* orders = test::MakeTable(db(), true, "Orders",
                                       {{"id", kTypeCounter},
                                        {"customer", kTypeVarchar, 30, IndexKind::kMulti},
                                        {"code", kTypeChar, 5, IndexKind::kUnique},
                                        {"paid", kTypeBool},
                                        {"when", kTypeDateTime}});
  CImdbTable* notes = test::MakeTable(db(), false, "notes", {{"text", kTypeText}});
  ASSERT_TRUE(orders && notes);
  EXPECT_STREQ(orders->name, "Orders");
  EXPECT_EQ(db().FindTable("ORDERS"), orders);
  uint32_t error = 0;
  // Names are unique across both stores and without regard to case: a private table cannot reuse
  // the name of a shared one, nor the other way round. Code 108 reports the taken name.
  EXPECT_EQ(db().CreateTable(false, "oRdErS", 0, &error), nullptr);
  EXPECT_EQ(error, 108u);
  EXPECT_EQ(db().CreateTable(true, "NOTES", 0, &error), nullptr);
  EXPECT_EQ(error, 108u);
  EXPECT_EQ(CatalogNames("QSYS_TABLE_INFO", 80), (std::vector<std::string>{"Orders", "notes"}));
  EXPECT_EQ(CatalogNames("QSYS_COLUMN_INFO", 88),
            (std::vector<std::string>{"id", "customer", "code", "paid", "when", "text"}));
  // Column rows: type codes, sizes and index kinds.
  CImdbTable* columns = db().FindTable("QSYS_COLUMN_INFO");
  std::vector<std::vector<int64_t>> described;
  for (uint8_t* row = db().FirstRow(columns); row; row = db().NextRow(columns, row))
    described.push_back({SlotInt(row, 96), SlotInt(row, 104), SlotInt(row, 112), SlotInt(row, 120) != 0});
  // Each line is type code, declared size, index kind and whether the table is private. Varchar,
  // char and text share code 5. Index kind is 0 for none, 1 for unique and 2 for multi-value, so
  // the customer column reads {5, 30, 2, 0}.
  EXPECT_EQ(described, (std::vector<std::vector<int64_t>>{
                           {2, 0, 0, 0}, {5, 30, 2, 0}, {5, 5, 1, 0}, {1, 0, 0, 0}, {8, 0, 0, 0}, {5, 0, 0, 1}}));

  const int64_t rowValue = 7;
  ASSERT_NE(Insert(orders, {{}, {"Ann", 3, 0}, {"A1", 2, 0}, {&rowValue, 1, 0}, {&rowValue, 8, 0}}), nullptr);
  ASSERT_EQ(db().RenameTable("orders", 0, "Sales", 0, &error), 1);
  EXPECT_EQ(db().FindTable("orders"), nullptr);
  // Renaming keeps the table at its address, so pointers held by others stay good and the index
  // entries made before it still answer.
  EXPECT_EQ(db().FindTable("SALES"), orders);
  EXPECT_EQ(db().FindIndexedRows(orders, 1, ImdbKeyValue{ImdbStorageClass::kCharacter, 0, 0, "Ann", 3}).size(), 1u);
  // The renamed table's row now comes last in the catalog, behind a table that was created after
  // it.
  EXPECT_EQ(CatalogNames("QSYS_TABLE_INFO", 80), (std::vector<std::string>{"notes", "Sales"}));
  EXPECT_EQ(db().RenameTable("missing", 0, "x", 0, &error), 0);
  EXPECT_EQ(error, 127u);
  EXPECT_EQ(db().RenameTable("sales", 0, "NOTES", 0, &error), 0);
  EXPECT_EQ(error, 108u);

  ASSERT_EQ(db().DropTableByName("notes", 0, &error), 1);
  // Dropping a table takes its column rows out of the catalog as well, here the single "text" row.
  EXPECT_EQ(CatalogNames("QSYS_COLUMN_INFO", 88), (std::vector<std::string>{"id", "customer", "code", "paid", "when"}));
  EXPECT_EQ(db().DropTableByName("notes", 0, &error), 0);
  EXPECT_EQ(error, 127u);
}

TEST_F(TablesTest, DropAllStopsAtALockedTableAndKeepsTheCatalogTrue) {
  for (const char* name : {"a", "b", "c"}) ASSERT_NE(test::MakeTable(db(), true, name, {{"x", kTypeInt}}), nullptr);
  ASSERT_NE(test::MakeTable(db(), false, "mine", {{"x", kTypeInt}}), nullptr);
  CImdbTable* a = db().FindTable("a");
  // The count is raised by hand to stand in for a second reader.
  a->readers = 1;  // another instance reads it
  uint32_t error = 0;
  EXPECT_EQ(db().DropAllShared(&error), 0);
  EXPECT_EQ(error, 95u);
  // Tables b and c are gone although the drop failed, so it reaches the newer tables before a and
  // stops there. What it had already dropped stays dropped, and the catalog must show exactly
  // that.
  EXPECT_EQ(db().FindTable("c"), nullptr);
  EXPECT_EQ(db().FindTable("b"), nullptr);
  EXPECT_EQ(CatalogNames("QSYS_TABLE_INFO", 80), (std::vector<std::string>{"a", "mine"}));
  a->readers = 0;
  // The private drop succeeds and leaves the shared table alone.
  EXPECT_EQ(db().DropAllLocal(&error), 1);
  EXPECT_EQ(CatalogNames("QSYS_TABLE_INFO", 80), (std::vector<std::string>{"a"}));
  EXPECT_EQ(CatalogNames("QSYS_COLUMN_INFO", 88), (std::vector<std::string>{"x"}));
}

TEST_F(TablesTest, TableLocksOfTwoInstances) {
  CImdbTable* table = test::MakeTable(db(), true, "locked", {{"x", kTypeInt}});
  CImdbInstance other;
  // Lock lists are arrays of table pointers ended by a null pointer.
  CImdbTable* const list[] = {table, nullptr};
  uint32_t error = 0;
  // A write lock shuts out readers and other writers with code 31, and the drop below with code
  // 95, even for the instance that owns the lock. An owner of 0 means that the table is free
  // again.
  ASSERT_EQ(db().AcquireWriteLocks(list, &error), 1);
  db().Touch(list);
  db().writeFlag = 1;
  EXPECT_EQ(db().AcquireReadLocks(list, &error), 0);  // even its own write lock
  EXPECT_EQ(error, 31u);
  EXPECT_EQ(other.AcquireWriteLocks(list, &error), 0);
  EXPECT_EQ(error, 31u);
  EXPECT_EQ(db().DropTableByName("locked", 0, &error), 0);
  EXPECT_EQ(error, 95u);
  db().ReleaseLocks();
  EXPECT_EQ(table->writeOwner, 0u);

  ASSERT_EQ(other.AcquireReadLocks(list, &error), 1);
  other.Touch(list);
  EXPECT_EQ(db().AcquireWriteLocks(list, &error), 0);
  EXPECT_EQ(error, 63u);
  // The attempt failed with 63 because of the reader, yet the claim on the table remains. The
  // caller has to release it, which the next three lines do in the same order as before: Touch,
  // the write flag, ReleaseLocks.
  EXPECT_EQ(table->writeOwner, db().Id());  // kept until the caller gives up
  db().Touch(list);
  db().writeFlag = 1;
  db().ReleaseLocks();
  other.ReleaseReadLocks();
  other.Touch(list);
  // Read locks are released twice after being acquired once, and the count must end at 0 and not
  // pass below it.
  other.ReleaseReadLocks();
  EXPECT_EQ(table->readers, 0u);
  // The lock owner is recorded by id, so two instances with the same id could not be told apart.
  EXPECT_NE(db().Id(), other.Id());
}

TEST_F(TablesTest, RowsTakeTheirSlotsAndCountersOnlyRise) {
  CImdbTable* table = test::MakeTable(
      db(), false, "layout", {{"n", kTypeInt}, {"b", kTypeBool}, {"s", kTypeVarchar, 10}, {"c", kTypeCounter}});
  // Only columns that need storage take a slot: n at 72, s at 80 and c at 88, while offset 0 marks
  // the boolean as having none. Text therefore starts at 72 + 3 * 8 = 96.
  EXPECT_EQ(table->slotOffset[0], 72u);
  EXPECT_EQ(table->slotOffset[1], 0u);
  EXPECT_EQ(table->slotOffset[2], 80u);
  const int64_t n = 5;
  const int64_t hundred = 100;
  const int64_t ten = 10;
  uint8_t* row = Insert(table, {{&n, 8, 0}, {&n, 1, 0}, {"ab", 2, 0}, {}});
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(SlotInt(row, 80), 96);  // the text area follows the three slots
  EXPECT_EQ(SlotText(row, 80), "ab");
  EXPECT_EQ(SlotInt(row, 88), 1);
  EXPECT_TRUE(TestBit(reinterpret_cast<const ImdbRowHead*>(row)->boolBits, 1));
  // The counter follows the highest value seen. It gives 1 by itself, 100 is stored as supplied
  // and raises it, 10 is stored but does not lower it, and the next automatic value is 101.
  EXPECT_EQ(SlotInt(Insert(table, {{}, {}, {"", 0, 0}, {&hundred, 8, 0}}), 88), 100);
  EXPECT_EQ(SlotInt(Insert(table, {{}, {}, {"x", 1, 1}, {&ten, 8, 0}}), 88), 10);
  // A single byte 1 without the marker is ordinary text, whereas length 1 with the marker, as in
  // the row before, is NULL.
  uint8_t* automatic = Insert(table, {{}, {}, {"\x01", 1, 0}, {}});
  EXPECT_EQ(SlotInt(automatic, 88), 101);
  EXPECT_EQ(SlotText(automatic, 80), "\x01");
  uint8_t* nulls = db().NextRow(table, row);
  // In an insert an entry of length 0 gives NULL, for the number as well as for the text.
  EXPECT_TRUE(NullBit(nulls, 0));
  EXPECT_TRUE(NullBit(nulls, 2));
  EXPECT_TRUE(NullBit(db().NextRow(table, nulls), 2));  // length 1 with the NULL marker
  // The NULL row of outer joins: every column NULL, and never changed.
  uint8_t* side = CImdbLocalStore::Process().SideRow(table);
  // The loop covers 256 columns and not just the table's four.
  for (uint32_t c = 0; c < 256; ++c) ASSERT_TRUE(NullBit(side, c)) << c;
  uint32_t error = 0;
  // Updating this row reports success by returning it but writes nothing. The temporary vector
  // lives until the end of the full expression, so its data stays valid during the call.
  EXPECT_EQ(db().UpdateRow(table, side, std::vector<ImdbValueEntry>{{&n, 8, 0}, {}, {}, {}}.data(), &error), side);
  EXPECT_EQ(SlotInt(side, 72), 0);
  ImdbTakenRows taken;
  // Taking the row must not mark it, or ReleaseTaken below would go on to free a row that is not
  // an ordinary one.
  EXPECT_EQ(db().TakeRow(table, side, &taken), 0);
  EXPECT_EQ(reinterpret_cast<ImdbRowHead*>(side)->flags, 0u);
  db().ReleaseTaken(&taken);
}

TEST_F(TablesTest, UniqueKeysAreConfirmedAgainstTheRowsValues) {
  CImdbTable* table = test::MakeTable(db(), true, "keys",
                                      {{"a", kTypeInt},
                                       {"b", kTypeInt},
                                       {"t", kTypeVarchar, 300, IndexKind::kUnique},
                                       {"g", kTypeInt, 0, IndexKind::kMulti}});
  // Bits 0 and 1 make columns a and b unique as a pair. The mask is set before the first insert so
  // that every row gets its composite key.
  table->compositeUnique[0] = 0b11;
  const int64_t one = 1, twentyThree = 23, twelve = 12, three = 3;
  uint32_t error = 0;
  // (1, 23) and (12, 3) write the same key text but are different values.
  ASSERT_NE(Insert(table, {{&one, 8, 0}, {&twentyThree, 8, 0}, {"x", 1, 0}, {&one, 8, 0}}), nullptr);
  ASSERT_NE(Insert(table, {{&twelve, 8, 0}, {&three, 8, 0}, {"\x01", 1, 0}, {&one, 8, 0}}, &error), nullptr) << error;
  // The text "y" is new, so only the pair (12, 3) can cause the refusal.
  EXPECT_EQ(Insert(table, {{&twelve, 8, 0}, {&three, 8, 0}, {"y", 1, 0}, {&one, 8, 0}}, &error), nullptr);
  EXPECT_EQ(error, 10u);
  // The byte 1 is not NULL, but a second NULL is a duplicate.
  ASSERT_NE(Insert(table, {{&three, 8, 0}, {&three, 8, 0}, {"", 0, 0}, {&one, 8, 0}}, &error), nullptr);
  // The pair (1, 1) is new here, so the refusal comes from the second NULL in the unique text
  // column.
  EXPECT_EQ(Insert(table, {{&one, 8, 0}, {&one, 8, 0}, {"", 0, 0}, {&one, 8, 0}}, &error), nullptr);
  EXPECT_EQ(error, 10u);
  uint8_t* byteOne = db().FindUniqueRow(table, 2, ImdbKeyValue{ImdbStorageClass::kCharacter, 0, 0, "\x01", 1});
  ASSERT_NE(byteOne, nullptr);
  EXPECT_EQ(SlotInt(byteOne, 72), 12);
  // A key over 255 bytes fails with 30 and leaves no key of the row behind.
  const std::string longText(256, 'z');
  const int64_t nine = 9;
  EXPECT_EQ(Insert(table, {{&nine, 8, 0}, {&nine, 8, 0}, {longText.data(), 256, 0}, {&nine, 8, 0}}, &error), nullptr);
  EXPECT_EQ(error, 30u);
  EXPECT_TRUE(db().FindIndexedRows(table, 3, ImdbKeyValue{ImdbStorageClass::kInteger, 9}).empty());
  // Using 9 again in the pair shows that the failed insert left no composite key either, just as
  // the lookup above shows it for the multi-value index.
  ASSERT_NE(Insert(table, {{&nine, 8, 0}, {&nine, 8, 0}, {"ok", 2, 0}, {&nine, 8, 0}}), nullptr);
  // Deleting the first of two rows that share a key text keeps the second findable.
  db().DeleteRow(table, db().FirstRow(table));
  EXPECT_NE(db().FindUniqueRow(table, 2, ImdbKeyValue{ImdbStorageClass::kCharacter, 0, 0, "\x01", 1}), nullptr);
  // The pair (1, 23) is free again after its row was deleted, while (12, 3) must still be refused
  // below, although both share one key text.
  EXPECT_NE(Insert(table, {{&one, 8, 0}, {&twentyThree, 8, 0}, {"x", 1, 0}, {&one, 8, 0}}), nullptr);
  EXPECT_EQ(Insert(table, {{&twelve, 8, 0}, {&three, 8, 0}, {"w", 1, 0}, {&one, 8, 0}}, &error), nullptr);
}

TEST_F(TablesTest, MultiValueListsAndTheirWalkOrder) {
  CImdbTable* table = test::MakeTable(db(), false, "multi", {{"v", kTypeInt, 0, IndexKind::kMulti}});
  const int64_t values[] = {1, 10, 1, 1};
  std::vector<uint8_t*> rows;
  for (const int64_t& v : values) rows.push_back(Insert(table, {{&v, 8, 0}}));
  const auto list = db().ListIndexEntries(table, 0);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->heads.size(), 2u);
  // Heads are offsets from the list's base and have one element for each distinct key, so four
  // rows with the values 1, 10, 1, 1 give two.
  const auto* first = reinterpret_cast<const ImdbIndexEntry*>(list->base + list->heads[0]);
  EXPECT_EQ(first->count, 1u);  // 1 was keyed first, so 10 walks before it
  EXPECT_EQ(reinterpret_cast<const ImdbIndexEntry*>(list->base + list->heads[1])->count, 3u);
  // Lookups give rows in the order they were inserted, the reverse of the chain, whose head is the
  // row added last.
  EXPECT_EQ(db().FindIndexedRows(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, 1}),
            (std::vector<uint8_t*>{rows[0], rows[2], rows[3]}));
  // Removing both ends leaves the middle row, which covers relinking at each end. Once that row
  // goes too, the key itself must disappear and only the one for 10 remains.
  db().DeleteRow(table, rows[3]);  // the head
  db().DeleteRow(table, rows[0]);  // the tail
  EXPECT_EQ(db().FindIndexedRows(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, 1}),
            (std::vector<uint8_t*>{rows[2]}));
  db().DeleteRow(table, rows[2]);
  EXPECT_EQ(db().ListIndexEntries(table, 0)->heads.size(), 1u);
}

TEST_F(TablesTest, UpdatesInPlaceOrByRebuildingAllOrNothing) {
  CImdbTable* table = test::MakeTable(
      db(), true, "upd", {{"id", kTypeInt, 0, IndexKind::kUnique}, {"s", kTypeVarchar, 20}, {"n", kTypeInt}});
  const int64_t one = 1, two = 2, five = 5;
  uint8_t* first = Insert(table, {{&one, 8, 0}, {"abc", 3, 0}, {&five, 8, 0}});
  uint8_t* second = Insert(table, {{&two, 8, 0}, {"xyz", 3, 0}, {&five, 8, 0}});
  uint32_t error = 0;
  // The new text is as long as the old one, so the row is changed where it stands and its address
  // is returned.
  EXPECT_EQ(
      db().UpdateRow(table, first, std::vector<ImdbValueEntry>{{}, {"def", 3, 0}, {nullptr, 1, 1}}.data(), &error),
      first);
  EXPECT_EQ(SlotText(first, 80), "def");
  EXPECT_TRUE(NullBit(first, 2));
  // Six characters do not fit in the room of three, so the row is built anew and linked at the
  // end. The pointer passed in is not used after this. Columns with empty entries, id and the NULL
  // in n, carry over.
  uint8_t* moved = db().UpdateRow(table, first, std::vector<ImdbValueEntry>{{}, {"longer", 6, 0}, {}}.data(), &error);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(db().LastRow(table), moved);
  EXPECT_EQ(SlotText(moved, 80), "longer");
  EXPECT_EQ(SlotInt(moved, 72), 1);
  EXPECT_TRUE(NullBit(moved, 2));
  uint8_t* nulled = db().UpdateRow(table, moved, std::vector<ImdbValueEntry>{{}, {nullptr, 1, 1}, {}}.data(), &error);
  ASSERT_NE(nulled, nullptr);
  EXPECT_TRUE(NullBit(nulled, 1));
  // Id 2 belongs to the other row. The update must fail as a whole: the old row stays valid, and
  // both ids still lead to their own rows.
  EXPECT_EQ(db().UpdateRow(table, nulled, std::vector<ImdbValueEntry>{{&two, 8, 0}, {}, {}}.data(), &error), nullptr);
  EXPECT_EQ(error, 10u);
  EXPECT_EQ(SlotInt(nulled, 72), 1);
  EXPECT_EQ(db().FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, 1}), nulled);
  EXPECT_EQ(db().FindUniqueRow(table, 0, ImdbKeyValue{ImdbStorageClass::kInteger, 2}), second);
  EXPECT_EQ(CImdbStore::Process().VerifyHeap(), "");
}

TEST_F(TablesTest, XmlTokensNodesAndTheirDictionaryStayInStep) {
  CImdbTable* table = test::MakeTable(db(), false, "doc",
                                      {{"LEVEL", kTypeInt},
                                       {"TOKEN", kTypeInt, 0, IndexKind::kMulti},
                                       {"POSITION", kTypeInt},
                                       {"PATH", kTypeVarchar, 0, IndexKind::kMulti},
                                       {"VALUE", kTypeVarchar},
                                       {"ATTRIB", kTypeBool},
                                       {"NODEID", kTypeInt}});
  // The flags are set directly, as the table was made like an ordinary one, and before the first
  // token is added.
  table->flags = kTableXml | kTableXmlTouched;
  EXPECT_EQ(db().AddToken(table, "book"), 1u);
  EXPECT_EQ(db().AddToken(table, "title"), 2u);
  // A known word returns its old number and does not advance lastToken. Empty text is no token and
  // gives 0, which FindToken below also uses for "not found".
  EXPECT_EQ(db().AddToken(table, "book"), 1u);
  EXPECT_EQ(db().AddToken(table, ""), 0u);
  EXPECT_EQ(table->lastToken, 2u);
  // Slots here are LEVEL 72, TOKEN 80, POSITION 88, PATH 96, VALUE 104 and NODEID 112; ATTRIB is a
  // boolean and has none. The newest token row comes first, and its path is "0".
  EXPECT_EQ(SlotText(db().FirstRow(table), 104), "title");  // token rows go in front
  EXPECT_EQ(SlotText(db().FirstRow(table), 96), "0");
  ImdbXmlNode node;
  node.level = 1;
  node.token = 1;
  node.position = 1;
  node.path = "1";
  node.pathLength = 1;
  uint32_t error = 0;
  // NewXmlNode only builds the row. It joins the table and its indexes through InsertRow, so both
  // calls are needed, in this order.
  uint8_t* element = db().NewXmlNode(table, node, &error);
  ASSERT_EQ(db().InsertRow(table, element), 1);
  EXPECT_EQ(SlotInt(element, 104), 0);
  // No value was set on the node, so VALUE is NULL: its slot is 0 and the bit of column 4 is set.
  EXPECT_TRUE(NullBit(element, 4));
  EXPECT_EQ(SlotInt(element, 112), 1);
  node.level = 2;
  node.token = 2;
  node.path = "1.2";
  node.pathLength = 3;
  node.value = "Dune";
  node.valueLength = 4;
  node.attribute = true;
  uint8_t* attribute = db().NewXmlNode(table, node, &error);
  ASSERT_EQ(db().InsertRow(table, attribute), 1);
  EXPECT_EQ(SlotInt(attribute, 104), 136);
  EXPECT_EQ(SlotText(attribute, 104), "Dune");
  EXPECT_TRUE(TestBit(reinterpret_cast<const ImdbRowHead*>(attribute)->boolBits, 5));
  EXPECT_EQ(db().FindIndexedRows(table, 3, ImdbKeyValue{ImdbStorageClass::kCharacter, 0, 0, "1.2", 3}).size(), 1u);

  db().DropTokenRows(table);
  // Of four rows, two tokens and two nodes, only the nodes remain.
  EXPECT_EQ(table->count, 2u);
  EXPECT_EQ(db().FindToken(table, "book"), 0u);  // keys went with their rows
  // Numbers are not handed out twice: "book" had 1 and now gets 3, and even after all rows are
  // deleted "title" gets 4. A number kept from before can therefore not come to mean another word.
  EXPECT_EQ(db().AddToken(table, "book"), 3u);
  db().DeleteAllRows(table);
  EXPECT_EQ(table->count, 0u);
  EXPECT_EQ(db().FindToken(table, "book"), 0u);
  EXPECT_EQ(db().AddToken(table, "title"), 4u);
  EXPECT_TRUE(db().FindIndexedRows(table, 3, ImdbKeyValue{ImdbStorageClass::kCharacter, 0, 0, "1.2", 3}).empty());
}

}  // namespace
}  // namespace vexo::imdb

namespace vexo::imdb {
namespace {

// The links sit inside the nodes, so the list owns nothing and the nodes must outlive their
// membership. Empty means both ends null and count 0, which zero initialisation gives.
TEST(ImdbList, InsertsAfterOrInFrontAndUnlinks) {
  ImdbListNode a{}, b{}, c{};
  ImdbList list{};
  // A null position inserts at the front. The list goes from b to a, b and then, with c placed
  // after b, to a, b, c, which must also move the last pointer.
  ImdbListInsert(&list, &b, nullptr);
  ImdbListInsert(&list, &a, nullptr);
  ImdbListInsert(&list, &c, &b);
  EXPECT_EQ(list.count, 3u);
  EXPECT_EQ(list.first, &a);
  EXPECT_EQ(CImdbLocalStore::NextResultRow(&a), &b);
  EXPECT_EQ(list.last, &c);
  // Unlinking covers the three cases in turn: a node in the middle, the first node, and the only
  // one left, which must clear both ends.
  EXPECT_EQ(ImdbListUnlink(&list, &b), &b);
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(c.prev, &a);
  ImdbListUnlink(&list, &a);
  ImdbListUnlink(&list, &c);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.count, 0u);
}

}  // namespace
}  // namespace vexo::imdb
