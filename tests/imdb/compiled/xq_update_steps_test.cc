// The XQuery update steps over the tuples of a FOR variable: each edit,
// written out, equals the same edit by xmlstarlet (or the expected text)
// under canonical XML, and its rows equal those of the written document
// loaded afresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imdb/compiled/statement_run.h"
#include "imdb/compiled/xml_nodes.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

const char kDocument[] = "<r><a k=\"1\"><b>x</b><b>y</b><b>z</b></a><a><b>w</b></a></r>";

// Keeps the candidates whose POSITION is 2.
int SecondOnly() {
  CImdbEngine& e = *ImdbCurrentEngine();
  ImdbToken* slot = e.TakeSlot();
  slot->kind = kValueBoolean;
  slot->integer = CImdbEngine::GetNodePosition(e.rowArray[0]) == 2;
  e.Push(slot);
  return 1;
}

class XqUpdateStepTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    table_ = Load("doc", kDocument);
    db().DropIndexes(table_);
    a_ = "1." + std::to_string(Id(table_, "a"));
    b_ = "." + std::to_string(Id(table_, "b"));
  }

  // Binds variable 0 to the nodes at `step` (the second ones only when
  // asked) and makes the tuple list.
  StepList Bound(const std::string& step, bool secondOnly = false) {
    StepList list;
    list.Tables(1);
    list.Push(PathOperand(table_, 0, step)).Op(kOpForPathScan);
    if (secondOnly) {
      list.Push(PathOperand(table_, 0, step)).Op(kOpForFilter);
      list.Word(reinterpret_cast<ImdbWord>(&SecondOnly)).Stop();
    }
    list.Push(PathOperand(table_, 0, step)).Op(kOpForOuter);
    return list;
  }

  ImdbToken* Target(const std::string& relative, int32_t position = 0, uint32_t secondFlags = 0) {
    ImdbToken* target = PathOperand(table_, 0, relative);
    target->integer = position ? static_cast<int64_t>(static_cast<uint32_t>(position)) | (int64_t{-1} << 32) : 0;
    target->secondFlags = secondFlags;
    return target;
  }

  void Expect(const std::string& expected) {
    const std::string written = Document(table_);
    EXPECT_EQ(Canonical(written), Canonical(expected));
    CImdbTable* again = Load("again" + std::to_string(++loads_), written);
    EXPECT_EQ(Model(table_), Model(again));
  }

  CImdbTable* table_ = nullptr;
  std::string a_;
  std::string b_;
  int loads_ = 0;
};

TEST_F(XqUpdateStepTest, DeleteRenumbersTheRemainingSiblings) {
  StepList list = Bound(a_ + b_, true);
  list.Push(Target("")).Op(kOpXqlDeleteNodes).Stop();
  ASSERT_EQ(Run(list), 1) << error_;
  EXPECT_EQ(engine_.GetAffectedRows(), 1u);
  Expect(Edited(kDocument, {"-d", "/r/a[1]/b[2]"}));
  // Nested targets: every a and every b below r, the b inside a deleted a
  // never touched again.
  StepList nested = Bound("1");
  ImdbToken* both = PathOperand(table_, 0, ".*", kFlagWildcard, -1);
  nested.Push(both).Op(kOpXqlDeleteNodes).Stop();
  ASSERT_EQ(Run(nested), 1) << error_;
  Expect("<r/>");
}

TEST_F(XqUpdateStepTest, RenameAndReplaceValueEqualXmlstarlet) {
  StepList rename = Bound(a_);
  rename.Push(Target(b_)).Push(Text("c")).Op(kOpRename).Stop();
  ASSERT_EQ(Run(rename), 1) << error_;
  Expect(Edited(kDocument, {"-r", "/r/a/b", "-v", "c"}));

  StepList value = Bound(a_);
  ImdbToken* target = Target("." + std::to_string(Id(table_, "c")));
  target->columnType = kNodeText;
  value.Push(target).Op(kOpReplaceValue).Push(Int(5)).Stop().Stop();
  ASSERT_EQ(Run(value), 1) << error_;
  Expect(Edited(Edited(kDocument, {"-r", "/r/a/b", "-v", "c"}), {"-u", "/r/a/c", "-v", "5"}));

  // NULL leaves the value as it is.
  StepList none = Bound(a_);
  none.Push(target).Op(kOpReplaceValue).Push(Null()).Stop().Stop();
  ASSERT_EQ(Run(none), 1) << error_;
  Expect(Edited(Edited(kDocument, {"-r", "/r/a/b", "-v", "c"}), {"-u", "/r/a/c", "-v", "5"}));
}

