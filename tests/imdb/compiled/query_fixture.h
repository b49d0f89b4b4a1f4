#pragma once

// Statement code written by hand, as the analyzer lays it out, compiled by
// the query object over real tables; the emitted step words are compared
// with the words that the operation table gives for the expected steps.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "constant_tokens.h"
#include "imdb/compiled/query.h"
#include "imdb/imdb.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled::test {

// Words of statement code or of an expected step list.
class Words {
 public:
  // A raw word: a statement-level code, an operation code of the statement
  // code, or a header word.
  Words& W(ImdbWord word) {
    words.push_back(word);
    return *this;
  }
  // An operand of the statement code: 92 and the token.
  Words& Op(const ImdbToken* token) { return W(kOpPush).W(reinterpret_cast<ImdbWord>(token)); }
  // A step of an expected list: the handler word of `code`.
  Words& S(uint32_t code) { return W(ImdbHandlerWord(code)); }
  // A push step of an expected list.
  Words& P(const void* operand) { return S(kOpPush).W(reinterpret_cast<ImdbWord>(operand)); }
  Words& P(intptr_t value) { return S(kOpPush).W(static_cast<ImdbWord>(value)); }
  // The FROM list of one table at its serial.
  Words& From(CImdbTable* table, intptr_t serial) { return P(table).P(serial); }

  std::vector<ImdbWord> words;
};

class QueryTest : public ::testing::Test, public ConstantTokens {
 protected:
  void SetUp() override;
  void TearDown() override;

  CImdbInstance& db() { return facade_.Instance(); }

  ImdbToken* Col(CImdbTable* table, int32_t column, int32_t levelLink = 0);
  ImdbToken* TableRef(CImdbTable* table, int32_t serial = -1);
  ImdbToken* Prepared();
  ImdbToken* Star(CImdbTable* table);
  ImdbToken* Subselect(int32_t number, bool correlated = false);

  // Compiles `code` (word 0 the header) and returns ExecuteStatement's
  // answer; the error, write flag and lock list land in the members.
  int Compile(const Words& code);
  // The compiled words from word 1 on, as many as `expected` holds.
  void ExpectSteps(const Words& expected);
  [[nodiscard]] std::string Render(const ImdbWord* words, size_t count) const;

  CImdb facade_;
  CImdbQuery query_;
  std::vector<ImdbWord> area_;
  uint32_t error_ = 0;
  uint32_t writeFlag_ = 0;
  std::vector<CImdbTable*> locks_;
  // t (a int, b int, c char(4), d double, e bool), u (k int unique, v varchar),
  // w (id counter, n int not null, m varchar, g int with a multi-value index).
  CImdbTable* t_ = nullptr;
  CImdbTable* u_ = nullptr;
  CImdbTable* w_ = nullptr;
};

}  // namespace vexo::imdb::compiled::test
