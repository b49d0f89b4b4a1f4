/*
 * Checks the step code that the analysis writes for whole SQL statements by comparing its printed
 * form with expected strings. A test analyzes a text, then reads back the code, the operands by
 * number, or the error code and token position. In the printed form a header comes first, 4 for
 * each FROM table and 0 where a statement has none, then numbered blocks with operands as op(...),
 * and 93 closes each statement. Code, Operand and position_ describe the latest analysis, so they
 * must be read before the next Analyze or CodeOf call.
 */
#include <gtest/gtest.h>

#include <string>

#include "analyzer_fixture.h"

namespace vexo::imdb::compiled::test {
namespace {

class StatementCodeTest : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    // The order and names of the columns matter to the tests. n is column 4 of t and b is column 2
    // of u, as the columnIndex checks expect. The name a is in both tables, so a bare a over t and
    // u gives 132, while n, found in t alone, needs no qualifier. f is the bool column for
    // conditions that are a lone column.
    Define("create table t (a int primary key, b varchar(5), c char(3), f bool, n int not null)");
    Define("create table u (a int, k int, b int)");
  }
  // The code of a statement that must succeed.
  std::string CodeOf(const std::string& sql) {
    // A failure is recorded but does not end the test, so the caller still gets a string and a
    // loop over cases goes on to its next statement.
    const uint32_t error = Analyze(sql);
    EXPECT_EQ(error, 0u) << sql << " at " << position_;
    return Code();
  }
};

// Blocks come in a fixed order, not that of the text: WHERE in 500 to 501, ON conditions in 566 to
// 567, FROM in 502 to 503, GROUP BY in 504 to 505, HAVING in 506 to 507, the projection in 508 to
// 509 and ORDER BY in 510 to 511. A clause that is absent writes no block.
TEST_F(StatementCodeTest, QueriesWriteTheirBlocksInOrder) {
  struct Case {
    const char* sql;
    const char* code;
  };
  // An 87 follows each projected item, and operators come after their arguments. A subselect is a
  // numbered operand whose own code follows the outer statement's 93: a in (select b from u)
  // writes op(a) op(sub1) 71, and the code for u then starts with its own header 4. The c in
  // op(sub1c) marks a subselect that reads a column of the outer statement.
  const Case cases[] = {
      {"select a from t", "4 502 op(t) 503 508 op(a) 87 509 93"},
      {"select a from t where b = 1 order by a desc",
       "4 500 op(b) op(1) 48 501 502 op(t) 503 508 op(a) 87 509 510 op(a) 519 511 93"},
      {"select a from t where a in (select b from u)",
       "4 500 op(a) op(sub1) 71 501 502 op(t) 503 508 op(a) 87 509 93 4 502 op(u) 503 508 op(b) 87 509 93"},
      {"select a from t where a = 1 group by a",
       "4 500 op(a) op(1) 48 501 502 op(t) 503 504 op(a) 505 508 op(a) 87 509 93"},
      {"select a from t group by a", "4 502 op(t) 503 504 op(a) 505 508 op(a) 87 509 93"},
      {"select a, count(*) from t group by a having count(*) > 1",
       "4 502 op(t) 503 504 op(a) 505 506 op(*) 81 op(1) 50 507 508 op(a) 87 op(*) 81 87 509 93"},
      {"select distinct top 10 percent t.a x, b as y from t order by 1, b asc",
       "4 502 op(t) 503 508 82 231 op(10) op(a) 87 op(b) 87 509 510 op(1) 518 op(b) 518 511 93"},
      {"select * from t, u", "8 502 op(t) op(u) 503 508 op(*) 87 509 93"},
      {"select t.*, u.k from t, u", "8 502 op(t) op(u) 503 508 op(*) 87 op(k) 87 509 93"},
      {"select a + 2 * n, upper(b) from t", "4 502 op(t) 503 508 op(a) op(2) op(n) 40 38 87 op(b) 3 87 509 93"},
      {"select count(distinct a), distinct(b) from t", "4 502 op(t) 503 508 op(a) 82 81 87 op(b) 82 87 509 93"},
      {"select a from t for update", "4 502 op(t) 503 523 op(a) 87 509 93"},
      {"grab top 2 a from t where a > 1 order by a desc",
       "4 500 op(a) op(1) 50 501 502 op(t) 503 568 231 op(2) op(a) 87 569 510 op(a) 519 511 93"},
      {"select t.a from t left join u on t.a = u.a where u.k = 1",
       "8 500 op(k) op(1) 48 501 566 op(a) op(a) 61 237 567 502 op(t) op(u) 503 508 op(a) 87 509 93"},
      {"select x.a from t x join u y on x.a = y.a join u z on y.k = z.k",
       "12 566 op(a) op(a) 48 237 op(k) op(k) 48 237 567 502 op(x) op(y) op(z) 503 508 op(a) 87 509 93"},
      {"select a from t where exists (select 1 from u where u.k = t.a)",
       "4 500 op(sub1c) 75 501 502 op(t) 503 508 op(a) 87 509 93 4 500 op(k) op(a) 48 501 502 op(u) 503 508 "
       "op(1) 87 509 93"},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.sql), c.code) << c.sql;
  CodeOf("select * from t");
  // Operands are numbered from 0 in the order they are printed, so 0 is the table t and 1 is the
  // star.
  EXPECT_EQ(Operand(1).table, db_.Instance().FindTable("t"));
  EXPECT_EQ(Operand(1).columnIndex, 0);
  CodeOf("select top 10 percent a from t");
  // With PERCENT the limit becomes a kFloat operand, although 10 is written without a fraction.
  EXPECT_EQ(Operand(1).code, kFloat);
}

