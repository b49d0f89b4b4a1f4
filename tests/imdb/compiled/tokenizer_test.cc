#include <gtest/gtest.h>

#include "imdb/compiled/analyzer.h"

namespace vexo::imdb::compiled {
namespace {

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

}  // namespace
}  // namespace vexo::imdb::compiled
