// Path values, aggregates and scalar operations of XQuery expressions over
// hand-built step lists; counts and sums judged by xmllint.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/compiled/xml_nodes.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

// The p elements hold 5, 20, nothing and 5 again, so that empty and repeated values both show in
// counts and sums.
const char kDocument[] = "<r><x><p>5</p><p>20</p><p/><t>a</t><t/><t>bb</t><q>2.5</q><p>5</p></x></r>";

// Evaluates steps with x as the outer node. The same text is loaded as a table and written to a
// file, so that xmllint can work out the expected counts and sums independently.
class XqValueTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    file_ = folder_.Write("doc.xml", kDocument);
    table_ = Load("doc", kDocument);
    x_ = Nodes(table_)[1];
  }

  // The type set on the operand decides how the found nodes are read: as integer, number, text or
  // position.
  ImdbToken* Path(const std::string& name, int32_t type = kNodeInteger, uint32_t flags = 0) {
    ImdbToken* path = name == "*" ? PathOperand(table_, -1, ".*", kFlagWildcard | flags, -1)
                                  : PathOperand(table_, -1, "." + std::to_string(Id(table_, name)), flags);
    path->columnType = type;
    return path;
  }

  // Operands are pushed in the order given, so for the list and range steps the tested value comes
  // first.
  test::Captured Eval(uint32_t op, const std::vector<const ImdbToken*>& operands) {
    StepList list;
    for (const ImdbToken* operand : operands) list.Push(operand);
    list.Op(op).Capture().Stop();
    std::vector<uint8_t*> outer(kMaxFromTables);
    outer[31] = x_;
    return Value(list, outer);
  }

  // A reply that is no number makes std::stod throw, which fails the test instead of comparing
  // with a made-up value.
  double XPath(const std::string& expression) {
    return std::stod(vexo::test::RunTool("xmllint", {"--xpath", expression, file_}).output);
  }

  vexo::test::TempFolder folder_;
  std::string file_;
  CImdbTable* table_ = nullptr;
  uint8_t* x_ = nullptr;
  // Kept in the fixture so that the prepared code outlives the subselect token that points to it.
  std::unique_ptr<CImdbCompiledSql> compiled_;
};

TEST_F(XqValueTest, CountsSumsAndAveragesOfTheFoundNodes) {
  // The plain count takes all four p. With kFlagNumber the empty one is left out, giving 3, and
  // distinct then leaves 5 and 20, giving 2.
  EXPECT_EQ(Eval(kOpPathCount, {Path("p")}).integer, XPath("count(/r/x/p)"));
  EXPECT_EQ(Eval(kOpPathCount, {Path("p", kNodeInteger, kFlagNumber)}).integer, XPath("count(/r/x/p[text()])"));
  EXPECT_EQ(Eval(kOpPathCount, {Path("p", kNodeInteger, kFlagNumber | kFlagDistinct)}).integer, 2);
  EXPECT_EQ(Eval(kOpPathCount, {Path("*", kNodeInteger, kFlagDistinct)}).integer, 3);  // names p, t, q
  EXPECT_EQ(Eval(kOpPathCount, {Path("missing")}).integer, 0);
  const test::Captured sum = Eval(kOpPathSum, {Path("p")});
  EXPECT_EQ(sum.kind, kValueInteger);
  // The expression asks for text() because in XPath an empty element counts as NaN and would spoil
  // the whole sum. Here 5 + 20 + 5 gives 30, and distinct drops the second 5 for 25.
  EXPECT_EQ(sum.integer, XPath("sum(/r/x/p[text()])"));
  EXPECT_EQ(Eval(kOpPathSum, {Path("p", kNodeInteger, kFlagDistinct)}).integer, 25);
  const test::Captured avg = Eval(kOpPathAvg, {Path("p", kNodeNumber)});
  EXPECT_EQ(avg.kind, kValueDouble);
  // The empty p is not counted in the divisor: 30 / 3 is 10, where 30 / 4 would be 7.5.
  EXPECT_DOUBLE_EQ(avg.real, 10.0);
  // An average over no nodes is 0, unlike the maximum and minimum below, which are null.
  EXPECT_EQ(Eval(kOpPathAvg, {Path("missing", kNodeNumber)}).real, 0.0);
}

