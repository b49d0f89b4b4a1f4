/*
 * Compiles statements given as the analyzer's word arrays and checks the resulting steps, table
 * locks, write flag and error code. A typical test builds operand tokens, strings them into
 * postfix blocks with Words, calls Compile, and lists the expected steps in a second Words for
 * ExpectSteps. Compile leaves its results in fixture members such as area_, locks_, writeFlag_ and
 * error_. It also rewrites operand tokens in place, which is why many tests keep the token
 * pointers and inspect them afterwards. Word 0 of area_ is the row-pointer size and the steps
 * start at word 1. The last two tests call query_ directly instead.
 */
#include <gtest/gtest.h>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/query_errors.h"
#include "imdb/compiled/statement_blocks.h"
#include "imdb/compiled/value_classes.h"
#include "query_fixture.h"

namespace vexo::imdb::compiled::test {
namespace {

TEST_F(QueryTest, StatementCarriedOutByTheAnalyzerCompilesToNothing) {
  Words code;
  // Both words are zero, so there are no row pointers and no block to build. Clearing area_ first
  // means that the zero found at word 1 comes from this compile and not from earlier contents.
  code.W(0).W(0);
  area_.clear();
  ASSERT_EQ(Compile(code), 1);
  EXPECT_EQ(area_[1], 0u);
  EXPECT_TRUE(locks_.empty());
  EXPECT_EQ(writeFlag_, 0u);
}

TEST_F(QueryTest, PlainSelectNamesItsTableAndProjects) {
  ImdbToken* table = TableRef(t_);
  ImdbToken* a = Col(t_, 0);
  Words code;
  // The leading 4 is the analyzer's size for one table, and a statement over two tables starts
  // with 8. Inside a block the operands come before their operator, so the column stands ahead of
  // kOpProjectColumns.
  code.W(4)
      .W(kBlockFrom)
      .Op(table)
      .W(kBlockFromEnd)
      .W(kBlockProjection)
      .Op(a)
      .W(kOpProjectColumns)
      .W(kBlockProjectionEnd);
  code.W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  // In the finished area a push takes two words, the handler and its operand, while a plain step
  // takes one. From fills four words, so a program over one table has kOpFromList at word 5. The
  // closing zero says that no further part follows.
  steps.From(t_, -1).S(kOpFromList).P(a).S(kOpProjectColumns).S(kOpStop).W(0);
  ExpectSteps(steps);
  EXPECT_EQ(area_[0], kRowPointerBytes);  // the analyzer's 4 per table, as row-pointer bytes
  EXPECT_EQ(locks_, std::vector<CImdbTable*>{t_});
  EXPECT_EQ(writeFlag_, 0u);
}

// Block order in the input does not decide step order. WHERE is written ahead of FROM here, yet
// the table steps come first, then the restriction, the projection and the sort.
TEST_F(QueryTest, WhereRestrictsThenOrderSortsDescending) {
  ImdbToken* b = Col(t_, 1);
  ImdbToken* one = Int(1);
  ImdbToken* a = Col(t_, 0);
  ImdbToken* key = Col(t_, 0);
  Words code;
  code.W(4).W(kBlockWhere).Op(b).Op(one).W(kOpEqual).W(kBlockWhereEnd);
  code.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(a).W(kOpProjectColumns).W(kBlockProjectionEnd);
  // The direction word follows its key and produces no step of its own. It ends up as
  // kFlagDescending on the key token, so the sort step looks the same for both directions and the
  // flag has to be checked separately.
  code.W(kBlockOrderBy).Op(key).W(kBlockDescending).W(kBlockOrderByEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.From(t_, -1).S(kOpFromList).P(b).P(one).S(kOpRestrictEqual);
  steps.P(a).S(kOpProjectColumns).P(key).S(kOpOrderBy).S(kOpStop).W(0);
  ExpectSteps(steps);
  EXPECT_TRUE(key->flags & kFlagDescending);
}

// The condition 5 < a must become a > 5, because the restriction steps take the column first.
// Swapping the operands without mirroring the operator would select the opposite rows.
TEST_F(QueryTest, ValueLeftOfAColumnIsExchangedAndTheOperatorMirrored) {
  ImdbToken* five = Int(5);
  ImdbToken* a = Col(t_, 0);
  Words code;
  code.W(4).W(kBlockWhere).Op(five).Op(a).W(kOpLess).W(kBlockWhereEnd);
  code.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  // The records changed places: the first operand now holds the column.
  EXPECT_EQ(five->code, kName);
  EXPECT_EQ(a->code, kInteger);
  EXPECT_EQ(a->integer, 5);
  Words steps;
  // The pushes keep their old pointer order, five and then a, since the contents of the two tokens
  // were exchanged and not the pointers. After the compile, five describes the column and a holds
  // the number 5.
  steps.From(t_, -1).S(kOpFromList).P(five).P(a).S(kOpRestrictGreater);
  ExpectSteps(steps);
}

// A term without columns is decided during the compile and pushes nothing. 1 = 1 holds and
// vanishes, while 1 = 2 fails and leaves kOpNewJoinSet where the restriction would have been.
TEST_F(QueryTest, ConstantWhereTerms) {
  for (const bool holds : {false, true}) {
    ImdbToken* a = Col(t_, 0);
    Words code;
    code.W(4).W(kBlockWhere).Op(Int(1)).Op(Int(holds ? 1 : 2)).W(kOpEqual).W(kBlockWhereEnd);
    code.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockProjection).Op(a).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    steps.From(t_, -1).S(kOpFromList);
    if (!holds) steps.S(kOpNewJoinSet);
    steps.P(a).S(kOpProjectColumns).S(kOpStop).W(0);
    ExpectSteps(steps);
  }
}

// An OR cannot be split into separate restrictions, because a row failing one side may still pass
// the other. The whole expression is therefore kept in postfix form behind one step and closed by
// its own kOpStop. That step is kOpRestrictPredicate for one table and kOpScanPredicate when the
// sides name different tables.
TEST_F(QueryTest, OrOverOneTableIsOnePredicateAndOverTwoTablesAScan) {
  {
    ImdbToken* a = Col(t_, 0);
    ImdbToken* one = Int(1);
    ImdbToken* b = Col(t_, 1);
    ImdbToken* two = Int(2);
    Words code;
    code.W(4).W(kBlockWhere).Op(a).Op(one).W(kOpEqual).Op(b).Op(two).W(kOpEqual).W(kOpOr).W(kBlockWhereEnd);
    code.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    steps.From(t_, -1).S(kOpFromList).S(kOpRestrictPredicate);
    steps.P(a).P(one).S(kOpEqual).P(b).P(two).S(kOpEqual).S(kOpOr).S(kOpStop);
    ExpectSteps(steps);
  }
  {
    // The column of t goes in with 1 and that of u with 0, the reverse of the tablePos values
    // checked below, so the compile has to renumber them.
    ImdbToken* a = Col(t_, 0, 1);
    ImdbToken* one = Int(1);
    ImdbToken* k = Col(u_, 0, 0);
    ImdbToken* two = Int(2);
    Words code;
    code.W(8).W(kBlockWhere).Op(a).Op(one).W(kOpEqual).Op(k).Op(two).W(kOpEqual).W(kOpOr).W(kBlockWhereEnd);
    code.W(kBlockFrom).Op(TableRef(t_, -1)).Op(TableRef(u_, -2)).W(kBlockFromEnd);
    code.W(kBlockProjection).Op(Col(t_, 0, 1)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    // Tables are pushed last to first, u before t, whereas locks_ keeps the written order.
    steps.From(u_, -2).From(t_, -1).S(kOpFromList).S(kOpScanPredicate);
    steps.P(a).P(one).S(kOpEqual).P(k).P(two).S(kOpEqual).S(kOpOr).S(kOpStop);
    ExpectSteps(steps);
    // FROM positions count in written order: t is 0, u is 1.
    EXPECT_EQ(a->tablePos, 0);
    EXPECT_EQ(k->tablePos, 1);
    EXPECT_EQ(locks_, (std::vector<CImdbTable*>{t_, u_}));
  }
}

// Equalities between the same two tables are gathered into one term with a composite key, so the
// second equality leaves no pushes of its own.
TEST_F(QueryTest, EqualityJoinsBetweenTwoTablesBecomeOneHashJoinOfAtMostEightKeys) {
  std::vector<ImdbToken*> operands;
  // where t.a = u.k and t.b = u.k ... over `pairs` equalities
  auto joinCode = [&](int pairs) {
    Words code;
    code.W(8).W(kBlockWhere);
    for (int i = 0; i < pairs; ++i) {
      ImdbToken* left = Col(t_, i % 2, 1);
      ImdbToken* right = Col(u_, 0, 0);
      operands.push_back(left);
      operands.push_back(right);
      code.Op(left).Op(right).W(kOpEqual);
      if (i > 0) code.W(kOpAnd);
    }
    code.W(kBlockWhereEnd).W(kBlockFrom).Op(TableRef(t_, -1)).Op(TableRef(u_, -2)).W(kBlockFromEnd);
    code.W(kBlockProjection).Op(Col(t_, 0, 1)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
    return code;
  };
  ASSERT_EQ(Compile(joinCode(2)), 1) << error_;
  Words steps;
  steps.From(u_, -2).From(t_, -1).S(kOpFromList).S(kOpPlanJoins);
  steps.S(kOpStop).P(operands[0]).P(operands[1]).S(kOpEqual).S(kOpStop).W(0);
  ExpectSteps(steps);
  // Each key column adds one byte to the number, and earlier columns move up. Columns 1 and 2 of t
  // give 1 * 256 + 2 = 258. On the other side k is used twice and gives 1 * 256 + 1 = 257. Both
  // sides must list their columns in the same order for the keys to pair up.
  EXPECT_EQ(operands[0]->integer, (1 << 8) | 2);  // columns a and b, one-based
  EXPECT_EQ(operands[1]->integer, (1 << 8) | 1);
  EXPECT_TRUE(operands[0]->keyFlags & kKeyHashed);

  operands.clear();
  // At one byte a key, eight keys come to 64 bits. Eight equalities still compile, and the ninth
  // is refused with an error.
  ASSERT_EQ(Compile(joinCode(8)), 1) << error_;
  operands.clear();
  EXPECT_EQ(Compile(joinCode(9)), 0);
  EXPECT_EQ(error_, kErrHashJoinColumns);
}

// Three terms of equal rank come out as first, third, second. Taking the root off a heap moves the
// last entry to the top, and an equal entry does not displace it. The expected order pins this
// behaviour, so a stable sort in its place would fail here.
TEST_F(QueryTest, EqualRanksLeaveTheHeapInItsOwnOrder) {
  ImdbToken* a1 = Col(t_, 0);
  ImdbToken* b2 = Col(t_, 1);
  ImdbToken* a3 = Col(t_, 0);
  ImdbToken *one = Int(1), *two = Int(2), *three = Int(3);
  Words code;
  code.W(4).W(kBlockWhere).Op(a1).Op(one).W(kOpEqual).Op(b2).Op(two).W(kOpEqual).W(kOpAnd);
  code.Op(a3).Op(three).W(kOpEqual).W(kOpAnd).W(kBlockWhereEnd);
  code.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.From(t_, -1).S(kOpFromList);
  // Written as a = 1, b = 2, a = 3 and run as a = 1, a = 3, b = 2.
  steps.P(a1).P(one).S(kOpRestrictEqual).P(a3).P(three).S(kOpRestrictEqual).P(b2).P(two).S(kOpRestrictEqual);
  ExpectSteps(steps);
}

// The term on v is written first but runs second, because k has an index and can narrow the rows
// before v is compared. The compile records the index it found in indexKind on the column token.
TEST_F(QueryTest, IndexedTermsRunFirst) {
  ImdbToken* v = Col(u_, 1);
  ImdbToken* k = Col(u_, 0);
  ImdbToken *x = Text("x"), *seven = Int(7);
  Words code;
  code.W(4).W(kBlockWhere).Op(v).Op(x).W(kOpEqual).Op(k).Op(seven).W(kOpEqual).W(kOpAnd).W(kBlockWhereEnd);
  code.W(kBlockFrom).Op(TableRef(u_)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(u_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.From(u_, -1).S(kOpFromList).P(k).P(seven).S(kOpRestrictEqual).P(v).P(x).S(kOpRestrictEqual);
  ExpectSteps(steps);
  EXPECT_EQ(k->indexKind, 2);
}

// Three projections whose modifiers move: DISTINCT and TOP are written ahead of the columns but
// act on rows that have already been projected or sorted.
TEST_F(QueryTest, ProjectionForms) {
  {  // select distinct a from t
    ImdbToken* a = Col(t_, 0);
    Words code;
    code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockProjection).W(kOpDistinctTuples).Op(a).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    // kOpDistinctTuples changes places with the projection, since duplicates can only be told once
    // the output columns are known.
    steps.From(t_, -1).S(kOpFromList).P(a).S(kOpProjectColumns).S(kOpDistinctTuples).S(kOpStop).W(0);
    ExpectSteps(steps);
  }
  {  // select count(distinct a) from t
    ImdbToken* a = Col(t_, 0);
    Words code;
    code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockProjection)
        .Op(a)
        .W(kOpDistinctTuples)
        .W(kOpCount)
        .W(kOpProjectColumns)
        .W(kBlockProjectionEnd)
        .W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    // A distinct aggregate needs two passes over its argument. The first list pushes a for
    // kOpDistinctTuples and the second pushes it again for kOpCount, each ending in its own
    // kOpStop. Both pushes share the token a, whose integer links them by the item number, 0 for
    // the first.
    steps.From(t_, -1).S(kOpFromList).S(kOpProjectExpressions).P(a).S(kOpDistinctTuples).S(kOpStop);
    steps.P(a).S(kOpCount).S(kOpStop).S(kOpStop).W(0);
    ExpectSteps(steps);
    EXPECT_EQ(a->integer, 0);  // the distinct item's number
  }
  {  // select top 10 a, b from t order by b: TOP cuts after the sort
    ImdbToken *a = Col(t_, 0), *b = Col(t_, 1), *ten = Int(10), *key = Col(t_, 1);
    Words code;
    code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockProjection)
        .W(kOpTop)
        .Op(ten)
        .Op(a)
        .W(kOpProjectColumns)
        .Op(b)
        .W(kOpProjectColumns)
        .W(kBlockProjectionEnd);
    code.W(kBlockOrderBy).Op(key).W(kBlockAscending).W(kBlockOrderByEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    // The columns are pushed in reverse, b and then a, and the two projection words of the input
    // become a single step. TOP has to follow the sort: cutting to ten rows earlier would keep ten
    // arbitrary rows and then sort those.
    steps.From(t_, -1).S(kOpFromList).P(b).P(a).S(kOpProjectColumns).P(key).S(kOpOrderBy).P(ten).S(kOpTop);
    steps.S(kOpStop).W(0);
    ExpectSteps(steps);
    EXPECT_FALSE(key->flags & kFlagDescending);
  }
}

// The grab step stands behind the projection, so the values are read out before their rows are
// taken. A computed item such as a + 1 is refused.
TEST_F(QueryTest, GrabIsOnlyForPlainColumnsAndTakesRowsLast) {
  {
    ImdbToken* a = Col(t_, 0);
    Words code;
    code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockGrab).Op(a).W(kOpProjectColumns).W(kBlockGrabEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    steps.From(t_, -1).S(kOpFromList).P(a).S(kOpProjectColumns).S(kOpGrab).S(kOpStop).W(0);
    ExpectSteps(steps);
    EXPECT_EQ(writeFlag_, 1u);  // GRAB takes rows out of their tables
  }
  Words code;
  code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockGrab).Op(Col(t_, 0)).Op(Int(1)).W(kOpAdd).W(kOpProjectColumns).W(kBlockGrabEnd).W(kOpStop);
  EXPECT_EQ(Compile(code), 0);
  EXPECT_EQ(error_, kErrGrabNotSimple);
}

// Grouping through the index on g walks the whole table, so it fits only when no condition has
// narrowed the rows. With a WHERE the compile falls back to kOpGroupBy.
TEST_F(QueryTest, GroupByUsesAnIndexOnlyWithoutWhereOverOneTable) {
  for (const bool where : {false, true}) {
    ImdbToken *g = Col(w_, 3), *item = Col(w_, 3);
    Words code;
    code.W(4);
    if (where) code.W(kBlockWhere).Op(Col(w_, 1)).Op(Int(1)).W(kOpGreater).W(kBlockWhereEnd);
    code.W(kBlockFrom).Op(TableRef(w_)).W(kBlockFromEnd);
    code.W(kBlockGroupBy).Op(g).W(kBlockGroupByEnd);
    code.W(kBlockProjection).Op(item).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    if (!where) {
      // The projection is nested in the grouping step: the first kOpStop ends the steps run for
      // the groups, the second ends the statement.
      steps.From(w_, -1).S(kOpFromList).P(g).S(kOpGroupByIndex).P(item).S(kOpProjectColumns).S(kOpStop).S(kOpStop).W(0);
      ExpectSteps(steps);
    } else {
      // The search covers the first 17 words of the area, header included. It shows that the
      // general step is present without fixing its exact position.
      const auto end = area_.begin() + 1 + 16;
      EXPECT_NE(std::find(area_.begin(), end, ImdbHandlerWord(kOpGroupBy)), end);
    }
  }
}

// HAVING runs on finished groups, where b has no single value unless an aggregate folds it. So
// sum(b) > 1 compiles, and b > 1 fails because the grouping is by a.
TEST_F(QueryTest, HavingNamesOnlyGroupColumnsOutsideAggregates) {
  {
    ImdbToken *a = Col(t_, 0), *b = Col(t_, 1), *one = Int(1), *item = Col(t_, 0);
    Words code;
    code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockGroupBy).Op(a).W(kBlockGroupByEnd).W(kBlockHaving).Op(b).W(kOpSum).Op(one).W(kOpGreater);
    code.W(kBlockHavingEnd).W(kBlockProjection).Op(item).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    // Two nested programs follow kOpGroupByHaving, first the condition and then the projection,
    // and each one is closed by kOpStop. Whoever reads them must keep this order.
    steps.From(t_, -1).S(kOpFromList).P(a).S(kOpGroupByHaving).P(b).S(kOpSum).P(one).S(kOpGreater).S(kOpStop);
    steps.P(item).S(kOpProjectColumns).S(kOpStop);
    ExpectSteps(steps);
  }
  Words code;
  code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockGroupBy).Op(Col(t_, 0)).W(kBlockGroupByEnd).W(kBlockHaving).Op(Col(t_, 1)).Op(Int(1));
  code.W(kOpGreater).W(kBlockHavingEnd);
  code.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  EXPECT_EQ(Compile(code), 0);
  EXPECT_EQ(error_, kErrNotInGroupBy);
}

// The number 2 names the second projected column. A text is neither a column nor a position and
// gives kErrOrderByKey, while the good case must leave the error at 0.
TEST_F(QueryTest, OrderByKeysAreColumnsOrPositions) {
  for (const bool text : {false, true}) {
    Words code;
    code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockProjection)
        .Op(Col(t_, 0))
        .W(kOpProjectColumns)
        .Op(Col(t_, 1))
        .W(kOpProjectColumns)
        .W(kBlockProjectionEnd);
    code.W(kBlockOrderBy).Op(text ? Text("x") : Int(2)).W(kBlockAscending).W(kBlockOrderByEnd).W(kOpStop);
    EXPECT_EQ(Compile(code), text ? 0 : 1);
    EXPECT_EQ(error_, text ? kErrOrderByKey : 0u);
  }
}

