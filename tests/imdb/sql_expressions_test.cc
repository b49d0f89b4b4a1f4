// Conditions, subselects and computed values of SQL statements, each case
// with the exact rows that it must give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/result.h"
#include "imdb_fixture.h"

namespace vexo::imdb {
namespace {

// A value as a row shows it: integers in decimal, doubles with a point
// ("1.0", "1.5"), texts as they are, NULL as "NULL".
std::string Show(const ImdbValue& v) {
  switch (v.kind) {
    case ImdbValue::kInt:
      return std::to_string(v.i);
    case ImdbValue::kDouble: {
      char buffer[64];
      // Twelve significant digits round away the noise of binary fractions: 0.1 + 0.2 prints as
      // "0.3". A whole number comes out without a point here, so 3.0 gives "3" and -0.0 gives
      // "-0".
      std::snprintf(buffer, sizeof buffer, "%.12g", v.d);
      std::string text = buffer;
      // Adds the point back, so that the double 3.0 shows as "3.0" and cannot pass for the integer
      // 3. Text that already has a point or an exponent, such as "1e+20", stays as it is. The
      // finite test keeps infinity from turning into "inf.0".
      if (std::isfinite(v.d) && text.find_first_of(".e") == std::string::npos) text += ".0";
      return text;
    }
    case ImdbValue::kText:
      return v.s;
    default:
      return "NULL";
  }
}

// One statement and its expected outcome. Expect sorts only the rows it reads, so the rows here
// must already stand in the byte order of std::string: "-1" before "-2" before "0", "10" before
// "2", and "NULL" before lower-case text.
struct Case {
  const char* sql;
  std::vector<std::string> rows;  // sorted, values joined by '|'
  // Zero means that the statement must succeed. With any other value the statement must fail with
  // exactly that code, and rows is not looked at.
  uint32_t error = 0;
};

// GoogleTest builds a new fixture object for each test, so every test opens its own database under
// its own base name. Within one test the statements share db_, and tables and changes carry over
// from one call to the next.
class SqlExpressionsTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but GoogleTest still calls TearDown, so Close also
  // runs after a failed Open.
  void SetUp() override { ASSERT_EQ(db_.Open(nullptr, test::UniqueBaseName("expr").c_str()), 1); }
  void TearDown() override { db_.Close(); }

  // Runs setup statements in order and stops at the first that does not return 1. The ASSERT
  // leaves only this helper, not the test that called it; a caller that must stop as well wraps
  // the call in ASSERT_NO_FATAL_FAILURE.
  void Exec(std::initializer_list<const char*> statements) {
    for (const char* sql : statements) ASSERT_EQ(db_.ExecSql(sql), 1) << sql << ": " << db_.GetLastError();
  }

  // The rows of a statement, sorted; the error code when it fails.
  std::vector<std::string> Rows(const std::string& sql, uint32_t* error) {
    std::vector<std::string> rows;
    *error = 0;
    if (!db_.ExecSql(sql.c_str())) {
      *error = db_.GetLastError();
      return rows;
    }
    // A null result leaves the list empty, which looks the same as a query that found no rows.
    if (const CImdbResult* result = db_.Result()) {
      for (size_t r = 0; r < result->RowCount(); ++r) {
        std::string line;
        // The separator goes before each column but the first, giving "1|30|1" for three columns.
        // Test texts should not contain '|', since it could not be told from a column border.
        for (size_t c = 0; c < result->ColumnCount(); ++c) line += (c ? "|" : "") + Show(result->Value(r, c));
        rows.push_back(line);
      }
    }
    // By now every value has been copied into a string, so the returned rows do not depend on the
    // result after the cursor is closed.
    db_.CloseCursor();
    // Sorting makes the comparison independent of the order in which the engine delivers rows;
    // duplicates stay, so the number of equal rows still counts.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void Expect(const Case& c) {
    uint32_t error = 0;
    const std::vector<std::string> got = Rows(c.sql, &error);
    // The code is checked before the rows because a failed statement also gives an empty list,
    // which would otherwise match a case that expects no rows. EXPECT does not stop the test, so
    // the remaining cases still run.
    EXPECT_EQ(error, c.error) << c.sql;
    if (c.error == 0) {
      EXPECT_EQ(got, c.rows) << c.sql;
    }
  }

