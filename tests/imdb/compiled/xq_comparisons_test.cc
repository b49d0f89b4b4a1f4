// The XQuery general comparison steps over hand-built step lists: paths
// below a bound variable against values, subselect rows and other paths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/compiled/xml_nodes.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

// The ordering steps are addressed by their distance from kOpNodeSetLess, so these three hold only
// while less, equal and greater stay two codes apart. Not-equal lies outside that run and has its
// own code.
constexpr uint32_t kXqlLess = kOpNodeSetLess;
constexpr uint32_t kXqlEqual = kOpNodeSetLess + 2;
constexpr uint32_t kXqlGreater = kOpNodeSetLess + 4;
constexpr uint32_t kXqlNotEqual = kOpNodeSetNotEqual;

// Binds two outer variables, x and y, to elements of one small document, so that a case only has
// to name the child path, the type to read it in and the operator. The third element, z, is kept
// apart because its content does not parse as a date.
class XqComparisonTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    table_ = Load("doc",
                  "<r><x><price>5</price><price>20</price><a>1.0</a><n/><d>12/24/2020</d></x>"
                  "<y><b>1</b><b>7</b></y><z><bad>x</bad></z></r>");
    // Without attributes in the document, index 0 is r and index 1 its first child x. The elements
    // y and z are found by name, since their index shifts whenever a node is added below x.
    const auto nodes = Nodes(table_);
    x_ = nodes[1];
    for (uint8_t* node : nodes) {
      uint32_t length = 0;
      const std::string path = CImdbEngine::GetNodePath(node, &length);
      if (CImdbEngine::GetNodeToken(node) == Id(table_, "y")) y_ = node;
      if (CImdbEngine::GetNodeToken(node) == Id(table_, "z")) z_ = node;
    }
  }

  // A path of the variable at position -1 (x) or -2 (y) below it.
  ImdbToken* Path(const std::string& name, int32_t type, int32_t v = -1) {
    // The pattern starts with a dot because it continues the path of the bound node; it is no path
    // from the document's top.
    ImdbToken* path = PathOperand(table_, v, "." + std::to_string(Id(table_, name)));
    // The type belongs to the operand, not to the node: the same "1.0" is read as a number in one
    // case and as text in another.
    path->columnType = type;
    path->column = static_cast<int32_t>(kNodeValueColumn);
    return path;
  }

  // Runs `left op right` with x and y bound, and returns the boolean.
  int64_t Compare(const ImdbToken* left, uint32_t op, const ImdbToken* right, uint8_t* x = nullptr) {
    StepList list;
    list.Push(left).Push(right).Op(op).Capture().Stop();
    std::vector<uint8_t*> outer(kMaxFromTables);
    // The variable at position v is read from slot 32 + v, so -1 is slot 31 and -2 is slot 30. The
    // remaining slots stay null, which means no current node.
    outer[31] = x ? x : x_;
    outer[30] = y_;
    const test::Captured c = Value(list, outer);
    // A path that finds nothing, or a null operand, must still give a boolean 0 and not a null.
    EXPECT_EQ(c.kind, kValueBoolean);
    return c.integer;
  }

  CImdbTable* table_ = nullptr;
  uint8_t* x_ = nullptr;
  uint8_t* y_ = nullptr;
  uint8_t* z_ = nullptr;
};