// The DELETE block names the table itself, so these statements carry no FROM block. Without a
// condition the table is emptied by one step and no row set is built. With a condition, the FROM
// steps and the restriction collect the rows for kOpDeleteRows.
TEST_F(QueryTest, DeleteWithAndWithoutWhere) {
  for (const bool where : {false, true}) {
    ImdbToken* table = TableRef(t_);
    ImdbToken *a = Col(t_, 0), *one = Int(1);
    Words code;
    code.W(4);
    if (where) code.W(kBlockWhere).Op(a).Op(one).W(kOpEqual).W(kBlockWhereEnd);
    code.W(kBlockDelete).Op(table).W(kBlockDeleteEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    if (where) steps.From(t_, -1).S(kOpFromList).P(a).P(one).S(kOpRestrictEqual);
    // The operand pushed here is the table object t_ and not the token that named it in the input.
    steps.P(t_).S(where ? kOpDeleteRows : kOpDeleteAll).S(kOpStop).W(0);
    ExpectSteps(steps);
    EXPECT_EQ(writeFlag_, 1u);
    EXPECT_EQ(locks_, std::vector<CImdbTable*>{t_});
  }
}

// The statement is written as set b = a + 1, a = 1. The constant assignment is moved to the front
// and sets its column in one step, while the computed one goes into a nested program run for the
// rows. As a result, the step that sets a comes before the steps that read it.
TEST_F(QueryTest, UpdateSetsConstantsFirstThenComputesPerRow) {
  ImdbToken *a = Col(t_, 0), *one = Int(1), *b = Col(t_, 1), *a2 = Col(t_, 0), *one2 = Int(1);
  Words code;
  code.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockUpdate).Op(b).Op(a2).Op(one2).W(kOpAdd).W(kOpEqual).Op(a).Op(one).W(kOpEqual).W(kBlockUpdateEnd);
  code.W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.From(t_, -1).S(kOpFromList).P(a).P(one).S(kOpSetColumn);
  // The nested program pushes its target b first, then works out a + 1, so that kOpSetColumn finds
  // the column below the value. Its own kOpStop comes before that of the statement.
  steps.S(kOpUpdateRowsEach).P(b).P(a2).P(one2).S(kOpAdd).S(kOpSetColumn).S(kOpStop).S(kOpStop).W(0);
  ExpectSteps(steps);
  EXPECT_EQ(writeFlag_, 1u);

  Words counter;
  counter.W(4).W(kBlockFrom).Op(TableRef(w_)).W(kBlockFromEnd);
  // Column 0 of w is the counter, whose values are numbered by the table, so assigning to it is an
  // error even when the value has the right type.
  counter.W(kBlockUpdate).Op(Col(w_, 0)).Op(Int(3)).W(kOpEqual).W(kBlockUpdateEnd).W(kOpStop);
  EXPECT_EQ(Compile(counter), 0);
  EXPECT_EQ(error_, kErrUpdateCounter);
}