  // Runs the cases in the order given, on the same database. A case that changes data would
  // therefore be seen by those after it.
  void ExpectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) Expect(c);
  }

  CImdb db_;
};

// What meets NULL is false, and NOT of it is true: there is no third truth
// value. NOT IN leaves a subselect's NULLs out of its list.
TEST_F(SqlExpressionsTest, NotTurnsEveryFalseConditionTrueAlsoWhereItMetNull) {
  // Row 3 has a NULL in a, and u holds 5 and a NULL, so both sides of a comparison can meet NULL.
  Exec({"create table t (id int, a int, s varchar(5))", "insert into t values (1, 1, 'abc')",
        "insert into t values (2, 2, 'ABC')", "insert into t values (3, null, 'b')", "insert into t values (4, 2, '')",
        "create table t0 (k int)", "insert into t0 values (1)", "insert into t0 values (2)",
        "insert into t0 values (3)", "create table u (n int)", "insert into u values (5)",
        "insert into u values (null)"});
  // For row 3, a = 2 is false and its NOT is true, which gives 1 and 3; the double NOT is false
  // again and leaves 2 and 4. NOT IN also starts out false for that row, so only its negation
  // returns 3. The max over no rows is NULL, which makes the comparison false for each row and its
  // NOT true for all four.
  ExpectAll({
      {"select id from t where not (a = 2)", {"1", "3"}},
      {"select id from t where not (s like 'a%')", {"2", "3", "4"}},
      {"select id from t where not (a = 2 or a = 1)", {"3"}},
      {"select id from t where not (a <> 2)", {"2", "3", "4"}},
      {"select id from t where not (a between 2 and 5)", {"1", "3"}},
      {"select id from t where not (a in (2, 7))", {"1", "3"}},
      {"select id from t where not (a not in (2, 7))", {"2", "3", "4"}},
      {"select id from t where not (not (a = 2))", {"2", "4"}},
      {"select id from t where not (a = 2) and not (s = 'b')", {"1"}},
      {"select id from t where not (a > (select max(n) from u where n > 9))", {"1", "2", "3", "4"}},
      {"select k from t0 where k not in (select n from u)", {"1", "2", "3"}},
      {"select k from t0 where k in (select n from u)", {}},
      {"select k from t0 where not (k in (select n from u))", {"1", "2", "3"}},
      {"select id from t where a not in (select n from u)", {"1", "2", "4"}},
      {"select id from t where not (a not in (select n from u))", {"3"}},
      {"select k from t0 where k < any (select n from u)", {"1", "2", "3"}},
  });
}

