// Faulty statements and placeholders on both roads: the same codes, the
// same rows.

#include <gtest/gtest.h>

#include <string>

#include "both_roads.h"
#include "imdb/imdb.h"
#include "imdb/imdb_fixture.h"
#include "imdb/storage/instance.h"
#include "support/temp_folder.h"

namespace vexo::imdb::compiled::test {
namespace {

// Four small tables with mixed column types, some NOT NULL columns and one primary key, shared by
// both engines. As the two roads work on one database, a row inserted by one is visible to the
// other.
class BothRoadsCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(facade_.Open(nullptr, imdb::test::UniqueBaseName("codes").c_str()), 1);
    for (const char* ddl : {"create table t (a int primary key, b varchar(5), c char(3), f bool, n int not null)",
                            "create table u (a int, k int)", "create table p (a int, d double, s varchar(5), f bool)",
                            "create table q (a int, s varchar(5) not null)"})
      ASSERT_EQ(facade_.ExecSql(ddl), 1) << ddl;
    roads_ = std::make_unique<BothRoads>(facade_);
  }
  void TearDown() override {
    // The engines inside roads_ were built on the facade's instance, so they are destroyed before
    // the database closes.
    roads_.reset();
    facade_.Close();
  }

  CImdb facade_;
  std::unique_ptr<BothRoads> roads_;
};

// The list mixes broken syntax, unknown or ambiguous names (a exists in both t and u), ORDER BY
// positions out of range, misplaced aggregates and inserts with too few or too long values. No
// expected number is written down: the tree-walking engine's code is the yardstick, and positions
// are not compared.
TEST_F(BothRoadsCodesTest, FaultyStatementsGiveTheSameCodes) {
  for (const char* sql : {
           "select a t",
           "select a from missing",
           "select x from t",
           "select a from t, u",
           "select t.a from t x",
           "select a from t order by 'x'",
           "select a from t order by 0",
           "select a, b from t order by 3",
           "select a, count(*) from t group by a order by b",
           "select distinct a from t order by b",
           "select a from t where sum(a) = 1",
           "select a from t where a in (null)",
           "select top a from t",
           "select (a from t",
           "insert into t values (1, 'x', 'y', true)",
           "insert into t (a) values (1)",
           "insert into t values (1, 'x', 'abcd', true, 1)",
           "update t set a = a where",
           "select a from t where a = 1 and b = 'x' or",
       }) {
    const RoadResult want = roads_->OldRoad(sql);
    const RoadResult got = roads_->NewRoad(sql);
    EXPECT_EQ(got.error, want.error) << sql;
  }
}

// The test binds no values to the placeholders, and OldRoad clears preparedArguments at its start,
// so no earlier argument is left for its statement.
TEST_F(BothRoadsCodesTest, PlaceholdersGiveTheSameCodesAndRows) {
  ASSERT_EQ(facade_.ExecSql("insert into p values (7, 1.5, 'x', true)"), 1);
  ASSERT_EQ(facade_.ExecSql("insert into p values (?, ?, ?, ?)"), 1);
  for (const char* sql : {
           "select a from p where ? = a",
           "select a from p where a + ? = 7",
           "select a from p where a in (?, 7)",
           "select a from p where a between ? and 3",
           "select a from p where d = ?",
           "select a from p where s = ?",
           "select a from p where s like ?",
           "select a from p where ? is null",
           "select ?, a from p",
           "select a from p where ? = 1",
           "select a from p where ? = ?",
           "select a from p where a = ? + 1",
           "select a from p where ? between 1 and 2",
           "select a from p where ? like 'x'",
           "select a from p where left(s, ?) = 'x'",
           "select sum(?) from p",
           "insert into q values (?, ?)",
       }) {
    RoadResult want = roads_->OldRoad(sql);
    RoadResult got = roads_->NewRoad(sql);
    EXPECT_EQ(got.error, want.error) << sql;
    // None of the queries has an ORDER BY, so the row order is taken out of the comparison;
    // duplicates still count.
    std::sort(want.rows.begin(), want.rows.end());
    std::sort(got.rows.begin(), got.rows.end());
    EXPECT_EQ(got.rows, want.rows) << sql;
  }
}

