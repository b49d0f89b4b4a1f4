/*
 * Checks how text is cut into tokens, first for SQL statements and then for XML paths. The
 * statement tests analyze texts that begin with the unknown word x, so a text that is cut without
 * fault ends in 137 at position 0, and its tokens can still be read by slot. The path tests call
 * TokenizePath through Cut, which fills a token area of its own from a given slot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer_fixture.h"

namespace vexo::imdb::compiled::test {
namespace {

// The lookup is exact and case-sensitive: keywords have negative codes, while a capitalised
// spelling, a prefix such as selec and the empty string give 0.
TEST(CompiledKeywords, LookupFindsEveryKindOfWordAndNoOther) {
  struct Case {
    const char* word;
    int32_t code;
  };
  for (const Case& c : {Case{"after", -132}, Case{"yesno", -99}, Case{"select", -61}, Case{"to_date", -306},
                        Case{"number", -50}, Case{"table", -103}, Case{"sqlsum", -155}, Case{"Select", 0},
                        Case{"selec", 0}, Case{"", 0}, Case{"zzz", 0}, Case{"a", 0}}) {
    EXPECT_EQ(CImdbAnalyzer::LookupKeyword(c.word), c.code) << c.word;
  }
}

using TokenizerTest = AnalyzerTest;

// The codes of the tokens of a text, up to the end token.
std::vector<int32_t> Codes(const AnalyzerTest& test) {
  std::vector<int32_t> codes;
  for (uint32_t i = 0; test.Token(i).code != kEnd; ++i) codes.push_back(test.Token(i).code);
  return codes;
}

TEST_F(TokenizerTest, WordsNumbersAndOperatorsTakeTheirCodes) {
  struct Case {
    const char* text;
    std::vector<int32_t> codes;
  };
  // A sign belongs to the number only where no operand stands before it: ( -5 ) holds one integer,
  // a -5 is a name, a minus and 5, and a-5 without blanks is a single name. 1.2.3 falls into the
  // floats 1.2 and .3. A keyword may have a capital first letter, but sELECT stays a name.
  const Case cases[] = {
      {"x select SELECT Select sELECT", {kName, kKwSelect, kKwSelect, kKwSelect, kName}},
      {"x a-5", {kName, kName}},
      {"x a - 5", {kName, kName, kMinus, kInteger}},
      {"x a -5", {kName, kName, kMinus, kInteger}},
      {"x ( -5 )", {kName, '(', kInteger, ')'}},
      {"x *<* *< *=* *= *<>* >=* <=* <>* =* == !==",
       {kName, kFullLess, kLeftLess, kFullEqual, kLeftEqual, kFullNotEqual, kRightGreaterEqual, kRightLessEqual,
        kRightNotEqual, kRightEqual, kNodeEqual, kNodeNotEqual}},
      {"x < <= = <> >= > + - * / %",
       {kName, kLess, kLessEqual, kEqual, kNotEqual, kGreaterEqual, kGreater, kPlus, kMinus, kStar, kSlash, kPercent}},
      {"x is true false", {kName, kEqual, kBoolean, kBoolean}},
      {"x name document children", {kName, kName, kName, kName}},
      {"x [a-b.c] 1.5 .5 1.2.3", {kName, kName, kFloat, kFloat, kFloat, kFloat}},
      {"x :  := ?, \"", {kName, ':', kKwIn, '?', ',', '"'}},
      {"x \x80\xff y", {kName, kName}},
  };
  for (const Case& c : cases) {
    Analyze(c.text);
    EXPECT_EQ(Codes(*this), c.codes) << c.text;
  }
  // Both number fields are filled, the integer being cut toward zero: 2.75 gives 2 and -0.5 gives
  // 0. The bracket and commas take slots too, so the numbers are at 2, 4, 6 and 8.
  Analyze("x (-5, +7, 2.75, -0.5)");
  EXPECT_EQ(Token(2).integer, -5);
  EXPECT_EQ(Token(4).real, 7.0);
  EXPECT_EQ(Token(6).integer, 2);
  EXPECT_EQ(Token(6).real, 2.75);
  EXPECT_EQ(Token(8).integer, 0);
  Analyze("x true false");
  EXPECT_EQ(Token(1).integer, 1);
  EXPECT_EQ(Token(2).integer, 0);
  Analyze("x a <= b");
  EXPECT_EQ(Token(2).text, text_.data() + 4);  // operators with < or > point at it
}

// Every analysis starts on a cleared area, also after path tokens were
// written into it from outside.
TEST_F(TokenizerTest, EachStatementStartsOnAClearedArea) {
  Analyze("x a b c d e");
  // Slot 700 lies far past the six tokens of the first text, so clearing only the slots in use
  // would leave it behind.
  analyzer_.TokenArea()[700].code = kName;
  Analyze("x");
  EXPECT_EQ(Token(1).code, kEnd);
  EXPECT_EQ(Token(700).code, kEnd);
  EXPECT_EQ(Token(4).text, nullptr);
}

TEST_F(TokenizerTest, StringsAreUnescapedInPlace) {
  Analyze("x 'it''s' 'abc");
  EXPECT_EQ(Token(1).code, kString);
  EXPECT_EQ(std::string(Token(1).text), "it's");
  EXPECT_EQ(Token(1).length, 4);
  EXPECT_EQ(std::string(Token(2).text, Token(2).length), "abc");
  Analyze("x ''");
  EXPECT_EQ(Token(1).length, 0);
  // The limit counts characters before unescaping: 4096 pass, while 4095 and a doubled quote make
  // 4097 and give 103.
  EXPECT_EQ(Analyze("x '" + std::string(4096, 'a') + "'"), 137u);
  EXPECT_EQ(Analyze("x '" + std::string(4095, 'a') + "'''"), 103u);
}

TEST_F(TokenizerTest, LengthLimitsAndBracketsGiveTheirCodes) {
  struct Case {
    std::string text;
    uint32_t code;
    uint32_t position;
  };
  // A minus counts toward the 30 characters of a number, so only 29 digits may follow it. Brackets
  // nest 16 deep, and the 17th is in slot 17 because x takes slot 0. An unclosed bracket is
  // reported at the end slot.
  const Case cases[] = {
      {"x " + std::string(30, '1'), 137, 0},
      {"x " + std::string(31, '1'), 102, 1},
      {"x = -" + std::string(30, '1'), 101, 2},
      {"x = -" + std::string(29, '1'), 137, 0},
      {"x = -1-2", 101, 2},
      {"x " + std::string(64, 'a'), 137, 0},
      {"x " + std::string(65, 'a'), 104, 1},
      {"x [" + std::string(65, 'a') + "]", 104, 1},
      {"x " + std::string(16, '(') + std::string(16, ')'), 137, 0},
      {"x " + std::string(17, '('), 16, 17},
      {"x (]", 106, 2},
      {"x (", 106, 2},
      {"x )", 106, 1},
      {"x ! a", 235, 1},
      {"x != a", 235, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Analyze(c.text), c.code) << c.text;
    EXPECT_EQ(position_, c.position) << c.text;
  }
  std::string many = "x";
  // x and 1022 more words make 1023 tokens, the most that pass; one more gives 16.
  for (int i = 1; i < 1023; ++i) many += " a";
  EXPECT_EQ(Analyze(many), 137u);
  EXPECT_EQ(Analyze(many + " a"), 16u);
}

}  // namespace
}  // namespace vexo::imdb::compiled::test

namespace vexo::imdb::compiled::test {
namespace {

struct PathTokens {
  uint32_t error = 0;
  uint32_t position = 0;
  uint32_t next = 0;
  std::vector<int32_t> codes;
  std::vector<uint32_t> variables;
  std::string firstVariablePath;
  std::vector<ImdbToken> area = std::vector<ImdbToken>(kTokenSlots);
};

PathTokens Cut(std::string text, uint32_t first = 10) {
  PathTokens out;
  CImdbAnalyzer paths;
  out.next = first;
  text += "#";  // the byte after the path is kept
  paths.TokenizePath(text.data(), static_cast<uint32_t>(text.size() - 1), &out.error, &out.position, out.area.data(),
                     &out.next);
  EXPECT_EQ(text.back(), '#');
  for (uint32_t i = first; i < kTokenSlots && out.area[i].code != kEnd; ++i) out.codes.push_back(out.area[i].code);
  out.variables = paths.PathVariables();
  if (!out.variables.empty()) {
    const ImdbToken& variable = out.area[out.variables[0]];
    // The path is copied while the local text is still alive, since only out leaves this function.
    out.firstVariablePath.assign(variable.pathText, variable.pathLength);
  }
  return out;
}

TEST(PathTokenizer, CutsStepsNamesAndPredicates) {
  struct Case {
    const char* path;
    std::vector<int32_t> codes;
  };
  // Paths have no keyword for and, which is a plain kXmlText; x:y is one word, and .. is two dots.
  const Case cases[] = {
      {"/a/b[@id = '7']/text()",
       {kSlash, kXmlText, kSlash, kXmlText, '[', '@', kXmlText, kEqual, kString, ']', kSlash, kXmlText, '(', ')'}},
      {"//x:y|z/*", {kSlash, kSlash, kXmlText, '|', kXmlText, kSlash, kStar}},
      {"/./..", {kSlash, '.', kSlash, '.', '.'}},
      {"/a[2]/b[c and d]",
       {kSlash, kXmlText, '[', kInteger, ']', kSlash, kXmlText, '[', kXmlText, kXmlText, kXmlText, ']'}},
      {"/a-b.c_d", {kSlash, kXmlText}},
  };
  for (const Case& c : cases) {
    const PathTokens cut = Cut(c.path);
    EXPECT_EQ(cut.error, 0u) << c.path;
    EXPECT_EQ(cut.codes, c.codes) << c.path;
    EXPECT_EQ(cut.next, 10 + c.codes.size()) << c.path;
  }
  const PathTokens cut = Cut("/a[$y/c = 1]");
  // The tokens /, a and [ take slots 10 to 12, so the variable is in 13 and carries the path after
  // it.
  ASSERT_EQ(cut.variables, std::vector<uint32_t>{13});
  EXPECT_EQ(cut.firstVariablePath, "/c");
}

TEST(PathTokenizer, FaultsGiveTheirCodesAndSlots) {
  struct Case {
    std::string path;
    uint32_t first;
    uint32_t error;
    uint32_t position;
  };
  // Positions are slots counted from first: /a[1 fills 10 to 13, so its open bracket is reported
  // at 14. From 1019, /a/b ends in 1022 and passes; a token that would need slot 1023 gives 16.
  const Case cases[] = {
      {"/" + std::string(64, 'a'), 10, 0, 0},
      {"/" + std::string(65, 'a'), 10, 212, 11},
      {"/a[1", 10, 106, 14},
      {"/a]", 10, 106, 12},
      {"/a/b/c", 1020, 16, 1023},
      {"/a/b", 1021, 16, 1023},
      {"/a/b", 1019, 0, 0},
      {"/a[$]", 10, 204, 13},
  };
  for (const Case& c : cases) {
    const PathTokens cut = Cut(c.path, c.first);
    EXPECT_EQ(cut.error, c.error) << c.path;
    EXPECT_EQ(cut.position, c.position) << c.path;
  }
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