// Every subselect keeps its own result, however many stand in one WHERE
// and whichever step list meets them.
TEST_F(SqlExpressionsTest, EverySubselectOfAConditionKeepsItsOwnResult) {
  // The columns of u hold different value sets, {1, 3} in a and {20, 30} in b, so a subselect that
  // read its neighbour's result would change the answer.
  Exec({"create table t (k int, j int, s varchar(5))", "insert into t values (1, 10, 'x')",
        "insert into t values (2, 20, '20')", "insert into t values (3, 30, '30')",
        "create table u (a int, b int, c varchar(5))", "insert into u values (1, 20, '20')",
        "insert into u values (3, 30, '30')"});
  // In the first case k in {1, 3} keeps 1 and 3, and j in {20, 30} then drops 1 because its j is
  // 10, leaving 3. Several cases repeat a pair of terms in the other order and expect the same
  // rows. max over the varchar column c gives error 532, while the plain subselect of the same
  // value '30' is accepted.
  ExpectAll({
      {"select t.k from t where t.k in (select u.a from u) and t.j in (select u.b from u)", {"3"}},
      {"select t.k from t where t.k in (select u.a from u) and t.s in (select u.c from u)", {"3"}},
      {"select t.k from t where t.s in (select u.c from u) and t.k in (select u.a from u)", {"3"}},
      {"select t.k from t where t.k < any (select u.a from u) and t.j in (select u.b from u)", {"2"}},
      {"select t.k from t where t.k not in (select u.a from u) and t.j not in (select u.b from u)", {}},
      {"select t.k from t where t.j not in (select u.b from u) and t.k not in (select u.a from u)", {}},
      {"select t.k from t where t.k not in (select u.b from u) and t.j not in (select u.a from u)", {"1", "2", "3"}},
      {"select t.k from t where not exists (select u.a from u where u.a = 5) and exists (select u.b from u where "
       "u.a = t.k)",
       {"1", "3"}},
      {"select t.k from t where not exists (select u.b from u where u.b = t.j) and exists (select u.a from u where "
       "u.a = t.k)",
       {"1"}},
      {"select t.k from t where exists (select u.a from u where u.a = 1) and not exists (select u.b from u where "
       "u.a = t.k)",
       {"2"}},
      {"select t.k from t where t.j = (select max(u.b) from u) or t.k = (select min(u.a) from u)", {"1", "3"}},
      {"select t.k from t where (select max(u.a) from u) = 3 and t.k < 3", {"1", "2"}},
      {"select t.k from t where 1 = (select count(*) from u where u.a = 1)", {"1", "2", "3"}},
      {"select t.k from t where (select min(u.a) from u) > (select max(u.a) from u)", {}},
      {"select t.k from t where (select min(u.a) from u) < (select max(u.a) from u) or t.k = 9", {"1", "2", "3"}},
      {"select t.k from t where (select max(u.c) from u where u.a = 3) = '30'", {}, 532},
      {"select t.k from t where (select u.c from u where u.a = 3) = '30'", {"1", "2", "3"}},
      {"select t.k from t where t.k >= all (select u.a from u) and t.j > any (select u.b from u) and "
       "t.k in (select u.a from u)",
       {"3"}},
      {"select t.k, (select max(u.b) from u), (select min(u.a) from u) from t where t.k in (select u.a from u)",
       {"1|30|1", "3|30|1"}},
  });
}

// Statements with several subselects that ended the process or never
// returned.
TEST_F(SqlExpressionsTest, StatementsWithSeveralSubselectsAnswerAndLeaveTheTablesWhole) {
  // The first row's w is NULL, so s1.w >= t.w holds for no s1 there and NOT EXISTS picks 'b'. For
  // 'c', 'x' >= 'x' holds, so EXISTS picks that row, and its f of 0.0 gives 0.0 + 1 = 1.0.
  Exec({"create table t (v varchar(5), w varchar(5), f double)", "insert into t values ('b', null, 1.5)",
        "insert into t values ('c', 'x', 0.0)"});
  const char* const notExistsFirst =
      "select t.v from t where not exists (select s1.v from t s1 where s1.w >= t.w) and exists (select s2.v from t "
      "s2 where s2.v = t.v)";
  const char* const existsFirst =
      "select t.v from t where exists (select s2.v from t s2 where s2.v = t.v) and not exists (select s1.v from t s1 "
      "where s1.w >= t.w)";
  // The two orders of the same condition run alternately and twice, so a run that left something
  // behind for the next would show up as a different answer.
  ExpectAll({
      {"select t.f + 1 from t where exists (select s1.v from t s1 where s1.w >= t.w) and t.f in (select s2.f from t "
       "s2)",
       {"1.0"}},
      {"select t.f * 2, t.v from t where exists (select s1.v from t s1 where s1.w >= t.w) and t.f in (select s2.f "
       "from t s2)",
       {"0.0|c"}},
      {notExistsFirst, {"b"}},
      {existsFirst, {"b"}},
      {notExistsFirst, {"b"}},
      {existsFirst, {"b"}},
  });
  // The row with k = 6 is deleted before the queries, so that its i of 4 must be gone from the
  // subselects too.
  Exec({"create table n (k int, i int, w varchar(5))", "insert into n values (6, 4, null)",
        "insert into n values (-3, null, 'Ab')", "insert into n values (2, -1, ' a')", "delete from n where n.k = 6"});
  // The ANY list is now NULL and -1, and only -3 is below -1. Were the deleted row's 4 still in
  // it, 2 < 4 would bring in the row 2 as well. The two plain queries then check that the table
  // still has its two rows.
  ExpectAll({
      {"select n.k from n where n.k < any (select s1.i from n s1) and exists (select s2.k from n s2 where s2.k = "
       "n.k)",
       {"-3"}},
      {"select count(*) from n", {"2"}},
      {"select n.k from n", {"-3", "2"}},
  });
  Exec({"create table t0 (k int, v varchar(5), w varchar(5), f double, j double)",
        "insert into t0 values (1, 'a', 'b', 1.0, 1.0)", "insert into t0 values (2, 'bb', null, 2.0, 3.0)",
        "insert into t0 values (3, 'ccc', 'a', 3.0, 2.0)", "insert into t0 values (4, null, 'c', null, 9.0)"});
  // Rows 1 and 3 pass: row 2 has a NULL in w, and row 4 has a NULL in f, which is in no list. A
  // length of 0 makes mid give NULL, while a length of 2 gives "a" from 'a' and "cc" from 'ccc'.
  ExpectAll({
      {"select mid(t0.v, 1, 0) from t0 where exists (select s1.k from t0 s1 where s1.w >= t0.w) and t0.f in (select "
       "s2.j from t0 s2)",
       {"NULL", "NULL"}},
      {"select mid(t0.v, 1, 2) from t0 where exists (select s1.k from t0 s1 where s1.w >= t0.w) and t0.f in (select "
       "s2.j from t0 s2)",
       {"a", "cc"}},
      {"select count(*) from t0", {"4"}},
  });
}