// A column's levelLink counts the tables after its own in FROM, so over t, u it is 1 for t and 0
// for u. Table operands carry -1, -2 and so on instead. A column of the outer statement used
// inside a subselect is negative too, which sets it apart from the subselect's own columns.
TEST_F(StatementCodeTest, ResolvedColumnsKnowTheirTablesAndLevels) {
  CodeOf("select u.b, t.b from t, u where n = 1");
  const CImdbTable* t = db_.Instance().FindTable("t");
  const CImdbTable* u = db_.Instance().FindTable("u");
  // WHERE n, then FROM t u, then the projection u.b, t.b.
  EXPECT_EQ(Operand(0).table, t);
  EXPECT_EQ(Operand(0).columnIndex, 4);
  EXPECT_EQ(Operand(0).columnType, kKwInt);
  EXPECT_EQ(Operand(0).levelLink, 1);  // one table after t
  EXPECT_EQ(Operand(2).table, t);
  EXPECT_EQ(Operand(2).levelLink, -1);  // the serials of the tables
  EXPECT_EQ(Operand(3).levelLink, -2);
  EXPECT_EQ(Operand(4).table, u);
  EXPECT_EQ(Operand(4).columnIndex, 2);
  EXPECT_EQ(Operand(4).levelLink, 0);
  EXPECT_EQ(Operand(5).columnType, kKwVarchar);
  EXPECT_EQ(Operand(5).levelLink, 1);
  CodeOf("select a from t where exists (select k from u where u.k = t.a)");
  // Numbering runs on into the subselect: sub1c is 0, t is 1, a is 2, then u.k is 3 and t.a is 4.
  const ImdbToken& outer = Operand(4);  // t.a inside the subselect
  EXPECT_EQ(outer.table, t);
  EXPECT_EQ(outer.levelLink, -1);
}

