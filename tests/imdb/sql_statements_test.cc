/*
 * Runs SQL statements through one in-process CImdb and checks their error codes, result rows,
 * locks and files. The fixture opens a database under a name of its own for each test and closes
 * it afterwards. Run turns a statement into 0 or its error code, and the result of a successful
 * SELECT stays open so that RowsOf or the cursor calls can read it. Tests whose rows may come in
 * any order compare sorted lists, and tests about order walk the cursor from MoveFirst to null. An
 * open result keeps locks on its tables, so tests that look at locks close the cursor at a chosen
 * point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/local_store.h"
#include "imdb/storage/result.h"
#include "imdb/storage/shared_store.h"
#include "imdb_fixture.h"
#include "support/temp_folder.h"

namespace vexo::imdb {
namespace {

// A result of one row with one integer, 42, as any engine may hand over.
class OneNumberResult : public CImdbResult {
 public:
  [[nodiscard]] size_t RowCount() const override { return 1; }
  [[nodiscard]] size_t ColumnCount() const override { return 1; }
  [[nodiscard]] const char* ColumnName(size_t) const override { return "n"; }
  [[nodiscard]] int32_t ColumnType(size_t) const override { return kValueInteger; }
  // The address only has to be non-null for row 0. The null for row 1 is what ends a walk with
  // MoveNext.
  [[nodiscard]] const void* RowAt(size_t row) const override { return row == 0 ? this : nullptr; }
  // Both indexes are ignored, so the one cell reads as 42 whatever row and column are asked for.
  [[nodiscard]] ImdbValue Value(size_t, size_t) const override { return ImdbValue::Int(42); }
  const char* Bytes(size_t, size_t, uint32_t*) const override { return nullptr; }
  void Materialize() override {}
};

// A result's rows, values joined by '|' and NULL as "NULL".
std::vector<std::string> RowsOf(const CImdbResult* result) {
  std::vector<std::string> rows;
  // A null result gives an empty list, the same as a result without rows.
  for (size_t r = 0; result && r < result->RowCount(); ++r) {
    std::string line;
    for (size_t c = 0; c < result->ColumnCount(); ++c) {
      if (c) line += '|';
      const ImdbValue v = result->Value(r, c);
      // One test applies to each value. A value of another kind would add nothing between its
      // separators.
      if (v.kind == ImdbValue::kNull) line += "NULL";
      if (v.kind == ImdbValue::kInt) line += std::to_string(v.i);
      // std::to_string writes six decimals, so 0.5 comes out as "0.500000" in the expected rows.
      if (v.kind == ImdbValue::kDouble) line += std::to_string(v.d);
      if (v.kind == ImdbValue::kText) line += v.s;
    }
    rows.push_back(line);
  }
  // The order is that of strings and not of numbers, with digits before "NULL". Expected lists
  // have to be written in this order, as "1|7|NULL" before "NULL|9".
  std::sort(rows.begin(), rows.end());
  return rows;
}

// GoogleTest builds a new fixture object for each test, so tables made in one test are not there
// in the next and names such as t can be used again.
class SqlStatementsTest : public ::testing::Test {
 protected:
  // The result must be 1, which a first Open gives. A further facade that joins an open database
  // gets 0. A failed assertion here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(db_.Open(nullptr, base_.c_str()), 1); }
  void TearDown() override { db_.Close(); }
  // GetLastError is asked only after a failure, so 0 means that ExecSql reported success. The
  // cursor is not closed here: a caller of a SELECT can read db_.Result() next.
  uint32_t Run(const std::string& sql) { return db_.ExecSql(sql.c_str()) ? 0 : db_.GetLastError(); }
  std::string base_ = test::UniqueBaseName("sql");
  CImdb db_;
};

TEST_F(SqlStatementsTest, FaultyStatementsGiveTheirCodes) {
  // Each column serves some of the cases below: n is mandatory, so an INSERT that names only a
  // gives 519. The three characters of c make 'abcd' too long, which gives 521, and f is the
  // boolean that CREATE INDEX refuses with 124.
  ASSERT_EQ(Run("create table t (a int primary key, b varchar(5), c char(3), f bool, n int not null)"), 0u);
  // The column a is in both tables, so a bare a over "t, u" gives 132, while t.a is clear.
  ASSERT_EQ(Run("create table u (a int, k int)"), 0u);
  const struct {
    const char* sql;
    uint32_t code;
  } cases[] = {
      {"frobnicate t", 137},
      {"select a t", 138},
      {"select a from missing", 127},
      {"select x from t", 133},
      {"select a from t, u", 132},
      {"select t.a from t x", 131},
      {"select a from t order by 'x'", 142},
      {"select a from t order by 0", 187},
      {"select a, b from t order by 3", 187},
      {"select a, count(*) from t group by a order by b", 189},
      {"select distinct a from t order by b", 189},
      {"select a from t where sum(a) = 1", 530},
      {"select a from t where a in (null)", 148},
      {"select top a from t", 294},
      {"select t.a from t cross join u on t.a = u.a", 300},
      {"select a from t cross join u on t.a = u.a", 132},
      {"select *@ from t", 147},  // a star that names no table
      {"select t.a from t join u", 303},
      {"select (a from t", 106},
      {"insert into t values (1, 'x', 'y', true)", 517},
      {"insert into t (a) values (1)", 519},
      {"insert into t values (1, 'x', 'abcd', true, 1)", 521},
      {"update t set a = a where", 147},
      {"select a from t where a = 1 and b = 'x' or", 147},
      {"create table t (x int)", 108},
      {"create table v (a counter, b counter)", 70},
      {"create table v (a char 20)", 114},
      {"create index on t (f)", 124},
      {"rename table a to b", 107},
      {"drop index t", 126},
      {"load 'x.txt' into 'T'", 48},
      {"select a from t where a = 1 and b = 'x' or", 147},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the SQL text in the message tells
  // which one differed.
  for (const auto& c : cases) EXPECT_EQ(Run(c.sql), c.code) << c.sql;
  // A failed CREATE leaves no table.
  EXPECT_EQ(Run("select a from v"), 127u);
  // A failed write blocks nobody.
  ASSERT_EQ(Run("insert into t values (1, 'x', 'y', true, 1)"), 0u);
  // The row is the one just inserted, so its primary key 1 is taken and the answer is 10.
  EXPECT_EQ(Run("insert into t values (1, 'x', 'y', true, 1)"), 10u);
  // Another facade of the process writes the same table at once.
  CImdb other;
  other.Open(nullptr, base_.c_str());  // counted beside the first
  other.GetLastError();
  // This insert goes through only if neither the failed statements nor the duplicate above left a
  // lock on t.
  EXPECT_EQ(other.ExecSql("insert into t values (2, 'x', 'y', true, 1)"), 1) << other.GetLastError();
  EXPECT_EQ(Run("insert into t values (3, 'x', 'y', true, 1)"), 0u);
  // Each facade that was opened is closed by itself: this one here, db_ in TearDown.
  other.Close();
}

TEST_F(SqlStatementsTest, CreateIndexEntersExistingRowsAndSharedTablesExist) {
  ASSERT_EQ(Run("create shared table s (a int, b int)"), 0u);
  ASSERT_EQ(Run("insert into s values (1, 2)"), 0u);
  ASSERT_EQ(Run("insert into s values (1, 3)"), 0u);
  // Both rows have a = 1, so the unique index meets a duplicate while it enters them. The plain
  // index on the same column must still be possible afterwards.
  EXPECT_EQ(Run("create unique index on s (a)"), 10u);
  ASSERT_EQ(Run("create index on s (a)"), 0u);
  ASSERT_EQ(db_.ExecSql("select b from s where a = 1"), 1);
  // Both rows were there before the index. A lookup of a = 1 finds 2 rows only if CREATE INDEX
  // entered them.
  EXPECT_EQ(db_.GetRowCount(), 2);
  db_.CloseCursor();
  ASSERT_EQ(Run("create table k (a int, b int, key (a), unique (b))"), 0u);
  ASSERT_EQ(Run("insert into k values (1, 1)"), 0u);
  // The new row differs in a and repeats b = 1, so the 10 comes from the unique constraint on b.
  EXPECT_EQ(Run("insert into k values (2, 1)"), 10u);
}

TEST_F(SqlStatementsTest, GrabTakesTheRowsItShows) {
  ASSERT_EQ(Run("create table g (a int key, b varchar(5))"), 0u);
  for (int a = 1; a <= 5; ++a) ASSERT_EQ(Run("insert into g values (" + std::to_string(a) + ", 'x')"), 0u);
  // The condition leaves 2, 3, 4 and 5. In descending order the top two are 5 and 4, and only
  // these may leave the table.
  ASSERT_EQ(db_.ExecSql("grab top 2 a from g where a > 1 order by a desc"), 1);
  ASSERT_EQ(db_.GetRowCount(), 2);
  db_.MoveFirst();
  EXPECT_EQ(db_.GetInt(1), 5);
  db_.CloseCursor();
  ASSERT_EQ(db_.ExecSql("select a from g order by a"), 1);
  // The digits are joined without a separator: rows 1, 2 and 3 give "123". Row 1 failed the
  // condition, and rows 2 and 3 passed it but fell outside the top two.
  std::string left;
  for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext()) left += std::to_string(db_.GetInt(1));
  EXPECT_EQ(left, "123");
  db_.CloseCursor();
  // A grouped row stands for no single stored row that could be taken, and the statement gives
  // 307.
  EXPECT_EQ(Run("grab a, count(*) from g group by a"), 307u);
  // The index forgets the grabbed rows.
  ASSERT_EQ(db_.ExecSql("select a from g where a = 5"), 1);
  // The equality on the key column goes by the key's entries, which a scan of the remaining rows
  // would not show.
  EXPECT_EQ(db_.GetRowCount(), 0);
  db_.CloseCursor();
}

// A GRAB over a join takes the rows that its columns come from, each once,
// and frees them when its cursor closes; a row that an outer join did not
// find is no row to take.
TEST_F(SqlStatementsTest, GrabKeepsTheRowsItTookUntilItsCursorCloses) {
  // The same steps run over plain tables and then over shared ones, which keep their rows in
  // different stores.
  for (const std::string kind : {"", "shared "}) {
    ASSERT_EQ(Run("create " + kind + "table o (k int key, v int)"), 0u);
    ASSERT_EQ(Run("create " + kind + "table i (k int, w int)"), 0u);
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(Run("insert into o values (" + std::to_string(k) + ", 0)"), 0u);
    ASSERT_EQ(Run("insert into i values (1, 100)"), 0u);
    ASSERT_EQ(Run("insert into i values (1, 101)"), 0u);
    ASSERT_EQ(Run("insert into i values (9, 900)"), 0u);
    // The join gives (1, 100), (1, 101) and (2, NULL), and WHERE drops o's row 3. The rows taken
    // are 1 and 2 of o and the two rows of i with k = 1, which leaves 3 in o and 9 in i.
    ASSERT_EQ(db_.ExecSql("grab o.k, i.w from o left join i on o.k = i.k where o.k < 3 order by o.k"), 1)
        << db_.GetLastError();
    ASSERT_EQ(db_.GetRowCount(), 3);
    // o's row 1 is met twice, o's row 2 found no i.
    const std::vector<std::pair<int32_t, int32_t>> want = {{1, 100}, {1, 101}, {2, 0}};
    ASSERT_NE(db_.MoveFirst(), nullptr);
    // GetInt reads a NULL as 0, hence the 0 wanted for the row of o that has no partner.
    for (const auto& [k, w] : want) {
      EXPECT_EQ(db_.GetInt(1), k);
      EXPECT_EQ(db_.GetInt(2), w);
      db_.MoveNext();
    }
    // The loop's third MoveNext went past the last row, so there is no current row and IsNull
    // gives 0, although i.w was NULL in the row before.
    EXPECT_EQ(db_.Instance().IsNull(2), 0);
    // The taken rows are out of their tables and indexes already, and the
    // tables stay locked for writing meanwhile.
    CImdb other;
    // With one try the locked table is reported at once and the test does not wait through the
    // usual number of tries.
    other.Instance().retryCount = 1;
    // This facade is never opened and works on the database that db_ holds open.
    EXPECT_EQ(other.ExecSql("select k from o"), 0);
    // A read that meets the write lock of the open GRAB ends with 93.
    EXPECT_EQ(other.GetLastError(), 93u) << kind;
    EXPECT_EQ(db_.CloseCursor(), 1);
    ASSERT_EQ(db_.ExecSql("select o.k, i.w from o, i"), 1);
    // The product of what is left has 1 * 1 rows, o's 3 beside i's 900. One taken row still in
    // place would make it more.
    ASSERT_EQ(db_.GetRowCount(), 1);
    db_.MoveFirst();
    EXPECT_EQ(db_.GetInt(1), 3);
    EXPECT_EQ(db_.GetInt(2), 900);
    // The previous result is still open here, and the next statement of the same facade has to run
    // all the same.
    ASSERT_EQ(db_.ExecSql("select v from o where k = 1"), 1);
    EXPECT_EQ(db_.GetRowCount(), 0);
    db_.CloseCursor();
    // An empty text means that the check found nothing to report. Since o's row 1 stood in two
    // result rows, freeing it once for each of them would harm the heap.
    EXPECT_EQ(CImdbLocalStore::Process().VerifyHeap(), "") << kind;
    // Only the round with shared tables puts rows into the shared store, so that store is checked
    // in that round alone.
    if (!kind.empty()) {
      EXPECT_EQ(CImdbStore::Process().VerifyHeap(), "");
    }
    // The second round creates tables of the same names, so both have to go first.
    ASSERT_EQ(Run("drop table o"), 0u);
    ASSERT_EQ(Run("drop table i"), 0u);
  }
  // The table was dropped in the loop, and the unknown name is reported with 127 before the
  // expression is judged. Over the existing table g the same form gives 309.
  EXPECT_EQ(Run("grab k + 1 from o"), 127u);
  ASSERT_EQ(Run("create table g (a int)"), 0u);
  EXPECT_EQ(Run("grab a + 1 from g"), 309u);
  EXPECT_EQ(Run("grab distinct a from g"), 0u);
}

// A GRAB result that outlives the process's database frees nothing into
// the stores that went with it.
TEST_F(SqlStatementsTest, AGrabResultOutlivesTheDatabase) {
  ASSERT_EQ(Run("create table g (a int)"), 0u);
  ASSERT_EQ(Run("insert into g values (1)"), 0u);
  CImdb reader;  // never opened: it relies on the open database
  ASSERT_EQ(reader.ExecSql("grab a from g"), 1) << reader.GetLastError();
  ASSERT_EQ(reader.GetRowCount(), 1);
  // No other facade was opened, so this ends the database while the reader's result is still open.
  // TearDown calls Close on db_ a second time, which must do no harm.
  db_.Close();
  // The close has to succeed without touching the taken row, because the store that held it is
  // gone.
  EXPECT_EQ(reader.CloseCursor(), 1);
  EXPECT_EQ(reader.ExecSql("select a from g"), 0);
  // A facade that was never opened cannot work by itself: without an open database each statement
  // like this one gives 20.
  EXPECT_EQ(reader.GetLastError(), 20u);
}

// NULL keys sort after the others in both directions, key by key.
TEST_F(SqlStatementsTest, NullKeysSortLastInBothDirections) {
  ASSERT_EQ(Run("create table n (a int, s varchar(5), d double)"), 0u);
  for (const char* row : {"(2, 'b', 1.5)", "(null, 'a', null)", "(1, null, -1)", "(null, null, 2)", "(2, 'a', null)"})
    ASSERT_EQ(Run(std::string("insert into n values ") + row), 0u);
  // An N stands for NULL. For "a desc, s" the two rows with a = 2 come as 2a and 2b, then 1N, and
  // the rows without a number as Na and NN, so the NULL rule holds within equal first keys too.
  const struct {
    const char* order;
    const char* want;
  } cases[] = {
      {"a", "1,2,2,N,N"},      {"a desc", "2,2,1,N,N"},    {"s", "a,a,b,N,N"},
      {"s desc", "b,a,a,N,N"}, {"d desc", "2,1.5,-1,N,N"}, {"a desc, s", "2a,2b,1N,Na,NN"},
  };
  for (const auto& c : cases) {
    const std::string order = c.order;
    // A comma in the ORDER BY text means two keys, and both columns are then selected.
    const bool pair = order.find(',') != std::string::npos;
    // Taking the text before the first blank strips "desc". Without a blank, find gives npos and
    // substr keeps the whole word.
    const std::string column = pair ? "a, s" : order.substr(0, order.find(' '));
    ASSERT_EQ(db_.ExecSql(("select " + column + " from n order by " + order).c_str()), 1) << order;
    std::string got;
    CImdbInstance& instance = db_.Instance();
    for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext()) {
      if (!got.empty()) got += ',';
      // The values of a pair are appended without a separator, so commas stand between rows only.
      for (uint32_t k = 1; k <= (pair ? 2u : 1u); ++k) {
        // NULL has to be tested first, as the getters give 0 or an empty text for it and hide the
        // difference.
        if (instance.IsNull(k)) {
          got += 'N';
        } else if (column == "d") {
          const double d = instance.GetDouble(k);
          // Only 1.5 has a fraction among the stored numbers. The others are cut to whole ones, so
          // -1.0 is written as "-1".
          got += d == 1.5 ? "1.5" : std::to_string(static_cast<int>(d));
        } else if (column == "s" || k == 2) {
          got += db_.GetValue(static_cast<int>(k));
        } else {
          got += std::to_string(db_.GetInt(static_cast<int>(k)));
        }
      }
    }
    EXPECT_EQ(got, c.want) << order;
    db_.CloseCursor();
  }
}

TEST_F(SqlStatementsTest, ResultsReadThroughTheCursorCalls) {
  ASSERT_EQ(Run("create table t (a int, d double, s varchar(10), f bool)"), 0u);
  ASSERT_EQ(Run("insert into t values (7, 2.5, 'seven', true)"), 0u);
  ASSERT_EQ(Run("insert into t values (8, null, null, false)"), 0u);
  // INSERT leaves no result to read, so the count is -1 and the code 32.
  EXPECT_EQ(db_.GetColumnCount(), -1);
  EXPECT_EQ(db_.GetLastError(), 32u);
  // Each value of a occurs once, so each group is one row and the columns outside GROUP BY have
  // one possible value. Descending order puts the row with the NULLs first.
  ASSERT_EQ(db_.ExecSql("select a, d, s, f, a / 0, min(d) from t group by a order by a desc"), 1);
  EXPECT_EQ(db_.GetColumnCount(), 6);
  // The type numbers expected here are 3 for int, 4 for double, 5 for varchar and 1 for bool.
  EXPECT_EQ(db_.GetColumnType(1), 3);
  EXPECT_EQ(db_.GetColumnType(2), 4);
  EXPECT_EQ(db_.GetColumnTypeByName("s"), 5);
  EXPECT_EQ(db_.GetColumnType(4), 1);
  // The cursor calls count columns from 1, so 0 is out of range and gives null with code 33.
  EXPECT_EQ(db_.GetColumnName(0), nullptr);
  EXPECT_EQ(db_.GetLastError(), 33u);
  ASSERT_NE(db_.MoveFirst(), nullptr);
  EXPECT_EQ(db_.GetInt(1), 8);
  // The 9 is there to be overwritten: a call that left the length alone would fail the check for
  // 0.
  uint32_t length = 9;
  EXPECT_STREQ(db_.GetValue(3, &length), "");
  EXPECT_EQ(length, 0u);
  // Value counts rows and columns from 0, unlike the cursor calls. Column 4 is a / 0, whose value
  // is NULL and no error.
  EXPECT_TRUE(db_.Result()->Value(0, 4).IsNull());
  ASSERT_NE(db_.MoveNext(), nullptr);
  EXPECT_STREQ(db_.GetValueByName("s"), "seven");
  EXPECT_STREQ(db_.GetValue(1), "");  // numbers have no text
  EXPECT_EQ(db_.MoveNext(), nullptr);
  // The call before returned null at the end. From there MoveNext goes back to the first row and
  // does not stay at null.
  EXPECT_NE(db_.MoveNext(), nullptr);  // starts again
  // The result keeps its tables read-locked until CloseCursor.
  CImdbTable* table = db_.Instance().FindTable("T");
  EXPECT_EQ(table->readers, 1u);
  EXPECT_EQ(db_.CloseCursor(), 1);
  // The same table pointer is read before and after the close, so the change from 1 to 0 is the
  // release of this result's read lock.
  EXPECT_EQ(table->readers, 0u);
  // Closing when nothing is open also reports 1, so callers need not know whether a result is
  // left.
  EXPECT_EQ(db_.CloseCursor(), 1);
}

TEST_F(SqlStatementsTest, TheInstanceReadsTheCurrentRowByType) {
  ASSERT_EQ(Run("create table t (a long, d double, s varchar(10))"), 0u);
  ASSERT_EQ(Run("insert into t values (5000000000, -2.75, 'x')"), 0u);
  ASSERT_EQ(Run("insert into t values (0, null, '')"), 0u);
  // The order puts the row with 5000000000 first and the row with 0, NULL and the empty text
  // second.
  ASSERT_EQ(db_.ExecSql("select a, d, s from t order by a desc"), 1);
  CImdbInstance& instance = db_.Instance();
  // ExecSql leaves the cursor before the first row, so a getter called before MoveFirst gives 0
  // and sets 32.
  EXPECT_EQ(instance.GetInt64(1), 0);  // no current row yet
  EXPECT_EQ(instance.error, 32u);
  ASSERT_NE(instance.MoveFirst(), nullptr);
  EXPECT_EQ(instance.GetInt64(1), 5000000000);
  EXPECT_EQ(instance.GetInt64(2), -2);  // toward zero
  EXPECT_EQ(instance.GetDouble(1), 5000000000.0);
  EXPECT_EQ(instance.GetInt64(3), 0);  // texts read as 0
  // A double counts as true when it is not zero, here -2.75.
  EXPECT_EQ(instance.GetBool(2), 1);
  EXPECT_EQ(instance.GetData(1, nullptr), nullptr);  // numbers have no data
  uint32_t length = 0;
  EXPECT_STREQ(instance.GetData(3, &length), "x");
  EXPECT_EQ(length, 1u);
  // The result has three columns, so a fourth reads as 0 with code 33. That is a different code
  // from the one for a missing row.
  EXPECT_EQ(instance.GetInt64(4), 0);
  EXPECT_EQ(instance.error, 33u);
  ASSERT_NE(instance.MoveNext(), nullptr);
  // A stored 0 is a value. It has to stay apart from NULL, though both read as 0.
  EXPECT_EQ(instance.IsNull(1), 0);
  EXPECT_EQ(instance.IsNull(2), 1);
  EXPECT_EQ(instance.IsNull(3), 1);  // an empty text has no value
  EXPECT_EQ(instance.GetBool(1), 0);
  // A caller that reads another result sets it, walks it and clears it.
  OneNumberResult other;
  // The pointer is kept because ClearResult takes the result out of the instance without ending
  // it, and it is set again below.
  const CImdbResult* own = db_.Result();
  instance.ClearResult();
  instance.SetResult(&other);
  // With a fresh result and no current row, MoveNext goes to the first row, so no MoveFirst is
  // needed.
  ASSERT_NE(instance.MoveNext(), nullptr);
  EXPECT_EQ(instance.GetInt64(1), 42);
  EXPECT_EQ(instance.MoveNext(), nullptr);
  instance.ClearResult();
  // The statement's own result must be back in place before the cursor closes, and the local one
  // must be out before it goes out of scope. SetResult takes a non-const pointer, hence the cast.
  instance.SetResult(const_cast<CImdbResult*>(own));
  ASSERT_NE(db_.MoveFirst(), nullptr);
  // The stored 5000000000 minus 4294967296, which is 2 to the power of 32, is 705032704.
  EXPECT_EQ(db_.GetInt(1), 705032704);  // the low 32 bits
  EXPECT_EQ(db_.CloseCursor(), 1);
}

// A "?" takes the class of the column it meets, cleared: 0, 0.0, false or
// the empty text, which is NULL.
TEST_F(SqlStatementsTest, PlaceholdersTakeTheClearedValueOfTheirColumn) {
  ASSERT_EQ(Run("create table p (a int, d double, s varchar(5), f bool)"), 0u);
  ASSERT_EQ(Run("insert into p values (?, ?, ?, ?)"), 0u);
  // Each of the four question marks of the statement was recorded as an argument.
  EXPECT_EQ(db_.Instance().preparedArguments.size(), 4u);
  ASSERT_EQ(Run("insert into p values (7, 1.5, 'x', true)"), 0u);
  // The placeholder compares with the int column a and becomes 0, so it finds the first row and
  // not the one with 7.
  ASSERT_EQ(db_.ExecSql("select a, d, s, f from p where a = ?"), 1);
  ASSERT_EQ(db_.GetRowCount(), 1);
  CImdbInstance& instance = db_.Instance();
  ASSERT_NE(instance.MoveFirst(), nullptr);
  EXPECT_EQ(instance.GetInt64(1), 0);
  EXPECT_EQ(instance.IsNull(1), 0);
  EXPECT_EQ(instance.GetDouble(2), 0.0);
  EXPECT_EQ(instance.IsNull(2), 0);
  EXPECT_EQ(instance.IsNull(3), 1);
  EXPECT_EQ(instance.GetBool(4), 0);
  EXPECT_EQ(instance.IsNull(4), 0);
  db_.CloseCursor();
  // The two rows have a = 0 and a = 7. Beside a column the placeholder is that column's cleared
  // value: "between ? and 3" is 0 to 3 and finds 0, and "a + ? = 7" finds 7. Alone in the select
  // list or before IS NULL it reads as NULL. Where just a literal or another placeholder stands
  // beside it, the statement fails with 535.
  const struct {
    const char* sql;
    uint32_t code;
    std::vector<std::string> rows;
  } cases[] = {
      {"select a from p where ? = a", 0, {"0"}},
      {"select a from p where a + ? = 7", 0, {"7"}},
      {"select a from p where a in (?, 7)", 0, {"0", "7"}},
      {"select a from p where a between ? and 3", 0, {"0"}},
      {"select a from p where d = ?", 0, {"0"}},
      {"select a from p where s = ?", 0, {}},  // as s = ''
      {"select a from p where s like ?", 0, {}},
      {"select a from p where ? is null", 0, {"0", "7"}},
      {"select ?, a from p", 0, {"NULL|0", "NULL|7"}},
      {"select a from p where ? = 1", 535, {}},
      {"select a from p where ? = ?", 535, {}},
      {"select a from p where a = ? + 1", 535, {}},
      {"select a from p where ? between 1 and 2", 535, {}},
      {"select a from p where ? like 'x'", 193, {}},
      {"select a from p where left(s, ?) = 'x'", 513, {}},
      {"select sum(?) from p", 531, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.sql), c.code) << c.sql;
    // Rows are compared for successful statements only, since a failed one leaves no result of its
    // own to look at.
    if (c.code == 0) {
      EXPECT_EQ(RowsOf(db_.Result()), c.rows) << c.sql;
    }
    db_.CloseCursor();
  }
  // An UPDATE sets the cleared value; a text becomes NULL.
  ASSERT_EQ(Run("update p set s = ?, a = ? where a = 7"), 0u);
  // The update turned the row with 7 into a = 0 and s NULL, the same as the first row, so both are
  // counted.
  ASSERT_EQ(db_.ExecSql("select count(*) from p where a = 0 and s is null"), 1);
  db_.MoveFirst();
  EXPECT_EQ(db_.GetInt(1), 2);
  db_.CloseCursor();
  ASSERT_EQ(Run("create table q (a int, s varchar(5) not null)"), 0u);
  // The second placeholder becomes the empty text, which is NULL, and the mandatory column refuses
  // it with 519.
  EXPECT_EQ(Run("insert into q values (?, ?)"), 519u);
}

// The list holds 256 placeholders of one statement and is emptied for the next.
TEST_F(SqlStatementsTest, PlaceholdersCountPerStatement) {
  ASSERT_EQ(Run("create table p (a int)"), 0u);
  ASSERT_EQ(Run("insert into p values (0)"), 0u);
  std::string many = "select a";
  // The loop adds 254 placeholders, for i from 1 to 254. The two in WHERE bring the statement to
  // exactly 256.
  for (int i = 1; i < 255; ++i) many += ", ?";
  ASSERT_EQ(Run(many + " from p where a = ? and a = ?"), 0u);
  EXPECT_EQ(db_.GetRowCount(), 1);
  EXPECT_EQ(db_.Instance().preparedArguments.size(), 256u);
  // One more comparison makes 257, which gives 42.
  EXPECT_EQ(Run(many + " from p where a = ? and a = ? and a = ?"), 42u);  // the 257th, in WHERE
  // The 300 inserts have one placeholder each. If the list were carried over from statement to
  // statement, it would be full before the loop ended.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Run("insert into p values (?)"), 0u) << i;
  ASSERT_EQ(db_.ExecSql("select count(*) from p where a = ?"), 1);
  db_.MoveFirst();
  // The first row and the 300 inserted ones hold 0, so all 301 equal the cleared placeholder.
  EXPECT_EQ(db_.GetInt(1), 301);
  db_.CloseCursor();
  // The tokens past the values: too many values for the table's columns.
  EXPECT_EQ(Run("insert into p values (?, ?)"), 518u);
}

// A column that INSERT leaves out is NULL, a boolean one too.
TEST_F(SqlStatementsTest, ColumnsLeftOutOfAnInsertAreNull) {
  for (const char* sql :
       {"create table e (k int, f bool, n double, s varchar(4), d date, g boolean)", "create table src (x int)",
        "insert into src values (1)", "insert into e (k) values (1)", "insert into e (k, s) select x, 'z' from src",
        "insert into e (k, f) values (3, false)", "insert into e (k, g) select x + 3, true from src",
        "insert into e values (5, true, 0.5, 'q', '01/02/2003', false)"})
    ASSERT_EQ(Run(sql), 0u) << sql;
  // No order is asked for, since RowsOf sorts the rows itself.
  ASSERT_EQ(db_.ExecSql("select k, f, n, s, d, g from e"), 1);
  // Booleans and dates come out as integers, so true prints as 1 and false as 0. The row 3|0 shows
  // that a false that was given stays apart from the NULL of a boolean that was left out.
  EXPECT_EQ(RowsOf(db_.Result()), (std::vector<std::string>{"1|NULL|NULL|NULL|NULL|NULL", "1|NULL|NULL|z|NULL|NULL",
                                                            "3|0|NULL|NULL|NULL|NULL", "4|NULL|NULL|NULL|NULL|1",
                                                            "5|1|0.500000|q|126859392000000000|0"}));
  db_.CloseCursor();
  // Here "= null" finds the rows whose f is NULL, which standard SQL would not do. These are the
  // two rows with k = 1 and the one with k = 4, but not the row with false.
  ASSERT_EQ(db_.ExecSql("select k from e where f = null"), 1);
  EXPECT_EQ(RowsOf(db_.Result()), (std::vector<std::string>{"1", "1", "4"}));
  db_.CloseCursor();
  ASSERT_EQ(Run("create table m (k int, f bool not null)"), 0u);
  // A mandatory boolean that is left out counts as a missing value and is not filled in as false.
  EXPECT_EQ(Run("insert into m (k) values (1)"), 519u);
}

// A RIGHT or FULL join extends every table written before it with NULLs,
// also one crossed in that a later join names; a second condition of an
// outer join's ON sees both rows.
TEST_F(SqlStatementsTest, OuterJoinsExtendEveryEarlierTableAndTestTheirWholeCondition) {
  for (const char* sql :
       {"create table t0 (k int, v int)", "create table t1 (k int, v int)", "create table t2 (k int, v int)",
        "create table t3 (k int, v int)", "insert into t0 values (1, 10)", "insert into t0 values (2, 20)",
        "insert into t1 values (1, 0)", "insert into t1 values (1, 50)", "insert into t1 values (5, 51)",
        "insert into t2 values (1, 12)", "insert into t2 values (7, 72)", "insert into t3 values (1, 13)",
        "insert into t3 values (2, 23)", "insert into t3 values (9, 93)"})
    ASSERT_EQ(Run(sql), 0u) << sql;
  // In the third case t1's row (1, 50) meets t0's (1, 10), because both the key and 50 >= 10 hold.
  // Its row (1, 0) has the same key but fails 0 >= 10, so it is kept with a NULL partner, as is
  // (5, 51). The FULL join adds t0's row 2 to these.
  const struct {
    const char* sql;
    const char* want;
  } cases[] = {
      {"select t0.k, t1.v, t2.k, t3.k from t0 cross join t1 right join t2 on t1.k = t2.k right join t3 on t0.k = "
       "t3.k order by t3.k, t1.v",
       "1,0,1,1 1,50,1,1 2,0,1,2 2,50,1,2 -,-,-,9 "},
      {"select t0.k, t1.v, t2.k, t3.k from t0, t1 full join t2 on t1.k = t2.k left join t3 on t0.k = t3.k "
       "order by t2.k, t0.k, t1.v",
       "1,0,1,1 1,50,1,1 2,0,1,2 2,50,1,2 -,-,7,- 1,51,-,1 2,51,-,2 "},  // NULLs sort last
      {"select t0.k, t1.v from t0 right join t1 on t1.k = t0.k and t1.v >= t0.v order by t1.v", "-,0 1,50 -,51 "},
      {"select t0.k, t1.v from t0 full join t1 on t1.k = t0.k and t1.v >= t0.v order by t1.v, t0.k",
       "-,0 1,50 -,51 2,- "},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(db_.ExecSql(c.sql), 1) << c.sql << " " << db_.GetLastError();
    std::string got;
    for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext()) {
      for (int column = 1; column <= db_.GetColumnCount(); ++column) {
        // The test for NULL is needed because GetInt would give 0, and a real 0 is stored in t1.v.
        got += column > 1 ? "," : "";
        got += db_.Instance().IsNull(static_cast<uint32_t>(column)) ? "-" : std::to_string(db_.GetInt(column));
      }
      got += " ";
    }
    // The rows are compared as one text in cursor order, so the check covers the ORDER BY with its
    // NULLs as well as the join.
    EXPECT_EQ(got, c.want) << c.sql;
    db_.CloseCursor();
  }
}

// An outer join keeps or adds rows by its whole ON condition, however many
// terms it has; the product with an empty join is empty; and an ON that
// names a table written before the two that it joins reads that table's rows.
// Each query runs over plain tables and again with every k indexed.
TEST_F(SqlStatementsTest, JoinsDecideOnTheirWholeConditionOverEveryTableThatItNames) {
  for (const char* sql : {"create table a (k int, i int, j int)", "create table b (k int, i int, j int)",
                          "create table c (k int, i int, j int)", "create table d (k int, i int, j int)",
                          "create table e (k int, i int, j int)", "create table p (x int, y int)",
                          "create table q (x int, y int)",        "create table r (x int, y int)",
                          "create table s (x int, y int)",        "insert into a values (1, 5, 6)",
                          "insert into a values (3, 5, 7)",       "insert into a values (3, 5, 8)",
                          "insert into b values (1, 5, 6)",       "insert into c values (1, 5, 6)",
                          "insert into c values (9, 5, 6)",       "insert into d values (7, 5, 1)",
                          "insert into d values (8, 5, 1)",       "insert into p values (1, 1)",
                          "insert into q values (1, 1)",          "insert into r values (2, 2)",
                          "insert into s values (9, 9)"})
    ASSERT_EQ(Run(sql), 0u) << sql;
  // In the first case i is 5 on both sides, so the key decides: a's row with j = 6 meets c's 1,
  // its rows 7 and 8 stay alone, and so does c's 9. In the second case j has to agree as well,
  // with the same outcome. In the case with the inner join, r.y = 2 meets no s.y = 9, so the rows
  // of p and q vanish too.
  const struct {
    const char* sql;
    std::vector<std::string> rows;
  } cases[] = {
      {"select a.j, c.k from a full join c on c.k = a.k and c.i = a.i", {"6|1", "7|NULL", "8|NULL", "NULL|9"}},
      {"select a.j, c.k from a full join c on c.k = a.k and c.j = a.j", {"6|1", "7|NULL", "8|NULL", "NULL|9"}},
      {"select a.j, e.k from a full join e on e.k = a.k and e.i = a.i", {"6|NULL", "7|NULL", "8|NULL"}},
      {"select a.j, b.k, d.k from a left join b on a.i = b.i left join d on d.j = a.k and d.i = a.i",
       {"6|1|7", "6|1|8", "7|1|NULL", "8|1|NULL"}},
      {"select a.j, c.k from a right join c on c.k = a.k and c.i = a.i", {"6|1", "NULL|9"}},
      // Each pair of the rows before a FULL join that finds no partner stays once.
      {"select b.k, a.j, c.k from b, a full join c on c.k = a.k and c.j = b.j",
       {"1|6|1", "1|7|NULL", "1|8|NULL", "NULL|NULL|9"}},
      {"select p.x, q.x, r.x, s.x from p left join q on p.x = q.x, r inner join s on s.y = r.y", {}},
      {"select p.x, q.x, r.x, s.x from p left join q on p.x = q.x, r left join s on s.y = r.y", {"1|1|2|NULL"}},
      {"select a.j, b.k, c.k from a, b join c on c.k = b.k and c.k <> a.k", {"7|1|1", "8|1|1"}},
      {"select a.j, b.k, c.k from a, b join c on c.k = b.k or c.k = a.k", {"6|1|1", "7|1|1", "8|1|1"}},
  };
  // The order matters: the first round has to finish before any index exists. The second uses the
  // same rows and the same expected lists.
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed);
    // Only these five tables have a column k. The tables p to s stay without an index in both
    // rounds.
    for (const char* table : {"a", "b", "c", "d", "e"}) {
      if (indexed) {
        ASSERT_EQ(Run(std::string("create index on ") + table + " (k)"), 0u);
      }
    }
    for (const auto& c : cases) {
      ASSERT_EQ(db_.ExecSql(c.sql), 1) << c.sql << " " << db_.GetLastError();
      // A join that goes through an index may find its rows in another order, so the sorted lists
      // are compared.
      EXPECT_EQ(RowsOf(db_.Result()), c.rows) << c.sql;
      db_.CloseCursor();
    }
  }
}

// Each LIKE keeps its own pattern, also where two filters of a statement
// hold their pattern copies in the same place.
TEST_F(SqlStatementsTest, EveryLikeTestsItsOwnPattern) {
  ASSERT_EQ(Run("create table t0 (k int, s varchar(5))"), 0u);
  for (const char* row : {"(1, 'ab')", "(2, 'ba')", "(3, 'a')", "(4, null)"})
    ASSERT_EQ(Run(std::string("insert into t0 values ") + row), 0u);
  // The first case keeps 'a' alone: 'ab' is excluded by '_b', and 'ba' matches neither side of the
  // OR. If both LIKEs tested 'a%', the condition would contradict itself and find nothing. The
  // NULL text matches no pattern and is in no result.
  const std::pair<const char*, const char*> cases[] = {
      {"select k from t0 where not (s like '_b') and ((s like 'a%') or (k = 9))", "3 "},
      {"select k from t0 where (not ((s like '_b')) and ((s like 'a%') or (s like '_b')))", "3 "},
      {"select k from t0 where ((s like 'b%') or (k = 9)) and not (s like 'a%')", "2 "},
  };
  for (const auto& [sql, want] : cases) {
    ASSERT_EQ(db_.ExecSql(sql), 1) << sql << " " << db_.GetLastError();
    std::string got;
    for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext()) got += std::to_string(db_.GetInt(1)) + " ";
    EXPECT_EQ(got, want) << sql;
    db_.CloseCursor();
  }
}

// An equality join hashes from 5,000 pairs on and loops below; both give the
// pairs in the order of the left rows, each with its partners in their order.
TEST_F(SqlStatementsTest, JoinsGiveTheSameRowsInOrderBelowAndAboveTheHashingThreshold) {
  ASSERT_EQ(Run("create table l (k int, n int)"), 0u);
  // Keys repeat every seven rows, so each left row has several partners and their order among
  // themselves is tested as well.
  for (int r = 0; r < 100; ++r)
    ASSERT_EQ(Run("insert into l values (" + std::to_string(r % 7) + ", " + std::to_string(r) + ")"), 0u);
  // With 100 rows on the left, 49 partners make 4,900 pairs and 50 make 5,000, one count on each
  // side of the threshold.
  for (const int partners : {49, 50}) {
    ASSERT_EQ(Run("create table p (k int, n int)"), 0u);
    for (int r = 0; r < partners; ++r)
      ASSERT_EQ(Run("insert into p values (" + std::to_string((r * 3) % 7) + ", " + std::to_string(r) + ")"), 0u);
    // The expected text comes from two plain loops, left rows outside and partners inside, and
    // that fixes the order that every query must keep.
    std::string want;
    for (int a = 0; a < 100; ++a)
      for (int b = 0; b < partners; ++b)
        if (a % 7 == (b * 3) % 7) want += std::to_string(a) + "," + std::to_string(b) + " ";
    // The LEFT join can share the expected rows, since the keys of p run through all of 0 to 6 and
    // no left row is without a partner.
    for (const char* sql : {"select l.n, p.n from l, p where l.k = p.k", "select l.n, p.n from l join p on l.k = p.k",
                            "select l.n, p.n from l left join p on l.k = p.k"}) {
      ASSERT_EQ(db_.ExecSql(sql), 1) << sql << " " << db_.GetLastError();
      std::string got;
      for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext())
        got += std::to_string(db_.GetInt(1)) + "," + std::to_string(db_.GetInt(2)) + " ";
      EXPECT_EQ(got, want) << sql << " with " << partners;
      db_.CloseCursor();
    }
    ASSERT_EQ(Run("drop table p"), 0u);
  }
}

// An evaluated equality looks the other table up through its index; the rows
// are those of the same join over a twin without an index.
TEST_F(SqlStatementsTest, EvaluatedJoinTermsProbeAnIndexForTheRowsOfTheLoops) {
  ASSERT_EQ(Run("create table t (v int, n int)"), 0u);
  // The key makes the index of u unique, while the index of m holds several rows for one value, so
  // both kinds of lookup are tried.
  ASSERT_EQ(Run("create table u (k int key, n int)"), 0u);
  ASSERT_EQ(Run("create table m (k int, n int)"), 0u);
  ASSERT_EQ(Run("create index on m (k)"), 0u);
  ASSERT_EQ(Run("create table plain (k int, n int)"), 0u);
  for (int r = 0; r < 60; ++r) {
    // Each ninth row has a NULL, and v runs up to 22 while the keys end at 12, so some rows of t
    // have no partner.
    const std::string v = r % 9 ? std::to_string(r % 23) : "null";
    ASSERT_EQ(Run("insert into t values (" + v + ", " + std::to_string(r) + ")"), 0u);
    const std::string row = " values (" + std::to_string(r % 13) + ", " + std::to_string(r) + ")";
    // The keys r % 13 repeat from r = 13 on, which the key of u would refuse.
    if (r < 13) {
      ASSERT_EQ(Run("insert into u" + row), 0u);
    }
    ASSERT_EQ(Run("insert into m" + row), 0u);
    ASSERT_EQ(Run("insert into plain" + row), 0u);
  }
  auto rows = [&](const std::string& sql) {
    std::vector<std::string> out;
    // ASSERT cannot be used here, because it returns without a value and the lambda returns a
    // list.
    EXPECT_EQ(db_.ExecSql(sql.c_str()), 1) << sql << " " << db_.GetLastError();
    // GetValue gives an empty text for a number, so each entry is just the two numbers with a bar
    // between them.
    for (const void* row = db_.MoveFirst(); row; row = db_.MoveNext())
      out.push_back(std::string(db_.GetValue(1)) + std::to_string(db_.GetInt(1)) + "|" +
                    (db_.Instance().IsNull(2) ? "null" : std::to_string(db_.GetInt(2))));
    db_.CloseCursor();
    // The probe and the loops may meet the pairs in a different order, so both lists are sorted
    // before they are compared.
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const char* table : {"u", "m"}) {
    // The forms bring the computed side to the left or the right of the equality. A key of 2 is
    // met by v = 1 in the first, v = 3 in the second, v = 1 in the third and v = 4 in the last,
    // where v is halved as a double.
    for (const std::string form :
         {"select t.n, x.n from t, x where x.k = t.v + 1", "select t.n, x.n from t, x where t.v * 2 - 4 = x.k",
          "select t.n, x.n from t, x where 3 - t.v = x.k", "select t.n, x.n from t, x where x.k = t.v / 2.0"}) {
      // The word boundaries replace x only where it stands as a name by itself, so "x.k" becomes
      // "u.k" or "m.k".
      const std::string probed = std::regex_replace(form, std::regex("\\bx\\b"), table);
      const std::string twin =
          std::regex_replace(form, std::regex("\\bx\\b"), table == std::string("u") ? "p" : "plain");
      if (table == std::string("u")) {
        ASSERT_EQ(Run("create table p (k int, n int)"), 0u);
        // The copy has the same rows as u but no key, so the twin query has no index to use.
        ASSERT_EQ(Run("insert into p select k, n from u"), 0u);
      }
      const std::vector<std::string> got = rows(probed);
      // Without this check two empty results would count as equal and the comparison would prove
      // nothing.
      EXPECT_FALSE(got.empty()) << probed;
      EXPECT_EQ(got, rows(twin)) << probed;
      if (table == std::string("u")) {
        ASSERT_EQ(Run("drop table p"), 0u);
      }
    }
  }
}

TEST_F(SqlStatementsTest, LoadAndSaveComeBackEqual) {
  vexo::test::TempFolder folder;
  // Both tables use this one list, and the order matters: the code below finds b as the twelfth
  // field of a saved line.
  const char* const columns =
      " (i int, c counter, d double, f bool, w date, tm time, dt datetime, s char(4), v varchar(20), x text, "
      "g guid, b blob, r real)";
  ASSERT_EQ(Run(std::string("create table t") + columns), 0u);
  const std::string saved = folder / "t.txt";
  const std::string again = folder / "u.txt";
  constexpr int kRows = 100000;
  for (int r = 0; r < kRows; ++r) {
    const std::string n = std::to_string(r);
    // The statement leaves out c and b, and v is NULL in each seventh row, so the saved file also
    // has empty fields. The first column, r - 500, differs in every row and starts below zero.
    const std::string sql = "insert into t (i, d, f, w, tm, dt, s, v, x, g, r) values (" + std::to_string(r - 500) +
                            ", " + n + ".25, " + (r % 2 ? "true" : "false") + ", '03/1" + std::to_string(r % 10) +
                            "/2024', '" + std::to_string(10 + r % 14) + ":3" + std::to_string(r % 6) + "', '12/3" +
                            std::to_string(r % 2) + "/1999 1" + std::to_string(r % 10) + ":45', 'ab', " +
                            (r % 7 ? "'text " + n + "'" : "null") + ", 'long " + n + "', '{" + n + "}', -" + n + ".5)";
    ASSERT_EQ(Run(sql), 0u) << sql;
  }
  ASSERT_EQ(Run("save t into '" + saved + "'"), 0u);
  // Binary values come in through files alone: the saved file gains one in
  // every row but the sevenths, written as hexadecimal digits.
  {
    std::ifstream in(saved, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string lines = text.str();
    std::string filled;
    size_t at = 0;
    for (int r = 0; r < kRows; ++r) {
      // The saved lines end in CR and LF. A row without that end fails the test here, before its
      // fields are touched.
      const size_t end = lines.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << r;
      std::string line = lines.substr(at, end - at);
      size_t field = 0;
      // Each step moves past one tab, so after eleven of them the position is the start of the
      // twelfth field, b.
      for (int tabs = 0; tabs < 11; ++tabs) field = line.find('\t', field) + 1;
      ASSERT_EQ(line[field], '\t') << line;  // the empty binary field
      // Decimal digits are hexadecimal ones; an "A" or "AB" makes the count even.
      if (r % 7) line.insert(field, std::to_string(r) + (std::to_string(r).size() % 2 ? "A" : "AB"));
      filled += line + "\r\n";
      at = end + 2;
    }
    // The stream is a temporary that closes at the end of this statement, so LOAD finds the whole
    // file written.
    std::ofstream(saved, std::ios::binary) << filled;
  }
  ASSERT_EQ(Run(std::string("create table u") + columns), 0u);
  ASSERT_EQ(Run("load '" + saved + "' into u"), 0u);
  ASSERT_EQ(Run("save u into '" + again + "'"), 0u);
  // As i differs in every row, a row of t can meet at most one row of u, and a count of kRows
  // means that each came back. The counter is compared too, so LOAD must take it from the file and
  // not number the rows anew.
  ASSERT_EQ(db_.ExecSql("select count(*) from t, u where t.c = u.c and t.i = u.i and t.dt = u.dt and t.tm = u.tm "
                        "and t.w = u.w and t.d = u.d and t.f = u.f and t.r = u.r"),
            1)
      << db_.GetLastError();
  db_.MoveFirst();
  EXPECT_EQ(db_.GetInt(1), kRows);
  db_.CloseCursor();
  ASSERT_EQ(db_.ExecSql("select b from u where i = -499"), 1);  // the second row: "1A"
  ASSERT_NE(db_.MoveFirst(), nullptr);
  uint32_t blobLength = 0;
  const char* blob = db_.GetValue(1, &blobLength);
  // The two digits "1A" are one byte, so the length counts bytes and not digits.
  ASSERT_EQ(blobLength, 1u);
  EXPECT_EQ(static_cast<unsigned char>(blob[0]), 0x1Au);
  db_.CloseCursor();
  std::ifstream a(saved, std::ios::binary), b(again, std::ios::binary);
  std::stringstream x, y;
  x << a.rdbuf();
  y << b.rdbuf();
  // Comparing the files byte for byte also covers the columns that the join above leaves out: s,
  // v, x, g and b.
  EXPECT_EQ(x.str(), y.str());
  // The two letters stored in the char(4) column are saved with two blanks after them.
  EXPECT_NE(x.str().find("ab  \t"), std::string::npos);
  // LF line ends and a last line without an end are read.
  const std::string lf = folder / "lf.txt";
  std::ofstream(lf, std::ios::binary)
      << "1\t\t1.5\t1\t01/02/2020\t\t\tx\ty\t\t\t0FA0\t\n2\t\t2\t0\t01/03/2020\t\t\tz\tw\t\t\t\t";
  // The rows of the first load have to go, so that the count below is that of the small file
  // alone.
  ASSERT_EQ(Run("delete from u"), 0u);
  ASSERT_EQ(Run("load '" + lf + "' into u"), 0u);
  ASSERT_EQ(db_.ExecSql("select i, b from u order by i"), 1);
  EXPECT_EQ(db_.GetRowCount(), 2);
  db_.MoveFirst();
  uint32_t length = 0;
  const char* bytes = db_.GetValue(2, &length);
  // The field "0FA0" of the row with i = 1 gives the two bytes 0F and A0.
  ASSERT_EQ(length, 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x0Fu);
  db_.CloseCursor();
  // Afternoon times survive a round trip.
  ASSERT_EQ(Run("create table dt (w datetime)"), 0u);
  ASSERT_EQ(Run("create table dt2 (w datetime)"), 0u);
  ASSERT_EQ(Run("insert into dt values ('03/12/2024 15:30')"), 0u);
  const std::string times = folder / "dt.txt";
  ASSERT_EQ(Run("save dt into '" + times + "'"), 0u);
  ASSERT_EQ(Run("load '" + times + "' into dt2"), 0u);
  // The rows join only if the loaded time equals the stored one. A time read back as 3:30 in the
  // morning would leave the result empty.
  ASSERT_EQ(db_.ExecSql("select dt.w from dt, dt2 where dt.w = dt2.w"), 1);
  EXPECT_EQ(db_.GetRowCount(), 1);
  db_.CloseCursor();
  // An unreadable date fails with the date's code, a missing mandatory value
  // with 519.
  std::ofstream(lf, std::ios::binary) << "1\t\t1.5\t1\tnot a date\t\t\tx\ty\t\t\t\t\r\n";
  const uint32_t dateCode = Run("load '" + lf + "' into u");
  // The test accepts the whole range from 170 to 180 and does not depend on which date code is
  // given.
  EXPECT_GE(dateCode, 170u);
  EXPECT_LE(dateCode, 180u);
  ASSERT_EQ(Run("create table m (a int not null, b int)"), 0u);
  // The second line starts with a tab, so its first field is empty and the mandatory column a has
  // no value.
  std::ofstream(lf, std::ios::binary) << "1\t2\n\t3\n";
  EXPECT_EQ(Run("load '" + lf + "' into m"), 519u);
}

}  // namespace
// The fixture's unnamed namespace has ended, but its names stay visible in the enclosing namespace
// of the same file.
TEST_F(SqlStatementsTest, AClauseGivenTwiceOrAfterALaterOneIsASyntaxError) {
  ASSERT_EQ(Run("create table t (a int primary key, b varchar(8))"), 0u);
  ASSERT_EQ(Run("insert into t values (1, 'one')"), 0u);
  ASSERT_EQ(Run("insert into t values (2, 'one')"), 0u);
  ASSERT_EQ(Run("insert into t values (3, 'two')"), 0u);
  const char* cases[] = {
      "select b from t group by b having count(*) > 0 group by b",
      "select b from t where a = 1 group by b having count(*) > 0 group by b",
      "select b from t where a = 1 where a = 2",
      "select b from t group by b having count(*) > 0 having count(*) > 5",
      "select b from t order by b order by a",
      // Out of its place, WHERE was left out of the run.
      "select b from t group by b having count(*) > 0 where a = 1",
  };
  // Each of these must fail as a whole with 143. None may run with one of its clauses dropped,
  // which would give rows for a different question.
  for (const char* sql : cases) EXPECT_EQ(Run(sql), 143u) << sql;
  // The same clauses once each, and in a subselect beside the outer ones.
  ASSERT_EQ(Run("select b, count(*) from t where a > 1 group by b having count(*) > 0 order by b"), 0u);
  // WHERE leaves rows 2 and 3, one in each group, so both counts are 1 although 'one' occurs twice
  // in the table.
  EXPECT_EQ(RowsOf(db_.Result()), (std::vector<std::string>{"one|1", "two|1"}));
  // The subselect has a WHERE of its own and comes before the outer ORDER BY. Clauses are counted
  // for each SELECT by itself, so this is no repetition.
  ASSERT_EQ(Run("select a from t where a in (select a from t where a > 1) order by a"), 0u);
  EXPECT_EQ(RowsOf(db_.Result()), (std::vector<std::string>{"2", "3"}));
}

TEST_F(SqlStatementsTest, AStatementNamesItsTablesOnceOutsideItsSubselects) {
  ASSERT_EQ(Run("create table p (k int, i int, w varchar(5))"), 0u);
  ASSERT_EQ(Run("insert into p values (1, 2, 'x')"), 0u);
  // A second table list in the condition's trailing words named tables that
  // no FROM block held: reading its columns left the rows of the result.
  const char* cases[] = {
      "select p.k from p where p.k < 5 from p s2",         "select p.k from p where p.k < 5 (s2.k from p s2 where p.k)",
      "select s2.k from p where p.k < 5 (s2.k from p s2)", "select p.k from p where p.k < 5 (update p s2)",
      "grab p.k from p where p.k < 5 (from p s2)",
  };
  // The second naming of tables gives 117 in a SELECT and a GRAB alike, whether it stands bare, in
  // parentheses or after UPDATE.
  for (const char* sql : cases) EXPECT_EQ(Run(sql), 117u) << sql;
  // Subselects name their own tables.
  ASSERT_EQ(Run("select k from p where k in (select s.k from p s where exists (select 1 from p t))"), 0u);
  EXPECT_EQ(RowsOf(db_.Result()), (std::vector<std::string>{"1"}));
  // The statement reads the table that it fills. It must take only the row that was there before,
  // so it adds one row, (2, 2, 'x'), and does not go on with its own.
  ASSERT_EQ(Run("insert into p select k + 1, i, w from p"), 0u);
  // The largest k is now 2, so the subselect gives 7, and only the row with k = 1 takes it.
  ASSERT_EQ(Run("update p set i = (select max(k) + 5 from p) where k = 1"), 0u);
  ASSERT_EQ(Run("select k, i from p"), 0u);
  EXPECT_EQ(RowsOf(db_.Result()), (std::vector<std::string>{"1|7", "2|2"}));
}

}  // namespace vexo::imdb
