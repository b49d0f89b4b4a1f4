/*
 * Feeds XQuery statements to the analyzer and checks the error code, the words of the compiled
 * code and the tokens those words refer to. The fixture's Xql analyzes one statement into a shared
 * buffer, and its search helpers read what that call left, so checks on a statement must come
 * before the next one. Nothing is run here, but definitions take effect during analysis, so tables
 * made or dropped by one statement are seen by the next in the same test. The closing test asks
 * only that a long list of statements analyzes without an error.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

#include "analyzer_fixture.h"

namespace vexo::imdb::compiled::test {
namespace {

// Provides t as an XML table and s as an ordinary one with columns. Several expected errors rest
// on that difference: a FOR over s/a gives 247 because s exists but is no XML table, while an
// unknown table gives 79.
class XqueryAnalyzerTest : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    ASSERT_EQ(Xql("create table t"), 0u);
    Define("create table s (a int, b varchar(5))");
  }
  // Answers the error code, 0 for none. The statement is kept in text_, which outlives the call,
  // and the code is cleared first so that words of a longer earlier statement do not remain behind
  // the new end.
  uint32_t Xql(const std::string& statement) {
    text_ = statement;
    code_.fill(0);
    uint32_t error = 0;
    analyzer_.AnalyzeXql(code_.data(), text_.data(), &error, &position_);
    return error;
  }
  // The words of the code from the first one that is `from` on.
  bool HasWords(std::initializer_list<uintptr_t> words) const {
    const std::vector<uintptr_t> want(words);
    // The words must stand in one unbroken run, at any offset. The bound keeps the comparison
    // inside the words written, so a sequence longer than the code is simply not found.
    for (uint32_t i = 0; i + want.size() <= analyzer_.CodeSize(); ++i)
      if (std::equal(want.begin(), want.end(), code_.begin() + i)) return true;
    return false;
  }
  // Gives the document references in token order. Only the first five characters are compared,
  // since the analyzer may add the root step to the name, as in a.xml/r, and capitals are ignored
  // so that A.XML is found too.
  std::vector<const ImdbToken*> Documents() const {
    std::vector<const ImdbToken*> out;
    for (uint32_t i = 0; i < analyzer_.TokenCount(); ++i)
      if (Token(i).table && Token(i).text && Token(i).length >= 5 && strncasecmp(Token(i).text, "a.xml", 5) == 0)
        out.push_back(&Token(i));
    return out;
  }
  // Looks through all token slots, not just the first TokenCount(), and gives the one with the
  // lowest index, or null if no slot has the code.
  const ImdbToken* FirstToken(int32_t code) const {
    for (uint32_t i = 0; i < kTokenSlots; ++i)
      if (Token(i).code == code) return &Token(i);
    return nullptr;
  }
};

TEST_F(XqueryAnalyzerTest, TheXqueryFormsOfDefinitionLoadAndSave) {
  const CImdbTable* t = db_.Instance().FindTable("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->flags, static_cast<uint32_t>(kTableXml | kTableXmlTouched));
  EXPECT_EQ(Xql("create shared table 'w'"), 0u);
  EXPECT_EQ(db_.Instance().FindTable("w")->shared, 1u);
  EXPECT_EQ(Xql("create table '" + std::string(65, 'n') + "'"), 1000u);
  EXPECT_EQ(Xql("create index on t"), 125u);
  // The quoted capital T finds the table created as t.
  EXPECT_EQ(Xql("load 'x.xml' into 'T'"), 0u);
  // A block opens with one number and in most forms closes with the next, as 552 with 553 and 564
  // with 565 below. Load and save open with 526 and 527 and share the closing 528. The 93 ends the
  // statement.
  EXPECT_EQ(Code(), "0 526 op('x.xml') op('T') 119 528 93");
  EXPECT_EQ(Xql("load 'x.xml' into missing"), 254u);
  EXPECT_EQ(Xql("save t into 'x.xml'"), 0u);
  EXPECT_EQ(Code(), "0 527 op(t) op('x.xml') 120 528 93");
  EXPECT_EQ(Xql("save missing into 'x.xml'"), 127u);
  EXPECT_EQ(Xql("insert '<a/>' into t"), 0u);
  EXPECT_EQ(Code(), "0 552 op('<a/>') op(t) 553 93");
  EXPECT_EQ(Xql("insert 5 into t"), 256u);
  EXPECT_EQ(Xql("insert '<a/>' into missing"), 259u);
  EXPECT_EQ(Xql("insert '<a/>' into 5"), 81u);
  EXPECT_EQ(Xql("insert (update s set a = 1) into t"), 260u);
  // A select may be the source where the update above is refused. The insert refers to it as sub1,
  // and its code follows the insert's 93 as a statement of its own.
  EXPECT_EQ(Xql("insert (select a from s) into t"), 0u);
  EXPECT_EQ(Code(), "0 552 op(sub1) op(t) 553 93 4 502 op(s) 503 508 op(a) 87 509 93");
  EXPECT_EQ(Xql("delete from t"), 0u);
  EXPECT_EQ(Code(), "4 564 op(t) 565 93");
  EXPECT_EQ(Xql("delete from t, s"), 154u);
  EXPECT_EQ(Xql("select a from s"), 255u);
  EXPECT_EQ(Xql("frobnicate"), 137u);
  // The drop happens during analysis, so the instance no longer knows w although no code was run.
  EXPECT_EQ(Xql("drop table w"), 0u);
  EXPECT_EQ(db_.Instance().FindTable("w"), nullptr);
}

TEST_F(XqueryAnalyzerTest, DocumentsOfOneNameShareATableAndTheirRootSteps) {
  ASSERT_EQ(Xql("for $x in document('a.xml')/r/x, $y in document('a.xml')/r/y return $x"), 0u) << position_;
  // The references are consumed by the declarations; they keep their tables.
  std::vector<const ImdbToken*> documents = Documents();
  ASSERT_EQ(documents.size(), 2u);
  const ImdbToken* first = documents[0];
  const ImdbToken* second = documents[1];
  // Both references lead to one table, yet each keeps its own path pattern. The pattern starts
  // with the root's id without a dot, and the further step follows after a dot.
  EXPECT_EQ(first->table, second->table);
  ASSERT_NE(first->table, nullptr);
  const uint32_t r = db_.Instance().FindToken(first->table, "r");
  EXPECT_NE(r, 0u);
  // Both patterns begin with the root's id, then their own step.
  const std::string root = std::to_string(r);
  EXPECT_EQ(std::string(first->pathText, first->pathLength),
            root + "." + std::to_string(db_.Instance().FindToken(first->table, "x")));
  EXPECT_EQ(std::string(second->pathText, second->pathLength),
            root + "." + std::to_string(db_.Instance().FindToken(first->table, "y")));
  // The document load block names the document with its root.
  EXPECT_TRUE(HasWords({kBlockDocumentLoad, kOpPush, reinterpret_cast<uintptr_t>(first), kOpXmlLoad}));
  EXPECT_EQ(std::string(first->text, first->length), "a.xml/r");
  // The run's table goes with the run of the statement.
  db_.Instance().DropTable(first->table);
  // Here the names differ in capitals and no path follows them, and each reference gets a table of
  // its own. The table of the first statement was dropped before, as nothing runs that would do
  // it.
  ASSERT_EQ(Xql("for $x in document('a.xml'), $y in document('A.XML') return $x"), 0u);
  documents = Documents();
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_NE(documents[0]->table, documents[1]->table);
  // Three faults with codes of their own: an empty name, a missing closing parenthesis, and a
  // stray word right after the call.
  for (const auto& [text, code] : {std::pair<const char*, uint32_t>{"for $x in document('') return $x", 208},
                                   {"for $x in document('a' return $x", 206},
                                   {"for $x in document('a')x return $x", 207}})
    EXPECT_EQ(Xql(text), code) << text;
}

TEST_F(XqueryAnalyzerTest, ForLetStatementsWriteTheirBlocks) {
  ASSERT_EQ(Xql("for $x in t/a where $x/b = 1 return $x/c/text()"), 0u) << position_;
  const std::string code = Code();
  // Header, conversions, variables, WHERE, the variable's block, RETURN,
  // the statement's tables and the LET tables.
  EXPECT_EQ(code.substr(0, 2), "4 ");
  // Each piece is sought by itself, so their order in the code is not checked. A piece often spans
  // a border: 532 closes the block that 531 opened, and 535 opens the next. In the last one 546
  // and 547 are a block with nothing in it.
  for (const char* block :
       {" 542 204 543 531 op(", " 532 535 op(", " 536 533 op(", " 534 537 538 op(", " 197 539 548 ", " 551 546 547 93"})
    EXPECT_NE(code.find(block), std::string::npos) << block << " in " << code;
  // The token of the source t is consumed by the declaration. The variable then carries the table
  // and its flags, which the checks below look at.
  const ImdbToken* table = FirstToken(kConsumed);
  ASSERT_NE(table, nullptr);
  const ImdbToken* x = FirstToken(kVariable);
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->flags & kFlagTable);
  EXPECT_TRUE(x->flags & kFlagDocumentSource);
  EXPECT_EQ(x->table, db_.Instance().FindTable("t"));

  ASSERT_EQ(Xql("for $x in t/a let $n := count($x/b) return $n"), 0u) << position_;
  const ImdbToken* n = nullptr;
  // The LET flag is needed to tell the two apart, as $x is a kVariable token as well.
  for (uint32_t i = 0; i < analyzer_.TokenCount() && !n; ++i)
    if (Token(i).code == kVariable && (Token(i).flags & kFlagLet)) n = &Token(i);
  ASSERT_NE(n, nullptr);
  ASSERT_NE(n->letTable, nullptr);
  // The LET variable gets a table to hold its value. As count gives an integer, its first column,
  // VALUE, is of the type INT.
  EXPECT_EQ(n->letTable->typeToken[0], kKwInt);
  EXPECT_STREQ(n->letTable->columnNames[0], "VALUE");
}

TEST_F(XqueryAnalyzerTest, FaultyStatementsGiveTheirCodes) {
  // Pairs of a statement and the one code it must give. Many differ from a valid statement in a
  // single place, such as WITH where INSERT needs INTO, so that no other fault can be met first.
  const struct {
    const char* xql;
    uint32_t code;
  } cases[] = {
      {"for $n in count(t/a) return $n", 222},
      {"for $x in t/a let $s := sum($x/b/text()) return $s", 251},
      {"for $x in t/a where $y/b = 1 return $x", 211},
      {"for $x in t/a, $x in t/b return $x", 209},
      {"for $x in t/a return (for $y in t/b delete $y)", 264},
      {"for $x in missing/a return $x", 79},
      {"for $x in s/a return $x", 247},
      {"for $x in t/a", 238},
      {"for $x in t/a return $x/b/foo()", 218},
      {"for $x in t/a delete $x/b/text()", 262},
      {"for $x in t/a rename $x/b 'c'", 267},
      {"for $x in t/a replace $x/b 1", 274},
      {"for $x in t/a replace $x/b with null", 283},
      {"for $x in t/a insert '<c/>' with $x", 288},
      {"for $x in t/a insert '<c/>' at $x", 252},
      {"for $x in t/a insert '<c/>' into 5", 290},
      {"for $x in t/a delete $x/b order $x", 139},
      {"$x in t/a return $x", 137},
      {"for $a in /r/ap table w", 233},  // the keyword TABLE is no source
  };
  for (const auto& c : cases) EXPECT_EQ(Xql(c.xql), c.code) << c.xql;
}

TEST_F(XqueryAnalyzerTest, ActionsWriteTheirBlocks) {
  // The target decides the block: replacing the text of b gives 558 to 559 with the value last,
  // while replacing b itself, as in the next statement, gives 560 with the new content ahead of
  // the target.
  ASSERT_EQ(Xql("for $x in t/a replace $x/b/text() with 'v'"), 0u) << position_;
  EXPECT_NE(Code().find(" 558 op("), std::string::npos) << Code();
  EXPECT_NE(Code().find(" op('v') 48 559"), std::string::npos) << Code();
  ASSERT_EQ(Xql("for $x in t/a replace $x/b with '<c/>'"), 0u) << position_;
  EXPECT_NE(Code().find(" 560 op('<c/>') op("), std::string::npos) << Code();
  // The value 1 comes before the attribute's operand, and the target follows both.
  ASSERT_EQ(Xql("for $x in t/a insert attribute('k', 1) into $x/b/text()"), 0u) << position_;
  EXPECT_NE(Code().find(" 562 op(1) op(attribute) op("), std::string::npos) << Code();
  // The new name is written bare in the statement but reaches the code as a text constant.
  ASSERT_EQ(Xql("for $x in t/a rename $x/b to c"), 0u) << position_;
  EXPECT_NE(Code().find(" op('c') 557"), std::string::npos) << Code();
  ASSERT_EQ(Xql("for $x in t/a delete $x/b, $x/c"), 0u) << position_;
  EXPECT_NE(Code().find(" 554 op("), std::string::npos) << Code();
  ASSERT_EQ(Xql("for $x in t/a return <r>{$x/b}</r>, $x/c order by $x/c"), 0u) << position_;
  EXPECT_NE(Code().find(" 538 499 "), std::string::npos) << Code();
  EXPECT_NE(Code().find(" 191 "), std::string::npos) << Code();
  EXPECT_NE(Code().find(" 510 op("), std::string::npos) << Code();
  // The subselect does not mention $x, so it is of the fixed kind.
  ASSERT_EQ(Xql("for $x in t/a where $x/b = (select max(a) from s) return $x"), 0u) << position_;
  EXPECT_NE(FirstToken(kSubselectFixed), nullptr);
  // A subselect inside a path predicate is an SQL statement of its own.
  ASSERT_EQ(Xql("for $x in t/a[@k = (select b from s where a = 30)] return $x"), 0u) << position_;
  EXPECT_NE(FirstToken(kSubselectFixed), nullptr);
  // The code of the subselect starts after the 93 that ends the code before it, and has its own 4
  // at the start, its condition in 500 to 501 and its own 93.
  EXPECT_NE(Code().find(" 93 4 500 op(a) op(30) 48 501 502 op(s) 503 508 op(b) 87 509 93"), std::string::npos)
      << Code();
  ASSERT_EQ(Xql("for $x in t/a, $s in (select a from s where a = $x/k) return $s"), 0u) << position_;
  // Either kind of subselect token is accepted; only a statement without one fails.
  EXPECT_TRUE(FirstToken(kSubselectCorrelated) != nullptr || FirstToken(kSubselectFixed) != nullptr);
}

// Forms of the running dialect that the statements of its users rely on.
TEST_F(XqueryAnalyzerTest, TheDialectsOwnFormsAnalyze) {
  // With the target named first the code is the same as for the form with INTO last: the source
  // operand still comes before the table.
  ASSERT_EQ(Xql("insert into t '<r/>'"), 0u);
  EXPECT_EQ(Code(), "0 552 op('<r/>') op(t) 553 93");
  ASSERT_EQ(Xql("insert into t (select a from s)"), 0u);
  // The 25 characters reach just past 553. The code of the subselect, which comes later, is left
  // out of the comparison.
  EXPECT_EQ(Code().substr(0, 25), "0 552 op(sub1) op(t) 553 ");
  // Calls and nested statements after RETURN are no literal text.
  ASSERT_EQ(Xql("for $v in t/r/v return count($v/text()), <e>{$v/a}</e>"), 0u) << position_;
  EXPECT_NE(Code().find(" 81 "), std::string::npos) << Code();
  EXPECT_NE(Code().find(" 197 499 "), std::string::npos) << Code();
  // The nested insert uses $v of the statement around it, which makes it correlated, unlike the
  // fixed subselects above.
  ASSERT_EQ(Xql("for $v in t/r/v return (insert into s values (1, $v/text()))"), 0u) << position_;
  EXPECT_NE(FirstToken(kSubselectCorrelated), nullptr);
  ASSERT_EQ(Xql("for $v in distinct t/r/v return $v/text()"), 0u) << position_;
  // RETURN ... INTO fills a table.
  ASSERT_EQ(Xql("for $v in t/r/v return $v/text() into shared sqltable out"), 0u) << position_;
  EXPECT_NE(Code().find(" 540 op(out) "), std::string::npos) << Code();
  EXPECT_NE(Code().find(" 197 541 "), std::string::npos) << Code();
  const ImdbToken* out = nullptr;
  // The name is compared by its stored length, and the length is checked first so that a longer
  // name beginning with out does not match.
  for (uint32_t i = 0; i < analyzer_.TokenCount() && !out; ++i)
    if (Token(i).code == kName && Token(i).length == 3 && std::string(Token(i).text, 3) == "out") out = &Token(i);
  ASSERT_NE(out, nullptr);
  // With both words, shared and sqltable, before the name, its token carries 3.
  EXPECT_EQ(out->integer, 3);
  // Path columns with predicates inside SQL get their 544 blocks there.
  ASSERT_EQ(Xql("for $v in t/r/v return (select a from s where b = $v/w[2]/text())"), 0u) << position_;
  const std::string code = Code();
  // The nested SQL statement begins after the first 93. Searching from there keeps a like block in
  // the outer statement from satisfying the two checks below.
  const size_t sql = code.find(" 93 4 ");
  ASSERT_NE(sql, std::string::npos) << code;
  EXPECT_NE(code.find(" 544 op(", sql), std::string::npos) << code;
  EXPECT_NE(code.find(" 205 op(", sql), std::string::npos) << code;
  ASSERT_EQ(Xql("for $v in t/r/v return $v/text() into tt"), 0u) << position_;
  EXPECT_NE(Code().find(" 540 op(tt) "), std::string::npos) << Code();
}

}  // namespace
}  // namespace vexo::imdb::compiled::test

namespace vexo::imdb::compiled::test {
namespace {

// Statements of the running dialect's XML tests, over tables of the names
// they use, analyze without an error.
TEST_F(AnalyzerTest, TheDialectsXmlStatementsAnalyze) {
  // This test uses AnalyzerTest directly and so has none of the tables of the fixture above.
  // Analyzing the definitions is enough for the later statements to find them.
  for (const char* name : {"copy", "m", "t", "u", "x", "cat", "rev", "r", "tt"}) {
    text_ = std::string("create table ") + name;
    uint32_t error = 0;
    analyzer_.AnalyzeXql(code_.data(), text_.data(), &error, &position_);
    ASSERT_EQ(error, 0u) << name;
  }
  Define("create table ids (x varchar(10), n int)");
  Define("create table s (id varchar(10), n int, note varchar(20))");
  Define("create table stock (id int, title varchar(20), price varchar(10))");
  Define("create table log (note varchar(20))");
  for (const char* statement : {
           "for $a in copy/r/a return $a/@k/text(), $a/position(), count($a/b), $a",
           "for $a in m/r/a insert attribute('k', 'z') into $a",
           "for $a in m/r/a[4] insert '<a k=\"9\"/>' after $a",
           "for $a in t/r/a return $a/@*, $a",
           "for $a in u/r/a replace $a/@k with attribute('m', 'q')",
           "for $a in u/r/a replace $a/b[1] with '<z/>'",
           "for $a in x delete $a",
           "for $a in x return $a/r/a/@k/text()",
           "for $b in cat/catalog/book let $n := count($b/tag) return $b/@id/text(), $n",
           "for $b in cat/catalog/book return $b/@id/text(), (for $r in rev/reviews/r where $r/@book = $b/@id return "
           "$r/text())",
           "for $b in cat/catalog/book where $b/@id in ('1', '3') return $b/price/text()",
           "for $b in cat/catalog/book where 'ok' in (for $r in rev/reviews/r where $r/@book = $b/@id return "
           "$r/text()) return $b/title/text()",
           "for $b in cat/catalog/book, $r in (for $x in (for $y in rev/reviews/r where $y/@book = $b/@id return $y) "
           "return $x) return $b/@id/text(), $r/text()",
           "for $b in cat/catalog/book[2] return '<t>', $b/title/text(), '</t>' into tt",
           "for $e in m//e delete $e/b, $e",
           "for $r in r/r where max($r/v/text()) = 2 return count($r/v)",
           "for $t in (for $b in cat/catalog/book where $b/price > 100 return $b) return $t",
           "for $v in r/r/v return $v/text() order by 1",
           "for $x in copy//b return $x/text(), $x/position(), $x/node()",
           "for $x in t/r/* return $x/name(), $x/position()",
           "let $a := count(x) for $b in x/r return $a",
           "let $m := min(r/r/w) for $r in r/r return $r/name(), $m",
           "for $a in u/r/a insert (select x from ids where n = $a/b/number()) into $a",
           "for $a in u/r/a, $s in (select x from ids where n = $a/b/number() and x <> 'zwei') insert $s/x into $a",
           "for $a in u/r/a[2] insert (select x, n from ids where n < 3) after $a",
           "for $b in cat/catalog/book let $t := sum((select n from s where id = $b/@id)) return $b/@id/text(), $t",
           "for $b in cat/catalog/book return (for $t in $b/tag return (insert into log values ($t/text())))",
           "for $b in cat/catalog/book where $b/@id not in (select x from ids where n > 5) return $b",
           "for $b in cat/catalog/book where $b/@lang return (update stock set title = $b/@lang/text() where id = "
           "$b/@id/number()), (insert into log select title from stock where id = $b/@id/number())",
           "for $b in cat/catalog/book where $b/price/number() > 10 return (delete from stock where id = "
           "$b/@id/number())",
           "for $c in cat/catalog, $b in $c/book[@id = (select id from s where n = 30)] return $b/@id/text()",
       }) {
    text_ = statement;
    // The search for table blocks below stops at the first zero word, so no words of the statement
    // before may remain.
    code_.fill(0);
    uint32_t error = 0;
    analyzer_.AnalyzeXql(code_.data(), text_.data(), &error, &position_);
    EXPECT_EQ(error, 0u) << statement << " at " << position_;
    // What a run would drop at its end.
    for (uint32_t i = 0; !error && i < kStatementCodeWords && code_[i]; ++i) {
      if (code_[i] != kBlockTempTables && code_[i] != kBlockLetTables) continue;
      // A block's closing word is its opening word plus one. Between them stand pairs of a step
      // and a table pointer, so the loop goes on by two and takes the second word of each pair; an
      // empty block ends at once.
      const uintptr_t close = code_[i] + 1;
      for (++i; code_[i] != close; i += 2) db_.Instance().DropTable(reinterpret_cast<CImdbTable*>(code_[i + 1]));
    }
  }
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
