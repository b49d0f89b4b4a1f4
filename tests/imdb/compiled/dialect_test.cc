#include <gtest/gtest.h>

#include <string>

#include "analyzer_fixture.h"
#include "imdb/compiled/query.h"
#include "sql_generator.h"

namespace vexo::imdb::compiled::test {
namespace {

class DialectTest : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    for (const char* name : {"t0", "t1", "t2", "t3"})
      Define(std::string("create table ") + name + " (k int, v int, s varchar(5))");
  }

  // Walks the code: statement after statement, each a header, blocks that
  // open and close in pairs, and 93; as many statements as subselects, and
  // then a zero word.
  void ExpectWellFormed(const std::string& sql) {
    uint32_t at = 0;
    uint32_t statements = 0;
    while (at < analyzer_.CodeSize()) {
      ++statements;
      ++at;  // header
      uintptr_t open = 0;
      for (; at < analyzer_.CodeSize() && code_[at] != kOpStop; ++at) {
        const uintptr_t word = code_[at];
        if (word == kOpPush) {
          ++at;
          continue;
        }
        if (word >= 500 && word <= 569 && word != kBlockInsertSelect && word != kBlockValues &&
            word != kBlockAscending && word != kBlockDescending) {
          const bool closer = word == kBlockProjectionEnd ? open == kBlockProjection || open == kBlockForUpdate
                                                          : open != 0 && word == open + 1;
          if (closer) {
            open = 0;
          } else {
            ASSERT_EQ(open, 0u) << sql << ": block " << word << " inside " << open;
            open = word;
          }
        }
      }
      ASSERT_EQ(open, 0u) << sql;
      ASSERT_LT(at, analyzer_.CodeSize()) << sql;
      ++at;  // 93
    }
    EXPECT_EQ(code_[at], 0u) << sql;
    uint32_t subselects = 0;
    for (uint32_t i = 0; i < analyzer_.TokenCount(); ++i)
      subselects += Token(i).code == kSubselectFixed || Token(i).code == kSubselectCorrelated;
    EXPECT_EQ(statements, subselects + 1) << sql;
  }

  // The query object compiles the code into its step lists.
  void ExpectCompiles(const std::string& sql) {
    CImdbQuery query;
    query.Attach(&db_.Instance());
    uint32_t error = 0;
    uint32_t write = 0;
    std::vector<CImdbTable*> locks;
    EXPECT_EQ(query.ExecuteStatement(code_.data(), &error, &write, locks), 1) << sql << ": " << error;
    EXPECT_FALSE(locks.empty()) << sql;
  }
};

// The statements of the seeded generator that judges the engine analyze,
// but for a value in an ON condition, which is 144, and their code compiles.
TEST_F(DialectTest, TheJudgesStatementsAnalyze) {
  for (uint32_t seed = 1234; seed < 1238; ++seed) {
    vexo::imdb::test::SqlGenerator gen(seed);
    for (int q = 0; q < 400; ++q) {
      const std::string sql = gen.Query().first;
      const bool valueInOn = sql.find(".v <") != std::string::npos || sql.find(".v >=") != std::string::npos;
      const uint32_t error = Analyze(sql);
      if (valueInOn && error == 144) continue;
      ASSERT_EQ(error, 0u) << sql << " at " << position_;
      ExpectWellFormed(sql);
      ExpectCompiles(sql);
    }
    for (int q = 0; q < 60; ++q) {
      bool subselect = true;
      const std::string condition = gen.Condition(1, 1, subselect);
      for (const std::string& sql : {"update t0 set v = v - 1 where " + condition, "delete from t0 where " + condition,
                                     "insert into t1 (k, v, s) select k, v, s from t0 where " + condition,
                                     "grab k, v, s from t0 where " + condition}) {
        ASSERT_EQ(Analyze(sql), 0u) << sql << " at " << position_;
        ExpectWellFormed(sql);
        ExpectCompiles(sql);
      }
    }
  }
}

}  // namespace
}  // namespace vexo::imdb::compiled::test
