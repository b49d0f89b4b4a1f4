// FOR bindings over hand-built step lists: scans and index lookups, inline
// predicate lists per candidate and per group, and the tuple list of two
// variables, judged by xmllint.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imdb/compiled/xml_nodes.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "xml_fixture.h"

namespace vexo::imdb::compiled {
namespace {

using test::StepList;

const char kCatalog[] =
    "<catalog>"
    "<book id=\"1\"><title>Alpha</title><price>5</price></book>"
    "<book id=\"2\"><title>Beta</title><price>12</price><price>30</price></book>"
    "<book id=\"3\"><title>Gamma</title></book>"
    "<shelf><book id=\"6\"><price>12</price></book></shelf>"
    "</catalog>";

std::string ValueOf(const uint8_t* node) {
  uint32_t length = 0;
  const char* value = node ? CImdbEngine::GetNodeValue(node, &length) : nullptr;
  return value ? std::string(value, length) : "-";
}

// The values of variable 0's candidates, or of the tuples' nodes.
std::string recorded;

int RecordCandidates() {
  CImdbEngine& e = *ImdbCurrentEngine();
  recorded.clear();
  const ImdbCandidates& slot = e.candidates[0];
  for (uint32_t i = 0; i < slot.count; ++i) recorded += ValueOf(slot.rows[i]) + "\n";
  return 1;
}

int RecordTuples() {
  CImdbEngine& e = *ImdbCurrentEngine();
  recorded.clear();
  if (!e.current) return 1;
  for (auto* t = static_cast<ImdbTuple*>(e.current->first); t; t = t->next) {
    // The book's first row after it is its id attribute.
    recorded += ValueOf(e.instance->NextRow(e.current->tables[0], t->Rows()[0])) + " " + ValueOf(t->Rows()[1]) + "\n";
  }
  return 1;
}

// An inline predicate: the current node of variable 0 (or the group node)
// holds when its id attribute is "2", or when its VALUE is "12".
int IsSecondBookOrTwelve() {
  CImdbEngine& e = *ImdbCurrentEngine();
  const uint8_t* node = e.rowArray[0];
  const bool book = ValueOf(e.instance->NextRow(e.candidates[0].table, node)) == "2";
  ImdbToken* slot = e.TakeSlot();
  slot->kind = kValueBoolean;
  slot->integer = book || ValueOf(node) == "12";
  e.Push(slot);
  return 1;
}

class XqBindingTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    file_ = folder_.Write("catalog.xml", kCatalog);
    table_ = Load("cat", kCatalog);
    catalog_ = std::to_string(Id(table_, "catalog"));
    book_ = catalog_ + "." + std::to_string(Id(table_, "book"));
  }

  ImdbToken* Binding(const std::string& pattern, int32_t v = 0, uint32_t flags = 0, int32_t tokenId = 0) {
    return PathOperand(table_, v, pattern, flags, tokenId);
  }

  std::string Run(StepList& list) {
    recorded.clear();
    const int ok = StepTest::Run(list);
    return ok ? recorded : "error " + std::to_string(error_);
  }

  std::string XPath(const std::string& expression) {
    std::string out = vexo::test::RunTool("xmllint", {"--xpath", expression, file_}).output;
    return out;
  }

  vexo::test::TempFolder folder_;
  std::string file_;
  CImdbTable* table_ = nullptr;
  std::string catalog_;
  std::string book_;
};

