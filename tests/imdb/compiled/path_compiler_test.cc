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
  void TearDown() override {
    db_.Instance().DropTable(table_);
    AnalyzerTest::TearDown();
  }
  // Compiles `path` for a path column in slot 0; 0 or the error.
  uint32_t Compile(const std::string& path) {
    path_ = path;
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
  auto area = [&](uint32_t slot) -> const ImdbToken& { return compiler_->TokenArea()[slot]; };
  // Tokens: / a [ b ]
  const ImdbToken& context = area(3);
  EXPECT_EQ(std::string(context.text, context.length), "." + Id("a"));
  EXPECT_EQ(context.table, table_);
  const ImdbToken& b = area(4);
  EXPECT_EQ(b.code, kName);
  EXPECT_EQ(b.columnIndex, 4);
  EXPECT_EQ(PatternOf(b), "." + Id("b"));
  EXPECT_EQ(std::string(b.text, b.length), "." + Id("a"));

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
  EXPECT_EQ(Compile("/a[../b]"), 224u);
  EXPECT_EQ(Compile("/a[b.c]"), 0u);
  EXPECT_EQ(Compile("/a[frob(1)]"), 219u);
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
