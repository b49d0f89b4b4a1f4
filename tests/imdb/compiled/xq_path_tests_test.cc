// The path tests of XQuery expressions over hand-built step lists: one
// path below a bound variable against constants, lists, subselects,
// patterns and bounds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/compiled/xml_nodes.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

// Runs one XQuery path operator at a time as a hand-built step list and compares the boolean it
// leaves with the expected one. SetUp loads a small document and keeps x, its second node, as the
// bound node; Path describes what to select below x; Test pushes the operands, runs the operator
// and reads the captured value. Under x lie two prices, 5 and 20, an empty n and a note, so the
// cases can tell "some node passes" from "all nodes pass", and an empty node from a missing one.
class XqPathTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    table_ = Load("doc", "<r><x><price>5</price><price>20</price><n/><note>hello</note></x></r>");
    x_ = Nodes(table_)[1];
  }

  ImdbToken* Path(const std::string& name, int32_t type = kNodeInteger, uint32_t column = kNodeValueColumn) {
    // The wildcard takes a pattern and a flag in place of a token id. A name is looked up as its
    // id in table_, so the table has to be loaded before a path is built.
    ImdbToken* path = name == "*" ? PathOperand(table_, -1, ".*", kFlagWildcard, -1)
                                  : PathOperand(table_, -1, "." + std::to_string(Id(table_, name)));
    path->columnType = type;
    path->column = static_cast<int32_t>(column);
    return path;
  }

  // Pushes `operands` in order, runs `op` and gives the boolean; -1 when the
  // run failed.
  int64_t Test(uint32_t op, const std::vector<const ImdbToken*>& operands) {
    StepList list;
    for (const ImdbToken* operand : operands) list.Push(operand);
    list.Op(op).Capture().Stop();
    std::vector<uint8_t*> outer(kMaxFromTables);
    // The paths carry -1 as their variable: their start node comes from this outer array, not from
    // a table the list itself declares.
    outer[31] = x_;
    if (!Run(list, outer)) return -1;
    EXPECT_EQ(test::CapturedValues().size(), 1u);
    // -2 sets a run that captured nothing apart from a failed run (-1); neither can pass for the 0
    // or 1 of a real answer.
    return test::CapturedValues().empty() ? -2 : test::CapturedValues()[0].integer;
  }

  CImdbTable* table_ = nullptr;
  uint8_t* x_ = nullptr;
};

TEST_F(XqPathTest, ComparisonsHoldWhenSomeSelectedNodePasses) {
  struct Case {
    uint32_t op;
    const char* name;
    ImdbToken* constant;
    int64_t expected;
  };
  // Codes count up from kOpPathLess: +1 is <=, +2 is =, +3 is >= and +4 is >. One passing node is
  // enough, so price != 5 holds through 20, while a path without nodes fails even !=. The swapped
  // codes still state the comparison from the path's side: swapped less with 5 asks price < 5 and
  // gives 0, where 5 < price would give 1 through 20.
  const Case cases[] = {
      {kOpPathLess + 2, "price", Int(20), 1},        {kOpPathLess + 4, "price", Int(30), 0},
      {kOpPathNotEqual, "price", Int(5), 1},         {kOpPathLess, "price", Int(6), 1},
      {kOpPathLess + 1, "price", Int(4), 0},         {kOpPathLess + 3, "price", Int(20), 1},
      {kOpPathLess + 2, "missing", Int(5), 0},       {kOpPathNotEqual, "missing", Int(5), 0},
      {kOpPathLess + 2, "price", Null(), 0},         {kOpPathLess + 2, "price", Real(20.0), 1},
      {kOpPathSwappedLess + 4, "price", Int(10), 1},  // 10 < price, mirrored by the builder
      {kOpPathSwappedLess, "price", Int(5), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + c.name);
    // Swapped operators find the constant below the path on the stack, so the push order has to
    // follow the code.
    const bool swapped = c.op >= kOpPathSwappedLess;
    EXPECT_EQ(swapped ? Test(c.op, {c.constant, Path(c.name)}) : Test(c.op, {Path(c.name), c.constant}), c.expected);
  }
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("note", kNodeText), Text("hello")}), 1);
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("note", kNodeText), Text("hell")}), 0);
  // Subselect constants: their value, and NULL for no row.
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("price"), Rows({"20"})}), 1);
  EXPECT_EQ(Test(kOpPathNotEqual, {Path("price"), Rows({})}), 0);
  // Two rows cannot stand for one constant: the run fails instead of picking a row.
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("price"), Rows({"1", "2"})}), -1);
  EXPECT_EQ(error_, kErrorSubselectRows);
}

