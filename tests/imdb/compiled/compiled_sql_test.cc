// SQL texts through the analyzer and the query object: what the compiled
// statement locks and whether it writes, and the codes of faulty statements.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/imdb.h"
#include "imdb/imdb_fixture.h"
#include "imdb/storage/instance.h"
#include "sql_generator.h"

namespace vexo::imdb::compiled::test {
namespace {

// Opens a database with three tables for every test. The table pointers let a test look straight
// at lock owners, reader counts and row counts, which no SQL text would show.
class CompiledSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(facade_.Open(nullptr, imdb::test::UniqueBaseName("compiled").c_str()), 1);
    for (const char* ddl :
         {"create table t (a int, b int, c char(4), d double, e bool)", "create table u (k int unique, v varchar(20))",
          "create table w (id counter, n int not null, m varchar(20), g int key, when date)"})
      ASSERT_EQ(facade_.ExecSql(ddl), 1) << ddl << ": " << facade_.GetLastError();
    t_ = db().FindTable("T");
    u_ = db().FindTable("U");
    w_ = db().FindTable("W");
    // A fatal failure in SetUp keeps the test body from running, so the tests use these pointers
    // without checking them again.
    ASSERT_TRUE(t_ && u_ && w_);
    sql_ = std::make_unique<CImdbCompiledSql>(db());
  }
  void TearDown() override {
    // The statement object was built on the facade's instance, so it goes before the database is
    // closed.
    sql_.reset();
    facade_.Close();
  }
  CImdbInstance& db() { return facade_.Instance(); }

  CImdb facade_;
  std::unique_ptr<CImdbCompiledSql> sql_;
  CImdbTable* t_ = nullptr;
  CImdbTable* u_ = nullptr;
  CImdbTable* w_ = nullptr;
};

// Counts up from 0: InList(3) ends in "(0, 1, 2)". The fault cases use it to stand on both sides
// of the limit, where 254 values pass and 255 give 527.
std::string InList(int values) {
  std::string list = "select a from t where a in (";
  for (int i = 0; i < values; ++i) list += (i ? ", " : "") + std::to_string(i);
  return list + ")";
}

TEST_F(CompiledSqlTest, StatementsLockEveryTableTheyTouchOnceAndSayWhetherTheyWrite) {
  struct Case {
    const char* sql;
    std::vector<CImdbTable*> tables;
    bool writes;
  };
  // The table lists are compared as vectors, so order counts too: the insert that selects from u
  // must name its target t before u. The self join of t with itself must list t once.
  const Case cases[] = {
      {"select a from t", {t_}, false},
      {"select a, b from t where b = 1 order by a desc", {t_}, false},
      {"select a from t where a in (select k from u)", {t_, u_}, false},
      {"select x.a from t x, t y where x.a = y.b", {t_}, false},
      {"select t.a, u.v from t left join u on t.a = u.k where u.k = null", {t_, u_}, false},
      {"select count(*), sum(d) from t group by a having count(*) > 1", {t_}, false},
      {"grab a from t where a > 2", {t_}, true},  // it takes rows out
      {"select a from t for update", {t_}, true},
      {"delete from t where a = 1", {t_}, true},
      {"delete from t", {t_}, true},
      {"update t set a = 1, b = a + 1 where c = 'x'", {t_}, true},
      {"insert into t (a, b) values (1, 2)", {t_}, true},
      {"insert into t select k, k, v, k, true from u", {t_, u_}, true},
  };
  for (const Case& c : cases) {
    // Cleared before each statement, so that a code shown by a failing case is its own and not one
    // left from the case before.
    db().error = 0;
    ASSERT_EQ(sql_->Prepare(c.sql), 1) << c.sql << ": error " << db().error;
    EXPECT_TRUE(sql_->HasStatement()) << c.sql;
    EXPECT_EQ(sql_->Tables(), c.tables) << c.sql;
    EXPECT_EQ(sql_->Writes(), c.writes) << c.sql;
  }
}

TEST_F(CompiledSqlTest, FaultyStatementsGiveTheirCodes) {
  struct Case {
    std::string sql;
    uint32_t error;
  };
  // Each text has one fault measured against the tables of SetUp: 'abcde' has five characters for
  // a char(4), and the insert with 518 gives six values to the five columns of t. A wanted code of
  // 0 means the statement must prepare, and 1 means that some error is enough, whichever it is.
  const Case cases[] = {
      {InList(254), 0},
      {InList(255), 527},
      {"select a from t where a = 'x'", 507},
      {"select a from t where c = 'abcde'", 521},
      {"select a from t where a = c", 505},
      {"select a from t where e + 1 = 2", 528},
      {"select a from t where c * 2 = 1", 529},
      {"select left(a, 3) from t", 515},
      {"select left(c, 'x') from t", 513},
      {"select sum(c) from t", 532},
      {"grab a + 1 from t", 309},
      {"select a from t group by a having b > 1", 185},
      {"update w set id = 1", 536},
      {"insert into w (m) values ('x')", 519},
      {"insert into w (n) values (null)", 519},
      {"insert into w (id, n) values (1, 2)", 520},
      {"insert into t values (1, 2, 'ab', 1.5, true, 7)", 518},
      {"insert into w (n, when) values (1, 'no date')", 1},
      {"select a from t where 1 = ?", 535},
  };
  for (const Case& c : cases) {
    db().error = 0;
    const int ok = sql_->Prepare(c.sql.c_str());
    if (c.error == 0) {
      EXPECT_EQ(ok, 1) << c.sql << ": error " << db().error;
    } else {
      EXPECT_EQ(ok, 0) << c.sql;
      if (c.error == 1) {
        EXPECT_NE(db().error, 0u) << c.sql;
      } else {
        EXPECT_EQ(db().error, c.error) << c.sql;
      }
    }
  }
}