TEST_F(XqBindingTest, ScansAndIndexLookupsFindTheNodesOfAPath) {
  const std::string price = "." + std::to_string(Id(table_, "price"));
  struct Case {
    ImdbToken* operand;
    uint32_t op;
    std::string xpath;
  };
  const Case cases[] = {
      {Binding(book_ + price), kOpForPathScan, "/catalog/book/price/text()"},
      {Binding(book_ + price), kOpForIndex, "/catalog/book/price/text()"},
      {Binding(catalog_ + ".*" + price, 0, kFlagWildcard, Id(table_, "price")), kOpForPathScan,
       "/catalog//price/text()"},
      {Binding(catalog_ + ".*" + price, 0, kFlagWildcard, Id(table_, "price")), kOpForIndex, "/catalog//price/text()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xpath + " " + std::to_string(c.op));
    StepList list;
    list.Push(c.operand).Op(c.op).Word(reinterpret_cast<ImdbWord>(&RecordCandidates)).Stop();
    EXPECT_EQ(Run(list), XPath(c.xpath));
  }
  // "*" as the last step takes elements only, never attributes or tokens.
  StepList all;
  all.Push(Binding(catalog_ + ".*", 0, kFlagWildcard, -1))
      .Op(kOpForPathScan)
      .Word(reinterpret_cast<ImdbWord>(&RecordCandidates))
      .Stop();
  Run(all);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), std::stoi(XPath("count(/catalog//*)")));
  // A path of one step, and the document elements.
  StepList top;
  top.Push(Binding("", 0, 0, Id(table_, "catalog"))).Op(kOpForIndex);
  top.Word(reinterpret_cast<ImdbWord>(&RecordCandidates)).Stop();
  EXPECT_EQ(Run(top), "-\n");
  StepList none;
  none.Push(Binding(book_)).Op(kOpForNoCandidates).Word(reinterpret_cast<ImdbWord>(&RecordCandidates)).Stop();
  EXPECT_EQ(Run(none), "");
}

TEST_F(XqBindingTest, InlinePredicatesKeepCandidatesAndGroups) {
  const std::string price = "." + std::to_string(Id(table_, "price"));
  // Per candidate: the prices that are 12.
  StepList each;
  each.Push(Binding(catalog_ + ".*" + price, 0, kFlagWildcard, Id(table_, "price"))).Op(kOpForPathScan);
  each.Push(Binding(catalog_ + ".*" + price)).Op(kOpForFilter);
  each.Word(reinterpret_cast<ImdbWord>(&IsSecondBookOrTwelve)).Stop();
  each.Word(reinterpret_cast<ImdbWord>(&RecordCandidates)).Stop();
  EXPECT_EQ(Run(each), XPath("/catalog//price[. = 12]/text()"));
  // Per group: the prices of the second book, the predicate asked once for
  // the book they share.
  ImdbToken* group = PathOperand(table_, 0, book_);
  StepList groups;
  groups.Push(Binding(book_ + price)).Op(kOpForPathScan);
  groups.Push(group).Op(kOpPathPredicate);
  groups.Word(reinterpret_cast<ImdbWord>(&IsSecondBookOrTwelve)).Stop();
  groups.Word(reinterpret_cast<ImdbWord>(&RecordCandidates)).Stop();
  EXPECT_EQ(Run(groups), XPath("/catalog/book[@id = 2]/price/text()"));
  for (uint8_t* row : Nodes(table_)) EXPECT_EQ(reinterpret_cast<ImdbRowHead*>(row)->flags & kRowMarked, 0u);
  // No candidates: the inline list is skipped and the steps after it run.
  StepList empty;
  empty.Push(Binding(book_)).Op(kOpForNoCandidates);
  empty.Push(Binding(book_)).Op(kOpForFilter).Word(reinterpret_cast<ImdbWord>(&IsSecondBookOrTwelve)).Stop();
  empty.Push(Binding(book_)).Op(kOpPathPredicate).Word(reinterpret_cast<ImdbWord>(&IsSecondBookOrTwelve)).Stop();
  empty.Word(reinterpret_cast<ImdbWord>(&RecordCandidates)).Stop();
  recorded = "not run";
  EXPECT_EQ(Run(empty), "");
}

TEST_F(XqBindingTest, TuplesPairEachBookWithItsPricesAndDropBooksWithout) {
  // for $b in catalog/book, $p in $b/price
  const std::string price = "." + std::to_string(Id(table_, "price"));
  StepList list;
  list.Tables(2);
  list.Push(Binding(book_)).Op(kOpForPathScan);
  list.Push(Binding(book_)).Op(kOpForOuter);
  ImdbToken* child = PathOperand(table_, 1, price);
  child->column = 0;  // below variable 0
  list.Push(Binding(book_, 1)).Op(kOpForNested);
  list.Push(child).Op(kOpVariableUnderVariable).Stop();
  list.Word(reinterpret_cast<ImdbWord>(&RecordTuples)).Stop();
  engine_.tableCount = 2;
  EXPECT_EQ(Run(list), "1 5\n2 12\n2 30\n");
  // Without a tuple list the nested step fails.
  StepList lone;
  lone.Push(Binding(book_, 1)).Op(kOpForNested).Stop();
  EXPECT_EQ(Run(lone), "error 816");
}

}  // namespace
}  // namespace vexo::imdb::compiled