// A comparison holds as soon as one selected node satisfies it. With prices 5 and 20, "> 10" holds
// through 20 alone, and "= 5" and "!= 5" would both hold, so not-equal must never be computed as
// the negation of equal.
TEST_F(XqComparisonTest, PathsAgainstValuesHoldForSomeNode) {
  struct Case {
    const char* name;
    int32_t type;
    uint32_t op;
    ImdbToken* value;
    int64_t expected;
  };
  // For 5.5, cutting the constant to 5 would make both 5 < 5 and 20 < 5 fail. In the null rows,
  // Null(0) with equal asks whether a value is absent and Null(1) whether one is present: the
  // empty n meets the first, price the second.
  const Case cases[] = {
      {"price", kNodeInteger, kXqlGreater, Int(10), 1},
      {"price", kNodeInteger, kXqlGreater, Int(30), 0},
      {"price", kNodeInteger, kXqlNotEqual, Int(5), 1},  // 20 differs, though 5 is there
      {"price", kNodeInteger, kXqlEqual, Int(20), 1},
      {"price", kNodeInteger, kXqlLess, Real(5.5), 1},  // a fraction is not cut
      {"price", kNodeInteger, kXqlGreater, Real(20.5), 0},
      {"missing", kNodeInteger, kXqlGreater, Int(0), 0},
      {"missing", kNodeInteger, kXqlNotEqual, Int(0), 0},
      {"a", kNodeNumber, kXqlEqual, Int(1), 1},
      {"a", kNodeText, kXqlEqual, Text("1"), 0},
      {"a", kNodeText, kXqlEqual, Text("1.0"), 1},
      {"a", kNodeText, kXqlLess, Text("1.1"), 1},
      {"n", kNodeIsNull, kXqlEqual, Null(0), 1},
      {"n", kNodeIsNotNull, kXqlEqual, Null(1), 0},
      {"price", kNodeInteger, kXqlEqual, Null(0), 0},
      {"price", kNodeInteger, kXqlEqual, Null(1), 1},
      {"price", kNodeInteger, kXqlGreater, Null(0), 0},
      {"price", 3, kXqlEqual, Text("5"), 0},  // a type that reads nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.op));
    EXPECT_EQ(Compare(Path(c.name, c.type), c.op, c.value), c.expected);
    // Many cases expect 0, which a failed step could also leave behind; this tells the two apart.
    EXPECT_EQ(error_, 0u);
  }
  // The constant on the left: 10 < price.
  EXPECT_EQ(Compare(Int(10), kXqlLess, Path("price", kNodeInteger)), 1);
  // Neither 5 nor 20 is above 30.
  EXPECT_EQ(Compare(Int(30), kXqlLess, Path("price", kNodeInteger)), 0);
  // A variable without a current node selects nothing.
  StepList list;
  // Both prices differ from 1, so a bound x would give 1. Value gets no outer rows here, and the 0
  // therefore comes from the unbound variable.
  list.Push(Path("price", kNodeInteger)).Push(Int(1)).Op(kXqlNotEqual).Capture().Stop();
  EXPECT_EQ(Value(list).integer, 0);
}

TEST_F(XqComparisonTest, TwoPathsCompareEveryPairInTheirTypes) {
  EXPECT_EQ(Compare(Path("a", kNodeNumber), kXqlEqual, Path("b", kNodeNumber, -2)), 1);  // 1.0 and 1
  // As text, "1.0" equals neither "1" nor "7".
  EXPECT_EQ(Compare(Path("a", kNodeText), kXqlEqual, Path("b", kNodeText, -2)), 0);
  EXPECT_EQ(Compare(Path("price", kNodeInteger), kXqlEqual, Path("b", kNodeInteger, -2)), 0);
  EXPECT_EQ(Compare(Path("price", kNodeInteger), kXqlLess, Path("b", kNodeInteger, -2)), 1);  // 5 < 7
  // Less and greater hold for the same two sets, through different pairs: 5 < 7 above, and 5 > 1
  // here.
  EXPECT_EQ(Compare(Path("price", kNodeInteger), kXqlGreater, Path("b", kNodeInteger, -2)), 1);
  // Node identities: different nodes differ.
  EXPECT_EQ(Compare(Path("price", kNodeIdentity), kXqlNotEqual, Path("b", kNodeIdentity, -2)), 1);
  EXPECT_EQ(Compare(Path("price", kNodeIdentity), kXqlEqual, Path("b", kNodeIdentity, -2)), 0);
}