// Storing 1.5 in an integer column keeps 1, and the literal is converted during the compile. In a
// comparison the fraction has to survive: cut to 1, the condition a = 1.5 would wrongly match rows
// where a is 1.
TEST_F(QueryTest, AssignmentsTruncateFractionsComparisonsKeepThem) {
  ImdbToken* value = Real(1.5);
  Words update;
  update.W(4).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  update.W(kBlockUpdate).Op(Col(t_, 0)).Op(value).W(kOpEqual).W(kBlockUpdateEnd).W(kOpStop);
  ASSERT_EQ(Compile(update), 1) << error_;
  EXPECT_EQ(value->code, kInteger);
  EXPECT_EQ(value->integer, 1);

  ImdbToken* a = Col(t_, 0);
  ImdbToken* fraction = Real(1.5);
  Words select;
  select.W(4).W(kBlockWhere).Op(a).Op(fraction).W(kOpEqual).W(kBlockWhereEnd);
  select.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  select.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(select), 1) << error_;
  EXPECT_EQ(fraction->code, kFloat);
  Words steps;
  // The two sides differ in class, so the term goes through the general predicate and not through
  // kOpRestrictEqual.
  steps.From(t_, -1).S(kOpFromList).S(kOpRestrictPredicate).P(a).P(fraction).S(kOpEqual).S(kOpStop);
  ExpectSteps(steps);
}

