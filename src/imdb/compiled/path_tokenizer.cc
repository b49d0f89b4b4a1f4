/*
 * Splits the text of one path into tokens in an area the caller supplies. TokenizePath resets the
 * scanner state and calls NextPathToken once per slot, from *nextFree on, until it returns 0. That
 * 0 means either the end of the text or a failure, and error_ tells them apart.
 */
#include <algorithm>
#include <cstring>

#include "imdb/compiled/analyzer.h"

namespace vexo::imdb::compiled {
namespace {

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// The minus sign counts as a name character, so a-1 is one name of three characters.
bool IsElementChar(int c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == ':'; }

}  // namespace

int CImdbAnalyzer::NextPathToken(uint32_t* index) {
  const int c = SkipBlanks();
  if (!c) {
    if (bracketDepth_) return Fail(106, *index);
    return 0;
  }
  ImdbToken& token = tokens_[*index];
  if (c == '$') {
    if (!ReadVariable(token)) return 0;
    pathVariables_.push_back(*index);
    return 1;
  }
  if (IsLetter(c)) {
    // An element name; function names are looked up when the path compiles.
    const uint32_t start = read_ - 1;
    peek_ = 0;
    // The first letter is already consumed, so the name starts at read_ - 1; with start 5 and a
    // run ending at 9, the length is 4.
    const uint32_t length = ReadRun(IsElementChar) - start;
    if (length > kMaxWord) return Fail(212, *index);
    token.code = kXmlText;
    // Points into the path text without copying, so that buffer must outlive the tokens.
    token.text = text_ + start;
    token.length = static_cast<int32_t>(length);
    signAllowed_ = false;
    return 1;
  }
  if (c == '.') {
    peek_ = 0;
    token.code = '.';
    token.text = text_ + read_ - 1;
    token.length = 1;
    signAllowed_ = false;
    return 1;
  }
  return ReadValueOrOperator(token, c);
}

int CImdbAnalyzer::TokenizePath(char* text, uint32_t length, uint32_t* error, uint32_t* position, ImdbToken* area,
                                uint32_t* nextFree) {
  // The path text ends after its length for as long as it is read.
  const char saved = text[length];
  // Writes to the caller's buffer, so text[length] must be writable; it is restored on success and
  // failure alike.
  text[length] = 0;
  tokens_ = area;
  text_ = text;
  textLength_ = length;
  read_ = 0;
  peek_ = 0;
  signAllowed_ = true;
  textMode_ = 1;
  xquery_ = true;
  bracketDepth_ = 0;
  error_ = 0;
  errorPosition_ = 0;
  pathVariables_.clear();
  uint32_t index = *nextFree;
  int ok = 1;
  while (ok) {
    if (index >= kTokenSlots) {
      ok = Fail(16, kTokenSlots - 1);
      break;
    }
    if (!NextPathToken(&index)) {
      ok = error_ ? 0 : 1;
      break;
    }
    ++index;
  }
  if (ok && bracketDepth_) ok = Fail(106, index);
  if (ok && index >= kTokenSlots) ok = Fail(16, kTokenSlots - 1);
  if (ok) area[index] = ImdbToken{};  // the path's tokens end with an empty slot
  text[length] = saved;
  *error = ok ? 0 : error_;
  *position = ok ? 0 : errorPosition_;
  // After a failure *nextFree keeps its old value.
  if (ok) *nextFree = index;
  tokens_ = ownTokens_.data();
  return ok;
}

}  // namespace vexo::imdb::compiled
