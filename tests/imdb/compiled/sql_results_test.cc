// Queries, changes and file round trips on the compiled road over small
// tables, with the rows that they must give. The rows agree with SQLite where
// the dialects agree; elsewhere they follow the dialect: `a + NULL` is a,
// SUM is a double, NULLs sort last in both directions.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "compiled_rows.h"
#include "imdb/imdb.h"
#include "imdb/imdb_fixture.h"
#include "support/temp_folder.h"

namespace vexo::imdb::compiled::test {
namespace {

// Opens a fresh base with small tables for each test, so changes made by one test are not seen by
// the next. Statements run through road_, which works on the base held by facade_.
class SqlResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(facade_.Open(nullptr, imdb::test::UniqueBaseName("results").c_str()), 1);
    // The gaps in the data are deliberate for the cases below. In t, b is NULL for a = 4, d for a
    // = 3 and c for a = 5. The keys 3 and 5 have no partner in u, and 7 in u has none in t, so
    // left and right joins both have a row to fill with NULL. Nothing is inserted into w.
    for (const char* sql : {
             "create table t (a int, b int, c char(4), d double, e bool)",
             "create table u (k int unique, v varchar(20))",
             "create table w (id counter, n int not null, m varchar(20), g int key)",
             "insert into t values (1, 10, 'x', 1.5, true)",
             "insert into t values (2, 20, 'y', 2.5, false)",
             "insert into t values (3, 10, 'x', null, true)",
             "insert into t values (4, null, 'zz', 4.0, false)",
             "insert into t values (5, 30, null, 0.5, true)",
             "insert into u values (1, 'one')",
             "insert into u values (2, 'two')",
             "insert into u values (4, 'four')",
             "insert into u values (7, 'seven')",
         })
      ASSERT_EQ(facade_.ExecSql(sql), 1) << sql << ": " << facade_.GetLastError();
    road_ = std::make_unique<CompiledRows>(facade_);
  }
  void TearDown() override {
    // road_ was built over facade_, so it has to go before the base is closed.
    road_.reset();
    facade_.Close();
  }
  CImdb facade_;
  std::unique_ptr<CompiledRows> road_;
};

// A query and its expected rows, with the fields of a row joined by '|'. NULL is spelled out, and
// booleans read as 1 and 0.
struct RowsCase {
  const char* sql;
  std::vector<std::string> rows;
};

