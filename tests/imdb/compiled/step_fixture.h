#pragma once

// Hand-built step lists over the operation table, run on a real engine over
// real tables: operands are value records kept by the fixture, columns of
// outer rows read rows that the test built, and a capture step takes the
// value a list leaves on the operand stack before the run's end frees it.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "constant_tokens.h"
#include "imdb/compiled/engine.h"
#include "imdb/imdb.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled::test {

// A value as a step left it.
struct Captured {
  int32_t kind = 0;
  int64_t integer = 0;
  double real = 0;
  std::string text;
  int32_t nullType = 0;
};

class StepList {
 public:
  StepList() : words_{0} {}
  StepList& Push(const ImdbToken* value) {
    words_.push_back(ImdbHandlerWord(kOpPush));
    words_.push_back(reinterpret_cast<ImdbWord>(value));
    return *this;
  }
  StepList& PushWord(ImdbWord word) {
    words_.push_back(ImdbHandlerWord(kOpPush));
    words_.push_back(word);
    return *this;
  }
  StepList& Op(uint32_t code) {
    EXPECT_NE(kImdbOpTable[code].handler, nullptr) << "no handler for " << code;
    words_.push_back(ImdbHandlerWord(code));
    return *this;
  }
  StepList& Word(ImdbWord word) {
    words_.push_back(word);
    return *this;
  }
  // Pops the top value into the fixture's captured list.
  StepList& Capture();
  StepList& Stop() { return Op(kOpStop); }
  // The header word: the row-pointer bytes of `tables` FROM positions.
  StepList& Tables(uint32_t tables) {
    words_[0] = tables * kRowPointerBytes;
    return *this;
  }
  // The code; a statement's last list is followed by a 0 header word, so
  // that no further list seems to follow.
  ImdbWord* Code() {
    if (!ended_) {
      words_.push_back(0);
      ended_ = true;
    }
    return words_.data();
  }
  [[nodiscard]] size_t Size() const { return words_.size(); }

 private:
  std::vector<ImdbWord> words_;
  bool ended_ = false;
};

class StepTest : public ::testing::Test, public ConstantTokens {
 protected:
  void SetUp() override;
  void TearDown() override;

  CImdbInstance& db() { return facade_.Instance(); }

  // NULL of no particular type; `negated` 1 stands for IS NOT NULL.
  ImdbToken* Null(int64_t negated = 0);
  ImdbToken* Column(CImdbTable* table, uint32_t column, int32_t position);
  ImdbToken* Table(CImdbTable* table);
  ImdbToken* Subselect(StepList& statement, bool correlated = false);

  // Runs a statement with `outer` as the outer rows (entry 31 is position
  // -1); returns Execute's answer, with the code in `error_`.
  int Run(StepList& list, std::vector<uint8_t*> outer = {});
  // Runs a list that captures one value and returns that value.
  Captured Value(StepList& list, std::vector<uint8_t*> outer = {});

  uint8_t* Row(CImdbTable* table, const std::vector<ImdbValueEntry>& values);

  CImdb facade_;
  CImdbEngine engine_;
  uint32_t error_ = 0;
  CImdbCursor* result_ = nullptr;  // freed at the end of the test
};

// The values captured by the capture steps of the last run.
std::vector<Captured>& CapturedValues();

}  // namespace vexo::imdb::compiled::test
