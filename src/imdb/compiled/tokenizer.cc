/*
 * Splits the text of an SQL or XQuery statement into an array of tokens in one forward pass. Reset
 * binds the text and clears the state, then Tokenize calls NextToken until the text ends or a
 * reader fails. NextToken picks a reader by the first character. The readers share read_ and
 * peek_: a character held in peek_ already lies behind read_, so it is text_[read_ - 1].
 * signAllowed_ tells whether a plus or minus may begin a number, and textMode_ whether literal XML
 * may follow. Tokens point into the text, which must therefore outlive them.
 */
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "imdb/compiled/analyzer.h"

namespace vexo::imdb::compiled {
namespace {

// The cast makes bytes from 128 up negative, so they count as blanks too: 0xE9 becomes -23. Zero
// is left out because it stands for the end of the text.
bool IsBlank(int c) { return c != 0 && static_cast<int8_t>(c) <= 32; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsWordChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '-'; }
bool IsVariableChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsBracketedChar(int c) { return IsWordChar(c) || c == '.'; }
// A zero means the end of the text, which ends a path or variable like any separator.
bool EndsPathOrVariable(int c) {
  return c == 0 || IsBlank(c) || c == ')' || c == ',' || c == '<' || c == '>' || c == ']' || c == '}';
}

// Counted in characters, with the sign and the decimal point included.
inline constexpr uint32_t kMaxNumber = 30;
inline constexpr uint32_t kMaxString = 4096;

// XQuery words that SQL statements use as ordinary names.
constexpr int32_t kXqueryWords[] = {kKwChildren, kKwRoot,  kKwName,   kKwFirst,    kKwLast,
                                    kKwPosition, kKwNode,  kKwWith,   kKwReplace,  kKwAttribute,
                                    kKwBefore,   kKwAfter, kKwReturn, kKwContains, kKwDocument};

// Casting a double outside the 64-bit range is undefined in C++, so such values are clamped first;
// NaN becomes 0.
int64_t TruncateToInteger(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace

CImdbAnalyzer::CImdbAnalyzer() : ownTokens_(kTokenSlots) { tokens_ = ownTokens_.data(); }

// Keeps the first error and its token index; later calls change neither. The result is 0 so that a
// reader can fail and return in one statement.
int CImdbAnalyzer::Fail(uint32_t code, uint32_t position) {
  if (!error_) {
    error_ = code;
    errorPosition_ = position;
  }
  return 0;
}

// A zero in peek_ means that nothing is held. No real character can be mistaken for that, since
// the text ends at its first zero byte.
int CImdbAnalyzer::GetChar() {
  if (peek_) {
    const int c = peek_;
    peek_ = 0;
    return c;
  }
  return read_ < textLength_ ? static_cast<uint8_t>(text_[read_++]) : 0;
}

// Looking at a character moves read_ past it. A reader that takes over must clear peek_, or the
// same character would be delivered again.
int CImdbAnalyzer::PeekChar() {
  if (!peek_ && read_ < textLength_) peek_ = static_cast<uint8_t>(text_[read_++]);
  return peek_;
}

int CImdbAnalyzer::SkipBlanks() {
  while (IsBlank(PeekChar())) peek_ = 0;
  return PeekChar();
}

// The text must be writable, because ReadString unescapes literals in place and writes zeros into
// it. For the same reason a text that has been tokenized cannot be given to Reset again: strlen
// would stop at the first literal.
void CImdbAnalyzer::Reset(char* text, ImdbToken* tokens) {
  // Only the slots that the last statement used are cleared: the area as a
  // whole is then zero.
  if (tokens_ == ownTokens_.data()) {
    // Used slots lie at both ends of the area: below usedLow_ and from usedHigh_ up. The own area
    // is left alone when the last statement used a caller's array, as it was cleared on the switch
    // to that array.
    std::fill(ownTokens_.begin(), ownTokens_.begin() + usedLow_, ImdbToken{});
    std::fill(ownTokens_.begin() + usedHigh_, ownTokens_.end(), ImdbToken{});
  }
  tokens_ = tokens ? tokens : ownTokens_.data();
  // A caller's array must have room for kTokenSlots tokens, since all of them are cleared here.
  if (tokens) std::fill(tokens, tokens + kTokenSlots, ImdbToken{});
  usedLow_ = 0;
  usedHigh_ = kTokenSlots;
  text_ = text;
  textLength_ = static_cast<uint32_t>(std::strlen(text));
  read_ = 0;
  peek_ = 0;
  signAllowed_ = true;
  textMode_ = 1;
  xquery_ = false;
  bracketDepth_ = 0;
  cursor_ = 0;
  tokenCount_ = 0;
  errorPosition_ = 0;
  error_ = 0;
  write_ = 0;
  subselectCount_ = 0;
  synthetic_ = 1;
  columnSerial_.assign(kTokenSlots, 0);
  patterns_.clear();
  serial_ = -1;
  std::fill(std::begin(defining_), std::end(defining_), 0);
}

// Returns 1 with tokenCount_ set, or 0 with error_ set. Filling the last slot is already an error,
// so a statement holds at most kTokenSlots - 1 tokens.
int CImdbAnalyzer::Tokenize() {
  uint32_t index = 0;
  while (index < kTokenSlots) {
    // Raised before the read, because a reader that fails may leave its slot half filled and Reset
    // must still clear it.
    usedLow_ = std::max(usedLow_, index + 1);
    // A zero means either the end of the text or a failure; error_ tells them apart after the
    // loop.
    if (!NextToken(&index)) break;
    ++index;
    // NextToken can advance index itself when it stores XML text, so the mark is raised again.
    usedLow_ = std::max(usedLow_, std::min(index, kTokenSlots));
    if (index == kTokenSlots) return Fail(16, kTokenSlots - 1);
    if (read_ >= textLength_ && !peek_) break;
  }
  if (error_) return 0;
  // The end of the text with brackets still open.
  if (bracketDepth_) return Fail(106, index);
  tokenCount_ = index;
  return 1;
}

int CImdbAnalyzer::PushBracket(int opener) {
  if (bracketDepth_ == kBracketDepth) return 0;
  brackets_[bracketDepth_++] = opener;
  return 1;
}

// The depth drops even when the pair does not match; the caller then fails the whole statement.
int CImdbAnalyzer::PopBracket(int closer) {
  if (!bracketDepth_) return 0;
  const int opener = brackets_[--bracketDepth_];
  return (opener == '(' && closer == ')') || (opener == '[' && closer == ']') || (opener == '{' && closer == '}');
}

// One call can store two tokens: a piece of XML text, for which it advances index itself, and the
// token after it, which Tokenize counts.
int CImdbAnalyzer::NextToken(uint32_t* index) {
  int c = SkipBlanks();
  if (!c) {
    if (bracketDepth_) return Fail(106, *index);
    return 0;
  }
  // Literal XML text: an element after RETURN, and what follows a closing
  // brace inside one. Anything else there (a call, a nested statement, a
  // path) is read as tokens; a '<' after an operand, as in the condition
  // of a nested statement, compares.
  const bool afterBrace = *index > 0 && tokens_[*index - 1].code == '}';
  if (textMode_ == 2 && ((c == '<' && signAllowed_) || afterBrace)) {
    // Literal XML text up to a variable, a separator or "order by".
    const uint32_t start = read_ - 1;
    // After a brace the scan may stop at once, as in `}, {`. Then end equals start, no text token
    // is made, and the comma is read as an ordinary token.
    uint32_t end = start;
    while (end < textLength_) {
      const char ch = text_[end];
      if (ch == '$' || ch == ',' || ch == '{') break;
      if (ch == ')') {
        textMode_ = 1;
        break;
      }
      if (textLength_ - end >= 8 && strncasecmp(text_ + end, "order by", 8) == 0) {
        textMode_ = 1;
        break;
      }
      ++end;
    }
    uint32_t last = end;
    while (last > start && IsBlank(static_cast<uint8_t>(text_[last - 1]))) --last;
    peek_ = 0;
    // The stopping character was not consumed, so reading goes on with it. Clearing peek_ drops
    // the first character of the text just taken.
    read_ = end;
    if (last > start) {
      ImdbToken& token = tokens_[*index];
      token.code = kXmlText;
      token.text = text_ + start;
      token.length = static_cast<int32_t>(last - start);
      ++*index;
      if (*index == kTokenSlots) return Fail(16, kTokenSlots - 1);
    }
    c = SkipBlanks();
    if (!c) return 0;
  }
  ImdbToken& token = tokens_[*index];
  if (c == '$') return ReadVariable(token);
  // In XQuery a `[` falls through to ReadOperator, which tracks it as a bracket.
  if (c == '[' && !xquery_) return ReadBracketedName(token);
  if (IsLetter(c)) {
    // A sign after a name is an operator: `a -1` gives a name, a minus and 1. ReadWord allows
    // signs again if the word is a keyword.
    signAllowed_ = false;
    return ReadWord(token);
  }
  return ReadValueOrOperator(token, c);
}

int CImdbAnalyzer::ReadValueOrOperator(ImdbToken& token, int c) {
  if ((c == '+' || c == '-') && signAllowed_) return ReadNumber(token, true);
  // read_ is already past the point, so text_[read_] is the character after it: `.5` is a number,
  // while a lone `.` goes to ReadOperator.
  if (IsDigit(c) || (c == '.' && read_ < textLength_ && IsDigit(static_cast<uint8_t>(text_[read_])))) {
    signAllowed_ = false;
    return ReadNumber(token, false);
  }
  if (c == '\'') {
    signAllowed_ = false;
    return ReadString(token);
  }
  return ReadOperator(token, c);
}

// Scans the text directly and ignores peek_, so the first character of a word must already be
// consumed. Returns the end of the run.
uint32_t CImdbAnalyzer::ReadRun(bool (*member)(int)) {
  while (read_ < textLength_ && member(static_cast<uint8_t>(text_[read_]))) ++read_;
  return read_;
}

// The token text leaves out the `$`. What follows the name must be a path or a separator: `$a + 1`
// passes, `$a+1` fails with 205.
int CImdbAnalyzer::ReadVariable(ImdbToken& token) {
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  peek_ = 0;
  signAllowed_ = false;
  const uint32_t start = read_;
  const uint32_t length = ReadRun(IsVariableChar) - start;
  if (length > kMaxWord) return Fail(104, at);
  if (!length) return Fail(204, at);
  token.code = kVariable;
  token.text = text_ + start;
  token.length = static_cast<int32_t>(length);
  const int next = read_ < textLength_ ? static_cast<uint8_t>(text_[read_]) : 0;
  if (next == '/') return MeasurePath(token);
  if (!EndsPathOrVariable(next)) return Fail(205, at);
  return 1;
}

// Takes the path as raw text, starting at its slash. Blanks and comparison signs end it outside
// brackets but not inside, so `/book[price > 5]/title` stays in one piece. One bracket is tracked
// at a time: `/a[b[1]]` fails with 216, while `/a[f(1)]` passes.
int CImdbAnalyzer::MeasurePath(ImdbToken& token) {
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  const uint32_t start = read_;
  int close = 0;  // the bracket that the path is inside, if any
  while (read_ < textLength_) {
    const int ch = static_cast<uint8_t>(text_[read_]);
    if (!close && EndsPathOrVariable(ch)) break;
    if ((ch == '[' && close == ']') || (ch == '(' && close == ')')) return Fail(216, at);
    if ((ch == '[' || ch == '(') && !close) {
      close = ch == '[' ? ']' : ')';
    } else if (ch == close) {
      close = 0;
    }
    ++read_;
  }
  token.pathText = text_ + start;
  token.pathLength = static_cast<int32_t>(read_ - start);
  return 1;
}

int CImdbAnalyzer::ReadWord(ImdbToken& token) {
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  const uint32_t start = read_ - 1;
  peek_ = 0;
  const uint32_t length = ReadRun(IsWordChar) - start;
  if (length > kMaxWord) return Fail(104, at);
  char word[kMaxWord + 1];
  // The length check above keeps this copy within the buffer.
  std::memcpy(word, text_ + start, length);
  word[length] = 0;
  // Folding depends on the first letter: `SELECT` and `Select` are looked up as `select`, `sELECT`
  // as written. The token text keeps the original spelling.
  if (word[0] >= 'A' && word[0] <= 'Z')
    for (uint32_t i = 0; i < length; ++i)
      if (word[i] >= 'A' && word[i] <= 'Z') word[i] = static_cast<char>(word[i] - 'A' + 'a');
  token.text = text_ + start;
  token.length = static_cast<int32_t>(length);
  int32_t code = LookupKeyword(word);
  if (code && !xquery_ && std::find(std::begin(kXqueryWords), std::end(kXqueryWords), code) != std::end(kXqueryWords))
    code = 0;
  if (!code) {
    token.code = kName;
    return xquery_ ? ReadSourceTable(token) : 1;
  }
  // After a keyword a sign belongs to the number, as in `between -5 and -1`.
  signAllowed_ = true;
  if (code == kKwTrue || code == kKwFalse) {
    token.code = kBoolean;
    token.integer = code == kKwTrue ? 1 : 0;
    token.real = static_cast<double>(token.integer);
    return 1;
  }
  // From here on `is` and `=` are the same operator.
  if (code == kKwIs) code = kEqual;
  if (code == kKwReturn && xquery_) textMode_ = 2;
  token.code = code;
  if (code == kKwDocument && xquery_) return ReadDocument(token);
  return 1;
}

int CImdbAnalyzer::ReadSourceTable(ImdbToken& token) {
  // A name right after "$v in", or after "$v in" and a word with its
  // parenthesis, is a table of the catalog.
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  const bool source =
      (at >= 2 && tokens_[at - 1].code == kKwIn && tokens_[at - 2].code == kVariable) ||
      (at >= 4 && tokens_[at - 1].code == '(' && tokens_[at - 3].code == kKwIn && tokens_[at - 4].code == kVariable) ||
      (at >= 3 && tokens_[at - 1].code == kKwDistinct && tokens_[at - 2].code == kKwIn &&
       tokens_[at - 3].code == kVariable);
  // Any other name stays a kName. ReadOperator gives `:=` the code kKwIn as well, so a name after
  // `$v :=` is looked up in the catalog too.
  if (!source) return 1;
  CImdbTable* table = instance_->FindTable(token.text, token.length);
  if (!table) return Fail(79, at);
  token.code = kTableRef;
  token.table = table;
  if (read_ < textLength_ && text_[read_] == '/') return MeasurePath(token);
  return 1;
}

// Consumes the parentheses itself, so they never reach the bracket stack. An empty or unclosed
// quoted name fails with 208, and the name is taken as written, without unescaping doubled quotes.
int CImdbAnalyzer::ReadDocument(ImdbToken& token) {
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  while (read_ < textLength_ && text_[read_] != '\'') ++read_;
  const uint32_t start = read_ + 1;
  uint32_t end = start;
  while (end < textLength_ && text_[end] != '\'') ++end;
  if (start >= textLength_ || end == start || end >= textLength_) return Fail(208, at);
  token.text = text_ + start;
  token.length = static_cast<int32_t>(end - start);
  read_ = end + 1;
  while (read_ < textLength_ && IsBlank(static_cast<uint8_t>(text_[read_]))) ++read_;
  if (read_ >= textLength_ || text_[read_] != ')') return Fail(206, at);
  ++read_;
  const int next = read_ < textLength_ ? static_cast<uint8_t>(text_[read_]) : 0;
  if (next == '/') return MeasurePath(token);
  if (next != 0 && !IsBlank(next) && next != ',') return Fail(207, at);
  return 1;
}

// The word is not looked up, so `[select]` is a name and not a keyword. The token text leaves out
// the brackets.
int CImdbAnalyzer::ReadBracketedName(ImdbToken& token) {
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  peek_ = 0;
  signAllowed_ = false;
  const uint32_t start = read_;
  const uint32_t length = ReadRun(IsBracketedChar) - start;
  if (length > kMaxWord) return Fail(104, at);
  if (read_ < textLength_) ++read_;  // the closing bracket
  token.code = kName;
  token.text = text_ + start;
  token.length = static_cast<int32_t>(length);
  return 1;
}

int CImdbAnalyzer::ReadNumber(ImdbToken& token, bool sign) {
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  const uint32_t start = read_ - 1;
  peek_ = 0;
  bool fraction = text_[start] == '.';
  bool misplacedSign = false;
  while (read_ < textLength_) {
    const char ch = text_[read_];
    if (IsDigit(static_cast<uint8_t>(ch))) {
    } else if (ch == '.' && !fraction) {
      // A second point ends the number: `1.2.3` is read as 1.2 and then .3.
      fraction = true;
    } else if (sign && (ch == '+' || ch == '-')) {
      // After a leading sign, further signs are collected so that `-5-3` fails as a whole with
      // 101. Without one, `5-3` gives 5, a minus and 3.
      misplacedSign = true;
    } else {
      break;
    }
    ++read_;
  }
  const uint32_t length = read_ - start;
  if (sign && (misplacedSign || length > kMaxNumber)) return Fail(101, at);
  if (length > kMaxNumber) return Fail(102, at);
  token.text = text_ + start;
  token.length = static_cast<int32_t>(length);
  // A sign with nothing numeric behind it is an operator after all, as in `- 5`.
  if (sign && length == 1) {
    token.code = text_[start] == '+' ? kPlus : kMinus;
    token.text = nullptr;
    token.length = 0;
    signAllowed_ = true;
    return 1;
  }
  signAllowed_ = false;
  // std::from_chars does not accept a leading plus.
  const char* first = text_ + start + (text_[start] == '+' ? 1 : 0);
  const char* last = text_ + read_;
  if (!fraction) {
    int64_t value = 0;
    const auto [end, status] = std::from_chars(first, last, value);
    // std::from_chars leaves the value untouched on overflow, so the nearest limit is put in by
    // hand.
    if (status == std::errc::result_out_of_range)
      value = *first == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    token.code = kInteger;
    token.integer = value;
    token.real = static_cast<double>(value);
    return 1;
  }
  double value = 0;
  std::from_chars(first, last, value);
  token.code = kFloat;
  token.real = value;
  token.integer = TruncateToInteger(value);
  return 1;
}

// Unescapes in place: write falls one behind read_ at each doubled quote, so nothing unread is
// overwritten. `'it''s'` counts 5 source characters against kMaxString and is stored as 4.
int CImdbAnalyzer::ReadString(ImdbToken& token) {
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  peek_ = 0;
  const uint32_t start = read_;
  uint32_t write = start;
  uint32_t source = 0;
  while (read_ < textLength_) {
    const char ch = text_[read_];
    if (ch == '\'') {
      if (read_ + 1 < textLength_ && text_[read_ + 1] == '\'') {
        source += 2;
        if (source > kMaxString) return Fail(103, at);
        text_[write++] = '\'';
        read_ += 2;
        continue;
      }
      break;
    }
    if (++source > kMaxString) return Fail(103, at);
    text_[write++] = ch;
    ++read_;
  }
  const bool closed = read_ < textLength_;
  if (closed) ++read_;  // the closing quote
  // Without doubled quotes this zero lands on the closing quote, which read_ has already passed.
  if (write < textLength_) text_[write] = 0;
  token.code = kString;
  token.text = text_ + start;
  token.length = static_cast<int32_t>(write - start);
  return 1;
}

int CImdbAnalyzer::ReadOperator(ImdbToken& token, int first) {
  const uint32_t at = static_cast<uint32_t>(&token - tokens_);
  char* const where = text_ + read_ - 1;
  peek_ = 0;
  // Consumes the next character if it matches, so the tests below try the longer operators before
  // the shorter ones.
  auto next = [&](char ch) {
    if (read_ < textLength_ && text_[read_] == ch) {
      ++read_;
      return true;
    }
    return false;
  };
  int32_t code = 0;
  char* angle = nullptr;  // operators with < or > point at it
  switch (first) {
    case '!':
      if (!(next('=') && next('='))) return Fail(235, at);
      code = kNodeNotEqual;
      break;
    case '%':
      code = kPercent;
      break;
    case '*':
      // The side of the star chooses the outer form: `*=` is left, `=*` is right and `*=*` is
      // full.
      if (next('=')) {
        code = next('*') ? kFullEqual : kLeftEqual;
      } else if (read_ < textLength_ && text_[read_] == '<') {
        angle = text_ + read_++;
        if (next('='))
          code = next('*') ? kFullLessEqual : kLeftLessEqual;
        else if (next('>'))
          code = next('*') ? kFullNotEqual : kLeftNotEqual;
        else
          code = next('*') ? kFullLess : kLeftLess;
      } else if (read_ < textLength_ && text_[read_] == '>') {
        angle = text_ + read_++;
        if (next('='))
          code = next('*') ? kFullGreaterEqual : kLeftGreaterEqual;
        else
          code = next('*') ? kFullGreater : kLeftGreater;
      } else {
        code = kStar;
      }
      break;
    case '+':
      code = kPlus;
      break;
    case '-':
      code = kMinus;
      break;
    case '/':
      code = kSlash;
      break;
    case ':':
      if (next('=')) {
        code = kKwIn;
        break;
      }
      token.code = ':';
      token.text = where;
      token.length = 1;
      // Returns before the sign state is touched, unlike the other characters.
      return 1;
    case '<':
      angle = where;
      if (next('='))
        code = next('*') ? kRightLessEqual : kLessEqual;
      else if (next('>'))
        code = next('*') ? kRightNotEqual : kNotEqual;
      else
        code = next('*') ? kRightLess : kLess;
      break;
    case '=':
      if (next('='))
        code = kNodeEqual;
      else
        code = next('*') ? kRightEqual : kEqual;
      break;
    case '>':
      angle = where;
      if (next('='))
        code = next('*') ? kRightGreaterEqual : kGreaterEqual;
      else
        code = next('*') ? kRightGreater : kGreater;
      break;
    default:
      break;
  }
  if (code) {
    token.code = code;
    // Stays null for operators without an angle sign. In the starred forms it points at the angle
    // sign, not at the star.
    token.text = angle;
    signAllowed_ = true;
    return 1;
  }
  // Other characters are tokens whose code is the character itself.
  token.code = first;
  token.text = where;
  token.length = 1;
  // After a closing bracket a sign is an operator: `(a) -1` subtracts.
  signAllowed_ = false;
  switch (first) {
    case ',':
      signAllowed_ = true;
      break;
    case '(':
    case '[':
    case '{':
      signAllowed_ = true;
      if (!PushBracket(first)) return Fail(16, at);
      // Braces inside literal XML enclose an expression: tokens are read up to the closing brace,
      // and NextToken then goes back to literal text.
      if (first == '{') textMode_ = 1;
      break;
    case ')':
    case ']':
    case '}':
      if (!PopBracket(first)) return Fail(106, at);
      if (first == '}') textMode_ = 2;
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace vexo::imdb::compiled