TEST_F(XqPathTest, NullTestsAndNameTests) {
  // n exists but has no text, which counts as NULL. Null(0) accompanies the is-null type and
  // Null(1) the is-not-null type.
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("n", kNodeIsNull), Null(0)}), 1);
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("n", kNodeIsNotNull), Null(1)}), 0);
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("price", kNodeIsNotNull), Null(1)}), 1);
  EXPECT_EQ(Test(kOpPathLess + 4, {Path("n", kNodeIsNull), Null(0)}), 0);
  // No name is NULL, but a missing node is.
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("price", kNodeIsNull, 1), Null(0)}), 0);
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("missing", kNodeIsNull, 1), Null(0)}), 1);
  EXPECT_EQ(Test(kOpPathSwappedLess + 2, {Null(0), Path("price", kNodeIsNull, 1)}), 1);
  // name(): constants are turned into token ids.
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("*", kNodeToken, 1), Text("note")}), 1);
  // r is a name in the document but sits above x, out of reach of the wildcard.
  EXPECT_EQ(Test(kOpPathLess + 2, {Path("*", kNodeToken, 1), Text("r")}), 0);
  EXPECT_EQ(Test(kOpPathLike, {Path("*", kNodeToken, 1), Text("pr%")}), 1);
  EXPECT_EQ(Test(kOpPathNotLike, {Path("*", kNodeToken, 1), Text("%")}), 0);
  EXPECT_EQ(Test(kOpPathBetween, {Path("*", kNodeToken, 1), Text("p"), Text("a")}), 1);  // n lies in a..p
  EXPECT_EQ(Test(kOpPathIn, {Path("*", kNodeToken, 1), Text("x"), Text("price")}), 1);
}

TEST_F(XqPathTest, ListsPatternsAndBounds) {
  struct Case {
    uint32_t op;
    std::vector<const ImdbToken*> operands;
    int64_t expected;
  };
  // The negated forms differ. NOT IN denies the whole IN: 20 is in (20, 6), so the answer is 0
  // although 5 is not in the list, and a missing node gives 1. NOT LIKE and NOT BETWEEN need just
  // one node that fails: 5 lies outside 6..30, so the answer is 1 although 20 lies inside. Bounds
  // may come in either order.
  const Case cases[] = {
      {kOpPathIn, {Path("price"), Int(7), Int(5)}, 1},
      {kOpPathIn, {Path("price"), Int(7), Int(6)}, 0},
      {kOpPathNotIn, {Path("price"), Int(7), Int(6)}, 1},
      {kOpPathNotIn, {Path("price"), Int(20), Int(6)}, 0},
      {kOpPathNotIn, {Path("missing"), Int(1)}, 1},
      {kOpPathIn, {Path("price"), Null(), Int(20)}, 1},
      {kOpPathLike, {Path("price", kNodeText), Text("2%")}, 1},
      {kOpPathLike, {Path("price", kNodeText), Text("3%")}, 0},
      {kOpPathNotLike, {Path("price", kNodeText), Text("2%")}, 1},  // 5 does not match
      {kOpPathNotLike, {Path("price", kNodeText), Text("%")}, 0},
      {kOpPathLike, {Path("n", kNodeText), Text("%")}, 0},
      {kOpPathBetween, {Path("price"), Int(10), Int(30)}, 1},
      {kOpPathBetween, {Path("price"), Int(30), Int(10)}, 1},
      {kOpPathBetween, {Path("price"), Int(6), Int(19)}, 0},
      {kOpPathNotBetween, {Path("price"), Int(5), Int(20)}, 0},
      {kOpPathNotBetween, {Path("price"), Int(6), Int(30)}, 1},
      {kOpPathNotBetween, {Path("price"), Int(30), Int(6)}, 1},
      {kOpPathBetween, {Path("note", kNodeText), Text("z"), Text("a")}, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Test(cases[i].op, cases[i].operands), cases[i].expected);
  }
  // Subselect lists: their rows, NULL rows left out; none makes NOT IN true.
  EXPECT_EQ(Test(kOpPathIn, {Path("price"), Rows({"null", "20"})}), 1);
  EXPECT_EQ(Test(kOpPathIn, {Path("price"), Rows({})}), 0);
  EXPECT_EQ(Test(kOpPathNotIn, {Path("price"), Rows({})}), 1);
  EXPECT_EQ(Test(kOpPathNotIn, {Path("price"), Rows({"5", "20"})}), 0);
  std::vector<std::string> many;
  // The rows include 5 and 20, so the failure below comes from their number and not from a lack of
  // matches.
  for (int i = 0; i < 256; ++i) many.push_back(std::to_string(i));
  EXPECT_EQ(Test(kOpPathIn, {Path("price"), Rows(many)}), -1);
  EXPECT_EQ(error_, kErrorInRows);
}

}  // namespace
}  // namespace vexo::imdb::compiled