TEST_F(QueryTest, InsertValuesSkipsTheCounterAndChecksMandatoryColumns) {
  ImdbToken *five = Int(5), *x = Text("x"), *seven = Int(7), *null = Null();
  Words code;
  // No column list is given, so the values fill the columns from the first one after the counter:
  // 5 goes to column 1 and the last value, NULL, to column 4. The header is 0 because an insert of
  // plain values reads no table rows.
  code.W(0).W(kBlockInsert).Op(TableRef(w_)).W(kOpInsertRow).Op(five).Op(x).Op(seven).Op(null).W(kBlockValues);
  code.W(kBlockInsertEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.P(five).P(x).P(seven).P(null).P(w_).S(kOpInsertRow).S(kOpStop).W(0);
  ExpectSteps(steps);
  EXPECT_EQ(five->columnIndex, 1);
  EXPECT_EQ(null->columnIndex, 4);
  EXPECT_EQ(writeFlag_, 1u);
  EXPECT_EQ(locks_, std::vector<CImdbTable*>{w_});

  // One failing insert: the listed columns by number, the values, and the expected error. An error
  // of 1 is a marker here and means that some nonzero code is enough.
  struct Case {
    std::vector<int32_t> columns;
    std::vector<ImdbToken*> values;
    uint32_t error;
  };
  const Case cases[] = {
      {{2}, {Text("m")}, kErrMandatoryValue},      // n is NOT NULL and left out
      {{1}, {Null()}, kErrMandatoryValue},         // NULL for n
      {{1, 2}, {Int(1)}, kErrNotEnoughValues},     // fewer values than columns
      {{1}, {Int(1), Int(2)}, kErrTooManyValues},  // more values than columns
      {{0, 1}, {Int(1), Int(2)}, kErrInsertCounter}, {{1}, {Text("no")}, kErrIncompatibleValue},
      {{1, 4}, {Int(1), Text("not a date")}, 1},  // the date parser's code
  };
  for (const Case& c : cases) {
    Words insert;
    insert.W(0).W(kBlockInsert).Op(TableRef(w_));
    // Listed columns stand before kOpInsertRow and the values after it, which is how the two lists
    // are told apart.
    for (int32_t column : c.columns) insert.Op(Col(w_, column));
    insert.W(kOpInsertRow);
    for (ImdbToken* value : c.values) insert.Op(value);
    insert.W(kBlockValues).W(kBlockInsertEnd).W(kOpStop);
    EXPECT_EQ(Compile(insert), 0);
    if (c.error == 1) {
      EXPECT_NE(error_, 0u);
    } else {
      EXPECT_EQ(error_, c.error);
    }
  }
}

// The text is replaced in its own token by an integer marked as a date, so the rows are compared
// with a number and nothing is parsed again for each of them.
TEST_F(QueryTest, DateLiteralsAreParsedOnceAtCompileTime) {
  ImdbToken* literal = Text("12/31/2020");
  Words code;
  code.W(4).W(kBlockWhere).Op(Col(w_, 4)).Op(literal).W(kOpLess).W(kBlockWhereEnd);
  code.W(kBlockFrom).Op(TableRef(w_)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(w_, 1)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  EXPECT_EQ(literal->code, kInteger);
  EXPECT_EQ(literal->columnType, kTypeDate);
  EXPECT_GT(literal->integer, 0);
}

// Each condition is placed in the WHERE of the same select over t, so a difference in outcome
// comes from the condition alone. An expected error of 0 means that the statement must compile.
TEST_F(QueryTest, TypeCheckErrors) {
  struct Case {
    const char* what;
    Words condition;
    uint32_t error;
  };
  std::vector<Case> cases;
  // Builds a in (0, 1, ...) with the wanted number of values. The column is an operand too, so 254
  // values make 255 operands, and one more value is refused.
  auto in = [&](int values) {
    Words w;
    w.Op(Col(t_, 0));
    for (int i = 0; i < values; ++i) w.Op(Int(i));
    return w.W(kOpIn);
  };
  cases.push_back({"254 IN values", in(254), 0});
  cases.push_back({"255 IN values", in(255), kErrTooManyInValues});
  {
    ImdbToken* summed = Col(t_, 1);
    // The sum is marked by a flag on the column token, set by hand here, so the check has to look
    // at flags and not just at operator words.
    summed->flags |= kFlagSum;
    cases.push_back({"aggregate in WHERE", Words().Op(summed).Op(Int(1)).W(kOpGreater), kErrAggregateInWhere});
  }
  cases.push_back({"left() of an integer column",
                   Words().Op(Col(t_, 0)).Op(Int(3)).W(kOpLeft).Op(Text("x")).W(kOpEqual), kErrFunctionColumnType});
  cases.push_back({"left() with a text count",
                   Words().Op(Col(t_, 2)).Op(Text("3")).W(kOpLeft).Op(Text("x")).W(kOpEqual), kErrParameterType});
  cases.push_back(
      {"text too long for char(4)", Words().Op(Col(t_, 2)).Op(Text("abcde")).W(kOpEqual), kErrStringTruncated});
  cases.push_back(
      {"boolean arithmetic", Words().Op(Col(t_, 4)).Op(Int(1)).W(kOpAdd).Op(Int(1)).W(kOpEqual), kErrArithmeticBool});
  cases.push_back(
      {"text arithmetic", Words().Op(Col(t_, 2)).Op(Int(1)).W(kOpMul).Op(Int(1)).W(kOpEqual), kErrArithmeticText});
  cases.push_back(
      {"two incompatible columns", Words().Op(Col(t_, 0)).Op(Col(t_, 2)).W(kOpEqual), kErrIncompatibleColumns});
  cases.push_back({"text against integer", Words().Op(Col(t_, 0)).Op(Text("x")).W(kOpEqual), kErrIncompatibleValue});
  cases.push_back({"prepared against a constant", Words().Op(Int(1)).Op(Prepared()).W(kOpEqual), kErrConstPrepared});
  cases.push_back({"LIKE without a column", Words().Op(Text("a")).Op(Text("b")).W(kOpLike), kErrLikeNeedsColumn});
  for (Case& c : cases) {
    Words code;
    code.W(4).W(kBlockWhere);
    code.words.insert(code.words.end(), c.condition.words.begin(), c.condition.words.end());
    code.W(kBlockWhereEnd).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
    code.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
    // Cases share one fixture, so what is printed on failure is needed to tell which condition
    // broke.
    EXPECT_EQ(Compile(code), c.error ? 0 : 1) << c.what;
    EXPECT_EQ(error_, c.error) << c.what;
  }
}

// A placeholder has no type of its own and takes that of the column it is compared with, here
// kFloat. The token itself is registered, so a value filled in later reaches the compiled steps
// through the same pointer.
TEST_F(QueryTest, PreparedValuesTakeTheColumnClassAndAreRegistered) {
  ImdbToken* placeholder = Prepared();
  Words code;
  code.W(4).W(kBlockWhere).Op(Col(t_, 3)).Op(placeholder).W(kOpEqual).W(kBlockWhereEnd);
  code.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  EXPECT_EQ(placeholder->code, kFloat);
  ASSERT_EQ(db().preparedArguments.size(), 1u);
  EXPECT_EQ(db().preparedArguments[0], placeholder);
  // The next statement starts a list of its own.
  placeholder->code = 63;
  // The first compile turned the token into a kFloat, so its code was set again before the same
  // words are compiled a second time. The list must then hold one entry; two would mean that it
  // had kept the one from the previous statement.
  ASSERT_EQ(Compile(code), 1) << error_;
  EXPECT_EQ(db().preparedArguments.size(), 1u);
}

// The words of the subselect follow the main statement with a size word of their own, and the
// output mirrors this. Locks are gathered over both parts, since running the main part also reads
// u.
TEST_F(QueryTest, SubselectPartsFollowTheMainStatementAndAllTheirTablesAreLocked) {
  ImdbToken *a = Col(t_, 0), *sub = Subselect(1), *item = Col(t_, 0), *k = Col(u_, 0);
  Words code;
  code.W(4).W(kBlockWhere).Op(a).Op(sub).W(kOpIn).W(kBlockWhereEnd);
  code.W(kBlockFrom).Op(TableRef(t_, -1)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(item).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  code.W(4).W(kBlockFrom).Op(TableRef(u_, -2)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(k).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.From(t_, -1).S(kOpFromList).S(kOpRestrictPredicate).P(a).P(sub).S(kOpIn).S(kOpStop);
  // Where a single statement ends in 0, the size word of the next part stands here, and the 0
  // comes after the last part.
  steps.P(item).S(kOpProjectColumns).S(kOpStop).W(kRowPointerBytes);
  steps.From(u_, -2).S(kOpFromList).P(k).S(kOpProjectColumns).S(kOpStop).W(0);
  ExpectSteps(steps);
  const size_t header = 1 + 16;  // word 1 onwards: 16 words of the main part, then the header
  // The main part takes words 1 to 16, so the header of the subselect is word 17. The token points
  // straight into area_, which means that the pointer holds only as long as the area keeps its
  // storage.
  EXPECT_EQ(sub->object, &area_[header]);
  EXPECT_EQ(*static_cast<ImdbWord*>(sub->object), kRowPointerBytes);
  EXPECT_EQ(locks_, (std::vector<CImdbTable*>{t_, u_}));
}

// The table appears twice in FROM under different numbers but must be locked once, so the list is
// kept free of duplicates.
TEST_F(QueryTest, SelfJoinLocksItsTableOnce) {
  Words code;
  code.W(8).W(kBlockFrom).Op(TableRef(t_, -1)).Op(TableRef(t_, -2)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(t_, 0, 1)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  EXPECT_EQ(locks_, std::vector<CImdbTable*>{t_});
}

// Having the kept side first leaves one direction for the join step to handle. The tokens swap
// contents as in the mirrored comparison above, so the pushes still read uk, ta although uk now
// describes t.a.
TEST_F(QueryTest, RightOuterJoinTermsBecomeLeftOuterWithTheKeptColumnFirst) {
  // from t left join u on u.k = t.a: the analyzer keeps t with u.k =* t.a
  ImdbToken *uk = Col(u_, 0, 0), *ta = Col(t_, 0, 1);
  Words code;
  code.W(8).W(kBlockJoinOn).Op(uk).Op(ta).W(55).W(kBlockJoinConditionEnd).W(kBlockJoinOnEnd);
  code.W(kBlockFrom).Op(TableRef(t_, -1)).Op(TableRef(u_, -2)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(t_, 0, 1)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.From(u_, -2).From(t_, -1).S(kOpFromList).P(uk).P(ta).S(kOpEquiJoinTerm).S(kOpFinishJoin);
  ExpectSteps(steps);
  EXPECT_EQ(uk->table, t_);  // the kept column now stands first
  EXPECT_EQ(ta->table, u_);
  // The step itself does not tell an outer join from an inner one. The kind sits in the upper four
  // bits of joinFlags, hence the mask.
  EXPECT_EQ(ta->joinFlags & 0xF0, kJoinLeftOuter);
}

// The condition has to wait until kOpFinishJoin has added the rows of t without a partner, because
// those are the ones with a NULL in u.k. Applied to u before the join, it would no longer find
// them.
TEST_F(QueryTest, WhereBesideJoinOnFiltersTheJoinedRows) {
  // from t left join u on t.a = u.k where u.k = null
  ImdbToken *ta = Col(t_, 0, 1), *uk = Col(u_, 0, 0), *uk2 = Col(u_, 0, 0), *null = Null();
  Words code;
  code.W(8).W(kBlockWhere).Op(uk2).Op(null).W(kOpEqual).W(kBlockWhereEnd);
  code.W(kBlockJoinOn).Op(ta).Op(uk).W(61).W(kBlockJoinConditionEnd).W(kBlockJoinOnEnd);
  code.W(kBlockFrom).Op(TableRef(t_, -1)).Op(TableRef(u_, -2)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(t_, 0, 1)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.From(u_, -2).From(t_, -1).S(kOpFromList).P(ta).P(uk).S(kOpEquiJoinTerm).S(kOpFinishJoin);
  steps.S(kOpFilterTuples).P(uk2).P(null).S(kOpEqual).S(kOpStop);
  ExpectSteps(steps);
}

// NOT is postfix and applies to the result just before it, be it a whole OR group or one
// comparison. Even the single term a = 3 loses its direct restriction and runs as a predicate,
// with kOpNot behind the comparison.
TEST_F(QueryTest, NotNegatesATermAndAParenthesisedGroup) {
  ImdbToken *a = Col(t_, 0), *one = Int(1), *b = Col(t_, 1), *two = Int(2);
  Words code;
  code.W(4).W(kBlockWhere).Op(a).Op(one).W(kOpEqual).Op(b).Op(two).W(kOpEqual).W(kOpOr).W(kOpNot);
  code.W(kBlockWhereEnd).W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  Words steps;
  steps.From(t_, -1).S(kOpFromList).S(kOpRestrictPredicate);
  steps.P(a).P(one).S(kOpEqual).P(b).P(two).S(kOpEqual).S(kOpOr).S(kOpNot).S(kOpStop);
  ExpectSteps(steps);

  ImdbToken *a2 = Col(t_, 0), *three = Int(3);
  Words term;
  term.W(4).W(kBlockWhere).Op(a2).Op(three).W(kOpEqual).W(kOpNot).W(kBlockWhereEnd);
  term.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  term.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(term), 1) << error_;
  Words negated;
  negated.From(t_, -1).S(kOpFromList).S(kOpRestrictPredicate).P(a2).P(three).S(kOpEqual).S(kOpNot).S(kOpStop);
  ExpectSteps(negated);
}

// Taken literally, e = NOT NULL would also hold for rows where e is false, and the delete would
// remove them. The operand is therefore turned into the boolean 1.
TEST_F(QueryTest, BareBooleanColumnIsTestedForTrue) {
  // delete from t where e: the analyzer wrote e = NOT NULL
  ImdbToken* e = Col(t_, 4);
  e->flags |= kFlagName;
  ImdbToken* null = Null(1);
  Words code;
  code.W(4).W(kBlockWhere).Op(e).Op(null).W(kOpEqual).W(kBlockWhereEnd);
  code.W(kBlockDelete).Op(TableRef(t_)).W(kBlockDeleteEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  EXPECT_EQ(null->code, kBoolean);
  EXPECT_EQ(null->integer, 1);
}

// Here the input has no second operand at all, so the compile has to supply one for each of the
// two columns, including the one under NOT.
TEST_F(QueryTest, BooleanColumnStandingAloneIsComparedWithTrue) {
  // select a from t where (e) or not (e)
  ImdbToken *e = Col(t_, 4), *e2 = Col(t_, 4);
  Words code;
  code.W(4).W(kBlockWhere).Op(e).Op(e2).W(kOpNot).W(kOpOr).W(kBlockWhereEnd);
  code.W(kBlockFrom).Op(TableRef(t_)).W(kBlockFromEnd);
  code.W(kBlockProjection).Op(Col(t_, 0)).W(kOpProjectColumns).W(kBlockProjectionEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  ASSERT_GT(area_.size(), 12u);
  // Words 1 to 5 are the FROM steps. Words 7 to 11 push e and a true value and compare them, 12 to
  // 16 do the same for e2, and NOT and OR follow at 17 and 18. The true tokens are made by the
  // compile, so the test reaches them through the area.
  EXPECT_EQ(area_[6], ImdbHandlerWord(kOpRestrictPredicate));
  EXPECT_EQ(area_[7], ImdbHandlerWord(kOpPush));
  EXPECT_EQ(area_[8], reinterpret_cast<ImdbWord>(e));
  const auto* truth = reinterpret_cast<const ImdbToken*>(area_[10]);
  EXPECT_EQ(truth->code, kBoolean);
  EXPECT_EQ(truth->integer, 1);
  EXPECT_EQ(area_[11], ImdbHandlerWord(kOpEqual));
  EXPECT_EQ(area_[13], reinterpret_cast<ImdbWord>(e2));
  EXPECT_EQ(area_[16], ImdbHandlerWord(kOpEqual));
  EXPECT_EQ(area_[17], ImdbHandlerWord(kOpNot));
  EXPECT_EQ(area_[18], ImdbHandlerWord(kOpOr));
}

// A load changes its table, so the write flag is set and the table locked even though no FROM
// block names it.
TEST_F(QueryTest, LoadLocksAndWritesItsTable) {
  ImdbToken *file = Text("a.txt"), *table = TableRef(t_, 0);
  Words code;
  code.W(0).W(kBlockLoad).Op(file).Op(table).W(kOpLoad).W(kBlockFileEnd).W(kOpStop);
  ASSERT_EQ(Compile(code), 1) << error_;
  ASSERT_GT(area_.size(), 7u);
  EXPECT_EQ(area_[1], ImdbHandlerWord(kOpPush));
  EXPECT_EQ(area_[2], reinterpret_cast<ImdbWord>(file));
  // The table goes by its name, as a text.
  const auto* name = reinterpret_cast<const ImdbToken*>(area_[4]);
  EXPECT_EQ(name->code, kString);
  EXPECT_EQ(std::string(name->text, static_cast<size_t>(name->length)), "T");
  EXPECT_EQ(area_[5], ImdbHandlerWord(kOpLoad));
  EXPECT_EQ(writeFlag_, 1u);
  EXPECT_EQ(locks_, std::vector<CImdbTable*>{t_});
}

// Unlike the plain load, the XML steps receive the table token as it is. Operand order follows the
// statement: file then table for a load, table then file for a save. Both lock the table, but a
// save only reads and leaves the write flag at 0.
TEST_F(QueryTest, XmlLoadAndSavePushTheirTableOperand) {
  for (const bool load : {true, false}) {
    ImdbToken *file = Text("a.xml"), *table = TableRef(t_, 0);
    Words code;
    code.W(0).W(load ? kBlockXmlLoad : kBlockXmlSave);
    if (load) {
      code.Op(file).Op(table).W(kOpXmlLoad);
    } else {
      code.Op(table).Op(file).W(kOpXmlSave);
    }
    code.W(kBlockFileEnd).W(kOpStop);
    ASSERT_EQ(Compile(code), 1) << error_;
    Words steps;
    if (load) {
      steps.P(file).P(table).S(kOpXmlLoad);
    } else {
      steps.P(table).P(file).S(kOpXmlSave);
    }
    steps.S(kOpStop).W(0);
    ExpectSteps(steps);
    EXPECT_EQ(writeFlag_, load ? 1u : 0u);
    EXPECT_EQ(locks_, std::vector<CImdbTable*>{t_});
  }
}

// The 256th push and the 256th pop must fail with their own error codes. The stack stores plain
// pointers, so the test object itself serves as the item.
TEST_F(QueryTest, BuilderStackHoldsAtMost255Entries) {
  for (int i = 0; i < 255; ++i) ASSERT_EQ(query_.PushItem(this), 1);
  EXPECT_EQ(query_.PushItem(this), 0);
  EXPECT_EQ(query_.Error(), kErrOptimizerStackOverflow);
  for (int i = 0; i < 255; ++i) ASSERT_NE(query_.PopItem(), nullptr);
  EXPECT_EQ(query_.PopItem(), nullptr);
  EXPECT_EQ(query_.Error(), kErrOptimizerStackUnderflow);
}

// Texts order like words, with "ab" before the longer "abc". Booleans can be tested for equality
// but have no order, and operands of different classes, such as 1 and '1', are not compared at
// all; in both cases the call returns 0.
TEST_F(QueryTest, ConstantTermsCompareByClass) {
  struct Case {
    ImdbToken* left;
    ImdbToken* right;
    uint32_t op;
    int result;
    int ok;
  };
  const Case cases[] = {
      {Text("ab"), Text("ab"), kOpEqual, 1, 1},     {Text("ab"), Text("abc"), kOpLess, 1, 1},
      {Int(3), Int(2), kOpGreater, 1, 1},           {Real(1.5), Real(1.5), kOpNotEqual, 0, 1},
      {Bool(true), Bool(false), kOpNotEqual, 1, 1}, {Bool(true), Bool(false), kOpLess, 0, 0},
      {Int(1), Text("1"), kOpEqual, 0, 0},
  };
  for (const Case& c : cases) {
    Words words;
    words.Op(c.left).Op(c.right).W(c.op);
    ImdbTerm term;
    // The term is a range whose last pointer is the operator word itself, not one past the end.
    // The words vector must outlive the term because the term just points into it.
    term.first = words.words.data();
    term.last = &words.words.back();
    int result = -1;
    EXPECT_EQ(query_.EvalConstTerm(term, &result), c.ok);
    if (c.ok) {
      EXPECT_EQ(result, c.result);
    }
  }
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
