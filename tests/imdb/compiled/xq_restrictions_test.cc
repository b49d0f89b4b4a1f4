// The FOR restrictions over hand-built step lists: a variable over the books
// of a catalog, narrowed by one or two path terms, judged by xmllint.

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

// Checks how FOR restrictions narrow the candidate list of variable 0, using xmllint as the judge.
// The same catalog is loaded as an XML table and written to a file; Restrict runs the terms over
// the table, XPath puts the equivalent predicate to the file, and both give the ids of the
// remaining books, one per line. RecordStep runs as the last step of the list, because it reads
// the candidates from the running engine. The books cover one price, two prices, none and an empty
// one; book 6 sits under a shelf, off the path /catalog/book, and should not turn up.
const char kCatalog[] =
    "<catalog>"
    "<book id=\"1\"><title>Alpha</title><price>5</price></book>"
    "<book id=\"2\"><title>Beta</title><price>12</price><price>30</price></book>"
    "<book id=\"3\"><title>Gamma</title></book>"
    "<book id=\"4\"><title>Delta</title><price>20</price><price/></book>"
    "<book id=\"5\"><title>Beta</title><price>7</price></book>"
    "<shelf><book id=\"6\"><price>12</price></book></shelf>"
    "</catalog>";

// The @id values of variable 0's candidates, recorded inside the run.
std::vector<std::string> recorded;

// Called by the engine as a step of the list, so it takes no arguments, reaches its data through
// the current engine and hands the ids over in recorded. Returning 1 lets the run go on. The id is
// read from the row that follows the book's own row; a book without a readable value is recorded
// as "?" so that it still counts.
int RecordStep() {
  CImdbEngine& e = *ImdbCurrentEngine();
  recorded.clear();
  const ImdbCandidates& slot = e.candidates[0];
  for (uint32_t i = 0; i < slot.count; ++i) {
    uint8_t* attribute = e.instance->NextRow(slot.table, slot.rows[i]);
    uint32_t length = 0;
    const char* value = attribute ? CImdbEngine::GetNodeValue(attribute, &length) : nullptr;
    recorded.push_back(value ? std::string(value, length) : "?");
  }
  // Tells a variable that was never bound from one bound to an empty list, which records nothing.
  if (!slot.table) recorded.push_back("unbound");
  return 1;
}

class XqRestrictionTest : public test::XmlStepTest {
 protected:
  void SetUp() override {
    XmlStepTest::SetUp();
    file_ = folder_.Write("catalog.xml", kCatalog);
    table_ = Load("cat", kCatalog);
    // The absolute step of the books, as token ids joined by a dot. The ids belong to this table,
    // so it is built after Load.
    step_ = std::to_string(Id(table_, "catalog")) + "." + std::to_string(Id(table_, "book"));
  }

  // A path below variable 0 (the books).
  ImdbToken* Path(const std::string& name, int32_t type = kNodeInteger) {
    // The path is relative to the book, with step_ telling where the variable itself stands.
    ImdbToken* path = PathOperand(table_, 0, "." + std::to_string(Id(table_, name)), 0, Id(table_, name), step_);
    path->columnType = type;
    return path;
  }

  struct Term {
    uint32_t op;
    std::vector<const ImdbToken*> operands;
  };

  // Puts the terms into one list in the given order, so the first meets an unbound variable and
  // later ones meet the candidates left so far. A failed run gives "error" and its number, which
  // can never equal a list of ids.
  std::string Restrict(const std::vector<Term>& terms) {
    StepList list;
    for (const Term& term : terms) {
      for (const ImdbToken* operand : term.operands) list.Push(operand);
      list.Op(term.op);
    }
    list.Word(reinterpret_cast<ImdbWord>(&RecordStep)).Stop();
    // Drops the ids of an earlier run, which would otherwise be returned if this one ended before
    // RecordStep.
    recorded.clear();
    if (!Run(list)) return "error " + std::to_string(error_);
    std::string out;
    for (const std::string& id : recorded) out += id + "\n";
    return out;
  }

  std::string XPath(const std::string& predicate) {
    const std::string theirs =
        vexo::test::RunTool("xmllint", {"--xpath", "/catalog/book[" + predicate + "]/@id", file_}).output;
    std::string out;
    // Cuts the ids out of output such as id="2": the match starts at i, at + 4 is the first
    // character of the value, and the search resumes at the closing quote. Output without an id
    // gives an empty string.
    for (size_t at = 0; (at = theirs.find("id=\"", at)) != std::string::npos;) {
      const size_t end = theirs.find('"', at + 4);
      out += theirs.substr(at + 4, end - at - 4) + "\n";
      at = end;
    }
    return out;
  }

  vexo::test::TempFolder folder_;
  std::string file_;
  CImdbTable* table_ = nullptr;
  std::string step_;
};

