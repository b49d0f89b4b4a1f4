// The value steps of XQuery expressions over hand-built step lists: XML
// text of paths and sequences, names, last(), subselect values and the
// context of a path predicate.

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

// The second and third a are equal, which gives a distinct path something to drop. The loaded
// table lists the attributes as y then x, the reverse of their order here.
const char kDocument[] = "<r><a x=\"1\" y=\"2\"><b>t&lt;</b></a><a><b>u</b></a><a><b>u</b></a><c>end</c></r>";

uint8_t* seenCurrent = nullptr;
// Serves as the condition of a path predicate: it notes which row is current in slot 0 while the
// condition runs, then pushes a boolean 1, so the predicate accepts whatever node is tested.
int RecordCurrent() {
  CImdbEngine& e = *ImdbCurrentEngine();
  seenCurrent = e.rowArray[0];
  ImdbToken* slot = e.TakeSlot();
  slot->kind = kValueBoolean;
  slot->integer = 1;
  e.Push(slot);
  return 1;
}

// Makes the first candidate row the current one. With a count of zero it sets null instead, so the
// row of an earlier round cannot pass for a candidate.
int EnterFirst() {
  CImdbEngine& e = *ImdbCurrentEngine();
  e.rowArray[0] = e.candidates[0].count ? e.candidates[0].rows[0] : nullptr;
  return 1;
}

class XqValueStepTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    table_ = Load("doc", kDocument);
    nodes_ = Nodes(table_);
  }

  ImdbToken* Path(const std::string& relative, uint32_t flags = 0, int32_t tokenId = 0) {
    return PathOperand(table_, -1, relative, flags, tokenId);
  }
  std::string Dot(const std::string& name) { return "." + std::to_string(Id(table_, name)); }

  // The operand is pushed first because the step takes it from the stack. The paths made by Path
  // have the index -1 and start from the node placed here in outer row 31; the other outer rows
  // stay null.
  test::Captured Eval(uint32_t op, const ImdbToken* operand, uint8_t* current) {
    StepList list;
    list.Push(operand).Op(op).Capture().Stop();
    std::vector<uint8_t*> outer(kMaxFromTables);
    outer[31] = current;
    return Value(list, outer);
  }

  CImdbTable* table_ = nullptr;
  // Tests pick nodes by index: 0 is r, 5 the second a, 6 its b and 9 c. Changing kDocument shifts
  // these numbers.
  std::vector<uint8_t*> nodes_;  // r a @y @x b a b a b c
};

TEST_F(XqValueStepTest, PathsBecomeXmlText) {
  uint8_t* r = nodes_[0];
  EXPECT_EQ(Eval(kOpNodeValue, Path(Dot("a")), r).text,
            "<a y=\"2\" x=\"1\"><b>t&lt;</b></a><a><b>u</b></a><a><b>u</b></a>");
  EXPECT_EQ(Eval(kOpNodeValue, Path(Dot("a"), kFlagDistinct), r).text,
            "<a y=\"2\" x=\"1\"><b>t&lt;</b></a><a><b>u</b></a>");
  // From here on the text comes out unescaped, so the first b shows a bare less-than sign. The
  // mode stays set for the remaining checks of this test.
  db().xmlMode = 1;
  EXPECT_EQ(Eval(kOpNodeValue, Path(Dot("c")), r).text, "<c>end</c>");
  EXPECT_EQ(Eval(kOpNodeValue, Path(Dot("a") + Dot("b")), r).text, "<b>t<</b><b>u</b><b>u</b>");
  // Attributes as name="value" pairs.
  EXPECT_EQ(Eval(kOpNodeValue, Path(".@*", kFlagWildcard, -2), nodes_[1]).text, "y=\"2\" x=\"1\"");
  EXPECT_EQ(Eval(kOpNodeValue, Path(Dot("missing")), r).kind, kValueNull);
  // With the id -1 the wildcard takes elements only: the attributes y and x come before b in the
  // first a, yet the name found is b.
  const test::Captured name = Eval(kOpNameValue, Path(".*", kFlagWildcard, -1), nodes_[1]);
  EXPECT_EQ(name.kind, kValueXmlText);
  EXPECT_EQ(name.text, "b");
  EXPECT_EQ(Eval(kOpNameValue, Path(Dot("missing")), r).kind, kValueNull);
}

