/*
 * Checks statements that define tables and indexes, which take effect in the catalog while they
 * are analyzed. Define is used where a statement must succeed, and Analyze where its code is of
 * interest. The tests then read the table objects directly: bit masks for keys, slot offsets for
 * the row layout and reader counts for use. Within a test the statements build on each other, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "analyzer_fixture.h"

namespace vexo::imdb::compiled::test {
namespace {

using DefinitionsTest = AnalyzerTest;

TEST_F(DefinitionsTest, CreateTableLaysOutColumnsAndKeysAndWritesNoCode) {
  Define("create table t (a int not null primary key, b varchar(20), c bool, d text, e counter not null)");
  EXPECT_EQ(code_[1], 0u);
  const CImdbTable* t = db_.Instance().FindTable("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->columnCount, 5u);
  EXPECT_EQ(t->flags, static_cast<uint32_t>(kTableSql));
  EXPECT_STREQ(t->name, "t");
  // A primary key on one column is entered as a unique column, and the not null beside it sets a
  // bit of its own.
  EXPECT_TRUE(TestBit(t->uniqueColumns, 0));
  EXPECT_TRUE(TestBit(t->notNullColumns, 0));
  EXPECT_FALSE(TestBit(t->notNullColumns, 4));  // a counter is never mandatory
  EXPECT_EQ(t->typeToken[1], kKwVarchar);
  EXPECT_EQ(t->maxLength[1], 20u);
  // Slots start at 72 and are 8 bytes apart. The boolean c takes none, so d follows b directly at
  // 88.
  EXPECT_EQ(t->slotOffset[0], 72u);
  EXPECT_EQ(t->slotOffset[1], 80u);
  EXPECT_EQ(t->slotOffset[2], 0u);  // booleans live in the row's bit set
  EXPECT_EQ(t->slotOffset[3], 88u);
  EXPECT_EQ(t->maxLength[3], 0x80000000u);
  EXPECT_EQ(t->storageClass[2], static_cast<uint32_t>(ImdbStorageClass::kBoolean));
  EXPECT_EQ(t->storageClass[4], static_cast<uint32_t>(ImdbStorageClass::kCounter));

  // Each kind of key numbers its own masks.
  Define("create table k (a int, b int, c int, key (a), unique (b, c), primary key (a, b))");
  const CImdbTable* k = db_.Instance().FindTable("k");
  // Bit n of a mask stands for column n: key (a) is 1, unique (b, c) is 2 + 4 = 6, and primary key
  // (a, b) is 1 + 2 = 3. The primary key goes into the unique list after (b, c), so the other list
  // has no second entry.
  EXPECT_EQ(k->compositeMulti[0], 1u);
  EXPECT_EQ(k->compositeUnique[0], 6u);
  EXPECT_EQ(k->compositeUnique[1], 3u);
  EXPECT_EQ(k->compositeMulti[1], 0u);

  Define("create shared table s (a int)");
  EXPECT_EQ(db_.Instance().FindTable("s")->shared, 1u);
}

TEST_F(DefinitionsTest, FaultyDefinitionsGiveTheirCodesAndLeaveNoTable) {
  // Stands for the whole list: the cases need a name already taken, and a bool and a blob column
  // that no index accepts.
  Define("create table t (a int, f bool, g blob)");
  const struct {
    const char* sql;
    uint32_t code;
  } cases[] = {
      {"create view v", 125},
      {"create table select (a int)", 107},
      {"create table t (x int)", 108},
      {"create table v a int", 110},
      {"create table v (a int, a int)", 109},
      {"create table v (a number)", 113},
      {"create table v (a counter, b counter)", 70},
      {"create table v (a char 20)", 114},
      {"create table v (a char (x))", 115},
      {"create table v (a int not 1)", 118},
      {"create table v (a int, key a)", 114},
      {"create table v (a int, key (b))", 120},
      {"create table v (a int, key (1))", 117},
      {"create table v (a bool primary key)", 124},
      {"create table v (a int, 5)", 111},
      {"create table v (a int b)", 117},
      {"create table v (a int, key (a), key (a), key (a), key (a), key (a), key (a), key (a))", 166},
      {"create index on t (f)", 124},
      {"create index on t (g)", 124},
      {"create unique on t (a)", 199},
      {"create index t (a)", 197},
      {"create index on 't' (a)", 107},
      {"create index on missing (a)", 127},
      {"create index on t a", 198},
      {"create index on t (x)", 120},
      {"create index on t (1)", 111},
      {"create index on t (a, a, a, a, a, a, a)", 166},
      {"drop index t", 126},
      {"drop table 5", 107},
      {"drop table missing", 127},
      {"rename t to u", 310},
      {"rename table a to b", 107},
      {"rename table 'a' 'b'", 311},
      {"rename table 'missing' to 'b'", 127},
      {"load 'x.txt' into 'T'", 48},
      {"load into t", 201},
      {"load 'x.txt' t", 201},
      {"load 'x.txt'", 116},
      {"load 'x.txt' into missing", 127},
      {"save 5 into 'x'", 52},
      {"save missing into 'x'", 127},
      {"save t 'x'", 203},
      {"save t into x", 202},
  };
  // Most of the create cases use the name v again. A faulty one that left its table behind would
  // make later ones answer 108, the code for a taken name.
  for (const auto& c : cases) EXPECT_EQ(Analyze(c.sql), c.code) << c.sql;
  EXPECT_EQ(db_.Instance().FindTable("v"), nullptr);
  Define("rename table 't' to 't'");
  // Six keys are accepted where the seven in the list above gave 166, even though all name the
  // same column.
  EXPECT_EQ(Analyze("create table v (a int, key (a), key (a), key (a), key (a), key (a), key (a))"), 0u);
}

TEST_F(DefinitionsTest, DropAndRenameActOnTheCatalog) {
  Define("create table t (a int)");
  Define("rename table 't' to 'w'");
  EXPECT_EQ(db_.Instance().FindTable("t"), nullptr);
  ASSERT_NE(db_.Instance().FindTable("w"), nullptr);
  Define("create table x (a int)");
  // A rename onto a name in use is refused, and w keeps its old name for the steps that follow.
  EXPECT_EQ(Analyze("rename table 'w' to 'x'"), 108u);
  // A table in use keeps its name and stays.
  db_.Instance().FindTable("w")->readers = 1;
  EXPECT_EQ(Analyze("rename table 'w' to 'y'"), 97u);
  EXPECT_EQ(Analyze("drop table w"), 95u);
  // Put back by hand, as no real reader exists. With the count still at 1 the drop below would be
  // refused like the one above.
  db_.Instance().FindTable("w")->readers = 0;
  Define("drop table 'w'");
  EXPECT_EQ(db_.Instance().FindTable("w"), nullptr);
  // Here "all" is a keyword and not a table name, so x goes without being named.
  Define("drop table all");
  EXPECT_EQ(db_.Instance().FindTable("x"), nullptr);
}

TEST_F(DefinitionsTest, CreateIndexEntersTheRowsThereAndUndoesItselfOnDuplicates) {
  Define("create table s (a int, b int)");
  ASSERT_EQ(db_.ExecSql("insert into s values (1, 2)"), 1);
  ASSERT_EQ(db_.ExecSql("insert into s values (1, 3)"), 1);
  // Both rows have a = 1, so the unique index fails with the duplicate code.
  EXPECT_EQ(Analyze("create unique index on s (a)"), 10u);
  CImdbTable* s = db_.Instance().FindTable("s");
  // The column's bit must be clear again, or later inserts would be held to an index that was
  // never finished.
  EXPECT_FALSE(TestBit(s->uniqueColumns, 0));
  Define("create index on s (a)");
  EXPECT_TRUE(TestBit(s->multiColumns, 0));
  // Both rows were there before the index, so finding two shows that creating it entered them.
  EXPECT_EQ(db_.Instance().FindIndexedRows(s, 0, ImdbKeyValue{ImdbStorageClass::kInteger, 1}).size(), 2u);
  Define("create unique index on s (a, b)");
  // The rows (1, 2) and (1, 3) differ in b, so the pair is unique and the index stands with mask 1
  // + 2 = 3. A second (1, 3) is then refused with 10.
  EXPECT_EQ(s->compositeUnique[0], 3u);
  EXPECT_EQ(db_.ExecSql("insert into s values (1, 3)"), 0);
  EXPECT_EQ(db_.GetLastError(), 10u);
}

}  // namespace
}  // namespace vexo::imdb::compiled::test

namespace vexo::imdb::compiled::test {
namespace {

TEST_F(DefinitionsTest, XmlTablesHaveTheNodeColumnsAndStayOutOfTheCatalog) {
  CImdbTable* x = analyzer_.CreateXmlTable("Docs", 4, false, true);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->columnCount, 7u);
  // The last argument adds the touched flag; the table "Plain" below passes false there and has
  // the XML flag alone.
  EXPECT_EQ(x->flags, static_cast<uint32_t>(kTableXml | kTableXmlTouched));
  const char* const names[] = {"LEVEL", "TOKEN", "POSITION", "PATH", "VALUE", "ATTRIB", "NODEID"};
  // ATTRIB is a boolean and has no slot, so NODEID comes right after VALUE, at 112.
  const uint32_t offsets[] = {72, 80, 88, 96, 104, 0, 112};
  for (uint32_t c = 0; c < 7; ++c) {
    EXPECT_STREQ(x->columnNames[c], names[c]);
    EXPECT_EQ(x->slotOffset[c], offsets[c]) << names[c];
  }
  EXPECT_EQ(x->typeToken[3], kKwVarchar);
  EXPECT_EQ(x->storageClass[5], static_cast<uint32_t>(ImdbStorageClass::kBoolean));
  // TOKEN and PATH are indexed and may repeat, while VALUE has no index of this kind.
  EXPECT_TRUE(TestBit(x->multiColumns, 1));
  EXPECT_TRUE(TestBit(x->multiColumns, 3));
  EXPECT_FALSE(TestBit(x->multiColumns, 4));
  EXPECT_EQ(db_.Instance().FindTable("docs"), x);  // named, though not in the catalog's rows yet
  EXPECT_EQ(analyzer_.CreateXmlTable("Docs", 4, false, false), nullptr);
  EXPECT_EQ(analyzer_.Error(), 108u);
  // A fresh analyzer, so that the 1000 below cannot be mixed up with the 108 that the first one
  // still holds.
  CImdbAnalyzer other;
  other.SetInstance(&db_.Instance());
  const std::string longName(65, 'n');
  EXPECT_EQ(other.CreateXmlTable(longName.c_str(), 65, false, false), nullptr);
  EXPECT_EQ(other.Error(), 1000u);
  CImdbTable* plain = analyzer_.CreateXmlTable("Plain", 5, false, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->flags, static_cast<uint32_t>(kTableXml));
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