TEST_F(XqValueTest, ExtremesValuesAndTexts) {
  EXPECT_EQ(Eval(kOpPathMax, {Path("t", kNodeText)}).integer, 2);  // the longest text's length
  EXPECT_EQ(Eval(kOpPathMin, {Path("p", kNodeInteger)}).real, 5.0);
  EXPECT_EQ(Eval(kOpPathMax, {Path("q", kNodeNumber)}).real, 2.5);
  EXPECT_EQ(Eval(kOpPathMax, {Path("missing", kNodeNumber)}).kind, kValueNull);  // not -1e257
  EXPECT_EQ(Eval(kOpPathMin, {Path("missing", kNodeText)}).kind, kValueNull);

  // Of several nodes the first gives the value: 5 from the first p, not 20.
  EXPECT_EQ(Eval(kOpPathTyped, {Path("p", kNodeInteger)}).integer, 5);
  EXPECT_EQ(Eval(kOpPathTyped, {Path("q", kNodeText)}).text, "2.5");
  EXPECT_EQ(Eval(kOpPathTyped, {Path("q", kNodeNumber)}).real, 2.5);
  const test::Captured none = Eval(kOpPathTyped, {Path("missing", kNodeNumber)});
  EXPECT_EQ(none.kind, kValueNull);
  // The null still carries the type that a found value would have had.
  EXPECT_EQ(none.nullType, kValueDouble);
  EXPECT_EQ(Eval(kOpPathTyped, {Path("p", kNodePosition)}).integer, 1);

  const test::Captured texts = Eval(kOpTextValue, {Path("t", kNodeText)});
  EXPECT_EQ(texts.kind, kValueText);
  // Several texts are joined with one blank and the empty t adds neither text nor blank. A single
  // text, as for q, has the kind kValueXmlText instead.
  EXPECT_EQ(texts.text, "a bb");
  const test::Captured one = Eval(kOpTextValue, {Path("q", kNodeText)});
  EXPECT_EQ(one.kind, kValueXmlText);
  EXPECT_EQ(one.text, "2.5");
  EXPECT_EQ(Eval(kOpTextValue, {Path("missing", kNodeText)}).kind, kValueNull);
}

TEST_F(XqValueTest, ConcatenationAndNumericListsAndBounds) {
  // A null side adds nothing as long as the other has a value; a real is written with six
  // decimals.
  EXPECT_EQ(Eval(kOpConcat, {Real(2.5), Null()}).text, "2.500000");
  EXPECT_EQ(Eval(kOpConcat, {Text("a"), Int(7)}).text, "a7");
  EXPECT_EQ(Eval(kOpConcat, {Null(), Null()}).kind, kValueNull);
  EXPECT_EQ(Eval(kOpNeverTrue, {}).integer, 0);

  ImdbToken* path = Path("p");
  EXPECT_EQ(Eval(kOpValueIn, {Int(5), path, Int(7), Int(5)}).integer, 1);
  // The real is not cut to an integer before comparing, or 5.5 would match 5.
  EXPECT_EQ(Eval(kOpValueIn, {Real(5.5), path, Int(5)}).integer, 0);
  EXPECT_EQ(Eval(kOpValueNotIn, {Int(6), path, Int(7), Int(5)}).integer, 1);
  EXPECT_EQ(Eval(kOpValueIn, {Null(), path, Int(5)}).integer, 0);
  compiled_ = std::make_unique<CImdbCompiledSql>(db());
  ASSERT_EQ(compiled_->Run("create table s (n int)"), 1);
  // The table has no rows, so this subselect is an empty list: IN gives 0 and NOT IN gives 1.
  ASSERT_EQ(compiled_->Prepare("select n from s"), 1);
  ImdbToken& empty = NewToken();
  empty.kind = kValueSubselect;
  empty.object = const_cast<ImdbWord*>(compiled_->Code());
  EXPECT_EQ(Eval(kOpValueIn, {Int(5), path, &empty}).integer, 0);
  EXPECT_EQ(Eval(kOpValueNotIn, {Int(5), path, &empty}).integer, 1);  // nothing is in an empty list

  // The bounds may come in either order: 7 lies between 10 and 5. Below, 7.5 is compared as it is
  // and falls outside 5 to 7.
  EXPECT_EQ(Eval(kOpValueBetween, {Int(7), Int(10), Int(5)}).integer, 1);
  EXPECT_EQ(Eval(kOpValueBetween, {Real(7.5), Int(5), Int(7)}).integer, 0);
  EXPECT_EQ(Eval(kOpValueNotBetween, {Real(7.5), Int(5), Int(7)}).integer, 1);
  EXPECT_EQ(Eval(kOpValueBetween, {Text("x"), Int(5), Int(7)}).integer, 0);
}

}  // namespace
}  // namespace vexo::imdb::compiled