TEST_F(SqlResultsTest, QueriesGiveTheirRows) {
  // Some rows worked out: sum(d) is 1.5 + 2.5 + 4 + 0.5 = 8.5 because the NULL is skipped, and
  // avg(a) is 15 / 5 = 3. For b = 10 the group holds a = 1 and 3, so its sum 4 passes HAVING,
  // while b = 20 gives 2 and drops out. Integer division truncates, so 1 / 2 is 0.
  const RowsCase cases[] = {
      {"select a, b from t", {"1|10", "2|20", "3|10", "4|NULL", "5|30"}},
      {"select * from t", {"1|10|x|1.5|1", "2|20|y|2.5|0", "3|10|x|NULL|1", "4|NULL|zz|4|0", "5|30|NULL|0.5|1"}},
      {"select a from t where b = 10", {"1", "3"}},
      {"select a from t where b > 10 and a < 5", {"2"}},
      {"select a from t where b is null", {"4"}},
      {"select a from t where b is not null", {"1", "2", "3", "5"}},
      {"select a from t where c like 'x%'", {"1", "3"}},
      {"select a from t where a between 2 and 4", {"2", "3", "4"}},
      {"select a from t where a in (1, 3, 9)", {"1", "3"}},
      {"select a from t where a not in (1, 3)", {"2", "4", "5"}},
      {"select a from t where d > 1", {"1", "2", "4"}},
      {"select a from t where a = 2 or b = 30", {"2", "5"}},
      {"select a, a * 2, d + 1 from t", {"1|2|2.5", "2|4|3.5", "3|6|1", "4|8|5", "5|10|1.5"}},  // NULL + 1 is 1
      {"select a + b from t", {"11", "22", "13", "4", "35"}},
      {"select c + 'q' from t", {"xq", "yq", "xq", "zzq", "q"}},
      {"select a / 2, a % 2 from t", {"0|1", "1|0", "1|1", "2|0", "2|1"}},
      {"select t.a, u.v from t, u where t.a = u.k", {"1|one", "2|two", "4|four"}},
      {"select t.a, u.v from t inner join u on t.a = u.k", {"1|one", "2|two", "4|four"}},
      {"select t.a, u.v from t left join u on t.a = u.k", {"1|one", "2|two", "3|NULL", "4|four", "5|NULL"}},
      {"select t.a, u.v from t right join u on t.a = u.k", {"1|one", "2|two", "4|four", "NULL|seven"}},
      {"select x.a, y.a from t x, t y where x.b = y.b and x.a < y.a", {"1|3"}},
      {"select a from t where a in (select k from u)", {"1", "2", "4"}},
      {"select a from t where a not in (select k from u)", {"3", "5"}},
      {"select a from t where exists (select k from u where u.k = t.a)", {"1", "2", "4"}},
      {"select a from t where a > (select min(k) from u)", {"2", "3", "4", "5"}},
      {"select a from t where a > all (select k from u where k < 3)", {"3", "4", "5"}},
      {"select a from t where a = any (select k from u)", {"1", "2", "4"}},
      {"select count(*) from t", {"5"}},
      {"select count(b), sum(d), min(a), max(d), avg(a) from t", {"4|8.5|1|4|3"}},
      {"select b, count(*) from t group by b", {"NULL|1", "10|2", "20|1", "30|1"}},
      {"select b, sum(a) from t group by b having sum(a) > 3", {"NULL|4", "10|4", "30|5"}},
      {"select distinct b from t", {"NULL", "10", "20", "30"}},
      {"select distinct c, e from t", {"x|1", "y|0", "NULL|1", "zz|0"}},
      {"select left(c, 1), upper(c), nchar(c) from t", {"x|X|1", "y|Y|1", "x|X|1", "z|ZZ|2", "NULL|NULL|NULL"}},
      {"select a from t where not (a = 1)", {"2", "3", "4", "5"}},
      {"select a from t where e = true", {"1", "3", "5"}},
  };
  // The last argument is false where the query has no ORDER BY, since the order of its rows is
  // then not part of the result. The sorted cases below pass true.
  for (const RowsCase& c : cases) ExpectRows(*road_, c.sql, c.rows, false);
  // A number in ORDER BY names a result column, so "order by 2, 1" sorts by c and then a. The
  // second key matters for b = 10, which two rows share.
  const RowsCase ordered[] = {
      {"select a, b from t order by b, a", {"1|10", "3|10", "2|20", "5|30", "4|NULL"}},
      {"select a, b from t order by b desc, a", {"5|30", "2|20", "1|10", "3|10", "4|NULL"}},
      {"select a from t order by d", {"5", "1", "2", "4", "3"}},
      {"select top 2 a from t order by a desc", {"5", "4"}},
      {"select b, count(*) from t group by b order by b", {"10|2", "20|1", "30|1", "NULL|1"}},
      {"select a, c from t order by 2, 1", {"1|x", "3|x", "2|y", "4|zz", "5|NULL"}},
  };
  for (const RowsCase& c : ordered) ExpectRows(*road_, c.sql, c.rows, true);
}

// Aggregates fold the rows that they are given; over no rows there is no
// row to fold into, with or without GROUP BY.
TEST_F(SqlResultsTest, AggregatesOverNoRowsGiveNoRow) {
  // The empty inputs arise in different ways: an empty table, a condition that no row meets, and a
  // join. In the last case 7 exists in u but has no partner in t.
  for (const char* sql : {"select count(*) from w", "select count(*), sum(n), min(n), max(g), avg(g) from w",
                          "select count(*) from t where a = 99", "select b, count(*) from t where a = 99 group by b",
                          "select count(*) from t, u where t.a = u.k and u.k = 7"})
    ExpectRows(*road_, sql, {}, false);
}

TEST_F(SqlResultsTest, ChangesLeaveTheirRows) {
  // The statements build on each other and must stay in this order. After the inserts n is 1, 2,
  // 4, 5; the third statement takes 4 and 5 from t. n * 10 + 1 turns them into 11, 21, 41, 51, and
  // the delete removes 11. The last update fails and must leave the rows as they were.
  const struct {
    const char* sql;
    uint32_t code;
  } changes[] = {
      {"insert into w (n, m) values (1, 'a')", 0},
      {"insert into w (n, m, g) values (2, 'b', 5)", 0},
      {"insert into w (n) select a from t where a > 3", 0},
      {"update w set m = 'z' where n > 1", 0},
      {"update w set n = n * 10 + 1", 0},
      {"delete from w where n = 11", 0},
      {"update w set n = null", 519},  // n is NOT NULL
  };
  for (const auto& c : changes) EXPECT_EQ(road_->Run(c.sql).error, c.code) << c.sql;
  // The ids start at 2 because the deleted row had taken 1.
  ExpectRows(*road_, "select id, n, m, g from w", {"2|21|z|5", "3|41|z|NULL", "4|51|z|NULL"}, false);
}