TEST_F(XqUpdateStepTest, InsertsOfTextAndAttributes) {
  StepList before = Bound(a_ + b_, true);
  before.Push(Target("", kKwBefore)).Push(Text("<b>new</b>")).Op(kOpInsertText).Stop();
  ASSERT_EQ(Run(before), 1) << error_;
  const std::string first = "<r><a k=\"1\"><b>x</b><b>new</b><b>y</b><b>z</b></a><a><b>w</b></a></r>";
  Expect(first);
  EXPECT_EQ(CImdbEngine::GetNodePosition(Nodes(table_)[4]), 2);  // the new b

  StepList into = Bound(a_);
  into.Push(Target("", kKwInto)).Push(Text("<c>1</c><c>2</c>")).Op(kOpInsertText).Stop();
  ASSERT_EQ(Run(into), 1) << error_;
  const std::string second =
      "<r><a k=\"1\"><b>x</b><b>new</b><b>y</b><b>z</b><c>1</c><c>2</c></a><a><b>w</b><c>1</c><c>2</c></a></r>";
  Expect(second);

  // An attribute: new where there was none, replacing the value where there
  // was one.
  StepList attribute = Bound(a_);
  attribute.Push(Target("")).Push(Text("k")).Push(Int(7)).Op(kOpInsertAttribute).Stop();
  ASSERT_EQ(Run(attribute), 1) << error_;
  Expect(
      Edited(Edited(second, {"-u", "/r/a[1]/@k", "-v", "7"}), {"-i", "/r/a[2]", "-t", "attr", "-n", "k", "-v", "7"}));

  StepList bad = Bound(a_);
  bad.Push(Target("", kKwInto)).Push(Text("<open>")).Op(kOpInsertText).Stop();
  EXPECT_EQ(Run(bad), 0);
  EXPECT_EQ(error_, 284u);
}

TEST_F(XqUpdateStepTest, ReplaceNodesAndContentWithText) {
  StepList node = Bound(a_ + b_, true);
  node.Push(Target("")).Push(Text("<d>1</d>")).Op(kOpReplaceText).Stop();
  ASSERT_EQ(Run(node), 1) << error_;
  Expect("<r><a k=\"1\"><b>x</b><d>1</d><b>z</b></a><a><b>w</b></a></r>");
  EXPECT_EQ(CImdbEngine::GetNodePosition(Nodes(table_)[5]), 2);  // z is the second b now

  StepList content = Bound(a_);
  content.Push(Target("", 0, 0x40)).Push(Text("<e/>")).Op(kOpReplaceText).Stop();
  ASSERT_EQ(Run(content), 1) << error_;
  Expect("<r><a k=\"1\"><e/></a><a><e/></a></r>");
}

TEST_F(XqUpdateStepTest, CopiesComeFromSubselectRowsAndOtherVariables) {
  // INSERT (select ...) INTO each a: row elements in a temporary table,
  // copied below every target, the temporary table dropped afterwards.
  CImdbCompiledSql sql(db());
  ASSERT_EQ(sql.Run("create table items (n int)"), 1);
  ASSERT_EQ(sql.Run("insert into items values (7)"), 1);
  CImdbCompiledSql select(db());
  ASSERT_EQ(select.Prepare("select n from items"), 1);
  CImdbTable* temporary = Load("temporary", "<x/>");
  db().DeleteAllRows(temporary);
  ImdbToken& rows = NewToken();
  rows.kind = kValueSubselect;
  rows.object = const_cast<ImdbWord*>(select.Code());
  rows.pathList = reinterpret_cast<ImdbToken*>(temporary);
  rows.levelLink = 1;
  StepList insert = Bound(a_);
  insert.Push(Target("", kKwInto)).Push(&rows).Op(kOpInsertSubselect).Stop();
  ASSERT_EQ(Run(insert), 1) << error_;
  const std::string withItems =
      "<r><a k=\"1\"><b>x</b><b>y</b><b>z</b><items><n>7</n></items></a><a><b>w</b><items><n>7</n></items></a></r>";
  Expect(withItems);
  EXPECT_EQ(db().FindTable("TEMPORARY"), nullptr);

  // REPLACE $a/b[2] WITH $s, where $s is a node of another table bound in
  // the same tuple.
  CImdbTable* source = Load("source", "<s><m>new</m></s>");
  StepList list;
  list.Tables(2);
  list.Push(PathOperand(table_, 0, a_ + b_)).Op(kOpForPathScan);
  list.Push(PathOperand(table_, 0, a_ + b_)).Op(kOpForFilter).Word(reinterpret_cast<ImdbWord>(&SecondOnly)).Stop();
  list.Push(PathOperand(table_, 0, a_ + b_)).Op(kOpForOuter);
  list.Push(PathOperand(source, 1, "1." + std::to_string(Id(source, "m")))).Op(kOpForNested);
  list.Push(PathOperand(source, 1, "1." + std::to_string(Id(source, "m")))).Op(kOpForPathScan).Stop();
  list.Push(Target("")).Push(PathOperand(source, 1, "")).Op(kOpReplaceVariable).Stop();
  ASSERT_EQ(Run(list), 1) << error_;
  Expect(
      "<r><a k=\"1\"><b>x</b><m>new</m><b>z</b><items><n>7</n></items></a><a><b>w</b><items><n>7</n></items></a></r>");
}

}  // namespace
}  // namespace vexo::imdb::compiled
