/*
 * Writes analyzed statement code as text and finds single operands in it, so that tests can
 * compare code as strings. Both walks over code_ rely on one layout: a kOpPush word is followed by
 * a word holding the address of an ImdbToken, while other words stand alone.
 */
#include "analyzer_fixture.h"

namespace vexo::imdb::compiled::test {

std::string AnalyzerTest::Describe(const ImdbToken& token) {
  switch (token.code) {
    case kNull:
      return "null" + std::to_string(token.integer);
    case kBoolean:
      return token.integer ? "true" : "false";
    case kTableStar:
      return "*";
    case kSubselectFixed:
      return "sub" + std::to_string(token.levelLink);
    case kSubselectCorrelated:
      return "sub" + std::to_string(token.levelLink) + "c";
    case kString:
      return "'" + std::string(token.text, token.length) + "'";
    case '?':
      return "?";
    default:
      return token.text ? std::string(token.text, token.length) : std::to_string(token.code);
  }
}

std::string AnalyzerTest::Code() const {
  std::string out;
  for (uint32_t i = 0; i < analyzer_.CodeSize(); ++i) {
    if (!out.empty()) out += ' ';
    if (code_[i] == kOpPush && i + 1 < analyzer_.CodeSize()) {
      out += "op(" + Describe(*reinterpret_cast<const ImdbToken*>(code_[++i])) + ")";
    } else {
      out += std::to_string(code_[i]);
    }
  }
  return out;
}

const ImdbToken& AnalyzerTest::Operand(uint32_t n) const {
  for (uint32_t i = 0; i + 1 < analyzer_.CodeSize(); ++i) {
    if (code_[i] != kOpPush) continue;
    if (n-- == 0) return *reinterpret_cast<const ImdbToken*>(code_[i + 1]);
    // Steps over the operand word; an address is no opcode and must not be compared with kOpPush.
    ++i;
  }
  // Static, so that the returned reference stays valid after the failure is recorded.
  static const ImdbToken none{};
  ADD_FAILURE() << "no such operand";
  return none;
}

}  // namespace vexo::imdb::compiled::test