TEST_F(SqlResultsTest, NullKeysSortLastInBothDirections) {
  ASSERT_EQ(facade_.ExecSql("create table n (a int, s varchar(5), d double)"), 1);
  for (const char* row : {"(2, 'b', 1.5)", "(null, 'a', null)", "(1, null, -1)", "(null, null, 2)", "(2, 'a', null)"})
    ASSERT_EQ(facade_.ExecSql((std::string("insert into n values ") + row).c_str()), 1);
  // Descending order reverses the values but leaves NULL at the end, also for a second key: in
  // "order by 2, 1 desc" the two rows with s = 'a' come as 2 and then NULL.
  const RowsCase cases[] = {
      {"select a from n order by a", {"1", "2", "2", "NULL", "NULL"}},
      {"select a from n order by a desc", {"2", "2", "1", "NULL", "NULL"}},
      {"select s from n order by s", {"a", "a", "b", "NULL", "NULL"}},
      {"select s from n order by s desc", {"b", "a", "a", "NULL", "NULL"}},
      {"select d from n order by d desc", {"2", "1.5", "-1", "NULL", "NULL"}},
      {"select a, s from n order by a desc, s", {"2|a", "2|b", "1|NULL", "NULL|a", "NULL|NULL"}},
      {"select a, s from n order by 2, 1 desc", {"2|a", "NULL|a", "2|b", "1|NULL", "NULL|NULL"}},
  };
  for (const RowsCase& c : cases) ExpectRows(*road_, c.sql, c.rows, true);
}

// A file in the saved form loads and saves back byte for byte: tabs between
// fields, CR LF, six decimals, padded `char`, binary values in hex, and an
// empty field for NULL. A binary value reads as its bytes.
TEST_F(SqlResultsTest, LoadedFilesSaveBackByteForByte) {
  vexo::test::TempFolder folder;
  const char* const columns =
      " (i int, c counter, d double, f bool, w date, tm time, dt datetime, s char(4), v varchar(20), x text, "
      "g guid, b blob, r real)";
  std::string text;
  // The varying parts stay within ranges that are valid and always two digits wide: days 10 to 19,
  // hours 10 to 23, minutes 30 to 35. Every seventh row, starting with the first, has an empty v
  // and so covers NULL.
  for (int r = 0; r < 500; ++r) {
    const std::string n = std::to_string(r);
    char blob[8];
    // The largest value is 499 * 37 = 18463, or 481F, so four hex digits always suffice and fit
    // the buffer with their terminator.
    std::snprintf(blob, sizeof blob, "%04X", r * 37);
    text += std::to_string(r - 50) + "\t" + std::to_string(r + 1) + "\t" + n + ".250000\t" + (r % 2 ? "1" : "0") +
            "\t03/1" + std::to_string(r % 10) + "/2024\t" + std::to_string(10 + r % 14) + ":3" + std::to_string(r % 6) +
            "\t12/3" + std::to_string(r % 2) + "/1999 1" + std::to_string(r % 10) + ":45\tab  \t" +
            (r % 7 ? "text " + n : "") + "\tlong " + n + "\t{" + n + "}\t" + blob + "\t-" + n + ".500000\r\n";
  }
  const std::string in = folder / "in.txt", out = folder / "out.txt", again = folder / "again.txt";
  // Binary mode keeps CR LF from being translated. The stream is a temporary and closes at the end
  // of this statement, so the file is complete before it is loaded.
  std::ofstream(in, std::ios::binary) << text;
  for (const char* table : {"a", "b"}) ASSERT_EQ(road_->Run(std::string("create table ") + table + columns).error, 0u);
  ASSERT_EQ(road_->Run("load '" + in + "' into a").error, 0u);
  EXPECT_EQ(road_->Compiled().AffectedRows(), 500u);
  // i = -49 is the row with r = 1. Its blob is 37, written 0025, which reads as a zero byte and
  // '%'; the explicit length keeps the string from ending at that zero. The padding of s is gone
  // in the query although the saved file must still have it.
  ExpectRows(*road_, "select i, d, s, v, b, r from a where i = -49",
             {"-49|1.25|ab|text 1|" + std::string("\0%", 2) + "|-1.5"}, false);
  ASSERT_EQ(road_->Run("save a into '" + out + "'").error, 0u);
  EXPECT_EQ(vexo::test::ReadFile(out), text);
  // The second table is filled from the saved file and not from the original, which shows that the
  // output is itself valid input.
  ASSERT_EQ(road_->Run("load '" + out + "' into b").error, 0u);
  ASSERT_EQ(road_->Run("save b into '" + again + "'").error, 0u);
  EXPECT_EQ(vexo::test::ReadFile(again), text);
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