// Rows are compared in order, so a NULL placed differently by one road fails. Each query selects
// exactly its sort keys, so tied rows read alike and cannot cause a false difference. With NULL
// last, "order by 2, 1 desc" gives (2, a), (NULL, a), (2, b), (1, NULL), (NULL, NULL).
TEST_F(BothRoadsCodesTest, NullKeysSortLastInBothDirectionsOnBothRoads) {
  ASSERT_EQ(facade_.ExecSql("create table n (a int, s varchar(5), d double)"), 1);
  for (const char* row : {"(2, 'b', 1.5)", "(null, 'a', null)", "(1, null, -1)", "(null, null, 2)", "(2, 'a', null)"})
    ASSERT_EQ(facade_.ExecSql((std::string("insert into n values ") + row).c_str()), 1);
  for (const char* sql : {"select a from n order by a", "select a from n order by a desc", "select s from n order by s",
                          "select s from n order by s desc", "select d from n order by d desc",
                          "select a, s from n order by a desc, s", "select a, s from n order by 2, 1 desc"})
    ExpectSameRows(*roads_, sql, true);
}

// A round trip compared byte for byte: each road saves table a, the compiled road's file is loaded
// into b, which has the same columns, and saving b must give the same bytes again. The inserts
// leave out the counter c, so its values come from the table.
TEST_F(BothRoadsCodesTest, SaveAndLoadOnTheCompiledRoadWriteWhatTheOtherRoadWrites) {
  vexo::test::TempFolder folder;
  const char* const columns =
      " (i int, c counter, d double, f bool, w date, tm time, dt datetime, s char(4), v varchar(20), x text, "
      "g guid, b blob, r real)";
  ASSERT_EQ(facade_.ExecSql((std::string("create table a") + columns).c_str()), 1);
  // The row number steers the values so that they vary. Row 7 gets i = -43, d = 7.25, f = true,
  // the date 03/17/2024, the time 17:31 and a null v, since multiples of 7, 0 included, store NULL
  // there.
  for (int r = 0; r < 500; ++r) {
    const std::string n = std::to_string(r);
    const std::string sql = "insert into a (i, d, f, w, tm, dt, s, v, x, g, b, r) values (" + std::to_string(r - 50) +
                            ", " + n + ".25, " + (r % 2 ? "true" : "false") + ", '03/1" + std::to_string(r % 10) +
                            "/2024', '" + std::to_string(10 + r % 14) + ":3" + std::to_string(r % 6) + "', '12/3" +
                            std::to_string(r % 2) + "/1999 1" + std::to_string(r % 10) + ":45', 'ab', " +
                            (r % 7 ? "'text " + n + "'" : "null") + ", 'long " + n + "', '{" + n + "}', 'b" + n +
                            "', -" + n + ".5)";
    // Only the tree-walking road takes a text into a binary column.
    ASSERT_EQ(roads_->OldRoad(sql).error, 0u) << sql;
  }
  const std::string byOld = folder / "old.txt", byNew = folder / "new.txt", again = folder / "again.txt";
  ASSERT_EQ(roads_->OldRoad("save a into '" + byOld + "'").error, 0u);
  ASSERT_EQ(roads_->NewRoad("save a into '" + byNew + "'").error, 0u);
  EXPECT_EQ(vexo::test::ReadFile(byNew), vexo::test::ReadFile(byOld));
  ASSERT_EQ(facade_.ExecSql((std::string("create table b") + columns).c_str()), 1);
  ASSERT_EQ(roads_->NewRoad("load '" + byNew + "' into b").error, 0u);
  // NewRoad has closed its result by now, so the count of loaded rows has to outlast that close.
  EXPECT_EQ(roads_->Compiled().AffectedRows(), 500u);
  ASSERT_EQ(roads_->NewRoad("save b into '" + again + "'").error, 0u);
  EXPECT_EQ(vexo::test::ReadFile(again), vexo::test::ReadFile(byOld));
  // Without this check, two saves that both wrote nothing would count as equal.
  EXPECT_FALSE(vexo::test::ReadFile(byOld).empty());
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
