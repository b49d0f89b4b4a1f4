/*
 * Checks what each operator yields by running small postfix step lists and capturing the value
 * left on the stack. The fixture builds one table with a row of values and a row of NULLs, and the
 * tests reach them as columns at positions -1 and -2. Most tests are tables of cases that go
 * through Binary, Unary or a list built in place, then through Value, which runs the list against
 * the rows from Outer. Literal NULLs and NULL columns are tested apart because several operators
 * treat them differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>

#include "imdb/imdb_fixture.h"
#include "step_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::Captured;
using test::StepList;

// One row of values at position -1 and one of NULLs at position -2.
class OperatorTest : public test::StepTest {
 protected:
  // The base SetUp runs first because the table and rows are built on what it prepares. The values
  // row holds i = 0, d = 1.5, s = 'abcdef' and b = true, and the expected results below depend on
  // these numbers.
  void SetUp() override {
    StepTest::SetUp();
    t_ = imdb::test::MakeTable(db(), false, "ops",
                               {{"i", kTypeInt}, {"d", kTypeDouble}, {"s", kTypeVarchar, 20}, {"b", kTypeBool}});
    const int64_t i = 0;
    const double d = 1.5;
    values_row_ = Row(t_, {{&i, 8, 0}, {&d, 8, 0}, {"abcdef", 6, 0}, {reinterpret_cast<void*>(1), 1, 0}});
    // A length of 0 makes each column NULL, whatever its pointer refers to.
    null_row_ = Row(t_, {{&i, 0, 0}, {&d, 0, 0}, {"", 0, 0}, {nullptr, 0, 0}});
  }
  ImdbToken* Col(uint32_t c) { return Column(t_, c, -1); }
  ImdbToken* NullCol(uint32_t c) { return Column(t_, c, -2); }
  // The left operand is pushed first, so 7 / 2 is Push(7), Push(2), Op(kOpDiv). Order matters for
  // subtraction, division, modulo and the ordered comparisons.
  Captured Binary(const ImdbToken* a, const ImdbToken* b, uint32_t op) {
    StepList list;
    list.Push(a).Push(b).Op(op).Capture().Stop();
    return Value(list, Outer());
  }
  Captured Unary(const ImdbToken* a, uint32_t op) {
    StepList list;
    list.Push(a).Op(op).Capture().Stop();
    return Value(list, Outer());
  }
  // A negative position counts back from slot 32: -1 reads slot 31 and -2 reads slot 30. The two
  // assignments must match the positions used by Col and NullCol.
  std::vector<uint8_t*> Outer() {
    std::vector<uint8_t*> outer(kMaxFromTables);
    outer[31] = values_row_;
    outer[30] = null_row_;
    return outer;
  }
  CImdbTable* t_ = nullptr;
  uint8_t* values_row_ = nullptr;
  uint8_t* null_row_ = nullptr;
};

TEST_F(OperatorTest, ArithmeticFollowsIntegerDoubleAndNullRules) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* name;
    const ImdbToken* a;
    const ImdbToken* b;
    uint32_t op;
    int32_t kind;
    int64_t integer;
    double real;
  };
  // Two integers stay integer, so 7 / 2 is 3, while one double makes the result double: 3.5, with
  // 3 in the integer field. Modulo drops fractions first, so 7.9 % 2 is 7 % 2 = 1, and it keeps
  // the sign of the dividend. Division by zero and min / -1 give NULL. Only addition skips a NULL
  // column, so null column + 4 is 4, although 5 - null column is NULL. A literal NULL beside a
  // column gives a double, but beside the literal 5 it gives NULL.
  const Case cases[] = {
      {"7 / 2", Int(7), Int(2), kOpDiv, kValueInteger, 3, 3.0},
      {"7.0 / 2", Real(7.0), Int(2), kOpDiv, kValueDouble, 3, 3.5},
      {"-7 % 3", Int(-7), Int(3), kOpMod, kValueInteger, -1, -1.0},
      {"7.9 % 2", Real(7.9), Int(2), kOpMod, kValueDouble, 1, 1.0},
      {"max + 1", Int(kMax), Int(1), kOpAdd, kValueInteger, kMin, static_cast<double>(kMin)},
      {"5 - NULL", Int(5), Null(), kOpSub, kValueNull, 0, 0},
      {"NULL * 2", Null(), Int(2), kOpMul, kValueNull, 0, 0},
      {"5 - null column", Int(5), NullCol(0), kOpSub, kValueNull, 0, 0},
      {"1 / 0", Int(1), Int(0), kOpDiv, kValueNull, 0, 0},
      {"1 % 0", Int(1), Int(0), kOpMod, kValueNull, 0, 0},
      {"min / -1", Int(kMin), Int(-1), kOpDiv, kValueNull, 0, 0},
      {"min % -1", Int(kMin), Int(-1), kOpMod, kValueNull, 0, 0},
      {"i * 1.5", Col(0), Real(1.5), kOpMul, kValueDouble, 0, 0.0},
      {"d * 2", Col(1), Int(2), kOpMul, kValueDouble, 3, 3.0},
      {"3 - i", Int(3), Col(0), kOpSub, kValueInteger, 3, 3.0},
      {"i + null column", Col(0), NullCol(0), kOpAdd, kValueInteger, 0, 0.0},
      {"null column + 4", NullCol(0), Int(4), kOpAdd, kValueInteger, 4, 4.0},
      {"null + null columns", NullCol(0), NullCol(1), kOpAdd, kValueNull, 0, 0},
      {"i + NULL", Col(0), Null(), kOpAdd, kValueDouble, 0, 0.0},
      {"5 + NULL", Int(5), Null(), kOpAdd, kValueNull, 0, 0},
      {"1 + 2.5", Int(1), Real(2.5), kOpAdd, kValueDouble, 3, 3.5},
  };
  for (const Case& c : cases) {
    const Captured v = Binary(c.a, c.b, c.op);
    // Division by zero and overflow must not raise an error either; the NULL result is the only
    // sign of them.
    EXPECT_EQ(error_, 0u) << c.name;
    EXPECT_EQ(v.kind, c.kind) << c.name;
    // The number fields are compared only for results that are not NULL, since a NULL carries no
    // value to check.
    if (c.kind != kValueNull) {
      EXPECT_EQ(v.integer, c.integer) << c.name;
      EXPECT_DOUBLE_EQ(v.real, c.real) << c.name;
    }
  }
}

TEST_F(OperatorTest, AdditionJoinsTextsAndLeavesMissingTextsOut) {
  struct Case {
    const char* name;
    const ImdbToken* a;
    const ImdbToken* b;
    int32_t kind;
    const char* text;
  };
  // A missing text counts as nothing and does not make the whole result NULL: 'x' + null s is 'x'.
  // One text operand is enough to join, so 'n' + 12 is 'n12'. With no text on either side, NULL +
  // NULL stays NULL.
  const Case cases[] = {
      {"'ab' + 'cd'", Text("ab"), Text("cd"), kValueText, "abcd"},
      {"s + NULL", Col(2), Null(), kValueText, "abcdef"},
      {"'x' + s", Text("x"), Col(2), kValueText, "xabcdef"},
      {"'x' + null s", Text("x"), NullCol(2), kValueText, "x"},
      {"'n' + 12", Text("n"), Int(12), kValueText, "n12"},
      {"NULL + NULL", Null(), Null(), kValueNull, ""},
  };
  for (const Case& c : cases) {
    const Captured v = Binary(c.a, c.b, kOpAdd);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.text, c.text) << c.name;
  }
}

TEST_F(OperatorTest, ConnectivesCountOnlyExactOnesAndNotTestsColumnsForNull) {
  struct Case {
    const char* name;
    const ImdbToken* a;
    const ImdbToken* b;  // null for NOT
    uint32_t op;
    int64_t result;
  };
  // AND and OR accept only the value 1 as true, so 2 and 1 is false, and so is 0 or 2. NOT of a
  // literal tests for zero or empty text, but NOT of a column asks whether the column is NULL:
  // column i holds 0 and still gives 0, while the NULL column gives 1. NOT of a literal NULL is 0.
  const Case cases[] = {
      {"2 and 1", Int(2), Int(1), kOpAnd, 0},
      {"1 and 1", Bool(true), Int(1), kOpAnd, 1},
      {"0 or 1", Int(0), Bool(true), kOpOr, 1},
      {"0 or 2", Int(0), Int(2), kOpOr, 0},
      {"not 0", Int(0), nullptr, kOpNot, 1},
      {"not 0.0", Real(0.0), nullptr, kOpNot, 1},
      {"not ''", Text(""), nullptr, kOpNot, 1},
      {"not 'a'", Text("a"), nullptr, kOpNot, 0},
      {"not column holding 0", Col(0), nullptr, kOpNot, 0},
      {"not null column", NullCol(0), nullptr, kOpNot, 1},
      {"not NULL", Null(), nullptr, kOpNot, 0},
  };
  for (const Case& c : cases) {
    // A case without a second operand is a NOT and pushes one value only.
    const Captured v = c.b ? Binary(c.a, c.b, c.op) : Unary(c.a, c.op);
    EXPECT_EQ(v.kind, kValueBoolean) << c.name;
    EXPECT_EQ(v.integer, c.result) << c.name;
  }
}

TEST_F(OperatorTest, ComparisonsApplyTheirNullRulesAndCompareAcrossClasses) {
  struct Case {
    const char* name;
    const ImdbToken* a;
    const ImdbToken* b;
    uint32_t op;
    int64_t result;
  };
  // On the right of kOpEqual, Null(0) asks whether the column is NULL and Null(1) whether it is
  // not. Other comparisons with NULL are false, so null i = 0 and null i <> 0 both give 0. Mixed
  // numbers compare as doubles: were 0.5 cut to 0, i = 0.5 would hold for i = 0 and i < 0.5 would
  // not. The outer join operators give the plain comparison's answer here.
  const Case cases[] = {
      {"null i is null", NullCol(0), Null(0), kOpEqual, 1},
      {"i is null", Col(0), Null(0), kOpEqual, 0},
      {"i is not null", Col(0), Null(1), kOpEqual, 1},
      {"null i is not null", NullCol(0), Null(1), kOpEqual, 0},
      {"i < NULL", Col(0), Null(), kOpLess, 0},
      {"NULL = i", Null(), Col(0), kOpEqual, 0},
      {"5 = NULL", Int(5), Null(), kOpEqual, 0},
      {"null i = 0", NullCol(0), Int(0), kOpEqual, 0},
      {"null i <> 0", NullCol(0), Int(0), kOpNotEqual, 0},
      {"i = 0", Col(0), Int(0), kOpEqual, 1},
      {"i = 0.5", Col(0), Real(0.5), kOpEqual, 0},
      {"i < 0.5", Col(0), Real(0.5), kOpLess, 1},
      {"1 > i", Int(1), Col(0), kOpGreater, 1},
      {"d >= 1.5", Col(1), Real(1.5), kOpGreaterEqual, 1},
      {"d > 1", Col(1), Int(1), kOpGreater, 1},
      {"i < d", Col(0), Col(1), kOpLess, 1},
      {"d = i", Col(1), Col(0), kOpEqual, 0},
      {"s = 'abcdef'", Col(2), Text("abcdef"), kOpEqual, 1},
      {"s = 'abc'", Col(2), Text("abc"), kOpEqual, 0},
      {"s > 'abc'", Col(2), Text("abc"), kOpGreater, 1},
      {"'b' > s", Text("b"), Col(2), kOpGreater, 1},
      {"b = 1", Col(3), Int(1), kOpEqual, 1},
      {"b < 1", Col(3), Int(1), kOpLess, 0},
      {"2 <= 2.5", Int(2), Real(2.5), kOpLessEqual, 1},
      {"'a' <> 'b'", Text("a"), Text("b"), kOpNotEqual, 1},
      {"left outer =", Col(0), Int(0), kOpLeftOuterLess + 2, 1},
      {"full outer <>", Col(0), Int(0), kOpFullOuterNotEqual, 0},
  };
  for (const Case& c : cases) {
    const Captured v = Binary(c.a, c.b, c.op);
    EXPECT_EQ(error_, 0u) << c.name;
    // A comparison that meets NULL is false: there is no third truth value.
    EXPECT_EQ(v.kind, kValueBoolean) << c.name;
    EXPECT_EQ(v.integer, c.result) << c.name;
  }
}

// A comparison or predicate that meets NULL is false, so NOT of it is true;
// AND, OR and NOT know two truth values.
TEST_F(OperatorTest, NotAndOrKnowTwoTruthValues) {
  struct Case {
    const char* name;
    // A condition appends its own steps because these expressions need more than one operator; the
    // loop below adds Capture and Stop.
    std::function<void(StepList&)> steps;
    int64_t result;
  };
  // Leaves a plain false on the stack, since a NULL column equals nothing. The cases then build on
  // that false, not on a NULL.
  auto nullEquals = [&](StepList& l) { l.Push(NullCol(0)).Push(Int(1)).Op(kOpEqual); };
  // IN and NOT IN over a NULL column are both false, so NOT of either one is true. The literal
  // NULL is the exception: NOT of it stays false, because no comparison has turned it into a truth
  // value first.
  const Case cases[] = {
      {"not (null = 1)",
       [&](StepList& l) {
         nullEquals(l);
         l.Op(kOpNot);
       },
       1},
      {"not not (null = 1)",
       [&](StepList& l) {
         nullEquals(l);
         l.Op(kOpNot).Op(kOpNot);
       },
       0},
      {"not ((null = 1) and false)",
       [&](StepList& l) {
         nullEquals(l);
         l.Push(Bool(false)).Op(kOpAnd).Op(kOpNot);
       },
       1},
      {"(null = 1) and true",
       [&](StepList& l) {
         nullEquals(l);
         l.Push(Bool(true)).Op(kOpAnd);
       },
       0},
      {"(null = 1) or true",
       [&](StepList& l) {
         nullEquals(l);
         l.Push(Bool(true)).Op(kOpOr);
       },
       1},
      {"not ((null = 1) or false)",
       [&](StepList& l) {
         nullEquals(l);
         l.Push(Bool(false)).Op(kOpOr).Op(kOpNot);
       },
       1},
      {"2 and 1", [&](StepList& l) { l.Push(Int(2)).Push(Int(1)).Op(kOpAnd); }, 0},
      {"not NULL", [&](StepList& l) { l.Push(Null()).Op(kOpNot); }, 0},
      {"not (null in (1))", [&](StepList& l) { l.Push(NullCol(0)).Push(Int(1)).Op(kOpIn).Op(kOpNot); }, 1},
      {"not (null not in (1))", [&](StepList& l) { l.Push(NullCol(0)).Push(Int(1)).Op(kOpNotIn).Op(kOpNot); }, 1},
      {"not (null between 1 and 2)",
       [&](StepList& l) { l.Push(NullCol(0)).Push(Int(1)).Push(Int(2)).Op(kOpBetween).Op(kOpNot); }, 1},
      {"not (null like '%')", [&](StepList& l) { l.Push(NullCol(2)).Push(Text("%")).Op(kOpLike).Op(kOpNot); }, 1},
      {"not (i is null)", [&](StepList& l) { l.Push(Col(0)).Push(Null(0)).Op(kOpEqual).Op(kOpNot); }, 1},
  };
  for (const Case& c : cases) {
    StepList list;
    c.steps(list);
    list.Capture().Stop();
    const Captured v = Value(list, Outer());
    EXPECT_EQ(v.kind, kValueBoolean) << c.name;
    EXPECT_EQ(v.integer, c.result) << c.name;
  }
}

TEST_F(OperatorTest, BetweenSwapsBoundsAndNullColumnsFailBothForms) {
  struct Case {
    const char* name;
    const ImdbToken* column;
    const ImdbToken* low;
    const ImdbToken* high;
    uint32_t op;
    int64_t result;
  };
  // Bounds may come in either order: i = 0 lies between 10 and -1 once they are swapped. A NULL
  // column fails NOT BETWEEN as well, so that form is not simply the opposite of BETWEEN. In the
  // last case 0.5 must keep its fraction; cut to 0 it would let i = 0 in.
  const Case cases[] = {
      {"i between 10 and -1", Col(0), Int(10), Int(-1), kOpBetween, 1},
      {"i not between 1 and 5", Col(0), Int(1), Int(5), kOpNotBetween, 1},
      {"null i between", NullCol(0), Int(-1), Int(1), kOpBetween, 0},
      {"null i not between", NullCol(0), Int(-1), Int(1), kOpNotBetween, 0},
      {"s between 'b' and 'a'", Col(2), Text("b"), Text("a"), kOpBetween, 1},
      {"d between 1 and 2", Col(1), Real(2.0), Real(1.0), kOpBetween, 1},
      {"i between 0.5 and 1", Col(0), Real(0.5), Int(1), kOpBetween, 0},
  };
  for (const Case& c : cases) {
    StepList list;
    // The operator expects the column deepest on the stack, then the low bound, then the high
    // bound.
    list.Push(c.column).Push(c.low).Push(c.high).Op(c.op).Capture().Stop();
    const Captured v = Value(list, Outer());
    EXPECT_EQ(v.integer, c.result) << c.name;
  }
}

TEST_F(OperatorTest, InAndLikeTestNonNullColumns) {
  // The column goes first and the list values follow. No count is pushed, so the operator has to
  // find the length of the list from the stack itself.
  auto in = [&](const ImdbToken* column, std::vector<const ImdbToken*> values, uint32_t op) {
    StepList list;
    list.Push(column);
    for (const ImdbToken* v : values) list.Push(v);
    list.Op(op).Capture().Stop();
    return Value(list, Outer()).integer;
  };
  EXPECT_EQ(in(Col(0), {Int(3), Int(0)}, kOpIn), 1);
  EXPECT_EQ(in(Col(0), {Int(3), Int(4)}, kOpIn), 0);
  EXPECT_EQ(in(Col(0), {Int(3), Int(4)}, kOpNotIn), 1);
  // A NULL column is neither in the list nor outside it: both forms give 0.
  EXPECT_EQ(in(NullCol(0), {Int(1), Int(2)}, kOpIn), 0);
  EXPECT_EQ(in(NullCol(0), {Int(1), Int(2)}, kOpNotIn), 0);
  EXPECT_EQ(in(Col(2), {Text("abc"), Text("abcdef")}, kOpIn), 1);
  EXPECT_EQ(in(Col(1), {Real(1.5)}, kOpIn), 1);
  // A NULL among the values is passed over. Under standard SQL, 0 not in (1, NULL) would be
  // unknown, but here it is true.
  EXPECT_EQ(in(Col(0), {Int(1), Null()}, kOpNotIn), 1);

  auto like = [&](const ImdbToken* column, const char* pattern, uint32_t op) {
    StepList list;
    list.Push(column).Push(Text(pattern)).Op(op).Capture().Stop();
    return Value(list, Outer()).integer;
  };
  EXPECT_EQ(like(Col(2), "abc%", kOpLike), 1);
  // The pattern has to cover the whole text. 'a_c' matches three characters only, so 'abcdef'
  // fails, while 'abc%' takes in the rest.
  EXPECT_EQ(like(Col(2), "a_c", kOpLike), 0);
  EXPECT_EQ(like(Col(2), "x%", kOpNotLike), 1);
  EXPECT_EQ(like(NullCol(2), "x%", kOpLike), 0);
  EXPECT_EQ(like(NullCol(2), "x%", kOpNotLike), 0);
}

TEST_F(OperatorTest, FunctionsComputeOnTheColumnAndGiveNullForNullColumns) {
  struct Case {
    const char* name;
    uint32_t op;
    std::vector<const ImdbToken*> arguments;
    int32_t kind;
    const char* text;
    int64_t integer;
  };
  // Positions count from 1: mid 5 10 starts at 'e' and stops at the end of the text with 'ef', and
  // charindex finds 'cd' at 3, or gives 0 when there is no match. A length or start outside the
  // text gives NULL, not an empty text, as left 0 and mid 7 show for six characters. Substring
  // returns everything from the match on, regexp only the matched part.
  const Case cases[] = {
      {"left 3", kOpLeft, {Col(2), Int(3)}, kValueText, "abc", 0},
      {"left 10", kOpLeft, {Col(2), Int(10)}, kValueText, "abcdef", 0},
      {"left 0", kOpLeft, {Col(2), Int(0)}, kValueNull, "", 0},
      {"left -1", kOpLeft, {Col(2), Int(-1)}, kValueNull, "", 0},
      {"right 2", kOpRight, {Col(2), Int(2)}, kValueText, "ef", 0},
      {"mid 1 3", kOpMid, {Col(2), Int(1), Int(3)}, kValueText, "abc", 0},
      {"mid 5 10", kOpMid, {Col(2), Int(5), Int(10)}, kValueText, "ef", 0},
      {"mid 7", kOpMid, {Col(2), Int(7), Int(1)}, kValueNull, "", 0},
      {"mid 0", kOpMid, {Col(2), Int(0), Int(1)}, kValueNull, "", 0},
      {"left of null", kOpLeft, {NullCol(2), Int(3)}, kValueNull, "", 0},
      {"upper", kOpUpper, {Col(2)}, kValueText, "ABCDEF", 0},
      {"nchar", kOpNchar, {Col(2)}, kValueInteger, "", 6},
      {"charindex cd", kOpCharindex, {Col(2), Text("cd")}, kValueInteger, "", 3},
      {"charindex x", kOpCharindex, {Col(2), Text("x")}, kValueInteger, "", 0},
      {"substring cd", kOpSubstring, {Col(2), Text("cd")}, kValueText, "cdef", 0},
      {"regexp de", kOpRegexp, {Col(2), Text("de")}, kValueText, "de", 0},
      {"regexp x", kOpRegexp, {Col(2), Text("x")}, kValueNull, "", 0},
      {"to_number of null", kOpToNumber, {NullCol(2)}, kValueNull, "", 0},
  };
  for (const Case& c : cases) {
    StepList list;
    for (const ImdbToken* a : c.arguments) list.Push(a);
    list.Op(c.op).Capture().Stop();
    const Captured v = Value(list, Outer());
    EXPECT_EQ(v.kind, c.kind) << c.name;
    // Text and integer are compared whatever the kind, so a text result must leave the integer at
    // 0 and a number must leave the text empty.
    EXPECT_EQ(v.text, c.text) << c.name;
    EXPECT_EQ(v.integer, c.integer) << c.name;
  }
}

TEST_F(OperatorTest, TextFunctionsOfARowThatHoldsNumbersAndBlanks) {
  CImdbTable* t = imdb::test::MakeTable(db(), false, "texts", {{"s", kTypeVarchar, 20}});
  // kOpToNumber skips leading blanks and reads the longest decimal prefix: '  -3e2x' gives -300.
  // An exponent without digits is dropped, so '1e+' is 1. A text with no number gives 0.0 and not
  // NULL. Too small a value becomes 0 and too large a one becomes infinity with its sign. The
  // trims each work on one end only and keep the blank between the words.
  for (auto [text, op, kind, real, out] :
       {std::tuple{"12.5", kOpToNumber, kValueDouble, 12.5, ""}, std::tuple{"abc", kOpToNumber, kValueDouble, 0.0, ""},
        std::tuple{"  -3e2x", kOpToNumber, kValueDouble, -300.0, ""},
        // Only decimal digits make a number: hexadecimal, infinity and NaN
        // texts are none.
        std::tuple{"0x1A", kOpToNumber, kValueDouble, 0.0, ""}, std::tuple{"inf", kOpToNumber, kValueDouble, 0.0, ""},
        std::tuple{"-infinity", kOpToNumber, kValueDouble, 0.0, ""},
        std::tuple{"nan", kOpToNumber, kValueDouble, 0.0, ""}, std::tuple{"0x", kOpToNumber, kValueDouble, 0.0, ""},
        std::tuple{"+.25e1", kOpToNumber, kValueDouble, 2.5, ""}, std::tuple{"5.", kOpToNumber, kValueDouble, 5.0, ""},
        std::tuple{"1e+", kOpToNumber, kValueDouble, 1.0, ""},
        std::tuple{"2E3x", kOpToNumber, kValueDouble, 2000.0, ""},
        std::tuple{"1.5e-2z", kOpToNumber, kValueDouble, 0.015, ""},
        std::tuple{".", kOpToNumber, kValueDouble, 0.0, ""}, std::tuple{"1e-999", kOpToNumber, kValueDouble, 0.0, ""},
        std::tuple{"-1e999", kOpToNumber, kValueDouble, -HUGE_VAL, ""},
        std::tuple{"  a b  ", kOpLtrim, kValueText, 0.0, "a b  "},
        std::tuple{"  a b  ", kOpRtrim, kValueText, 0.0, "  a b"},
        std::tuple{"MiXed", kOpLower, kValueText, 0.0, "mixed"}}) {
    // Each text gets its own row in the shared table, placed in slot 31 so that position -1 finds
    // it.
    uint8_t* row = Row(t, {{text, static_cast<uint32_t>(std::strlen(text)), 0}});
    std::vector<uint8_t*> outer(kMaxFromTables);
    outer[31] = row;
    StepList list;
    list.Push(Column(t, 0, -1));
    if (op == kOpLeft) list.Push(Int(3));
    list.Op(op).Capture().Stop();
    const Captured v = Value(list, outer);
    EXPECT_EQ(v.kind, kind) << text;
    EXPECT_DOUBLE_EQ(v.real, real) << text;
    EXPECT_EQ(v.text, out) << text;
    if (op == kOpToNumber) {
      EXPECT_EQ(v.integer, static_cast<int64_t>(real)) << text;
    }
  }
}

}  // namespace
}  // namespace vexo::imdb::compiled