TEST_F(XqComparisonTest, QuantifiedSubselectsWalkTheirRows) {
  struct Case {
    uint32_t quantifier;
    std::vector<std::string> rows;
    int64_t expected;
  };
  // Each subselect row looks for a price of its own: "all" over 5 and 20 holds although no single
  // price equals both. A null row matches nothing, so it sinks "all" but leaves "any" to the other
  // rows. Without rows, "all" is 1 and "any" is 0.
  const Case cases[] = {
      {kOpAll, {"5", "20"}, 1}, {kOpAll, {"5", "6"}, 0},    {kOpAll, {"5", "null"}, 0}, {kOpAll, {}, 1},
      {kOpAny, {"6", "20"}, 1}, {kOpAny, {"null", "5"}, 1}, {kOpAny, {"6", "null"}, 0}, {kOpAny, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rows) + (c.quantifier == kOpAll ? " all" : " any"));
    ImdbToken* rows = Rows(c.rows);
    StepList list;
    // The quantifier step stands between the path and the rows it applies to, ahead of the
    // comparison.
    list.Push(Path("price", kNodeInteger)).Op(c.quantifier).Push(rows).Op(kXqlEqual).Capture().Stop();
    std::vector<uint8_t*> outer(kMaxFromTables);
    outer[31] = x_;
    EXPECT_EQ(Value(list, outer).integer, c.expected);
    EXPECT_EQ(error_, 0u);
  }
  // A single-value subselect on either side of the path.
  ImdbToken* twenty = Rows({"20"});
  EXPECT_EQ(Compare(Path("price", kNodeInteger), kXqlEqual, twenty), 1);
  // The same rows operand is compared again, so a comparison must leave its row readable for the
  // next run. Here 20 > 5 decides.
  EXPECT_EQ(Compare(twenty, kXqlGreater, Path("price", kNodeInteger)), 1);
  EXPECT_EQ(Compare(twenty, kXqlLess, Path("price", kNodeInteger)), 0);
  ImdbToken* empty = Rows({});
  // A subselect without a row behaves like a path without nodes: no pair, so 0.
  EXPECT_EQ(Compare(Path("price", kNodeInteger), kXqlEqual, empty), 0);
}

TEST_F(XqComparisonTest, AnUnparsableDateEndsTheRunWithTheParserCode) {
  EXPECT_EQ(Compare(Path("d", kNodeDate), kXqlGreater, Int(0)), 1);
  StepList list;
  list.Push(Path("bad", kNodeDate)).Push(Int(0)).Op(kXqlGreater).Capture().Stop();
  std::vector<uint8_t*> outer(kMaxFromTables);
  // The element bad lies below z, so z takes the slot that x has elsewhere.
  outer[31] = z_;
  EXPECT_EQ(Run(list, outer), 0);
  // Only a nonzero code is required, so the parser may change which one it reports.
  EXPECT_NE(error_, 0u);
}

TEST_F(XqComparisonTest, OredPathsBringTheirAlternativesFromTheStack) {
  ImdbToken* head = Path("missing", kNodeInteger);
  head->flags |= kFlagAlternatives;
  // The count includes the head itself: 2 stands for this path and the one pushed before it.
  head->integer = 2;
  ImdbToken* other = Path("price", kNodeInteger);
  other->flags |= kFlagAlternatives;
  StepList list;
  // Alternatives go below the head, and the compared value on top of both.
  list.Push(other).Push(head).Push(Int(20)).Op(kXqlEqual).Capture().Stop();
  std::vector<uint8_t*> outer(kMaxFromTables);
  outer[31] = x_;
  EXPECT_EQ(Value(list, outer).integer, 1);
  // The extra alternative must be popped as well. One left behind would still give the right
  // boolean, but would shift the operands of later steps.
  EXPECT_EQ(engine_.operandTop, engine_.operands.data());
}

}  // namespace
}  // namespace vexo::imdb::compiled
