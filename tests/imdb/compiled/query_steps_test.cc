/*
 * Runs hand-assembled step lists over two small tables and compares the rows that come out with
 * rows worked out from the data in SetUp. A list is written in the order of execution: the FROM
 * list, then restrictions, joins or grouping, then the projection, then ordering, top or distinct,
 * and a closing stop. Operands are pushed before the step that pops them, which is why several
 * helpers write them last to first. Run leaves its outcome in result_ and error_, and Result turns
 * the set into text, sorted unless a test is about row order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imdb/imdb_fixture.h"
#include "step_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using imdb::test::IndexKind;
using test::StepList;
using Rows = std::vector<std::string>;

// t: id (unique), grp (multi-value index), name, score; u: k, v.
class QueryStepTest : public test::StepTest {
 protected:
  void SetUp() override {
    StepTest::SetUp();
    t_ = imdb::test::MakeTable(db(), false, "t",
                               {{"id", kTypeInt, 0, IndexKind::kUnique},
                                {"grp", kTypeInt, 0, IndexKind::kMulti},
                                {"name", kTypeVarchar, 20},
                                {"score", kTypeDouble}});
    u_ = imdb::test::MakeTable(db(), false, "u", {{"k", kTypeInt}, {"v", kTypeVarchar, 20}});
    struct T {
      int64_t id, grp;
      const char* name;
      double score;
      bool nullScore;
    };
    // The expected rows in the tests rest on this data: grp 1 and 2 hold two rows each and grp 3
    // one, and row 3 has the only NULL score.
    for (const T& r : {T{1, 1, "a", 1.5, false}, T{2, 1, "b", 2.5, false}, T{3, 2, "c", 0, true},
                       T{4, 2, "d", 4.0, false}, T{5, 3, "e", 5.0, false}}) {
      // A length of 0 stores the score as NULL, so the 0 given as row 3's value is never seen.
      Row(t_, {{&r.id, 8, 0}, {&r.grp, 8, 0}, {r.name, 1, 0}, {&r.score, r.nullScore ? 0u : 8u, 0}});
    }
    struct U {
      int64_t k;
      const char* v;
    };
    // Against t.id, k = 2 matches twice, 4 once and 9 not at all, while ids 1, 3 and 5 find no
    // partner. Joins thus show repeated matches and unmatched rows on both sides.
    for (const U& r : {U{2, "x"}, U{2, "y"}, U{4, "z"}, U{9, "w"}}) Row(u_, {{&r.k, 8, 0}, {r.v, 1, 0}});
  }

  // FROM: the tables of positions 0, 1, ... with themselves as aliases.
  StepList& From(StepList& list, std::vector<CImdbTable*> tables) {
    list.Tables(static_cast<uint32_t>(tables.size())).PushWord(0);
    // Pairs of table and alias are pushed from the last position to the first, so that position 0
    // pops first; the empty entry pushed before them ends the popping.
    for (size_t p = tables.size(); p-- > 0;)
      list.PushWord(reinterpret_cast<ImdbWord>(tables[p])).PushWord(static_cast<ImdbWord>(p));
    return list.Op(kOpFromList);
  }
  // Pushes the operands of a popping step: the empty entry, then the items
  // from the last to the first, so that the first pops first.
  StepList& Items(StepList& list, std::vector<const ImdbToken*> items) {
    list.PushWord(0);
    for (size_t i = items.size(); i-- > 0;) list.Push(items[i]);
    return list;
  }
  // Pushes the empty entry and then the operands as written, for steps that
  // pop down to their first operand.
  StepList& Pushed(StepList& list, std::vector<const ImdbToken*> operands) {
    list.PushWord(0);
    for (const ImdbToken* operand : operands) list.Push(operand);
    return list;
  }
  // SELECT of expressions: the projection block leaves `items`.
  StepList& Project(StepList& list, const std::function<void(StepList&)>& block) {
    // The block stands between two stops. It must push the empty entry first and then its columns
    // from last to first: what it pushes last becomes column 0.
    list.Op(kOpProjectExpressions).Stop();
    block(list);
    return list.Stop();
  }

  // The default positions fit From(list, {t_, u_}). Where u stands alone it is at position 0, so
  // such lists call Column(u_, c, 0) instead of U(c).
  ImdbToken* T(uint32_t c, int32_t p = 0) { return Column(t_, c, p); }
  ImdbToken* U(uint32_t c, int32_t p = 1) { return Column(u_, c, p); }

  // The result, one text per row, values joined by '|'.
  Rows Result(bool sorted = true) {
    Rows rows;
    // No result set reads the same as a set without rows; a test that must tell them apart looks
    // at result_ itself.
    if (!result_) return rows;
    for (void* m = result_->first; m; m = CImdbCursor::Next(m)) {
      std::string line;
      for (uint32_t c = 0; c < result_->columnCount; ++c) {
        ImdbToken v{};
        result_->Read(m, c, &v);
        if (c) line += '|';
        char buffer[64];
        switch (v.kind) {
          case kValueNull:
            line += "NULL";
            break;
          case kValueText:
            line.append(v.text, static_cast<size_t>(v.length));
            break;
          case kValueDouble:
            // %g drops trailing zeros, so a score of 4.0 is expected as "4" and an average of 3.6
            // as "3.6".
            std::snprintf(buffer, sizeof buffer, "%g", v.real);
            line += buffer;
            break;
          default:
            line += std::to_string(v.integer);
            break;
        }
      }
      rows.push_back(line);
    }
    // The order is that of the text, not of the values: digits come before 'N', so "NULL|w" stands
    // behind "5|NULL". Expected lists must be written in this order.
    if (sorted) std::sort(rows.begin(), rows.end());
    return rows;
  }

  CImdbTable* t_ = nullptr;
  CImdbTable* u_ = nullptr;
};

TEST_F(QueryStepTest, AFailedRunHandsOutItsPartialSet) {
  StepList list;
  From(list, {t_});
  Items(list, {T(0)}).Op(kOpProjectColumns);
  // Position 7 lies past the one projected column, so ordering fails after the projection has
  // already made its five rows.
  Items(list, {Int(7)}).Op(kOpOrderBy).Stop();
  EXPECT_EQ(Run(list), 0);
  EXPECT_EQ(error_, kErrorOrderPosition);
  // The join set made so far comes back, for the caller to release.
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(result_->count, 5u);
}

TEST_F(QueryStepTest, AKeepLeftTermOnOneSetKeepsOneNullExtendedMemberPerUnmatchedLeftRow) {
  // Two keep-left terms over t and u: the first joins them (t.id = u.k), the
  // second filters that set (t.grp = u.k), where no member matches: each t
  // row keeps one member, with u's NULL row, and the other members go.
  StepList list;
  From(list, {t_, u_});
  // The mark sits on the right operand of a term. Each term gets a token of its own, as both are
  // marked and placed separately in the list.
  ImdbToken* first = U(0);
  first->joinFlags = 0x10;
  ImdbToken* second = U(0);
  second->joinFlags = 0x10;
  // Terms follow the plan step with a stop before each and after the last, and a zero word ends
  // the list. After the first term id 2 has two members, x and y; its grp 1 differs from their k
  // 2, so both go and a single 2|NULL stays.
  list.Op(kOpPlanJoins).Stop().Push(T(0)).Push(first).Op(kOpEqual);
  list.Stop().Push(T(1)).Push(second).Op(kOpEqual).Stop().Word(0);
  list.Op(kOpFinishJoin);
  Items(list, {T(0), U(1)}).Op(kOpProjectColumns).Stop();
  ASSERT_EQ(Run(list), 1) << error_;
  EXPECT_EQ(Result(), (Rows{"1|NULL", "2|NULL", "3|NULL", "4|NULL", "5|NULL"}));
}

TEST_F(QueryStepTest, FromListFillsPositionsInPopOrder) {
  StepList list;
  From(list, {t_, u_, t_}).Stop();
  ASSERT_EQ(Run(list), 1);
  // t takes positions 0 and 2: a table named twice counts once for each place.
  EXPECT_EQ(engine_.tableCount, 3u);
}

TEST_F(QueryStepTest, RestrictionsFillAndNarrowCandidatesThroughIndexesAndScans) {
  struct Case {
    const char* name;
    // Appends the steps between the FROM list and the projection of id. A comparison takes the
    // column first and then the value.
    std::function<void(StepList&)> restrict;
    Rows ids;
  };
  // Some rules fixed here: a real operand is not rounded to the integer column (id = 2.5 finds
  // nothing, id < 2.5 finds 1 and 2); Null(0) and Null(1) with the equal step mean IS NULL and IS
  // NOT NULL; brackets in a LIKE pattern are no character set; BETWEEN takes its bounds in either
  // order, so 4 and 2 give 2 to 4; NOT BETWEEN drops the NULL score as well as the values inside.
  const Case cases[] = {
      {"id > 1 and id < 5",
       [&](StepList& l) {
         // The first restriction leaves 2 to 5 and the second narrows that to 2, 3 and 4, instead
         // of starting again from the whole table.
         l.Push(T(0)).Push(Int(1)).Op(kOpRestrictGreater).Push(T(0)).Push(Int(5)).Op(kOpRestrictLess);
       },
       {"2", "3", "4"}},
      {"id = 3 (unique index)", [&](StepList& l) { l.Push(T(0)).Push(Int(3)).Op(kOpRestrictEqual); }, {"3"}},
      {"id = 2.5", [&](StepList& l) { l.Push(T(0)).Push(Real(2.5)).Op(kOpRestrictEqual); }, {}},
      {"id < 2.5", [&](StepList& l) { l.Push(T(0)).Push(Real(2.5)).Op(kOpRestrictLess); }, {"1", "2"}},
      {"score is null", [&](StepList& l) { l.Push(T(3)).Push(Null(0)).Op(kOpRestrictEqual); }, {"3"}},
      {"score is not null",
       [&](StepList& l) { l.Push(T(3)).Push(Null(1)).Op(kOpRestrictEqual); },
       {"1", "2", "4", "5"}},
      {"score < NULL", [&](StepList& l) { l.Push(T(3)).Push(Null()).Op(kOpRestrictLess); }, {}},
      {"grp in (2, 1, 2) (multi index)",
       [&](StepList& l) {
         // The value 2 is listed twice, yet ids 3 and 4 must come out once.
         Pushed(l, {T(1), Int(2), Int(1), Int(2)}).Op(kOpRestrictIn);
       },
       {"1", "2", "3", "4"}},
      {"id not in (1, NULL)",
       [&](StepList& l) {
         // The NULL in the list rules out no row: only id 1 is dropped. Standard SQL would return
         // nothing here.
         Pushed(l, {T(0), Int(1), Null()}).Op(kOpRestrictNotIn);
       },
       {"2", "3", "4", "5"}},
      {"name like 'b%' or not", [&](StepList& l) { l.Push(T(2)).Push(Text("[bc]")).Op(kOpRestrictLike); }, {}},
      {"name not like 'a%'",
       [&](StepList& l) { l.Push(T(2)).Push(Text("a%")).Op(kOpRestrictNotLike); },
       {"2", "3", "4", "5"}},
      {"id between 4 and 2",
       [&](StepList& l) { l.Push(T(0)).Push(Int(4)).Push(Int(2)).Op(kOpRestrictBetween); },
       {"2", "3", "4"}},
      {"score not between 1 and 4",
       [&](StepList& l) { l.Push(T(3)).Push(Int(1)).Push(Int(4)).Op(kOpRestrictNotBetween); },
       {"5"}},
      {"predicate id * 2 = 8",
       [&](StepList& l) {
         // The predicate is an expression run up to its own stop; of the doubled ids 2, 4, 6, 8
         // and 10 only that of row 4 equals 8.
         l.Op(kOpRestrictPredicate).Push(T(0)).Push(Int(2)).Op(kOpMul).Push(Int(8)).Op(kOpEqual).Stop();
       },
       {"4"}},
  };
  for (const Case& c : cases) {
    StepList list;
    From(list, {t_});
    c.restrict(list);
    Items(list, {T(0)}).Op(kOpProjectColumns).Stop();
    // EXPECT with the case name, not ASSERT, so that the remaining cases still run after a
    // failure.
    EXPECT_EQ(Run(list), 1) << c.name;
    EXPECT_EQ(Result(), c.ids) << c.name;
  }
}

TEST_F(QueryStepTest, AnEmptyCandidateListSkipsTheFollowingPredicateAndEmptiesTheJoin) {
  StepList list;
  From(list, {t_, u_});
  // No row has id 99, so t has no candidates left. The predicate after it would accept row 1 on
  // its own and must not bring it back, and u's four rows must not appear without a partner.
  list.Push(T(0)).Push(Int(99)).Op(kOpRestrictEqual);
  list.Op(kOpRestrictPredicate).Push(T(0)).Push(Int(1)).Op(kOpEqual).Stop();
  Items(list, {T(0), U(0)}).Op(kOpProjectColumns).Stop();
  ASSERT_EQ(Run(list), 1);
  EXPECT_TRUE(Result().empty());
  EXPECT_EQ(result_->count, 0u);
}

TEST_F(QueryStepTest, JoinTermsOfEveryKindKeepTheRightRows) {
  // Joins t.id with u.k. `marks` go on the right operand of the equality, and `swapped` puts u on
  // the left to show that the sides of an inner join may be exchanged.
  auto join = [&](uint32_t marks, bool swapped) {
    StepList list;
    From(list, {t_, u_});
    ImdbToken* a = swapped ? U(0) : T(0);
    ImdbToken* b = swapped ? T(0) : U(0);
    b->joinFlags = marks;
    list.Op(kOpPlanJoins).Stop().Push(a).Push(b).Op(kOpEqual).Stop().Word(0);
    list.Op(kOpFinishJoin);
    Items(list, {T(0), U(1)}).Op(kOpProjectColumns).Stop();
    EXPECT_EQ(Run(list), 1);
    return Result();
  };
  const Rows inner = {"2|x", "2|y", "4|z"};
  EXPECT_EQ(join(0, false), inner);
  EXPECT_EQ(join(0, true), inner);
  // As the expected rows show, with t on the left 0x10 keeps the unmatched rows 1, 3 and 5 of t,
  // 0x20 keeps u's unmatched row w, and 0x50 keeps both.
  EXPECT_EQ(join(0x10, false), (Rows{"1|NULL", "2|x", "2|y", "3|NULL", "4|z", "5|NULL"}));
  EXPECT_EQ(join(0x20, false), (Rows{"2|x", "2|y", "4|z", "NULL|w"}));
  EXPECT_EQ(join(0x50, false), (Rows{"1|NULL", "2|x", "2|y", "3|NULL", "4|z", "5|NULL", "NULL|w"}));
}

TEST_F(QueryStepTest, EvaluatedAndFilteredJoinsAgreeWithTheEquiJoin) {
  StepList evaluated;
  From(evaluated, {t_, u_});
  // A term that is no equality, tested on pairs of rows. Id 1 is below all four k values, ids 2
  // and 3 below 4 and 9, ids 4 and 5 below 9 only: 4 + 2 + 2 + 1 + 1 = 10 rows. "1|2" appears
  // twice because k = 2 does.
  evaluated.Op(kOpEvaluatedJoinTerm).Push(T(0)).Push(U(0)).Op(kOpLess).Stop();
  Items(evaluated, {T(0), U(0)}).Op(kOpProjectColumns).Stop();
  ASSERT_EQ(Run(evaluated), 1);
  EXPECT_EQ(Result(), (Rows{"1|2", "1|2", "1|4", "1|9", "2|4", "2|9", "3|4", "3|9", "4|9", "5|9"}));

  StepList filtered;
  From(filtered, {t_, u_});
  // No join term comes first, so the filter decides among the 5 * 4 = 20 pairs of both tables and
  // must leave the three rows of the inner join. The scan predicate below has to give the same.
  filtered.Op(kOpFilterTuples).Push(T(0)).Push(U(0)).Op(kOpEqual).Stop();
  Items(filtered, {T(0), U(1)}).Op(kOpProjectColumns).Stop();
  ASSERT_EQ(Run(filtered), 1);
  EXPECT_EQ(Result(), (Rows{"2|x", "2|y", "4|z"}));

  StepList scanned;
  From(scanned, {t_, u_});
  scanned.Op(kOpScanPredicate).Push(T(0)).Push(U(0)).Op(kOpEqual).Stop();
  Items(scanned, {T(0), U(1)}).Op(kOpProjectColumns).Stop();
  ASSERT_EQ(Run(scanned), 1);
  EXPECT_EQ(Result(), (Rows{"2|x", "2|y", "4|z"}));

  StepList none;
  From(none, {t_, u_});
  // A constant condition names no table. The run still succeeds and hands out a set, with no rows
  // in it.
  none.Op(kOpFilterTuples).Push(Bool(false)).Stop();
  Items(none, {T(0)}).Op(kOpProjectColumns).Stop();
  ASSERT_EQ(Run(none), 1);
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(result_->count, 0u);
}

TEST_F(QueryStepTest, LargeJoinsHashAndGiveWhatNestedLoopsGive) {
  CImdbTable* a = imdb::test::MakeTable(db(), false, "big_a", {{"x", kTypeInt}});
  CImdbTable* b = imdb::test::MakeTable(db(), false, "big_b", {{"y", kTypeDouble}});
  for (int64_t i = 0; i < 3000; ++i) {
    const int64_t x = i % 700;
    // An integer column is joined with a double one, so equal values must meet across the two
    // types. The second table gets only the rows for i < 200, with y from 0 to 199.
    const double y = static_cast<double>(i % 1000);
    Row(a, {{&x, 8, 0}});
    if (i < 200) Row(b, {{&y, 8, 0}});
  }
  StepList list;
  From(list, {a, b});
  // Takes away the 200 rows with x from 650 to 699 (50 in each of four full rounds) and leaves
  // 2800. None of those had a partner, so the expected count is untouched.
  list.Push(Column(a, 0, 0)).Push(Int(650)).Op(kOpRestrictLess);
  list.Op(kOpPlanJoins).Stop().Push(Column(a, 0, 0)).Push(Column(b, 0, 1)).Op(kOpEqual).Stop().Word(0);
  list.Op(kOpFinishJoin);
  Items(list, {Column(a, 0, 0)}).Op(kOpProjectColumns).Stop();
  ASSERT_EQ(Run(list), 1);
  // x in 0..199 appears 5 times (i < 3000 by 700: 0..199 five times), each once in b.
  size_t expected = 0;
  // Counted from the data and not through the join: 5 * 200 = 1000.
  for (int64_t i = 0; i < 3000; ++i) expected += (i % 700) < 200 ? 1 : 0;
  EXPECT_EQ(result_->count, expected);
}

TEST_F(QueryStepTest, ProjectionNamesComputedColumnsAndAggregatesFoldEachOnItsOwn) {
  StepList list;
  From(list, {t_});
  Project(list, [&](StepList& l) {
    l.PushWord(0);
    // Pushed first, so it becomes the second column; having no name of its own it is called after
    // its place, counted from 1.
    l.Push(T(3)).Push(Int(2)).Op(kOpMul);  // col2
    l.Push(T(2));
  });
  list.Stop();
  ASSERT_EQ(Run(list), 1);
  EXPECT_STREQ(result_->columnName[0].data(), "name");
  EXPECT_STREQ(result_->columnName[1].data(), "col2");
  // Here NULL times 2 stays NULL, unlike the sum inside the average further down.
  EXPECT_EQ(Result(), (Rows{"a|3", "b|5", "c|NULL", "d|8", "e|10"}));
  // The cursor's reading interface walks the same rows by place.
  ASSERT_EQ(result_->RowCount(), 5u);
  ASSERT_EQ(result_->ColumnCount(), 2u);
  uint32_t length = 0;
  // Rows and columns are counted from 0, so place 3 is the fourth row, "d".
  const char* bytes = result_->Bytes(3, 0, &length);
  EXPECT_EQ(std::string(bytes, length), "d");
  // Bytes serves text columns; for the computed double it answers null, and Value has to be used.
  EXPECT_EQ(result_->Bytes(3, 1, &length), nullptr);
  EXPECT_EQ(result_->Value(3, 1).kind, kValueDouble);
  EXPECT_EQ(result_->Value(3, 1).real, 8.0);
  EXPECT_EQ(result_->Value(2, 1).kind, kValueNull);
  // Five rows end at place 4. Beyond that RowAt gives null and Value gives a NULL value, so
  // neither call needs a bounds check before it.
  EXPECT_EQ(result_->RowAt(5), nullptr);
  EXPECT_EQ(result_->Value(9, 0).kind, kValueNull);

  StepList aggregates;
  From(aggregates, {t_});
  Project(aggregates, [&](StepList& l) {
    l.PushWord(0);
    l.Push(T(3)).Op(kOpMax);
    // The terms are 2.5 + 3.5 + 1 + 5 + 6 = 18 over five rows, which is 3.6; leaving row 3 out
    // would give 17 / 4 = 4.25.
    l.Push(T(3)).Push(Int(1)).Op(kOpAdd).Op(kOpAvg);  // a NULL score adds 1 alone
    l.Push(T(0)).Op(kOpMin);
    l.Push(T(3)).Op(kOpSum);
    // Count of a column skips NULL and gives 4, while count of the table token below counts rows
    // and gives 5.
    l.Push(T(3)).Op(kOpCount);
    l.Push(Table(t_)).Op(kOpCount);
  });
  aggregates.Stop();
  ASSERT_EQ(Run(aggregates), 1);
  // count(*), count(score), sum(score), min(id), avg(score + 1), max(score)
  EXPECT_EQ(Result(), (Rows{"5|4|13|1|3.6|5"}));

  StepList empty;
  From(empty, {t_});
  empty.Push(T(0)).Push(Int(99)).Op(kOpRestrictEqual);
  // A plain column stands beside the count. With no input rows this makes no row at all, not one
  // with a count of 0.
  Project(empty, [&](StepList& l) { l.PushWord(0).Push(Table(t_)).Op(kOpCount).Push(T(2)); });
  empty.Stop();
  ASSERT_EQ(Run(empty), 1);
  EXPECT_TRUE(Result().empty());
  // An empty result still names its columns.
  ASSERT_EQ(result_->columnCount, 2u);
  EXPECT_STREQ(result_->columnName[0].data(), "name");
  EXPECT_STREQ(result_->columnName[1].data(), "col2");
}

TEST_F(QueryStepTest, MinAndMaxOfOnlyNullsAreNull) {
  StepList list;
  From(list, {t_});
  // Row 3 alone remains, and its score is NULL. Sum, pushed last and so column 0, gives 0 for it,
  // while min and max give NULL.
  list.Push(T(0)).Push(Int(3)).Op(kOpRestrictEqual);
  Project(list, [&](StepList& l) { l.PushWord(0).Push(T(3)).Op(kOpMax).Push(T(3)).Op(kOpMin).Push(T(3)).Op(kOpSum); });
  list.Stop();
  ASSERT_EQ(Run(list), 1);
  EXPECT_EQ(Result(), (Rows{"0|NULL|NULL"}));
}

TEST_F(QueryStepTest, GroupingHavingOrderTopAndDistinct) {
  auto grouped = [&](bool having) {
    StepList list;
    From(list, {t_});
    // Makes the join set before the grouping, so the groups are formed from its members; the next
    // test compares this with grouping the table's rows directly.
    list.Op(kOpFinishJoin);
    Items(list, {T(1)}).Op(having ? kOpGroupByHaving : kOpGroupBy);
    // The HAVING condition follows its step directly and ends at its own stop; grp > 1 removes the
    // group 1.
    if (having) list.Push(T(1)).Push(Int(1)).Op(kOpGreater).Stop();
    Project(list, [&](StepList& l) { l.PushWord(0).Push(Table(t_)).Op(kOpCount).Push(T(1)); });
    list.Stop();
    // ORDER BY 1 DESC
    ImdbToken* first = Int(1);
    // Flag 0x2 on an ordering item makes it descending.
    first->flags = 0x2;
    Items(list, {first}).Op(kOpOrderBy).Stop();
    EXPECT_EQ(Run(list), 1);
    return Result(false);
  };
  EXPECT_EQ(grouped(false), (Rows{"3|1", "2|2", "1|2"}));
  EXPECT_EQ(grouped(true), (Rows{"3|1", "2|2"}));

  StepList ordered;
  From(ordered, {t_});
  Items(ordered, {T(3), T(0)}).Op(kOpProjectColumns);
  Items(ordered, {T(3)}).Op(kOpOrderBy);
  // An integer operand of the top step is a number of rows. NULL scores sort last, so the row cut
  // off from the five is row 3.
  ordered.Push(Int(4)).Op(kOpTop).Stop();
  ASSERT_EQ(Run(ordered), 1);
  EXPECT_EQ(Result(false), (Rows{"1.5|1", "2.5|2", "4|4", "5|5"}));

  ImdbToken* descending = T(3);
  descending->flags = 0x2;
  StepList nullsLast;
  From(nullsLast, {t_});
  Items(nullsLast, {T(3)}).Op(kOpProjectColumns);
  Items(nullsLast, {descending}).Op(kOpOrderBy);
  // A real operand is a percentage: 50 percent of five rows is 2.5, cut to 2. NULL stays last in
  // descending order too, or it would take one of the two places.
  nullsLast.Push(Real(50.0)).Op(kOpTop).Stop();
  ASSERT_EQ(Run(nullsLast), 1);
  EXPECT_EQ(Result(false), (Rows{"5", "4"}));

  StepList distinct;
  From(distinct, {t_});
  Items(distinct, {T(1)}).Op(kOpProjectColumns);
  distinct.PushWord(0).Op(kOpDistinctTuples).Stop();
  ASSERT_EQ(Run(distinct), 1) << error_;
  EXPECT_EQ(Result(), (Rows{"1", "2", "3"}));

  // Two columns are projected, so valid positions are 1 and 2; 0 and 3 are the nearest values
  // outside on either side.
  for (int64_t position : {0, 3}) {
    StepList bad;
    From(bad, {t_});
    Items(bad, {T(0), T(1)}).Op(kOpProjectColumns);
    Items(bad, {Int(position)}).Op(kOpOrderBy).Stop();
    EXPECT_EQ(Run(bad), 0);
    EXPECT_EQ(error_, kErrorOrderPosition);
  }

  StepList rows;
  From(rows, {t_});
  // grp 1 and 3 both give 1 and grp 2 gives 0. Distinct has to compare the computed values, as the
  // rows behind them differ.
  Project(rows, [&](StepList& l) { l.PushWord(0).Push(T(1)).Push(Int(2)).Op(kOpMod); });
  rows.PushWord(0).Op(kOpDistinctRows).Stop();
  ASSERT_EQ(Run(rows), 1);
  EXPECT_EQ(Result(), (Rows{"0", "1"}));
}

// A grouping that meets no set yet groups the rows of its one table before
// it makes tuples; the groups, their order and HAVING are those of grouping
// the join set.
TEST_F(QueryStepTest, GroupingTheRowsOfOneTableGivesWhatGroupingItsSetGives) {
  // `joinFirst` picks the path: with it the join set exists before the grouping, without it the
  // grouping meets the bare table. `key` serves both as grouping item and as projected column.
  auto grouped = [&](bool joinFirst, bool having, bool restricted, ImdbToken* key) {
    StepList list;
    From(list, {t_});
    if (restricted) list.Push(T(1)).Push(Int(2)).Op(kOpRestrictEqual);
    if (joinFirst) list.Op(kOpFinishJoin);
    Items(list, {key}).Op(having ? kOpGroupByHaving : kOpGroupBy);
    if (having) list.Push(Table(t_)).Op(kOpCount).Push(Int(1)).Op(kOpGreater).Stop();
    Project(list, [&](StepList& l) { l.PushWord(0).Push(key).Push(Table(t_)).Op(kOpCount).Push(T(0)).Op(kOpMax); });
    list.Stop().Stop();
    EXPECT_EQ(Run(list), 1) << error_;
    return Result(false);
  };
  for (bool having : {false, true}) {
    for (bool restricted : {false, true}) {
      // Column 1 has repeated keys; column 3 has keys that occur once and a NULL.
      for (uint32_t column : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(having) + std::to_string(restricted) + std::to_string(column));
        const Rows fromSet = grouped(true, having, restricted, T(column));
        // Keeps the comparison below from passing on two empty results. With HAVING an empty
        // answer is right for column 3, as no score occurs in more than one row.
        EXPECT_FALSE(fromSet.empty() && !having);
        EXPECT_EQ(grouped(false, having, restricted, T(column)), fromSet);
      }
    }
  }
  // max(id), count(*), the key
  EXPECT_EQ(grouped(false, false, false, T(1)), (Rows{"2|2|1", "4|2|2", "5|1|3"}));
  // A NULL key is a group of its own.
  EXPECT_EQ(grouped(false, false, true, T(3)), (Rows{"3|1|NULL", "4|1|4"}));
}

// Equal keys keep their members' order, NULL keys go last in both
// directions, and a later key orders the ties of an earlier one.
TEST_F(QueryStepTest, OrderingKeepsTiesInPlaceAndNullsLast) {
  auto ordered = [&](std::vector<std::pair<uint32_t, bool>> keys) {
    std::vector<const ImdbToken*> items;
    for (const auto& [column, descending] : keys) {
      ImdbToken* key = T(column);
      if (descending) key->flags = 0x2;
      items.push_back(key);
    }
    StepList list;
    From(list, {t_});
    Items(list, {T(0), T(3)}).Op(kOpProjectColumns);
    // Items pushes the keys last to first, so the first key given to `ordered` pops first and is
    // the leading one.
    Items(list, items).Op(kOpOrderBy).Stop();
    EXPECT_EQ(Run(list), 1) << error_;
    return Result(false);
  };
  // Descending order reverses the groups but not the ties inside them: 3 still comes before 4, and
  // 1 before 2.
  EXPECT_EQ(ordered({{1, true}}), (Rows{"5|5", "3|NULL", "4|4", "1|1.5", "2|2.5"}));
  // The second key now decides the tie in grp 2: ascending, 4 goes ahead of NULL, so rows 3 and 4
  // change places against the line above.
  EXPECT_EQ(ordered({{1, true}, {3, false}}), (Rows{"5|5", "4|4", "3|NULL", "1|1.5", "2|2.5"}));
  EXPECT_EQ(ordered({{1, false}, {3, true}}), (Rows{"2|2.5", "1|1.5", "4|4", "3|NULL", "5|5"}));
  EXPECT_EQ(ordered({{3, true}}), (Rows{"5|5", "4|4", "2|2.5", "1|1.5", "3|NULL"}));
  EXPECT_EQ(ordered({{2, true}}), (Rows{"5|5", "4|4", "3|NULL", "2|2.5", "1|1.5"}));
}

TEST_F(QueryStepTest, GroupingThroughAnIndexGivesGroupsInKeyOrder) {
  auto grouped = [&](bool having) {
    StepList list;
    From(list, {t_});
    // The key is grp, the column with the multi-value index. No join step comes first; the step
    // works from the FROM list alone.
    Items(list, {T(1)}).Op(having ? kOpGroupByIndexHaving : kOpGroupByIndex);
    if (having) list.Push(Table(t_)).Op(kOpCount).Push(Int(1)).Op(kOpGreater).Stop();
    Project(list, [&](StepList& l) { l.PushWord(0).Push(T(0)).Op(kOpMax).Push(Table(t_)).Op(kOpCount).Push(T(1)); });
    list.Stop().Stop();
    EXPECT_EQ(Run(list), 1) << error_;
    return Result(false);
  };
  EXPECT_EQ(grouped(false), (Rows{"1|2|2", "2|2|4", "3|1|5"}));
  // HAVING count(*) > 1 drops grp 3, which has one row.
  EXPECT_EQ(grouped(true), (Rows{"1|2|2", "2|2|4"}));
}

TEST_F(QueryStepTest, SubselectsGiveValuesListsAndRowSets) {
  // select k from u where k < 5
  StepList ks;
  From(ks, {u_});
  // Gives 2, 2 and 4. The repeated 2 must not repeat rows of the outer statement in the cases
  // below.
  ks.Push(Column(u_, 0, 0)).Push(Int(5)).Op(kOpRestrictLess);
  Items(ks, {Column(u_, 0, 0)}).Op(kOpProjectColumns).Stop();
  // select max(k) from u
  StepList maxK;
  From(maxK, {u_});
  Project(maxK, [&](StepList& l) { l.PushWord(0).Push(Column(u_, 0, 0)).Op(kOpMax); });
  maxK.Stop();
  // select k from u where k > 100
  StepList none;
  From(none, {u_});
  none.Push(Column(u_, 0, 0)).Push(Int(100)).Op(kOpRestrictGreater);
  Items(none, {Column(u_, 0, 0)}).Op(kOpProjectColumns).Stop();

  struct Case {
    const char* name;
    std::function<void(StepList&)> where;
    Rows ids;
  };
  // max(k) is 9, so id = 9 finds nothing and id < 9 keeps all five rows. ALL and ANY are pushed
  // between the left operand and the subselect: id >= all of 2, 2, 4 leaves 4 and 5. Over an empty
  // subselect ALL holds for every row, NOT IN drops none, and EXISTS is false.
  const Case cases[] = {
      {"id in (select k ...)",
       [&](StepList& l) {
         Pushed(l, {T(0), Subselect(ks)}).Op(kOpRestrictIn);
       },
       {"2", "4"}},
      {"id not in (select k ...)",
       [&](StepList& l) {
         Pushed(l, {T(0), Subselect(ks)}).Op(kOpRestrictNotIn);
       },
       {"1", "3", "5"}},
      {"id not in (empty)",
       [&](StepList& l) {
         Pushed(l, {T(0), Subselect(none)}).Op(kOpRestrictNotIn);
       },
       {"1", "2", "3", "4", "5"}},
      {"id = (select max(k))", [&](StepList& l) { l.Push(T(0)).Push(Subselect(maxK)).Op(kOpRestrictEqual); }, {}},
      {"id < (select max(k)) in a filter",
       [&](StepList& l) { l.Op(kOpFilterTuples).Push(T(0)).Push(Subselect(maxK)).Op(kOpLess).Stop(); },
       {"1", "2", "3", "4", "5"}},
      {"id >= all (select k ...)",
       [&](StepList& l) { l.Op(kOpFilterTuples).Push(T(0)).Op(kOpAll).Push(Subselect(ks)).Op(kOpGreaterEqual).Stop(); },
       {"4", "5"}},
      {"id = any (select k ...)",
       [&](StepList& l) { l.Op(kOpFilterTuples).Push(T(0)).Op(kOpAny).Push(Subselect(ks)).Op(kOpEqual).Stop(); },
       {"2", "4"}},
      {"id > all (empty)",
       [&](StepList& l) { l.Op(kOpFilterTuples).Push(T(0)).Op(kOpAll).Push(Subselect(none)).Op(kOpGreater).Stop(); },
       {"1", "2", "3", "4", "5"}},
      {"exists (empty)", [&](StepList& l) { l.Op(kOpFilterTuples).Push(Subselect(none)).Op(kOpExists).Stop(); }, {}},
      {"not exists (empty)",
       [&](StepList& l) { l.Op(kOpFilterTuples).Push(Subselect(none)).Op(kOpNotExists).Stop(); },
       {"1", "2", "3", "4", "5"}},
      {"id in (select k ...) in a filter",
       [&](StepList& l) { l.Op(kOpFilterTuples).Push(T(0)).Push(Subselect(ks)).Op(kOpIn).Stop(); },
       {"2", "4"}},
  };
  for (const Case& c : cases) {
    StepList list;
    From(list, {t_});
    c.where(list);
    Items(list, {T(0)}).Op(kOpProjectColumns).Stop();
    EXPECT_EQ(Run(list), 1) << c.name << " " << error_;
    EXPECT_EQ(Result(), c.ids) << c.name;
  }

  // A single value from two rows fails with 800.
  StepList all;
  From(all, {u_});
  Items(all, {Column(u_, 0, 0)}).Op(kOpProjectColumns).Stop();
  StepList two;
  From(two, {t_});
  // The subselect returns four rows and stands in a comparison without ANY or ALL, which needs a
  // single value, so the run fails instead of taking the first.
  two.Op(kOpFilterTuples).Push(T(0)).Push(Subselect(all)).Op(kOpEqual).Stop();
  Items(two, {T(0)}).Op(kOpProjectColumns).Stop();
  EXPECT_EQ(Run(two), 0);
  EXPECT_EQ(error_, kErrorSubselectRows);
}

TEST_F(QueryStepTest, ACorrelatedSubselectReadsTheOuterRow) {
  // select id from t where exists (select k from u where u.k = t.id)
  StepList inner;
  From(inner, {u_});
  // Position -1 names no table of this FROM list: it is the outer statement's current row, found
  // under the alias that the outer list is given below.
  inner.Op(kOpFilterTuples).Push(Column(u_, 0, 0)).Push(Column(t_, 0, -1)).Op(kOpEqual).Stop();
  Items(inner, {Column(u_, 0, 0)}).Op(kOpProjectColumns).Stop();
  StepList outer;
  From(outer, {t_});
  // The outer table's row is also kept at alias place -1 for the subselect.
  outer.Op(kOpFilterTuples).Push(Subselect(inner, true)).Op(kOpExists).Stop();
  Items(outer, {T(0)}).Op(kOpProjectColumns).Stop();
  // Position 0 of the outer statement has alias -1.
  outer.Code()[6] = static_cast<ImdbWord>(static_cast<intptr_t>(-1));
  ASSERT_EQ(Run(outer), 1) << error_;
  // The subselect must run anew for each outer row: only ids 2 and 4 occur in u.k, and id 2 comes
  // out once although two rows of u match it.
  EXPECT_EQ(Result(), (Rows{"2", "4"}));
}

}  // namespace
}  // namespace vexo::imdb::compiled