// The seeded generator that judges the engine: every statement it writes
// compiles, but for a value in an ON condition, which the analyzer refuses.
TEST_F(CompiledSqlTest, TheJudgesStatementsCompile) {
  for (const char* name : {"t0", "t1", "t2", "t3"})
    ASSERT_EQ(facade_.ExecSql((std::string("create table ") + name + " (k int, v int, s varchar(5))").c_str()), 1);
  for (uint32_t seed = 1234; seed < 1238; ++seed) {
    vexo::imdb::test::SqlGenerator gen(seed);
    for (int q = 0; q < 400; ++q) {
      const std::string sql = gen.Query().first;
      db().error = 0;
      const int ok = sql_->Prepare(sql.c_str());
      // Only a refusal with 144 is passed over. Another code falls through to the assertion and
      // fails with the statement's text.
      if (!ok && db().error == 144) continue;
      ASSERT_EQ(ok, 1) << sql << ": error " << db().error;
      EXPECT_FALSE(sql_->Tables().empty()) << sql;
    }
    for (int q = 0; q < 60; ++q) {
      bool subselect = true;
      const std::string condition = gen.Condition(1, 1, subselect);
      // The same condition is tried in an update, a delete, an insert from a select and a grab,
      // which all take their rows from t0.
      for (const std::string& sql : {"update t0 set v = v - 1 where " + condition, "delete from t0 where " + condition,
                                     "insert into t1 (k, v, s) select k, v, s from t0 where " + condition,
                                     "grab k, v, s from t0 where " + condition}) {
        db().error = 0;
        ASSERT_EQ(sql_->Prepare(sql.c_str()), 1) << sql << ": error " << db().error;
      }
    }
  }
}

TEST_F(CompiledSqlTest, AFailedWriteBlocksNobodyAndAReaderHoldsOffAWriter) {
  ASSERT_EQ(sql_->Run("insert into u (k, v) values (1, 'a')"), 1) << db().error;
  // Key 1 is there already and k is unique. The failed insert must give back its write lock and
  // leave the row count at 1, or later statements would find the table blocked.
  EXPECT_EQ(sql_->Run("insert into u (k, v) values (1, 'b')"), 0);
  EXPECT_NE(db().error, 0u);
  EXPECT_EQ(u_->writeOwner, 0u);
  EXPECT_EQ(u_->readers, 0u);
  EXPECT_EQ(u_->count, 1u);

  ASSERT_EQ(sql_->Run("select k, v from u"), 1) << db().error;
  ASSERT_NE(sql_->Result(), nullptr);
  // An open result counts as a reader until CloseResult, even though the statement itself has
  // finished.
  EXPECT_EQ(u_->readers, 1u);
  CImdb other;  // a second connection of this process; the database is open
  other.Instance().retryCount = 3;
  // Declared after the connection it works on, so it is destroyed first.
  CImdbCompiledSql writer(other.Instance());
  int waits = 0;
  EXPECT_EQ(writer.Run("delete from u", [&waits] { ++waits; }), 0);
  EXPECT_EQ(other.Instance().error, 94u);
  // One wait fewer than the retry count: with 3 the callback runs twice before the statement gives
  // up with 94.
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(u_->writeOwner, 0u);
  sql_->CloseResult();
  EXPECT_EQ(u_->readers, 0u);
  // The same delete goes through once the reader is gone, so the open result was all that held it
  // off.
  ASSERT_EQ(writer.Run("delete from u"), 1) << other.Instance().error;
  EXPECT_EQ(writer.AffectedRows(), 1u);
}

TEST_F(CompiledSqlTest, GrabTakesItsRowsAndFreesThemWithItsResult) {
  for (const char* insert : {"insert into u (k, v) values (1, 'a')", "insert into u (k, v) values (2, 'b')",
                             "insert into u (k, v) values (3, 'c')"})
    ASSERT_EQ(sql_->Run(insert), 1) << db().error;
  ASSERT_EQ(sql_->Run("grab k, v from u where k > 1"), 1) << db().error;
  ASSERT_NE(sql_->Result(), nullptr);
  // Rows 2 and 3 already belong to the result while it is open, and the table is down to row 1.
  EXPECT_EQ(sql_->Result()->count, 2u);
  EXPECT_EQ(u_->count, 1u);
  sql_->CloseResult();
  // The heap is checked after the close, because the grabbed rows are held until then.
  EXPECT_EQ(db().StoreOf(u_).VerifyHeap(), "");
  ASSERT_EQ(sql_->Run("select k from u"), 1) << db().error;
  EXPECT_EQ(sql_->Result()->count, 1u);
  sql_->CloseResult();
  // Key 2 can be used again, so the grab took it out of the unique index along with the row.
  EXPECT_EQ(sql_->Run("insert into u (k, v) values (2, 'again')"), 1) << db().error;
}

TEST_F(CompiledSqlTest, DataDefinitionHasNoSteps) {
  // Prepare alone creates the table: no Run follows, yet FindTable gives X below.
  ASSERT_EQ(sql_->Prepare("create table x (a int)"), 1) << db().error;
  EXPECT_FALSE(sql_->HasStatement());
  EXPECT_NE(db().FindTable("X"), nullptr);
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