// AND and OR have the same precedence and are taken from left to right, so a = 1 or b = 2 and c =
// 3 means (a = 1 or b = 2) and c = 3: the 44 is written before the third comparison and the 43
// last. Arithmetic still binds tighter than comparison, and NOT adds 45 after the whole comparison
// it precedes.
TEST_F(StatementCodeTest, ConditionsArePostfixWithEqualPrecedence) {
  struct Case {
    const char* where;
    const char* code;
  };
  // Negation takes three forms. a not in (1) has its own operator 72, not a in (1) is 71 followed
  // by 45, and IS NOT NULL keeps the equality 48 but changes the operand from null0 to null1. ANY
  // and ALL write 32 or 31 between the subselect and the comparison.
  const Case cases[] = {
      {"a = 1 or b = 2 and c = 3", "op(a) op(1) 48 op(b) op(2) 48 44 op(c) op(3) 48 43"},
      {"a in (1, 2, 'a')", "op(a) op(1) op(2) op('a') 71"},
      {"a not in (1)", "op(a) op(1) 72"},
      {"b like 'x%'", "op(b) op('x%') 73"},
      {"b not like ?", "op(b) op(?) 74"},
      {"a between 1 and 5", "op(a) op(1) op(5) 77"},
      {"a not between 1 and 5", "op(a) op(1) op(5) 80"},
      {"a is null", "op(a) op(null0) 48"},
      {"a is not null", "op(a) op(null1) 48"},
      {"not (a = 1)", "op(a) op(1) 48 45"},
      {"not a = 1", "op(a) op(1) 48 45"},
      {"not a in (1)", "op(a) op(1) 71 45"},
      {"f", "op(f) op(true) 48"},
      {"(f)", "op(f) op(true) 48"},
      {"(a = 1)", "op(a) op(1) 48"},
      {"a < n <= 3", "op(a) op(n) 46 op(3) 47"},
      {"a <> 1 and a >= 2", "op(a) op(1) 52 op(a) op(2) 49 43"},
      {"not exists (select k from u)", "op(sub1) 76"},
      {"a = any (select k from u)", "op(a) op(sub1) 32 48"},
      {"a > all (select k from u)", "op(a) op(sub1) 31 50"},
      {"a = (select max(k) from u)", "op(a) op(sub1) 48"},
      {"a - 1 = -1", "op(a) op(1) 39 op(-1) 48"},
      {"a % 2 / 3 = 0", "op(a) op(2) 42 op(3) 41 op(0) 48"},
      {"max(a) = 1", "op(a) op(1) 48"},
  };
  for (const Case& c : cases) {
    const std::string sql = std::string("select a from t where ") + c.where;
    const std::string code = CodeOf(sql);
    // The first 500 and 501 belong to the outer statement, since subselect code comes later. In "4
    // 500 op(a) op(1) 48 501" the search finds 2, so open is 6 and close is 20, and the 14
    // characters between them are the bare condition.
    const size_t open = code.find("500 ") + 4;
    const size_t close = code.find(" 501");
    EXPECT_EQ(code.substr(open, close - open), c.code) << sql;
  }
  // MAX in a WHERE leaves no step of its own: the code shows a plain op(a), and the flag on
  // operand 0 is what tells it from a.
  CodeOf("select a from t where max(a) = 1");
  EXPECT_EQ(Operand(0).flags & kFlagAggregates, kFlagMax);
}

// In a DELETE a lone column that is not bool is tested as IS NOT NULL, while a lone bool column is
// compared with true. The same bare column in a SELECT is refused with 296.
TEST_F(StatementCodeTest, BareColumnsOfDataChangesAreExistenceTests) {
  EXPECT_EQ(CodeOf("delete from t where f"), "4 500 op(f) op(true) 48 501 512 op(t) 513 93");
  EXPECT_EQ(CodeOf("delete from t where a"), "4 500 op(a) op(null1) 48 501 512 op(t) 513 93");
  EXPECT_EQ(Operand(0).flags & kFlagName, kFlagName);
  EXPECT_EQ(CodeOf("delete from t where not a"), "4 500 op(a) op(null1) 48 45 501 512 op(t) 513 93");
  EXPECT_EQ(Analyze("select a from t where a"), 296u);
  EXPECT_EQ(CodeOf("select a from t where (a)"), "4 500 op(a) 501 502 op(t) 503 508 op(a) 87 509 93");
}