// Each SET item lands, the fixed ones beside those computed per row; a
// subselect stands for its value, read in the target's class.
TEST_F(SqlExpressionsTest, UpdateStoresEverySetItemAndTheValuesOfItsSubselects) {
  Exec({"create table t (k int, i int, j int, f double, s varchar(5), b bool)",
        "insert into t values (1, 1, 10, 0.5, 'a', false)", "create table u (s varchar(5))",
        "insert into u values ('q')"});
  // The steps build on one another, so their order matters. In the second, j = t.i + 1 reads the i
  // of 11 that the first step stored, not the 3 set in the same statement, and gives 12. Later,
  // the count of 2 lands in the bool column as 1, a subselect without rows stores NULL, and "and"
  // separates two SET items just as a comma does.
  const struct {
    const char* update;
    Case after;
  } steps[] = {
      {"update t set i = 11, j = t.k", {"select k, i, j from t", {"1|11|1"}}},
      {"update t set j = t.i + 1, s = 'z', i = 3", {"select i, j, s from t", {"3|12|z"}}},
      {"insert into t values (2, 2, 20, 1.5, 'bb', true)", {"select k from t", {"1", "2"}}},
      {"update t set i = (select max(x.k) from t x)", {"select k, i from t", {"1|2", "2|2"}}},
      {"update t set k = (select count(*) from t x)", {"select k from t", {"2", "2"}}},
      {"update t set s = (select x.s from t x where x.j = 20)", {"select s from t", {"bb", "bb"}}},
      {"update t set f = (select x.j from t x where x.j = 20), b = (select count(*) from t x where x.j < 99)",
       {"select f, b from t", {"20.0|1", "20.0|1"}}},
      {"update t set i = (select x.f from t x where x.j = 12) and j = 4", {"select i, j from t", {"20|4", "20|4"}}},
      {"update t set s = (select x.s from t x where x.j = 99), i = 5", {"select s, i from t", {"NULL|5", "NULL|5"}}},
      {"update t set j = t.i + (select max(x.i) from t x), f = 2 * (select min(x.k) from t x) - 0.5",
       {"select j, f from t", {"10|3.5", "10|3.5"}}},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(db_.ExecSql(step.update), 1) << step.update << ": " << db_.GetLastError();
    // The stored rows are read back after each update, so a wrong value is reported at the step
    // that wrote it.
    Expect(step.after);
  }
  // A text for the int column is refused with 801. By now t has two rows, so the unfiltered
  // subselect over it yields two values, which is refused with 800.
  ExpectAll({
      {"update t set i = (select u.s from u)", {}, 801},
      {"update t set i = (select x.k from t x)", {}, 800},
  });
}

