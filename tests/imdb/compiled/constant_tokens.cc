/*
 * Keeps tokens and their texts in deques, where adding at the end leaves earlier elements in
 * place, so pointers handed out before stay good.
 */
#include "constant_tokens.h"

namespace vexo::imdb::compiled::test {

ImdbToken* ConstantTokens::Int(int64_t value) {
  ImdbToken& token = NewToken();
  token.code = kInteger;
  token.integer = value;
  token.real = static_cast<double>(value);
  return &token;
}

ImdbToken* ConstantTokens::Real(double value) {
  ImdbToken& token = NewToken();
  token.code = kFloat;
  token.real = value;
  // The cast drops the fraction: 2.7 gives 2, and -2.7 gives -2.
  token.integer = static_cast<int64_t>(value);
  return &token;
}

ImdbToken* ConstantTokens::Text(const std::string& value) {
  std::string& text = KeepText(value);
  ImdbToken& token = NewToken();
  token.code = kString;
  // Points into the kept copy, so the caller's string may go away.
  token.text = text.data();
  token.length = static_cast<int32_t>(text.size());
  return &token;
}

ImdbToken* ConstantTokens::Bool(bool value) {
  ImdbToken& token = NewToken();
  token.code = kBoolean;
  token.integer = value ? 1 : 0;
  return &token;
}

ImdbToken* ConstantTokens::Null(int64_t negated) {
  ImdbToken& token = NewToken();
  token.code = kNull;
  token.integer = negated;
  return &token;
}

}  // namespace vexo::imdb::compiled::test