TEST_F(StatementCodeTest, DataChangesWriteTheirBlocks) {
  struct Case {
    const char* sql;
    const char* code;
  };
  // Inside 514 to 515 the equality operator 48 stands for an assignment, and items may be parted
  // by a comma or by AND. In an INSERT the column list goes before 91 and the source after it,
  // closed by 522 for a list of values and by 520 for a subselect.
  const Case cases[] = {
      {"delete from t", "4 512 op(t) 513 93"},
      {"delete from t x where x.a = 1", "4 500 op(a) op(1) 48 501 512 op(x) 513 93"},
      {"update t set a = 1 and b = 'x' where n = 2",
       "4 500 op(n) op(2) 48 501 502 op(t) 503 514 op(a) op(1) 48 op(b) op('x') 48 515 93"},
      {"update t set a = a + 1, n = 0", "4 502 op(t) 503 514 op(a) op(a) op(1) 38 48 op(n) op(0) 48 515 93"},
      {"insert into t values (1, 'a', null, ?)", "0 516 op(t) 91 op(1) op('a') op(null0) op(?) 522 517 93"},
      {"insert into u (a, k) values (1, 2)", "0 516 op(u) op(a) op(k) 91 op(1) op(2) 522 517 93"},
      {"insert into u select a, a, n from t where n > 0",
       "0 516 op(u) 91 op(sub1) 520 517 93 4 500 op(n) op(0) 50 501 502 op(t) 503 508 op(a) 87 op(a) 87 op(n) 87 "
       "509 93"},
      {"load 'a.txt', 'b.txt' into t", "0 524 op('a.txt') op('b.txt') op(t) 117 528 93"},
      {"load 'a.txt' 'b.txt' into t", "0 524 op('a.txt') op('b.txt') op(t) 117 528 93"},
      {"save t into 'out.txt'", "0 525 op(t) op('out.txt') 118 528 93"},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.sql), c.code) << c.sql;
}

TEST_F(StatementCodeTest, JoinsTakeTheirOuterFormsAndKeepTheirTableOrder) {
  struct Case {
    const char* from;
    const char* code;
  };
  // Operands keep the order written in ON, and the operator says which side is kept. With t left
  // join u, t.a = u.k gives 61, but u.k = t.a gives 55, the same code as a right join with t.a
  // first. Under AND each comparison takes its outer form on its own. When t is joined to itself,
  // the alias decides the side.
  const Case cases[] = {
      {"t left join u on t.a > u.k", "op(a) op(k) 63"},
      {"t left outer join u on t.a = u.k", "op(a) op(k) 61"},
      {"t right join u on t.a = u.k", "op(a) op(k) 55"},
      {"t full join u on t.a <= u.k", "op(a) op(k) 66"},
      {"t inner join u on t.a = u.k", "op(a) op(k) 48"},
      // The kept side is the JOIN's, whatever the order in ON.
      {"t left join u on u.k = t.a", "op(k) op(a) 55"},
      {"t right join u on u.k < t.a", "op(k) op(a) 59"},
      {"t left join t y on y.a = t.n", "op(a) op(n) 55"},
      {"t left join u on t.a = u.a and t.n = u.k", "op(a) op(a) 61 op(n) op(k) 61 43"},
  };
  for (const Case& c : cases) {
    const std::string sql = std::string("select t.n from ") + c.from;
    const std::string code = CodeOf(sql);
    // 237 ends one ON condition, so the first one found closes the single join of each case.
    const size_t open = code.find("566 ") + 4;
    const size_t close = code.find(" 237");
    EXPECT_EQ(code.substr(open, close - open), c.code) << sql;
  }
  EXPECT_EQ(CodeOf("select t.a from t cross join u"), "8 502 op(t) op(u) 503 508 op(a) 87 509 93");
}