// A subselect is a value in arithmetic too, and a text that an expression
// computed decides a concatenation as a text column does.
TEST_F(SqlExpressionsTest, SubselectsAndComputedTextsAreOperandsOfArithmetic) {
  Exec({"create table t (k int, i int, v varchar(5), w varchar(5), f double)",
        "insert into t values (1, 1, null, null, 1.5)", "insert into t values (2, 2, 'a', null, 2.5)",
        "insert into t values (3, 3, 'b', 'x', null)"});
  // In the remainder case the subselect depends on the outer row: for k = 1 no smaller k exists,
  // so max is NULL and so is the result; k = 2 gives 2 % 1 = 0 and k = 3 gives 3 % 2 = 1. In a
  // concatenation NULL adds nothing, so NULL + NULL + 'c' is "c", but when every operand is NULL
  // the result is NULL.
  ExpectAll({
      {"select t.i + (select max(x.i) from t x) from t", {"4", "5", "6"}},
      {"select t.i * (select max(x.i) from t x) from t", {"3", "6", "9"}},
      {"select (select min(x.i) from t x) - t.i from t", {"-1", "-2", "0"}},
      {"select t.i + (select max(x.f) from t x) from t", {"3.5", "4.5", "5.5"}},
      {"select t.k, t.i % (select max(y.i) from t y where y.k < t.k) from t", {"1|NULL", "2|0", "3|1"}},
      {"select t.v + (select x.w from t x where x.k = 3) from t", {"ax", "bx", "x"}},
      {"select t.v + t.w + 'c' from t", {"ac", "bxc", "c"}},
      {"select upper(t.v) + 'x' from t", {"Ax", "Bx", "x"}},
      {"select 'x' + upper(t.v) from t", {"x", "xA", "xB"}},
      {"select t.w + t.v + t.w from t", {"NULL", "a", "xbx"}},
      {"select t.k from t where t.v + t.w + 'c' = 'c'", {"1"}},
  });
}

// Every aggregate over DISTINCT counts its own distinct values.
TEST_F(SqlExpressionsTest, EveryCountOverDistinctKeepsItsOwnValues) {
  Exec({"create table t (i int, j int, f double)", "insert into t values (1, -3, null)",
        "insert into t values (2, -3, -1.0)"});
  // Both j values are -3 and one f is NULL, so each distinct count is 1, for different reasons;
  // grouped by i, the row with the NULL counts 0 for f. sum over the int column comes back as a
  // double, hence "-6.0".
  ExpectAll({
      {"select count(distinct t.j), count(distinct t.f) from t", {"1|1"}},
      {"select count(distinct t.f), count(distinct t.j) from t", {"1|1"}},
      {"select count(distinct t.j), count(t.j), count(distinct t.i), sum(t.j) from t", {"1|2|2|-6.0"}},
      {"select t.i, count(distinct t.j), count(distinct t.f) from t group by t.i", {"1|1|0", "2|1|1"}},
  });
}

