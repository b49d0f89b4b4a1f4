#pragma once

// Constant tokens for tests that hand statement code or step lists to the
// compiled road: each lives as long as the test.

#include <cstdint>
#include <deque>
#include <string>

#include "imdb/compiled/token.h"

namespace vexo::imdb::compiled::test {

class ConstantTokens {
 public:
  ImdbToken* Int(int64_t value);
  ImdbToken* Real(double value);
  ImdbToken* Text(const std::string& value);
  ImdbToken* Bool(bool value);
  // NULL; `negated` 1 stands for IS NOT NULL.
  ImdbToken* Null(int64_t negated = 0);

 protected:
  ImdbToken& NewToken() { return tokens_.emplace_back(); }
  // A copy of the text that stays where it is for the test's run.
  std::string& KeepText(const std::string& text) { return texts_.emplace_back(text); }

 private:
  std::deque<ImdbToken> tokens_;
  std::deque<std::string> texts_;
};

}  // namespace vexo::imdb::compiled::test