// Faulty statements give the codes of the analysis.
TEST_F(StatementCodeTest, FaultyStatementsGiveTheirCodes) {
  // Close cases have different codes. An alias replaces the table's name, so t.a over t x gives
  // 131. The alias u is refused with 130 because a table has that name, while t x is accepted
  // elsewhere.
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
      {"select t. from t", 190},
      {"select a as from t", 134},
      {"select a x y from t", 135},
      {"select a from", 128},
      {"select a from t as", 128},
      {"select a from t u", 130},
      {"select a from t, t", 129},
      {"select a from t order by 'x'", 142},
      {"select a from t order a", 139},
      {"select a from t group a", 140},
      {"select a from t having a = 1", 141},
      {"select a from t group by 1", 145},
      {"select a = 1 from t", 143},
      {"select a from t where a in (null)", 148},
      {"select a from t where a in 1", 152},
      {"select a from t where b like a", 192},
      {"select a from t where a between 1 or 2", 149},
      {"select a from t where a between n and 2", 169},
      {"select a from t where not any (select k from u)", 191},
      {"select a from t where exists 1", 151},
      {"select a from t where upper b = 'x'", 150},
      {"select a from t where -a = 1", 147},
      {"select a from t where a + 1", 232},
      {"select a from t where a = 1 and b = 'x' or", 147},
      {"select a from t where max(min(a)) = 1", 234},
      {"select top a from t", 294},
      {"select a from t order by a for update", 195},
      {"select t.a from t, u for update", 196},
      {"select a from t for", 194},
      {"select t.a from t cross join u on t.a = u.a", 300},
      {"select t.a from t join u", 303},
      {"select t.a from t, u on t.a = u.a", 299},
      {"select t.a from t left join u on t.a == u.a", 301},
      {"select t.a from t cross join u using", 298},
      {"select t.a from t natural join u", 302},
      {"select t.a from t join u on t.a = 1", 144},
      {"select (a from t", 106},
      {"grab a, count(*) from t group by a", 307},
      {"grab a from t for update", 308},
      {"delete t", 138},
      {"delete from t, u", 154},
      {"update t a = 1", 155},
      {"update t set 1 = a", 156},
      {"update t set a 1", 157},
      {"update t set a = ", 158},
      {"update t set a = a where", 147},
      {"update t, 5 set a = 1", 295},
      {"insert t values (1)", 159},
      {"insert into", 128},
      {"insert into t (a, 1) values (1)", 163},
      {"insert into t (a) (1)", 162},
      {"insert into t (a)", 160},
      {"insert into t values 1", 164},
      {"insert into t values (1, a + 1)", 147},
  };
  for (const auto& c : cases) EXPECT_EQ(Analyze(c.sql), c.code) << c.sql;
  EXPECT_EQ(Analyze("select a from t where a = 1 and b = 'x' or"), 147u);
  // Counting from 0, select is token 0 and the last or is 12, so 13 is the slot just after it. The
  // code is closed with 93 even though the analysis failed.
  EXPECT_EQ(position_, 13u);  // the end of the tokens
  EXPECT_EQ(Code().substr(Code().size() - 2), "93");
}

TEST_F(StatementCodeTest, CountedLimitsGiveTheirCodes) {
  std::string in = "select a from t where a in (1";
  // One value and 254 more make 255, which pass; the 256th gives 168.
  for (int i = 1; i < 255; ++i) in += ", 1";
  EXPECT_EQ(Analyze(in + ")"), 0u);
  EXPECT_EQ(Analyze(in + ", 1)"), 168u);
  std::string subselects = "select a from t where a = 1";
  for (int i = 0; i < 16; ++i) subselects += " or a in (select k from u)";
  EXPECT_EQ(Analyze(subselects), 0u);
  EXPECT_EQ(Analyze(subselects + " or a in (select k from u)"), 19u);
  std::string tables = "select t1.a from t t1";
  // t1 and the loop's t2 to t31 make 31 tables, the most that pass. The aliases must differ, or
  // 129 would come first.
  for (int i = 2; i <= 31; ++i) tables += ", t t" + std::to_string(i);
  EXPECT_EQ(Analyze(tables), 0u);
  EXPECT_EQ(Analyze(tables + ", t t32"), 136u);
  // The code area holds 1024 words.
  std::string items = "select a";
  // If an operand takes two words, as StepList::Push lays it out, and its 87 one more, 341 items
  // fill 1023 words and leave no room for the rest. The text has only 684 tokens, so the token
  // limit is not what stops it.
  for (int i = 0; i < 340; ++i) items += ", a";
  EXPECT_EQ(Analyze(items + " from t"), 18u);
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