// HAVING folds aggregates over expressions as the select list does, over
// the whole group, beside any other aggregate of the condition.
TEST_F(SqlExpressionsTest, HavingFoldsAggregatesOverExpressionsAndWholeGroups) {
  // The group k = 8 has two rows with different f and v, so an aggregate that looked at only one
  // of them would miss its expected value.
  Exec({"create table t0 (k int, f double, v int)", "insert into t0 values (8, 1.0, 1)",
        "insert into t0 values (8, 2.0, 2)", "insert into t0 values (3, 2.0, 2)",
        "create table a (g int, x int, y int)", "insert into a values (1, 5, 1)", "insert into a values (1, 5, 2)",
        "insert into a values (1, 6, 3)", "insert into a values (2, 7, 4)", "create table one (k int)",
        "insert into one values (8)"});
  // sum(t0.k * 2) = 32 needs both rows of group 8, 16 from each. max(v * f - 1) is 3 in both
  // groups, from 2 * 2.0 - 1, but min(k - v) is 6 for group 8 and 1 for group 3, so OR keeps both
  // and AND keeps only 3. A column that is neither grouped nor inside an aggregate, such as t0.v,
  // gives error 185 in HAVING.
  ExpectAll({
      {"select one.k from one group by one.k having max(one.k + 1) > 0", {"8"}},
      {"select one.k from one group by one.k having sum(one.k * 2) = 16", {"8"}},
      {"select t0.k, count(*) from t0 group by t0.k having min(t0.k * 2) = 16", {"8|2"}},
      {"select t0.k, count(*) from t0 group by t0.k having sum(t0.k * 2) = 32", {"8|2"}},
      {"select t0.k, count(*) from t0 group by t0.k having sum(t0.f * 2) = 6", {"8|2"}},
      {"select t0.k, count(*) from t0 group by t0.k having avg(t0.f + t0.k) > 9", {"8|2"}},
      {"select t0.k from t0 group by t0.k having max(t0.f) = 2 or min(t0.k - 0) = 0", {"3", "8"}},
      {"select t0.k from t0 group by t0.k having max(t0.v * t0.f - 1) = 3 or min(t0.k - t0.v) = 1", {"3", "8"}},
      {"select t0.k from t0 group by t0.k having max(t0.v * t0.f - 1) = 3 and min(t0.k - t0.v) = 1", {"3"}},
      {"select t0.k from t0 group by t0.k having max(t0.f) + 1 = 3 and sum(t0.v + t0.f) < 5", {"3"}},
      {"select t0.k from t0 group by t0.k having t0.v + max(t0.f) > 0", {}, 185},
      {"select t0.k from t0 group by t0.k having t0.v > 0", {}, 185},
      {"select a.g, count(*), sum(a.y), max(a.y) from a group by a.g having count(distinct a.x) > 0",
       {"1|3|6.0|3", "2|1|4.0|4"}},
      {"select a.g, count(*) from a group by a.g having count(*) = 3 or count(distinct a.x) = 9", {"1|3"}},
      {"select a.g, count(*) from a group by a.g having count(distinct a.x) = 2 and count(distinct a.y) = 3", {"1|3"}},
      {"select a.g, count(distinct a.x), sum(a.y) from a group by a.g having count(distinct a.x) < 3",
       {"1|2|6.0", "2|1|4.0"}},
  });
}