TEST_F(XqRestrictionTest, FirstAndLaterRestrictionsAgreeWithXpath) {
  struct Case {
    uint32_t op;
    std::vector<const ImdbToken*> operands;
    std::string xpath;
  };
  // Offsets 0 to 4 are <, <=, =, >= and >, then come !=, IN, NOT IN, LIKE, NOT LIKE and BETWEEN.
  // NOT IN (5, 30) keeps books 3, 4 and 5, book 3 because it has no price at all, whereas != 12
  // needs a price that differs and leaves book 3 out. The NULL test likewise needs an existing
  // node: only book 4, with its empty price, passes.
  const Case cases[] = {
      {kOpForLess + 4, {Path("price"), Int(10)}, "price > 10"},
      {kOpForLess, {Path("price"), Int(10)}, "price < 10"},
      {kOpForLess + 2, {Path("price"), Int(12)}, "price = 12"},
      {kOpForLess + 5, {Path("price"), Int(12)}, "price[. != 12]"},
      {kOpForLess + 3, {Path("price"), Real(20.0)}, "price >= 20"},
      {kOpForLess + 1, {Path("price"), Real(6.5)}, "price <= 6.5"},
      {kOpForLess + 2, {Path("title", kNodeText), Text("Beta")}, "title = 'Beta'"},
      {kOpForLess + 6, {Path("price"), Int(5), Int(30)}, "price = 5 or price = 30"},
      {kOpForLess + 7, {Path("price"), Int(5), Int(30)}, "not(price = 5 or price = 30)"},
      {kOpForLess + 8, {Path("title", kNodeText), Text("%a")}, "title[substring(., string-length(.)) = 'a']"},
      {kOpForLess + 9, {Path("title", kNodeText), Text("B%")}, "title[not(starts-with(., 'B'))]"},
      {kOpForLess + 10, {Path("price"), Int(10), Int(20)}, "price[. >= 10 and . <= 20]"},
      {kOpForLess + 10, {Path("price"), Int(20), Int(10)}, "price[. >= 10 and . <= 20]"},
      {kOpForNotBetween, {Path("price"), Int(6), Int(20)}, "price[. < 6 or . > 20]"},
      {kOpForLess + 2, {Path("price"), Null(0)}, "price[not(text())]"},
      {kOpForLess + 2, {Path("price"), Null(1)}, "price[text()]"},
  };
  // Alone (the first restriction, through the PATH index) and after a term
  // that every book passes (the filtering way).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xpath);
    const std::string expected = XPath(c.xpath);
    EXPECT_EQ(Restrict({{c.op, c.operands}}), expected);
    ImdbToken* any = Path("title", kNodeText);
    // The parentheses keep a predicate with "or" whole; without them "title and" would bind to its
    // first half only.
    EXPECT_EQ(Restrict({{kOpForLess + 10, {any, Text(""), Text("zzz")}}, {c.op, c.operands}}),
              XPath("title and (" + c.xpath + ")"));
  }
  // Two terms narrow each other.
  EXPECT_EQ(
      Restrict({{kOpForLess + 4, {Path("price"), Int(6)}}, {kOpForLess + 2, {Path("title", kNodeText), Text("Beta")}}}),
      XPath("price > 6 and title = 'Beta'"));
}

TEST_F(XqRestrictionTest, NullsSubselectsAndUnknownNodesEmptyTheList) {
  EXPECT_EQ(Restrict({{kOpForLess + 4, {Path("price"), Null()}}}), "");
  EXPECT_EQ(Restrict({{kOpForLess + 4, {Path("missing"), Int(1)}}}), "");
  // price < 100 alone would keep books 1, 2, 4 and 5; after an empty first term it must not bring
  // them back.
  EXPECT_EQ(Restrict({{kOpForLess + 4, {Path("missing"), Int(1)}}, {kOpForLess, {Path("price"), Int(100)}}}), "");
  // A variable bound to no node stays bound: the later term keeps it empty.
  EXPECT_EQ(Restrict({{kOpForLess + 7, {Path("missing"), Int(1)}}}), XPath("true()"));
}

TEST_F(XqRestrictionTest, OredPathsAndNamesTakeEveryAlternative) {
  // price = 12 or title = 12 as ORed alternatives: the head and one more.
  ImdbToken* alternative = Path("title", kNodeText);
  // Both operands carry the flag, and the head is pushed last, right before the constant.
  alternative->flags |= kFlagAlternatives;
  ImdbToken* head = Path("price");
  head->flags |= kFlagAlternatives;
  // Read as text, like the title, since one text constant is compared with both alternatives.
  head->columnType = kNodeText;
  // Here only titles match, books 2 and 5; in the next run only a price does, that of book 2.
  // Dropping either alternative would fail one of the two.
  EXPECT_EQ(Restrict({{kOpForLess + 2, {alternative, head, Text("Beta")}}}), XPath("price = 'Beta' or title = 'Beta'"));
  EXPECT_EQ(Restrict({{kOpForLess + 2, {alternative, head, Text("12")}}}), XPath("price = '12' or title = '12'"));
  // name() of a wildcard step below the book.
  ImdbToken* names = PathOperand(table_, 0, ".*", kFlagWildcard | kFlagName, -1, step_);
  EXPECT_EQ(Restrict({{kOpForLess + 2, {names, Text("price")}}}), XPath("*[name() = 'price']"));
  EXPECT_EQ(Restrict({{kOpForLess + 8, {names, Text("ti%")}}}), XPath("*[starts-with(name(), 'ti')]"));
}

}  // namespace
}  // namespace vexo::imdb::compiled