TEST_F(XqValueStepTest, LastGivesTheHighestPositionAmongSiblings) {
  // Only siblings of the same name count: r has four children, but the answer for an a is 3.
  EXPECT_EQ(Eval(kOpLast, Path(""), nodes_[5]).integer, 3);  // the second a of three
  EXPECT_EQ(Eval(kOpLast, Path(""), nodes_[9]).integer, 1);  // c stands alone
}

TEST_F(XqValueStepTest, SequencesAndSubselectsGiveTheirValues) {
  auto compiled = std::make_unique<CImdbCompiledSql>(db());
  ASSERT_EQ(compiled->Run("create table lt (v int)"), 1);
  CImdbTable* let = db().FindTable("LT");
  // A sequence of the b nodes, then its XML text; an empty one is text too.
  for (bool empty : {false, true}) {
    ImdbToken* binding = PathOperand(table_, 0, "1" + Dot("a") + Dot("b"));
    ImdbToken* sequence = PathOperand(table_, 0, "");
    sequence->letTable = let;
    StepList list;
    // The order matters: this step settles the candidates, EnterFirst then reads them during
    // kOpLetSequence, and kOpLetXmlText turns the gathered sequence into text. Both LET steps need
    // letTable on their operand.
    list.Push(binding).Op(empty ? kOpForNoCandidates : kOpForPathScan);
    list.Push(sequence).Op(kOpLetSequence).Word(reinterpret_cast<ImdbWord>(&EnterFirst));
    list.Push(sequence).Op(kOpLetXmlText).Capture().Stop();
    const test::Captured text = Value(list);
    EXPECT_EQ(text.kind, kValueText);
    EXPECT_EQ(text.text, empty ? "" : "<b>t&lt;</b><b>u</b><b>u</b>");
  }
  ASSERT_EQ(compiled->Run("create table s (t varchar(8), n int)"), 1);
  for (const char* row : {"('ab', 1)", "(null, 2)", "('cd', 3)"})
    ASSERT_EQ(compiled->Run((std::string("insert into s values ") + row).c_str()), 1);
  // Texts of several rows are joined and a null adds nothing, so ab, null, cd give abcd. Integers
  // are neither joined nor added up: 1, 2, 3 give 3, not 6. A lone null row gives null.
  for (const auto& [sql, expected] : std::vector<std::pair<std::string, std::string>>{
           {"select t from s", "abcd"}, {"select n from s", "3"}, {"select t from s where n = 2", "NULL"}}) {
    SCOPED_TRACE(sql);
    CImdbCompiledSql prepared(db());
    ASSERT_EQ(prepared.Prepare(sql.c_str()), 1);
    ImdbToken& subselect = NewToken();
    subselect.kind = kValueSubselect;
    // The token only points to the code, so prepared has to live until Value has run the list.
    subselect.object = const_cast<ImdbWord*>(prepared.Code());
    StepList list;
    list.Push(&subselect).Op(kOpXqlSubselect).Capture().Stop();
    const test::Captured c = Value(list);
    const std::string got = c.kind == kValueNull      ? "NULL"
                            : c.kind == kValueInteger ? std::to_string(c.integer)
                                                      : c.text;
    EXPECT_EQ(got, expected);
  }
}

TEST_F(XqValueStepTest, APredicateContextMakesTheTestedNodeCurrent) {
  // Without a relative path the tested node itself; with one, the nearest
  // node before it at the context's PATH followed by that path.
  for (const std::string& relative : {std::string(), Dot("a")}) {
    SCOPED_TRACE(relative);
    StepList predicate;
    ImdbToken* context = PathOperand(table_, 0, relative);
    predicate.Push(context).Op(kOpPathPredicate2).Word(reinterpret_cast<ImdbWord>(&RecordCurrent)).Stop();
    ImdbToken* operand = PathOperand(table_, 0, "");
    // The operand points into predicate from its second word on, so predicate must outlive the
    // call to EvalPredicate.
    operand->pathList = reinterpret_cast<ImdbToken*>(predicate.Code() + 1);
    seenCurrent = nullptr;
    EXPECT_EQ(engine_.EvalPredicate(nodes_[0], nodes_[6], operand), 1);
    // The tested node is the b of the second a. With the path to a, the a at index 5 is expected:
    // index 1 lies further back and index 7 comes after the tested node.
    EXPECT_EQ(seenCurrent, relative.empty() ? nodes_[6] : nodes_[5]);
    EXPECT_EQ(context->pathLength, static_cast<int32_t>(relative.size()));
  }
}

}  // namespace
}  // namespace vexo::imdb::compiled