// A term of a subselect that reads only the outer query's row decides for
// that row, in SELECT, UPDATE and DELETE and at every depth.
TEST_F(SqlExpressionsTest, SubselectTermsOverOnlyOuterColumnsDecideForTheOuterRow) {
  // Rebuilds both tables from nothing, so it serves for the first setup as well as after each
  // condition has changed and deleted rows. Its first statement must also succeed on a database
  // that has no tables yet, because Exec requires 1 from it.
  const auto fill = [&] {
    Exec({"drop table all", "create table t (k int, i int, s varchar(5))", "insert into t values (5, 1, 'ab')",
          "insert into t values (0, 1, 'ba')", "create table u (n int)", "insert into u values (3)"});
  };
  // Exec's ASSERT ends only Exec itself; this wrapper ends the test when the tables could not be
  // built.
  ASSERT_NO_FATAL_FAILURE(fill());
  // Each holds for the row whose k is 0 alone.
  const char* const conditions[] = {
      "exists (select u.n from u where t.k < 1)",
      "exists (select u.n from u where t.k = 0)",
      "exists (select u.n from u where t.k <> 5)",
      "exists (select u.n from u where t.s like 'b%')",
      "exists (select u.n from u where not (t.k = 5))",
      "exists (select u.n from u where t.k * 2 = 0)",
      "exists (select u.n from u where t.k + 1 < 2)",
      "exists (select u.n from u where u.n = 3 and t.k < 1)",
      "exists (select u.n from u where t.k < 1 or t.k > 7)",
      "exists (select u.n from u where t.k < (select max(x.n) from u x))",
      "(select count(*) from u where t.k < 1) = 1",
      "not exists (select u.n from u where t.k > 1)",
      "exists (select u.n from u where exists (select x.n from u x where t.k < 1))",
      "exists (select u.n from u where exists (select x.n from u x where exists (select y.n from u y where t.k=0)))",
      "t.k in (select u.n - 3 from u where t.s = 'ba')",
  };
  // Each condition goes through SELECT, UPDATE and DELETE against the same two rows. For example,
  // the last one offers u.n - 3 = 0 only when t.s is 'ba', so k = 0 matches and k = 5 does not.
  for (const char* condition : conditions) {
    SCOPED_TRACE(condition);
    // The temporary string behind c_str() lives until the end of this full expression, which
    // covers the whole call. Keeping the pointer in a Case variable for later use would leave it
    // dangling.
    Expect({(std::string("select t.k from t where ") + condition).c_str(), {"0"}});
    ASSERT_EQ(db_.ExecSql((std::string("update t set i = 9 where ") + condition).c_str()), 1) << db_.GetLastError();
    // Both rows are read, so that an update that wrongly reached the row with k = 5 shows up as
    // "5|9".
    Expect({"select t.k, t.i from t", {"0|9", "5|1"}});
    ASSERT_EQ(db_.ExecSql((std::string("delete from t where ") + condition).c_str()), 1) << db_.GetLastError();
    Expect({"select t.k from t", {"5"}});
    // The delete removed the row with k = 0 and the update changed i, so the next condition needs
    // fresh tables.
    ASSERT_NO_FATAL_FAILURE(fill());
  }
}

// 0.0 and -0.0 are one value wherever values are told apart: DISTINCT,
// GROUP BY, count(distinct), join keys and indexes, with and without one.
TEST_F(SqlExpressionsTest, BothSignsOfZeroAreOneValue) {
  // The same data and cases run once over a plain column and once over a key column, and the
  // answers must not differ.
  for (const char* column : {"f double", "f double key"}) {
    SCOPED_TRACE(column);
    Exec({"drop table all"});
    ASSERT_EQ(db_.ExecSql((std::string("create table a (g int, ") + column + ")").c_str()), 1);
    Exec({"insert into a values (1, 0.0)", "insert into a values (2, -0.0)", "insert into a values (3, 0.0)",
          "insert into a values (4, 1.5)"});
    uint32_t error = 0;
    // Only the number of rows is compared: Show writes "-0.0" for a negative zero, and either sign
    // may stand for the merged value. The count of 2 is zero and 1.5.
    EXPECT_EQ(Rows("select distinct a.f from a", &error).size(), 2u);
    EXPECT_EQ(Rows("select distinct a.f * 2 from a", &error).size(), 2u);
    // Three rows hold a zero of either sign and one holds 1.5, so GROUP BY gives counts of 3 and
    // 1. The join through y.g = 2 starts from the -0.0 row and must still reach the two rows with
    // 0.0.
    ExpectAll({
        {"select count(*) from a group by a.f", {"1", "3"}},
        {"select count(distinct a.f) from a", {"2"}},
        {"select a.g, count(distinct a.f) from a group by a.g having count(distinct a.f) = 1",
         {"1|1", "2|1", "3|1", "4|1"}},
        {"select a.g from a where a.f = 0.0", {"1", "2", "3"}},
        {"select a.g from a where a.f = -0.0", {"1", "2", "3"}},
        {"select x.g from a x join a y on x.f = y.f where y.g = 2", {"1", "2", "3"}},
        {"select x.g from a x, a y where x.f = y.f and y.g = 1", {"1", "2", "3"}},
    });
  }
  Exec({"create table b (f double unique)", "insert into b values (0.0)"});
  // The unique column already holds 0.0, so the insert of -0.0 must fail as a duplicate, with code
  // 10.
  EXPECT_EQ(db_.ExecSql("insert into b values (-0.0)"), 0);
  EXPECT_EQ(db_.GetLastError(), 10u);
}

