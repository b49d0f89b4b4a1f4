/*
 * Runs the same SQL against the engine under test and against an in-memory SQLite database, the
 * judge, and fails where the two disagree. The fixture fills both sides with identical rows;
 * random or written statements then go to each in its own dialect, and both results are turned
 * into lines of text that can be compared directly. OurRows and JudgeRows must therefore print
 * equal values alike, whatever type either side returns. Changes are checked by reading the tables
 * back on both sides. The join test is the exception: it sets two forms of a query against each
 * other on our engine alone. The suite runs once for each of four kinds of tables, chosen by the
 * parameter's two bits.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "imdb/imdb.h"
#include "imdb/storage/result.h"
#include "imdb_fixture.h"
#include "sql_generator.h"
#include "support/temp_folder.h"

namespace vexo::imdb {
namespace {

// Both signs of zero show as 0: a group of 0.0 and -0.0 shows one of its
// rows, and the judge keeps no sign on zero.
std::string ShowDouble(double d) {
  // Twelve significant digits with sign and exponent stay near 20 characters, well within the
  // buffer.
  char buffer[64];
  // Adding 0.0 turns -0.0 into 0.0 and leaves other values as they are. Twelve digits hide
  // rounding noise, so 0.1 + 0.2 prints as 0.3, and a whole double such as 3.0 prints as 3, just
  // like an integer.
  std::snprintf(buffer, sizeof buffer, "%.12g", d + 0.0);
  return buffer;
}

// Two upper-case digits per byte, so bytes 0A FF give "0AFF". With length 0 the pointer is not
// read; that matters because SQLite returns a null pointer for an empty blob. An empty blob thus
// shows as an empty field and stays distinct from NULL.
std::string Hex(const unsigned char* bytes, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 15]);
  }
  return out;
}

// Runs one statement on our side and returns a line per row with the columns joined by '|', for
// example "1|NULL|ab". A failed statement gives no rows and puts its code in *error, so callers
// must look at the error before they trust an empty result.
std::vector<std::string> OurRows(CImdb& db, const std::string& sql, uint32_t* error) {
  std::vector<std::string> rows;
  *error = 0;
  if (!db.ExecSql(sql.c_str())) {
    *error = db.GetLastError();
    return rows;
  }
  // A successful statement may have no result set; it then counts as zero rows.
  if (const CImdbResult* result = db.Result()) {
    for (size_t r = 0; r < result->RowCount(); ++r) {
      std::string line;
      for (size_t c = 0; c < result->ColumnCount(); ++c) {
        if (c) line += '|';
        const ImdbValue v = result->Value(r, c);
        if (v.kind == ImdbValue::kNull) line += "NULL";
        // Integers go through double because the judge may return a float where we return an
        // integer, or the reverse. Both must end as the same text.
        if (v.kind == ImdbValue::kInt) line += ShowDouble(static_cast<double>(v.i));
        if (v.kind == ImdbValue::kDouble) line += ShowDouble(v.d);
        if (v.kind == ImdbValue::kText) line += v.s;
        if (v.kind == ImdbValue::kBlob) line += Hex(reinterpret_cast<const unsigned char*>(v.s.data()), v.s.size());
      }
      rows.push_back(line);
    }
  }
  // Reached after each successful statement, with or without a result. The values are already
  // copied into the lines by then.
  db.CloseCursor();
  return rows;
}

// The judge's counterpart of OurRows: same separator, same NULL text, same number and blob format.
// Any change to the format of one has to be made in the other.
std::vector<std::string> JudgeRows(sqlite3* judge, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* statement = nullptr;
  // A statement the judge cannot prepare marks the test as failed but does not stop it here. The
  // statement pointer stays null in that case, hence the early return below.
  EXPECT_EQ(sqlite3_prepare_v2(judge, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  if (!statement) return rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string line;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      if (c) line += '|';
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
          line += "NULL";
          break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
          // SQLite converts an integer column to double on request, which matches what OurRows
          // does with its integers.
          line += ShowDouble(sqlite3_column_double(statement, c));
          break;
        case SQLITE_BLOB:
          line += Hex(static_cast<const unsigned char*>(sqlite3_column_blob(statement, c)),
                      static_cast<size_t>(sqlite3_column_bytes(statement, c)));
          break;
        // The type left over is SQLITE_TEXT, since the four others have their own cases.
        default:
          line += reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          break;
      }
    }
    rows.push_back(line);
  }
  // An unfinalized statement would make sqlite3_close in TearDown refuse with SQLITE_BUSY and
  // leave the database open.
  sqlite3_finalize(statement);
  return rows;
}

// Runs a statement on the judge whose rows, if it has any, are not wanted. A failure returns from
// this function alone; the calling helper goes on until an enclosing ASSERT_NO_FATAL_FAILURE
// notices it.
void JudgeExec(sqlite3* judge, const std::string& sql) {
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(judge, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
}

// Our tables and the judge's, filled alike by a seeded generator.
// Parameter: bit 0 indexes every k, bit 1 makes our tables shared.
class SqlJudgeTest : public ::testing::TestWithParam<int> {
 public:
  // The statement classes of the wider runs.
  static constexpr uint32_t kWider = test::SqlGenerator::kAll;

 protected:
  // GoogleTest calls this before each test, and Reopen calls it again within one. The judge's
  // ":memory:" database belongs to its connection, so each open starts with no tables.
  void SetUp() override {
    ASSERT_EQ(db_.Open(nullptr, test::UniqueBaseName("judge").c_str()), 1);
    ASSERT_EQ(sqlite3_open(":memory:", &judge_), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_close(judge_);
    db_.Close();
  }

  // Creates t0 to t3 with 12 rows each on both sides. It needs a store without these tables, so a
  // test that fills twice calls Reopen in between. The generator's state moves on as rows are
  // drawn, so the queries that follow depend on the fill as well as on the seed.
  void FillTables(test::SqlGenerator& gen) {
    const bool indexed = GetParam() & 1;
    const bool shared = GetParam() & 2;
    const bool wider = gen.Has(test::SqlGenerator::kAll);
    for (int t = 0; t < 4; ++t) {
      const std::string name = "t" + std::to_string(t);
      // The wider generator draws rows with two more columns, so the tables have to be declared to
      // match.
      const std::string more = wider ? ", f double, b bool)" : ")";
      const std::string columns = (indexed ? "(k int key, v int, s varchar(5)" : "(k int, v int, s varchar(5)") + more;
      ASSERT_EQ(db_.ExecSql(((shared ? "create shared table " : "create table ") + name + " " + columns).c_str()), 1)
          << db_.GetLastError();
      // The judge's tables are plain for every parameter: keys and sharing may change how our side
      // finds rows, but not which rows it gives.
      JudgeExec(judge_, "create table " + name + " (k int, v int, s varchar(5)" + more);
      for (int r = 0; r < 12; ++r) {
        // The row is drawn once and its text sent to both sides; drawing it separately for each
        // would give different tables.
        const std::string insert =
            wider ? gen.InsertRow(name)
                  : "insert into " + name + " values (" + gen.Value() + ", " + gen.Value() + ", " + gen.Text() + ")";
        ASSERT_EQ(db_.ExecSql(insert.c_str()), 1) << insert << " " << db_.GetLastError();
        JudgeExec(judge_, insert);
      }
    }
  }

  // Our rows of `ours` against the judge's rows of `theirs`.
  void ExpectAgree(const std::string& ours, const std::string& theirs, bool ordered) {
    uint32_t error = 0;
    std::vector<std::string> got = OurRows(db_, ours, &error);
    ASSERT_EQ(error, 0u) << ours << "\njudge: " << theirs;
    std::vector<std::string> want = JudgeRows(judge_, theirs);
    // Without a full ORDER BY the order of rows is open, so both lists are sorted and compared as
    // multisets. Duplicates still count: rows 1, 1, 2 do not match 1, 2, 2.
    if (!ordered) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    ASSERT_EQ(got, want) << ours << "\njudge: " << theirs;
  }

  void QueriesAgree(test::SqlGenerator& gen, int queries) {
    for (int q = 0; q < queries; ++q) {
      // gen.ordered tells about the query just drawn, so it has to be read before the next call of
      // Query.
      const auto [ours, theirs] = gen.Query();
      ASSERT_NO_FATAL_FAILURE(ExpectAgree(ours, theirs, gen.ordered));
    }
  }

  // Random UPDATE, DELETE, INSERT ... SELECT and GRAB leave the same tables.
  void ChangesAgree(test::SqlGenerator& gen, int changes) {
    const std::string all = gen.Has(test::SqlGenerator::kAll) ? "k, v, s, f, b" : "k, v, s";
    for (int q = 0; q < changes; ++q) {
      // With kChanges, about half the rounds take their whole statement from the generator; the
      // other rounds use the forms below.
      if (gen.Has(test::SqlGenerator::kChanges) && gen.Pick(2) == 0) {
        const std::string target = gen.Pick(2) ? "t1" : "t2";
        const auto [ours, theirs] = gen.Change(target);
        ASSERT_EQ(db_.ExecSql(ours.c_str()), 1) << ours << " " << db_.GetLastError();
        JudgeExec(judge_, test::SqlGenerator::JudgeForm(theirs));
        // The targets here are t1 and t2, so t3 is left out. t0 is read as well, to show that a
        // change leaves its source table alone.
        for (const char* table : {"t0", "t1", "t2"}) {
          const std::string rows = "select " + all + " from " + table;
          ASSERT_NO_FATAL_FAILURE(ExpectAgree(rows, rows, false)) << ours;
        }
        continue;
      }
      // With the outer terms, UPDATE and DELETE run correlated subselects.
      bool subselect = !gen.Has(test::SqlGenerator::kOuterTerms);
      std::string change;
      if (gen.Pick(5) == 0) {
        // GRAB hands back the rows that it takes out of the table.
        bool none = true;
        std::string condition = gen.Condition(1, 1, none);
        // Turns "t0.k = 1 and t0.v < 2" into "t2.k = 1 and t2.v < 2". Both names have two
        // characters, so the dot stays in place and the search can go on three characters further.
        for (size_t at = 0; (at = condition.find("t0.", at)) != std::string::npos; at += 3)
          condition.replace(at, 2, "t2");
        // The order matters. GRAB removes our rows while it returns them, and the judge's SELECT
        // must see the same rows still in place, so the judge deletes them afterwards.
        ASSERT_NO_FATAL_FAILURE(ExpectAgree("grab k, v, s from t2 where " + condition,
                                            test::SqlGenerator::JudgeForm("select k, v, s from t2 where " + condition),
                                            false));
        JudgeExec(judge_, test::SqlGenerator::JudgeForm("delete from t2 where " + condition));
        continue;
      }
      // One condition in two spellings, one for each dialect. Both must be used for the same
      // statement and pointed at the same table.
      const test::SqlGenerator::Cond condition = gen.Condition2(1, 1, subselect);
      std::string judged;
      switch (gen.Pick(3)) {
        case 0:
          change = "update t1 set v = v - 1 where " + condition.ours;
          judged = "update t1 set v = v - 1 where " + condition.judge;
          break;
        case 1:
          change = "delete from t2 where " + condition.ours;
          judged = "delete from t2 where " + condition.judge;
          break;
        default:
          // The insert names k, v and s alone, so it fits the three-column tables and the wider
          // ones; f and b get no value from it.
          change = "insert into t1 (k, v, s) select k, v, s from t0 where " + condition.ours;
          judged = "insert into t1 (k, v, s) select k, v, s from t0 where " + condition.judge;
          break;
      }
      // The generated conditions name t0; point them at the changed table.
      std::string fixed = change;
      // rfind with position 0 tests how the text begins. A DELETE works on t2 and an UPDATE on t1,
      // while INSERT ... SELECT reads from t0, so its condition keeps that name.
      const std::string target = change.rfind("delete", 0) == 0 ? "t2" : change.rfind("update", 0) == 0 ? "t1" : "t0";
      test::SqlGenerator::Retarget(fixed, target);
      test::SqlGenerator::Retarget(judged, target);
      ASSERT_EQ(db_.ExecSql(fixed.c_str()), 1) << fixed << " " << db_.GetLastError();
      JudgeExec(judge_, test::SqlGenerator::JudgeForm(judged));
      for (const char* table : {"t0", "t1", "t2"}) {
        const std::string rows = "select " + all + " from " + table;
        ASSERT_NO_FATAL_FAILURE(ExpectAgree(rows, rows, false)) << fixed;
      }
    }
  }

  // Fresh, empty tables on both sides.
  void Reopen() {
    // SetUp overwrites judge_, so the old connection has to be closed first or it would leak.
    TearDown();
    SetUp();
  }

  CImdb db_;
  // Owned by the fixture: opened in SetUp, closed in TearDown, and replaced by Reopen, so a copy
  // of the pointer must not be kept across Reopen.
  sqlite3* judge_ = nullptr;
};

TEST_P(SqlJudgeTest, RandomQueriesAgreeWithTheJudge) {
  for (const uint32_t seed : {1234u, 4321u}) {
    SCOPED_TRACE(seed);
    // The first seed uses the tables' place as SetUp left it; the second needs a new store because
    // FillTables creates the same names again.
    if (seed != 1234u) Reopen();
    // Adding the parameter gives each kind of table its own statements: seeds 1234 to 1237 and
    // 4321 to 4324.
    test::SqlGenerator gen(seed + static_cast<uint32_t>(GetParam()));
    ASSERT_NO_FATAL_FAILURE(FillTables(gen));
    ASSERT_NO_FATAL_FAILURE(QueriesAgree(gen, 400));
    ASSERT_NO_FATAL_FAILURE(ChangesAgree(gen, 60));
  }
}

// Many query seeds over one set of tables.
TEST_P(SqlJudgeTest, QueriesOfManySeedsAgreeWithTheJudge) {
  // A fixed seed, so all four kinds of tables hold the same rows and answer the same queries.
  // Queries change nothing, so one fill serves all seven seeds: 2,100 queries for each kind.
  test::SqlGenerator tables(77);
  ASSERT_NO_FATAL_FAILURE(FillTables(tables));
  for (uint32_t seed = 1; seed < 8; ++seed) {
    SCOPED_TRACE(seed);
    test::SqlGenerator gen(seed);
    ASSERT_NO_FATAL_FAILURE(QueriesAgree(gen, 300));
  }
}

TEST_P(SqlJudgeTest, ChangesOfFurtherSeedsLeaveTheJudgesTables) {
  // Seed 5 runs the same changes on all four kinds of tables; the second seed, 777 to 780, differs
  // by kind.
  for (const uint32_t seed : {5u, 777u + static_cast<uint32_t>(GetParam())}) {
    SCOPED_TRACE(seed);
    if (seed != 5u) Reopen();
    test::SqlGenerator gen(seed);
    ASSERT_NO_FATAL_FAILURE(FillTables(gen));
    ASSERT_NO_FATAL_FAILURE(ChangesAgree(gen, 100));
  }
}

// The wider statement classes, 20 seeds over the four kinds of tables:
// 20,000 statements in all.
TEST_P(SqlJudgeTest, StatementsOfTheWiderClassesAgreeWithTheJudge) {
  for (uint32_t round = 0; round < 5; ++round) {
    // Steps of four leave room for the parameter, so no seed repeats: round 2 with parameter 3
    // gives 111, and the whole range is 100 to 119.
    const uint32_t seed = 100 + 4 * round + static_cast<uint32_t>(GetParam());
    SCOPED_TRACE(seed);
    if (round) Reopen();
    test::SqlGenerator gen(seed, kWider);
    ASSERT_NO_FATAL_FAILURE(FillTables(gen));
    ASSERT_NO_FATAL_FAILURE(QueriesAgree(gen, 800));
    ASSERT_NO_FATAL_FAILURE(ChangesAgree(gen, 200));
  }
}

// An inner join drops the rows that a WHERE term over one of its tables
// fails before it joins them. That is unseen: every query gives the rows, in
// their order, that it gives with the same WHERE applied after the join
// alone, which `or 1 = 0` asks for. The tables' rows and index entries are
// brought out of step by changes first; ON sides are written both ways.
TEST_P(SqlJudgeTest, InnerJoinsFilteredFirstKeepTheRowsAndOrderOfAFilterAfterTheJoin) {
  for (const uint32_t seed : {31u, 32u, 33u}) {
    SCOPED_TRACE(seed);
    if (seed != 31u) Reopen();
    test::SqlGenerator gen(seed + 10 * static_cast<uint32_t>(GetParam()), test::SqlGenerator::kSubselects);
    ASSERT_NO_FATAL_FAILURE(FillTables(gen));
    // These changes go to our side alone, so from here on the judge's tables differ and
    // ExpectAgree cannot be used in this test.
    for (const char* change : {"update t1 set k = k where v > 0", "delete from t2 where v = 1",
                               "insert into t2 select k, v, s from t0 where k < 2", "update t0 set v = k where k = 1"})
      ASSERT_EQ(db_.ExecSql(change), 1) << change << " " << db_.GetLastError();
    // A term over table t alone, or over any of the joined tables.
    const auto term = [&gen](int tables, bool one) {
      bool noSubselect = gen.Pick(3) != 0;
      if (!one) return gen.Condition(tables, 0, noSubselect);
      const std::string t = "t" + std::to_string(gen.Pick(tables));
      if (gen.Pick(3) == 0) {
        // Texts beside constants, which restriction steps compare.
        static const char* const texts[] = {
            " = 'a'",          " < 'b'",        " <> 'ab'", " >= 'ba'", " between 'a' and 'b'",
            " in ('a', 'ba')", " not in ('b')", " = null",  " <= 'c'"};
        return "(" + t + ".s" + texts[gen.Pick(9)] + ")";
      }
      std::string text = gen.Condition(1, 1, noSubselect);
      // The generator writes a one-table condition over t0; this moves it to the chosen table.
      for (size_t at = 0; (at = text.find("t0.", at)) != std::string::npos; at += 3) text.replace(at, 2, t);
      return text;
    };
    for (int q = 0; q < 300; ++q) {
      const int tables = 2 + gen.Pick(2);
      std::string from = "t0", list = "t0.k, t0.v, t0.s";
      for (int t = 1; t < tables; ++t) {
        // `earlier` is picked from the tables already in the FROM list, so an ON clause reads only
        // tables to its left. For t = 2 this can give " join t2 on t2.k = t1.k".
        const std::string name = "t" + std::to_string(t), earlier = "t" + std::to_string(gen.Pick(t));
        // Two joins in three use k, the column that has the index when bit 0 is set; the rest use
        // v, which has none.
        const std::string column = gen.Pick(3) ? ".k" : ".v";
        from += (gen.Pick(2) ? " join " : " inner join ") + name + " on " +
                (gen.Pick(2) ? name + column + " = " + earlier + ".k" : earlier + ".k = " + name + column);
        static const char* const more[] = {".v < ", ".s = ", ".v >= 0 and 1 = "};
        // Adds a further ON term in one join of four, such as " and t1.v < t0.v" or " and t1.v >=
        // 0 and 1 = 1".
        if (gen.Pick(4) == 0) from += " and " + name + more[gen.Pick(3)] + (gen.Pick(2) ? earlier + ".v" : "1");
        list += ", " + name + ".k, " + name + ".v, " + name + ".s";
      }
      // One to three terms joined by AND, most of them over a single table, so that many queries
      // mix terms that can run early with terms that cannot.
      std::string where = term(tables, gen.Pick(4) != 0);
      for (int n = gen.Pick(3); n-- > 0;) where += " and " + term(tables, gen.Pick(3) != 0);
      const bool grouped = gen.Pick(4) == 0;
      // The grouped form may read t1 because at least two tables are joined. The plain form lists
      // every column of every table, so a wrong or misplaced row shows.
      const std::string head = grouped ? "select t0.v, count(*), max(t1.k) from " : "select " + list + " from ";
      const std::string tail = grouped ? " group by t0.v" : "";
      const std::string early = head + from + " where " + where + tail;
      // The parentheses keep the whole WHERE on one side of the OR; without them, `or` would bind
      // to less than the full list of terms only by luck of precedence. The added `1 = 0` is false
      // for each row and so changes no result.
      const std::string late = head + from + " where (" + where + ") or 1 = 0" + tail;
      uint32_t earlyError = 0, lateError = 0;
      const std::vector<std::string> got = OurRows(db_, early, &earlyError);
      const std::vector<std::string> want = OurRows(db_, late, &lateError);
      // A term may be refused, for instance a text set against a number. Then both forms must fail
      // with the same code, and both row lists are empty.
      ASSERT_EQ(earlyError, lateError) << early;
      // Compared without sorting, since the order of the rows is part of what is tested.
      ASSERT_EQ(got, want) << early;
    }
  }
}

// The further classes, ten seeds over each of the four kinds of tables:
// HAVING over joins and expressions, terms that read only outer columns,
// subselects three deep, correlated changes, both signs of zero and texts
// that are no numbers.
TEST_P(SqlJudgeTest, StatementsOfTheFurtherClassesAgreeWithTheJudge) {
  for (uint32_t round = 0; round < 10; ++round) {
    // Seeds 500 to 539, none used twice. Each kind of table gets 10 times 500 statements, which
    // makes 20,000 over the four kinds.
    const uint32_t seed = 500 + 4 * round + static_cast<uint32_t>(GetParam());
    SCOPED_TRACE(seed);
    if (round) Reopen();
    test::SqlGenerator gen(seed, kWider | test::SqlGenerator::kFurther);
    ASSERT_NO_FATAL_FAILURE(FillTables(gen));
    ASSERT_NO_FATAL_FAILURE(QueriesAgree(gen, 400));
    ASSERT_NO_FATAL_FAILURE(ChangesAgree(gen, 100));
  }
}

// Written queries with the judge's form where the dialects differ: `= null`
// is IS NULL here, TOP is LIMIT, NULLs sort last and SUM is a double.
TEST_P(SqlJudgeTest, WrittenQueriesAgreeWithTheJudge) {
  test::SqlGenerator tables(77);
  ASSERT_NO_FATAL_FAILURE(FillTables(tables));
  // `is null` is 0 for a value and 1 for NULL, so sorting by it first puts NULLs last in the
  // judge, which would otherwise put them first in an ascending order. total() returns a double,
  // and 0.0 for a group of NULLs where the judge's sum() gives NULL.
  const struct {
    const char* ours;
    const char* theirs;  // null: as ours
    // Set where the ORDER BY settles each column shown: rows that tie then print alike, so their
    // order cannot matter.
    bool ordered;
  } cases[] = {
      {"select k, v, s from t0", nullptr, false},
      {"select k from t0 where v = 1", nullptr, false},
      {"select k, v from t0 where v > 0 and k <= 2", nullptr, false},
      {"select s from t0 where s like 'a%'", nullptr, false},
      {"select k from t0 where v in (1, 2)", nullptr, false},
      {"select k from t0 where v between 0 and 2", nullptr, false},
      {"select k from t0 where v = 1 or k = 2", nullptr, false},
      {"select k from t0 where v = null", "select k from t0 where v is null", false},
      {"select t0.k, t1.v from t0, t1 where t0.k = t1.k", nullptr, false},
      {"select t0.k, t1.v from t0 join t1 on t0.k = t1.k", nullptr, false},
      {"select t0.k, t1.v from t0 left join t1 on t0.k = t1.k", nullptr, false},
      {"select t0.k, t1.v from t0 left join t1 on t1.k = t0.k", nullptr, false},
      {"select t0.k, t1.v from t0 right join t1 on t0.k = t1.k", nullptr, false},
      {"select t0.k, t1.v from t0 left join t1 on t0.k = t1.k where t1.k = null",
       "select t0.k, t1.v from t0 left join t1 on t0.k = t1.k where t1.k is null", false},
      {"select t0.k, t1.k, t2.k from t0, t1, t2 where t0.k = t1.k and t1.v = t2.v", nullptr, false},
      {"select t0.k, t1.k from t0, t1 where t0.k = t1.k and t0.v = t1.v", nullptr, false},
      {"select t0.k, t1.k from t0, t1 where t0.k < t1.k", nullptr, false},
      {"select t0.k, t1.k from t0, t1 where t0.k = t1.k or t0.v = 1", nullptr, false},
      {"select k, count(*) from t0 group by k", nullptr, false},
      {"select k, count(*), sum(v), min(v), max(v) from t0 group by k",
       "select k, count(*), total(v), min(v), max(v) from t0 group by k", false},
      {"select count(*) from t0", nullptr, false},
      {"select count(distinct v) from t0", nullptr, false},
      {"select distinct v from t0", nullptr, false},
      {"select k, v from t0 order by k, v desc", "select k, v from t0 order by k is null, k, v is null, v desc", true},
      {"select top 3 k from t0 order by k", "select k from t0 order by k is null, k limit 3", true},
      {"select k from t0 where v in (select k from t1)", nullptr, false},
      {"select k from t0 where exists (select k from t1 where t1.k = t0.k)", nullptr, false},
      {"select k from t0 where v >= (select min(t3.k) from t3 where t3.v = t0.k)", nullptr, false},
      {"select k * 2 - v, v / 2, k % 3 from t0", nullptr, false},
      {"select k from t0 where k + 1 = v", nullptr, false},
      {"select t0.k, t1.k from t0 full join t1 on t0.k = t1.k", nullptr, false},
  };
  for (const auto& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectAgree(c.ours, c.theirs ? c.theirs : c.ours, c.ordered));
}

// Every SET value is read from the row as it stood before the statement:
// SET lists of two and three items that read each other, in every order,
// over texts of equal and unequal length, numbers and the key column.
TEST_P(SqlJudgeTest, UpdateSetItemsReadTheRowAsItStood) {
  const bool indexed = GetParam() & 1;
  const bool shared = GetParam() & 2;
  const std::string columns = std::string("(k int") + (indexed ? " primary key" : "") +
                              ", a varchar(6), b varchar(6), c varchar(6), n int, f double)";
  ASSERT_EQ(db_.ExecSql(((shared ? "create shared table u " : "create table u ") + columns).c_str()), 1)
      << db_.GetLastError();
  // An index on a text column as well, so SET items on b have index entries to move, just as those
  // on k do.
  if (indexed) {
    ASSERT_EQ(db_.ExecSql("create index on u (b)"), 1) << db_.GetLastError();
  }
  JudgeExec(judge_, "create table u " + columns);
  const char* const rows[] = {"(1, 'ab', 'cd', 'ef', 11, 1.5)", "(2, 'abc', 'de', 'x', 12, 2.5)",
                              "(3, null, 'q', 'rs', 13, null)", "(4, 'zz', 'zz', null, null, 4.25)"};
  // One item per target column; the first item of a column is tried first.
  const char* const pool[] = {"a = b", "a = c", "a = u.b",   "b = a",       "b = c",   "b = u.a",
                              "c = a", "c = b", "a = 'xy'",  "b = 'xyz'",   "c = 'q'", "k = n",
                              "n = k", "f = n", "f = k * f", "k = k + 100", "n = u.k"};
  const std::vector<std::string> items(std::begin(pool), std::end(pool));
  // The text before the first space: "a = u.b" gives "a".
  const auto target = [](const std::string& item) { return item.substr(0, item.find(' ')); };
  std::vector<std::vector<std::string>> lists;
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = 0; j < items.size(); ++j) {
      // A list must not set the same column twice. Both (i, j) and (j, i) pass, so each pair is
      // tried in both orders.
      if (i == j || target(items[i]) == target(items[j])) continue;
      lists.push_back({items[i], items[j]});
      // The step of five takes a sample of third items, which keeps the number of lists within
      // bounds.
      for (size_t l = j + 1; l < items.size(); l += 5) {
        if (l == i || target(items[l]) == target(items[i]) || target(items[l]) == target(items[j])) continue;
        std::vector<std::string> three = {items[i], items[j], items[l]};
        // next_permutation stops after the last order in sorting sequence, so the list has to
        // start sorted for all six orders to come up.
        std::sort(three.begin(), three.end());
        do lists.push_back(three);
        while (std::next_permutation(three.begin(), three.end()));
      }
    }
  const char* const wheres[] = {"", " where k <> 2", " where u.k = 1"};
  int run = 0;
  for (const auto& list : lists) {
    std::string set;
    for (const std::string& item : list) set += (set.empty() ? "" : ", ") + item;
    // The WHERE clauses take turns over the lists, so each list runs with one of the three.
    const std::string update = "update u set " + set + wheres[run++ % 3];
    SCOPED_TRACE(update);
    // Each UPDATE starts from the same four rows, so one list cannot affect the next.
    ASSERT_EQ(db_.ExecSql("delete from u"), 1);
    JudgeExec(judge_, "delete from u");
    for (const char* row : rows) {
      ASSERT_EQ(db_.ExecSql((std::string("insert into u values ") + row).c_str()), 1) << db_.GetLastError();
      JudgeExec(judge_, std::string("insert into u values ") + row);
    }
    // With "a = b, b = a", row 1 goes from 'ab', 'cd' to 'cd', 'ab'. Reading the new a for the
    // second item would leave 'cd' in both.
    ASSERT_EQ(db_.ExecSql(update.c_str()), 1) << db_.GetLastError();
    JudgeExec(judge_, update);
    ASSERT_NO_FATAL_FAILURE(ExpectAgree("select k, a, b, c, n, f from u", "select k, a, b, c, n, f from u", false));
  }
}

// TOP keeps the first rows of the order, whether it reads a unique key's
// index in its order or keeps the first rows of a scan: keys of both signs
// and of every length, a NULL key, both directions, TOP beyond the rows and
// percentages, before and after changes move rows and keys.
TEST_P(SqlJudgeTest, TopKeepsTheFirstRowsOfTheOrder) {
  const bool indexed = GetParam() & 1;
  const bool shared = GetParam() & 2;
  const std::string columns = std::string("(k int") + (indexed ? " primary key" : "") + ", j int, s varchar(5))";
  ASSERT_EQ(db_.ExecSql(((shared ? "create shared table u " : "create table u ") + columns).c_str()), 1)
      << db_.GetLastError();
  JudgeExec(judge_, "create table u " + columns);
  std::mt19937_64 random(99 + static_cast<uint32_t>(GetParam()));
  // The scales spread keys from one digit to nineteen. The largest stays below the int64 limit, so
  // negating a key cannot overflow.
  const int64_t scales[] = {10, 1000, 1000000, 1000000000000, 4000000000000000000};
  std::vector<std::string> rows = {"(9223372036854775807, 1, 'a')",
                                   "(-9223372036854775807, 2, null)",
                                   "(null, 3, 'b')",
                                   "(0, 4, 'c')",
                                   "(-1, 4, 'c')",
                                   "(10, 5, 'ab')"};
  // The fixed keys that a random draw could hit. The two extreme keys are missing because draws
  // stay below 4000000000000000000 in size, far from them.
  std::vector<int64_t> keys = {0, -1, 10};
  while (rows.size() < 300) {
    const int64_t scale = scales[random() % std::size(scales)];
    int64_t k = static_cast<int64_t>(random() % static_cast<uint64_t>(scale));
    if (random() % 3 == 0) k = -k;
    // A repeated key would be refused by the primary key, so it is drawn again. Small scales run
    // out of new keys, but the larger ones always fill the rest.
    if (std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
    keys.push_back(k);
    static const char* const texts[] = {"null", "'a'", "'b'", "'ab'", "'ba'"};
    rows.push_back("(" + std::to_string(k) + ", " + std::to_string(random() % 7) + ", " + texts[random() % 5] + ")");
  }
  for (const std::string& row : rows) {
    ASSERT_EQ(db_.ExecSql(("insert into u values " + row).c_str()), 1) << row << " " << db_.GetLastError();
    JudgeExec(judge_, "insert into u values " + row);
  }
  // Each order ends in k, which is unique with at most one NULL row at a time. No two rows tie, so
  // the first n rows are fully determined and can be compared in order.
  const struct {
    const char* ours;
    const char* theirs;
  } orders[] = {
      {" order by k", " order by k is null, k"},
      {" order by k desc", " order by k is null, k desc"},
      {" order by j desc, k", " order by j desc, k is null, k"},
      {" order by s, k desc", " order by s is null, s, k is null, k desc"},
  };
  const auto agree = [&](const std::string& where) {
    int64_t count = 0;
    // The judge counts the rows that pass the WHERE; the single line, such as "300", is read back
    // as a number for the percentages below.
    for (const std::string& row : JudgeRows(judge_, "select count(*) from u" + where)) count = std::stoll(row);
    for (const auto& order : orders) {
      // 299, 300 and 301 lie around the full table of 300 rows, and 1000 lies well beyond it.
      for (const int n : {1, 2, 10, 150, 299, 300, 301, 1000}) {
        ASSERT_NO_FATAL_FAILURE(
            ExpectAgree("select top " + std::to_string(n) + " k, j, s from u" + where + order.ours,
                        "select k, j, s from u" + where + order.theirs + " limit " + std::to_string(n), true));
      }
      // The judge has no percentage, so it becomes a row count rounded down: 10 percent of 257
      // rows is 25.
      for (const int percent : {10, 50, 100}) {
        ASSERT_NO_FATAL_FAILURE(ExpectAgree(
            "select top " + std::to_string(percent) + " percent k from u" + where + order.ours,
            "select k from u" + where + order.theirs + " limit " + std::to_string(count * percent / 100), true));
      }
    }
  };
  ASSERT_NO_FATAL_FAILURE(agree(""));
  ASSERT_NO_FATAL_FAILURE(agree(" where j > 2"));
  // Moving keys down by 5000000000000000000 cannot overflow: random keys lie above
  // -4000000000000000000, so they stay above -9000000000000000000. The lowest key has j = 2 and is
  // not moved. NULL keys are deleted before a new one is set, so there is at most one.
  for (const char* change :
       {"delete from u where j = 1", "update u set k = k - 5000000000000000000 where k < -10 and j = 3",
        "delete from u where k is null", "update u set k = null where k = 10"}) {
    std::string ours = change;
    // Our dialect gets `= null` where the judge needs `is null`. The length 8 covers the leading
    // space.
    if (const size_t at = ours.find(" is null"); at != std::string::npos) ours.replace(at, 8, " = null");
    ASSERT_EQ(db_.ExecSql(ours.c_str()), 1) << ours << " " << db_.GetLastError();
    JudgeExec(judge_, change);
    ASSERT_NO_FATAL_FAILURE(agree(""));
  }
  // A table made anew in the place of a dropped one, filled alike with other
  // keys, and keys that grow and shrink between two reads.
  for (const int64_t step : {1, 3, -2, 7}) {
    ASSERT_EQ(db_.ExecSql("drop table u"), 1);
    JudgeExec(judge_, "drop table u");
    ASSERT_EQ(db_.ExecSql(((shared ? "create shared table u " : "create table u ") + columns).c_str()), 1);
    JudgeExec(judge_, "create table u " + columns);
    for (int64_t n = 0; n < 300; ++n) {
      // 37 and 300 share no factor, so n * 37 % 300 meets each number from 0 to 299 once, in
      // scattered order: 0, 37, 74 and so on. Multiplied by the step, the keys stay distinct; step
      // -2 gives 0 down to -598.
      const std::string row =
          "insert into u values (" + std::to_string(((n * 37) % 300) * step) + ", " + std::to_string(n % 3) + ", 'a')";
      ASSERT_EQ(db_.ExecSql(row.c_str()), 1) << db_.GetLastError();
      JudgeExec(judge_, row);
    }
    // 100000 and -100000 lie outside every range of keys made above, so these changes add and
    // remove the first or last key of the order. The last one changes j alone and leaves the keys
    // in place.
    for (const char* change : {"insert into u values (null, 1, 'n')", "update u set k = 100000 where k = 0",
                               "delete from u where k = 100000", "insert into u values (-100000, 2, 'b')",
                               "update u set j = 5 where k < 0"}) {
      ASSERT_EQ(db_.ExecSql(change), 1) << change << " " << db_.GetLastError();
      JudgeExec(judge_, change);
      // A WHERE that most rows pass, one that few pass, and two terms.
      for (const char* where : {"", " where j = 1", " where j = 5", " where j <> 2", " where j > 0 and k > 5"}) {
        for (const auto& order : {std::pair{" order by k", " order by k is null, k"},
                                  std::pair{" order by k desc", " order by k is null, k desc"}}) {
          for (const int n : {1, 5, 90}) {
            ASSERT_NO_FATAL_FAILURE(ExpectAgree(
                "select top " + std::to_string(n) + " k, j from u" + where + order.first,
                "select k, j from u" + std::string(where) + order.second + " limit " + std::to_string(n), true))
                << step << " " << change;
          }
        }
      }
    }
  }
}

// UPDATE sets binary columns: to NULL, to another binary column of the row
// (swaps and rotations read the row as it stood), to the bytes of a
// subselect, with WHERE terms on binary columns. Texts and numbers stay
// refused, and a refused UPDATE changes nothing.
TEST_P(SqlJudgeTest, UpdatesOfBinaryColumnsAgreeWithTheJudge) {
  const bool indexed = GetParam() & 1;
  const bool shared = GetParam() & 2;
  const std::string make = shared ? "create shared table " : "create table ";
  ASSERT_EQ(db_.ExecSql(
                (make + "tb (k int" + (indexed ? " primary key" : "") + ", a longbinary, b blob, c blob, v varchar(5))")
                    .c_str()),
            1)
      << db_.GetLastError();
  ASSERT_EQ(db_.ExecSql((make + "tc (k int, c blob)").c_str()), 1) << db_.GetLastError();
  // The judge gets blob for both of our binary column types, and no key.
  JudgeExec(judge_, "create table tb (k int, a blob, b blob, c blob, v varchar(5))");
  JudgeExec(judge_, "create table tc (k int, c blob)");
  // k, a, b, c, v; an empty field is NULL.
  const std::vector<std::vector<std::string>> rows = {
      {"1", "0A0B", "0C0D", "", "p"}, {"2", "0A0B0C", "0D", "FF", "q"}, {"3", "", "0E", "00", "r"},
      {"4", "0F", "0F", "0F", "s"},   {"5", "", "", "", "t"},           {"6", "8000", "00FF00", "01", "u"}};
  std::string file;
  // One tab-separated line per row, in the order of tb's columns, with the binary values as hex
  // digits.
  for (const auto& row : rows) file += row[0] + "\t" + row[1] + "\t" + row[2] + "\t" + row[3] + "\t" + row[4] + "\n";
  vexo::test::TempFolder folder;
  const std::string path = folder.Write("rows.txt", file);
  // "0A0B" becomes X'0A0B', and an empty field becomes null, to match what LOAD makes of it on our
  // side.
  const auto judgeValue = [](const std::string& hex) { return hex.empty() ? std::string("null") : "X'" + hex + "'"; };
  // Puts both sides back to the six rows, with tc holding k and b of each. A failed ASSERT leaves
  // just this lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  const auto fill = [&]() {
    ASSERT_EQ(db_.ExecSql("delete from tb"), 1);
    ASSERT_EQ(db_.ExecSql("delete from tc"), 1);
    ASSERT_EQ(db_.ExecSql(("load '" + path + "' into tb").c_str()), 1) << db_.GetLastError();
    ASSERT_EQ(db_.ExecSql("insert into tc (k, c) select tb.k, tb.b from tb"), 1) << db_.GetLastError();
    JudgeExec(judge_, "delete from tb");
    JudgeExec(judge_, "delete from tc");
    for (const auto& row : rows)
      JudgeExec(judge_, "insert into tb values (" + row[0] + ", " + judgeValue(row[1]) + ", " + judgeValue(row[2]) +
                            ", " + judgeValue(row[3]) + ", '" + row[4] + "')");
    JudgeExec(judge_, "insert into tc select k, b from tb");
  };
  // Swaps and rotations must use the old values: the rotation turns row 2 from 0A0B0C, 0D, FF into
  // 0D, FF, 0A0B0C. Among the subselects, key 2 gives 0D, key 5 gives a stored NULL, and key 99
  // finds no row, which also sets NULL. With `tb.k + 1`, row 6 finds none either.
  const char* const sets[] = {
      "a = null",
      "a = tb.b",
      "a = tb.b, b = tb.a",
      "b = tb.a, a = tb.b",
      "a = tb.b, b = tb.c, c = tb.a",
      "b = tb.a, v = 'z'",
      "c = null, a = tb.c, k = tb.k + 10",
      "a = (select tc.c from tc where tc.k = 2)",
      "b = (select tc.c from tc where tc.k = 5)",
      "c = (select tc.c from tc where tc.k = 99)",
      "a = (select tc.c from tc where tc.k = tb.k + 1)",
      "b = (select tc.c from tc where tc.k = tb.k), a = tb.c",
  };
  // `tb.a = tb.b` matches row 4 alone, where both are 0F; row 5 has NULL in both, and NULL does
  // not equal NULL here. `tb.a is null` matches rows 3 and 5.
  const char* const wheres[] = {"", " where tb.k = 1", " where tb.a is null", " where tb.a = tb.b",
                                " where tb.b is not null and tb.k > 2"};
  for (const char* set : sets) {
    for (const char* where : wheres) {
      const std::string update = std::string("update tb set ") + set + where;
      SCOPED_TRACE(update);
      ASSERT_NO_FATAL_FAILURE(fill());
      ASSERT_EQ(db_.ExecSql(update.c_str()), 1) << db_.GetLastError();
      JudgeExec(judge_, update);
      ASSERT_NO_FATAL_FAILURE(ExpectAgree("select k, a, b, c, v from tb", "select k, a, b, c, v from tb", false));
    }
  }
  // A text, a number or a text column into a binary column is refused.
  ASSERT_NO_FATAL_FAILURE(fill());
  // The judge does not run these, so its tables remain the expected state, and one fill serves
  // them all. The fourth sets v, which is allowed, before the refused a: v must keep its old value
  // too.
  for (const char* refused :
       {"update tb set a = 'x'", "update tb set a = 1 where tb.k = 2", "update tb set b = tb.v",
        "update tb set v = 'w', a = (select tb.v from tb where tb.k = 1)", "update tb set c = (select 7 from tc)"}) {
    SCOPED_TRACE(refused);
    // EXPECT rather than ASSERT, so the tables are compared even when an UPDATE is wrongly
    // accepted.
    EXPECT_EQ(db_.ExecSql(refused), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectAgree("select k, a, b, c, v from tb", "select k, a, b, c, v from tb", false));
  }
}

// 0 is plain, 1 indexed, 2 shared, 3 both. The seeds above count on these four values: with a step
// of four, a parameter of 4 would repeat a seed of the next round.
INSTANTIATE_TEST_SUITE_P(Tables, SqlJudgeTest, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace vexo::imdb
