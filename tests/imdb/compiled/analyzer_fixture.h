#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "imdb/compiled/analyzer.h"
#include "imdb/imdb.h"
#include "imdb_fixture.h"

namespace vexo::imdb::compiled::test {

// An open database with one analyzer, and the statement code of the last
// statement written out as text: operands as op(...), other words as
// numbers.
class AnalyzerTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(db_.Open(nullptr, base_.c_str()), 1);
    analyzer_.SetInstance(&db_.Instance());
  }
  void TearDown() override { db_.Close(); }

  // 0 on success, else the error code; the position goes to position_.
  uint32_t Analyze(const std::string& sql) {
    text_ = sql;
    code_.fill(0);
    uint32_t error = 0;
    analyzer_.AnalyzeSql(code_.data(), text_.data(), &error, &position_);
    return error;
  }
  // Runs a statement that must succeed.
  void Define(const std::string& sql) { ASSERT_EQ(Analyze(sql), 0u) << sql << " at " << position_; }

  std::string Code() const;
  static std::string Describe(const ImdbToken& token);
  const ImdbToken& Token(uint32_t index) const { return analyzer_.Tokens()[index]; }
  // The token of the n-th operand (from 0) in the code.
  const ImdbToken& Operand(uint32_t n) const;

  std::string base_ = vexo::imdb::test::UniqueBaseName("analyze");
  CImdb db_;
  CImdbAnalyzer analyzer_;
  std::string text_;
  std::array<uintptr_t, kStatementCodeWords + 1> code_{};
  uint32_t position_ = 0;
};

}  // namespace vexo::imdb::compiled::test
