/*
 * Compiles paths and predicates over an XML table and reads the outcome back from the analyzer's
 * token area. Compile tokenizes a path behind an owner column in slot 0 and compiles it into a
 * pattern of token ids. PredicateTest builds on that: it compiles the first predicate of a path
 * into step code and prints the code as text. The last test resolves variables inside predicates
 * against a list of table entries.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analyzer_fixture.h"

namespace vexo::imdb::compiled::test {
namespace {

// Paths of a variable's path column over an XML table, compiled into
// patterns of the table's token ids.
class PathCompilerTest : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    table_ = analyzer_.CreateXmlTable("X", 1, false, false);
    ASSERT_NE(table_, nullptr);
  }
  // Undoes SetUp in reverse order: the table is dropped before the base class tears down what it
  // was built on.
  void TearDown() override {
    db_.Instance().DropTable(table_);
    AnalyzerTest::TearDown();
  }
  // Compiles `path` for a path column in slot 0; 0 or the error.
  uint32_t Compile(const std::string& path) {
    path_ = path;
    // Each call replaces the analyzer, so a token reference taken earlier dangles after the next
    // Compile. Tests must fetch tokens again through Owner or TokenArea.
    compiler_ = std::make_unique<CImdbAnalyzer>();
    compiler_->SetInstance(&db_.Instance());
    ImdbToken* area = compiler_->TokenArea();
    ImdbToken& owner = area[0];
    owner.code = kName;
    owner.table = table_;
    owner.columnIndex = 4;
    CImdbAnalyzer paths;
    uint32_t error = 0;
    uint32_t position = 0;
    // Slot 0 belongs to the owner, so path tokens start at slot 1. The slot numbers in the tests
    // follow from this: in /a[b] the bracket is 3 and b is 4.
    uint32_t next = 1;
    EXPECT_TRUE(paths.TokenizePath(path_.data(), static_cast<uint32_t>(path_.size()), &error, &position, area, &next))
        << path;
    return compiler_->CompilePath(&owner, &area[1]) ? 0 : compiler_->Error();
  }
  std::string Id(const char* name) { return std::to_string(db_.Instance().FindToken(table_, name)); }
  const ImdbToken& Owner() { return compiler_->TokenArea()[0]; }
  std::string PatternOf(const ImdbToken& token) { return std::string(token.pathText, token.pathLength); }

  CImdbTable* table_ = nullptr;
  std::string path_;
  std::unique_ptr<CImdbAnalyzer> compiler_;
};

TEST_F(PathCompilerTest, StepsBecomeTokenIds) {
  ASSERT_EQ(Compile("/a/b"), 0u);
  EXPECT_EQ(PatternOf(Owner()), "." + Id("a") + "." + Id("b"));
  EXPECT_EQ(Owner().tokenId, std::stoi(Id("b")));
  EXPECT_EQ(Owner().integer, 3);
  ASSERT_EQ(Compile("//b"), 0u);
  EXPECT_EQ(PatternOf(Owner()), ".*" + Id("b"));
  EXPECT_TRUE(Owner().flags & kFlagWildcard);
  ASSERT_EQ(Compile("/a/text()"), 0u);
  EXPECT_EQ(PatternOf(Owner()), "." + Id("a"));
  EXPECT_TRUE(Owner().flags & kFlagText);
  ASSERT_EQ(Compile("/a/children()"), 0u);
  EXPECT_TRUE(Owner().secondFlags & kFlag2Children);
  ASSERT_EQ(Compile("/@id"), 0u);
  EXPECT_EQ(PatternOf(Owner()), ".@" + Id("id"));
  EXPECT_TRUE(Owner().secondFlags & kFlag2Attribute);
  ASSERT_EQ(Compile("/a|c"), 0u);
  EXPECT_EQ(PatternOf(Owner()), "." + Id("a") + "|" + Id("c"));
  EXPECT_TRUE(Owner().flags & kFlagAlternatives);
  ASSERT_EQ(Compile("/*"), 0u);
  EXPECT_EQ(Owner().tokenId, -1);
  ASSERT_EQ(Compile("/@*"), 0u);
  EXPECT_EQ(Owner().tokenId, -2);
  ASSERT_EQ(Compile("/."), 0u);
  EXPECT_EQ(PatternOf(Owner()), "");
  for (const auto& [path, error] :
       {std::pair<const char*, uint32_t>{"/a/", 276}, {"/a/foo()", 218}, {"/[1]", 249}, {"/a=b", 217}})
    EXPECT_EQ(Compile(path), error) << path;
}

TEST_F(PathCompilerTest, PredicatesBecomeColumnsRelativeToTheirContext) {
  ASSERT_EQ(Compile("/a[b]"), 0u);
  EXPECT_TRUE(Owner().flags & kFlagPredicates);
  // Reads the token area anew on each call, since every Compile brings a new analyzer.
  auto area = [&](uint32_t slot) -> const ImdbToken& { return compiler_->TokenArea()[slot]; };
  // Tokens: / a [ b ]
  const ImdbToken& context = area(3);
  EXPECT_EQ(std::string(context.text, context.length), "." + Id("a"));
  EXPECT_EQ(context.table, table_);
  // A predicate column carries two patterns: its own relative one in pathText, and that of the
  // steps before the bracket in text.
  const ImdbToken& b = area(4);
  EXPECT_EQ(b.code, kName);
  EXPECT_EQ(b.columnIndex, 4);
  EXPECT_EQ(PatternOf(b), "." + Id("b"));
  EXPECT_EQ(std::string(b.text, b.length), "." + Id("a"));

  // An attribute's column sits in the slot of its name, 5, and not in that of the '@', 4. A longer
  // operand keeps its first slot: c/text() covers 9 to 13, which leaves '=' in 14 and true in 15.
  ASSERT_EQ(Compile("/a[@k = '1' and c/text() = true]"), 0u);
  // Tokens: / a [ @ k = '1' and c / text ( ) = true ]
  EXPECT_EQ(PatternOf(area(5)), ".@" + Id("k"));
  EXPECT_TRUE(area(5).secondFlags & kFlag2Attribute);
  EXPECT_EQ(area(8).code, kKwAnd);
  EXPECT_EQ(area(9).code, kName);
  EXPECT_EQ(PatternOf(area(9)), "." + Id("c"));
  EXPECT_TRUE(area(9).flags & kFlagText);
  EXPECT_EQ(area(15).code, kBoolean);

  ASSERT_EQ(Compile("/a[position() = last()]"), 0u);
  EXPECT_TRUE(area(4).flags & kFlagPosition);
  EXPECT_TRUE(area(8).flags & kFlagLast);
  ASSERT_EQ(Compile("/a[./b = 1]"), 0u);
  EXPECT_EQ(area(4).code, kName);
  EXPECT_EQ(PatternOf(area(4)), "." + Id("b"));
  // Stepping up to a parent is refused inside a predicate, and so is an unknown function, but a
  // dot within a name is accepted.
  EXPECT_EQ(Compile("/a[../b]"), 224u);
  EXPECT_EQ(Compile("/a[b.c]"), 0u);
  EXPECT_EQ(Compile("/a[frob(1)]"), 219u);
}

}  // namespace
}  // namespace vexo::imdb::compiled::test

namespace vexo::imdb::compiled::test {
namespace {

class PredicateTest : public PathCompilerTest {
 protected:
  // Compiles the path and then its first predicate; the predicate's code,
  // or "error N".
  std::string Predicate(const std::string& path) {
    if (const uint32_t error = Compile(path)) return "error " + std::to_string(error);
    // The code area: an empty statement leaves it to the compiler.
    std::string none;
    uint32_t error = 0;
    uint32_t position = 0;
    code_.fill(0);
    // AnalyzeSql works on the same analyzer, so the compiled path tokens are saved and put back
    // around the call. Only the first 64 slots are kept, so a path used here must fit in them.
    std::vector<ImdbToken> tokens(compiler_->TokenArea(), compiler_->TokenArea() + 64);
    compiler_->AnalyzeSql(code_.data(), none.data(), &error, &position);
    std::copy(tokens.begin(), tokens.end(), compiler_->TokenArea());
    // Neither search has an upper limit, so the path has to contain a '[' and a ']' after it.
    uint32_t open = 1;
    while (compiler_->TokenArea()[open].code != '[') ++open;
    uint32_t close = open;
    while (compiler_->TokenArea()[close].code != ']') ++close;
    if (!compiler_->CompilePredicate(open, close)) return "error " + std::to_string(compiler_->Error());
    std::string out;
    for (uint32_t i = 0; i < compiler_->CodeSize(); ++i) {
      if (!out.empty()) out += ' ';
      // A push takes two words, the operator and the address of its token, so the loop steps over
      // the second one. Other operators take one word and are printed as numbers.
      if (code_[i] != kOpPush) {
        out += std::to_string(code_[i]);
        continue;
      }
      const ImdbToken& token = *reinterpret_cast<const ImdbToken*>(code_[++i]);
      if (token.code != kName) {
        out += "op(" + Describe(token) + ")";
      } else if (token.flags & kFlagPosition) {
        out += "op(position)";
      } else {
        out += "op(col" + PatternOf(token) + ")";
      }
    }
    return out;
  }
};

TEST_F(PredicateTest, PositionsListsRangesAndConditions) {
  // The expected strings call Id while the case table is built, before anything is compiled, so
  // the names must already have ids.
  for (const char* name : {"a", "b", "c", "k"}) db_.Instance().AddToken(table_, name);
  struct Case {
    const char* path;
    std::string code;
  };
  // A lone number compares with the position, and a lone name becomes a comparison with null1, a
  // test that the node exists. A range must start at 1 or later and must not run backwards, so 0
  // to 3 and 2 to 1 fail alike.
  const Case cases[] = {
      {"/a[2]", "op(position) op(2) 48"},
      {"/a[1, 3, 5]", "op(position) op(1) op(3) op(5) 71"},
      {"/a[1 to 3]", "op(position) op(1) op(3) 77"},
      {"/a[2 to 1]", "error 231"},
      {"/a[0 to 3]", "error 231"},
      {"/a[1 to b]", "error 230"},
      {"/a[1, b]", "error 227"},
      {"/a[1, 2 3]", "error 228"},
      {"/a[b = 'x']", "op(col." + Id("b") + ") op('x') 48"},
      {"/a[b]", "op(col." + Id("b") + ") op(null1) 48"},
      {"/a[@k = 1 and c]", "op(col.@" + Id("k") + ") op(1) 48 op(col." + Id("c") + ") op(null1) 48 43"},
  };
  for (const Case& c : cases) EXPECT_EQ(Predicate(c.path), c.code) << c.path;
}

TEST_F(PathCompilerTest, VariablesInPathsResolveAndCompileTheirOwnPaths) {
  ASSERT_EQ(Compile("/a[$y/b = 1]"), 0u);
  ImdbToken* area = compiler_->TokenArea();
  // Tokens: / a [ $y = 1 ]; the variable's own path follows the list.
  ImdbToken& y = area[4];
  ASSERT_EQ(y.code, kVariable);
  CImdbAnalyzer paths;
  uint32_t error = 0;
  uint32_t position = 0;
  // The outer path fills slots 1 to 7, so the variable's own path is tokenized from slot 9 on,
  // clear of it. pathList must point there before the variables are resolved.
  uint32_t next = 9;
  y.pathList = &area[9];
  ASSERT_TRUE(paths.TokenizePath(y.pathText, y.pathLength, &error, &position, area, &next));
  CImdbAnalyzer::TableEntry entries[] = {{"z", 1, nullptr, 0, table_, 0, -1}, {"y", 1, nullptr, 0, table_, 0, -2}};
  int32_t depth = 0;
  ASSERT_TRUE(compiler_->ResolvePathVariables(&area[1], 1, 2, entries, &depth));
  EXPECT_EQ(y.code, kName);
  EXPECT_EQ(y.columnIndex, 4);
  EXPECT_EQ(y.columnType, kNodeValue);
  EXPECT_EQ(y.levelLink, -2);  // an outer level's variable: its serial
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(PatternOf(y), "." + Id("b"));

  // No entry is named q, so the lookup fails.
  ASSERT_EQ(Compile("/a[$q = 1]"), 0u);
  depth = 0;
  EXPECT_FALSE(compiler_->ResolvePathVariables(&compiler_->TokenArea()[1], 0, 2, entries, &depth));
  EXPECT_EQ(compiler_->Error(), 211u);
  ASSERT_EQ(Compile("/a[$z = 1]"), 0u);
  // Marks z, entry 0 with serial -1, as the variable being defined, so a path that refers to it is
  // refused.
  compiler_->SetDefining(0, -1);
  EXPECT_FALSE(compiler_->ResolvePathVariables(&compiler_->TokenArea()[1], 0, 2, entries, &depth));
  EXPECT_EQ(compiler_->Error(), 253u);
  // The new analyzer from Compile no longer has that mark, so the same path now resolves.
  ASSERT_EQ(Compile("/a[$z = 1]"), 0u);
  ASSERT_TRUE(compiler_->ResolvePathVariables(&compiler_->TokenArea()[1], 0, 2, entries, &depth));
  EXPECT_EQ(compiler_->TokenArea()[4].levelLink, 1);  // one entry after it
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