// Fractions beside integers stay fractions: in SET, against a subselect's
// double and in reversed BETWEEN bounds.
TEST_F(SqlExpressionsTest, FractionsBesideIntegersAreKeptEverywhere) {
  Exec({"create table t (k int, i int, f double)", "insert into t values (1, 0, 0.5)",
        "insert into t values (2, 1, 1.5)", "insert into t values (3, 2, 2.0)", "insert into t values (4, 4, null)"});
  // With 0.5 cut to 0, i < 0.5 would lose the row whose i is 0. BETWEEN takes its bounds in either
  // order: 4 and 0.5 admit i = 1, 2 and 4. No integer lies between 1.2 and 1.7, though bounds cut
  // to 1 would let i = 1 in.
  ExpectAll({
      {"select t.k from t where t.i < (select x.f from t x where x.k = 1)", {"1"}},
      {"select t.k from t where t.i > (select x.f from t x where x.k = 1)", {"2", "3", "4"}},
      {"select t.k from t where (select x.f from t x where x.k = 2) > t.i", {"1", "2"}},
      {"select t.k from t where t.i = (select x.f from t x where x.k = 3)", {"3"}},
      {"select t.k from t where t.i < (select x.f from t x where x.k = t.k)", {"1", "2"}},
      {"select t.k from t where t.i < any (select x.f from t x)", {"1", "2"}},
      {"select t.k from t where t.i >= all (select x.f from t x where x.f < 2)", {"3", "4"}},
      {"select t.k from t where t.i in (select x.f from t x)", {"3"}},
      {"select t.k from t where (select max(x.f) from t x where x.k < 3) > (select max(x.i) from t x where x.k < 3)",
       {"1", "2", "3", "4"}},
      {"select t.k from t where t.i not in (select x.f from t x)", {"1", "2", "4"}},
      {"select t.k from t where t.i between 4 and 0.5", {"2", "3", "4"}},
      {"select t.k from t where t.i between 1.5 and 0.5", {"2"}},
      {"select t.k from t where t.i not between 3.5 and 0.5", {"1", "4"}},
      {"select t.k from t where t.i between 0.5 and 1.5", {"2"}},
      {"select t.k from t where t.i between 2.5 and 2.5", {}},
      {"select t.k from t where t.i between 1.2 and 1.7", {}},
      {"select t.k from t where t.i not between 1.7 and 1.2", {"1", "2", "3", "4"}},
      {"select t.k + 0.5, t.i * 1.5 from t", {"1.5|0.0", "2.5|1.5", "3.5|3.0", "4.5|6.0"}},
      {"select t.k / 2.0, t.k + 2.0, t.k % 2.0 from t", {"0.5|3.0|1.0", "1.0|4.0|0.0", "1.5|5.0|1.0", "2.0|6.0|0.0"}},
      {"select t.k from t where t.k / 2.0 = 1.5", {"3"}},
  });
  // The order counts: the second step needs the original i of 0, 1, 2 and 4, which the third
  // overwrites with 7. A fraction stored in the int column loses its decimals rather than being
  // rounded: k * 1.5 gives 1.5 and 4.5 for k = 1 and 3, stored as 1 and 4.
  const struct {
    const char* update;
    Case after;
  } steps[] = {
      {"update t set f = t.k + 0.5", {"select k, f from t", {"1|1.5", "2|2.5", "3|3.5", "4|4.5"}}},
      {"update t set f = t.i * 1.5", {"select k, f from t", {"1|0.0", "2|1.5", "3|3.0", "4|6.0"}}},
      {"update t set f = t.k / 2.0 - 0.25, i = 7", {"select i, f from t", {"7|0.25", "7|0.75", "7|1.25", "7|1.75"}}},
      {"update t set i = t.k * 1.5", {"select k, i from t", {"1|1", "2|3", "3|4", "4|6"}}},
      {"update t set i = 2.5", {"select i from t", {"2", "2", "2", "2"}}},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(db_.ExecSql(step.update), 1) << step.update << ": " << db_.GetLastError();
    Expect(step.after);
  }
}

}  // namespace
}  // namespace vexo::imdb
