/*
 * Cuts SQL or XML query text into a list of tokens in a single pass, and gives keywords the codes
 * that the analyzer branches on. Both public tokenizers run the same lexer and differ only in one
 * flag, which decides how "$", "[" and the XML words are read. The lexer picks a reader by the
 * next character. The readers share the read offset, a stack of open brackets and a flag that says
 * whether a sign may start a number. The first fault stops the run with its code and the index of
 * the token being read, and the list then holds the tokens before it without an end token.
 */
#include "reference/tokenizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vexo::imdb {
namespace {

struct Keyword {
  std::string_view text;
  int32_t code;
};

// The lookup is a binary search, so the entries must stay in byte order of their text: "to_date"
// stands before "top" because '_' sorts below 'p'. The array size must equal the number of
// entries, since missing ones would become empty texts at the end and break that order.
constexpr std::array<Keyword, 123> kKeywords = {{
    {"after", -132},     {"all", -110},       {"and", -79},       {"any", -111},         {"as", -60},
    {"asc", -116},       {"attribute", -134}, {"avg", -322},      {"before", -133},      {"between", -109},
    {"blob", -80},       {"bool", -81},       {"boolean", -76},   {"by", -54},           {"char", -47},
    {"character", -82},  {"charindex", -318}, {"children", -160}, {"contains", -129},    {"count", -321},
    {"counter", -83},    {"create", -71},     {"cross", -169},    {"currency", -84},     {"date", -85},
    {"datetime", -86},   {"delete", -72},     {"desc", -117},     {"distinct", -305},    {"document", -128},
    {"double", -87},     {"drop", -59},       {"exists", -113},   {"false", -121},       {"first", -144},
    {"float", -88},      {"for", -122},       {"from", -62},      {"full", -166},        {"grab", -174},
    {"group", -77},      {"guid", -163},      {"having", -115},   {"in", -74},           {"index", -104},
    {"inner", -165},     {"insert", -46},     {"int", -89},       {"integer", -90},      {"into", -52},
    {"is", -78},         {"join", -168},      {"key", -55},       {"last", -143},        {"left", -309},
    {"let", -126},       {"like", -108},      {"load", -124},     {"long", -91},         {"longbinary", -92},
    {"lower", -303},     {"ltrim", -301},     {"max", -325},      {"mid", -311},         {"min", -324},
    {"name", -145},      {"natural", -164},   {"nchar", -316},    {"node", -141},        {"not", -100},
    {"null", -101},      {"number", -50},     {"on", -171},       {"or", -107},          {"order", -114},
    {"outer", -167},     {"percent", -162},   {"position", -142}, {"primary", -102},     {"real", -57},
    {"regexp", -312},    {"regindex", -319},  {"rename", -137},   {"replace", -135},     {"return", -130},
    {"right", -310},     {"root", -158},      {"rtrim", -302},    {"save", -125},        {"select", -61},
    {"set", -56},        {"shared", -105},    {"short", -93},     {"single", -94},       {"smallint", -95},
    {"some", -112},      {"sqlavg", -150},    {"sqlcount", -151}, {"sqldistinct", -152}, {"sqlmax", -153},
    {"sqlmin", -154},    {"sqlsum", -155},    {"sqltable", -157}, {"substring", -317},   {"sum", -323},
    {"table", -103},     {"text", -96},       {"time", -97},      {"to", -138},          {"to_date", -306},
    {"to_number", -307}, {"top", -161},       {"true", -120},     {"union", -170},       {"unique", -75},
    {"update", -51},     {"upper", -304},     {"using", -172},    {"values", -118},      {"varchar", -98},
    {"where", -70},      {"with", -136},      {"yesno", -99},
}};

// Words of the XML language that are plain names in SQL.
bool XmlOnlyWord(int32_t code) {
  switch (code) {
    case kKwChildren:
    case kKwRoot:
    case kKwName:
    case kKwFirst:
    case kKwLast:
    case kKwPosition:
    case kKwNode:
    case kKwWith:
    case kKwReplace:
    case kKwAttribute:
    case kKwBefore:
    case kKwAfter:
    case kKwReturn:
    case kKwContains:
    case kKwDocument:
      return true;
    default:
      return false;
  }
}

// The token limit counts the end token, so a statement has at most 1023 tokens of its own. The
// other limits are inclusive: a word of 64 characters passes and one of 65 fails.
constexpr size_t kMaxTokens = 1024;
constexpr size_t kMaxWord = 64;
constexpr size_t kMaxNumber = 30;
constexpr size_t kMaxString = 4096;
constexpr size_t kMaxBrackets = 16;

// The comparison is signed, so bytes from 0x80 up are negative and count as blanks between tokens;
// inside a string they are kept. NUL is left out because it ends the text.
bool IsBlank(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Serves one run: the offset and the bracket stack are not reset. It keeps a pointer to the text
// and a reference to the token list, so both must outlive it.
class Lexer {
 public:
  Lexer(const char* text, size_t length, std::vector<ImdbToken>& tokens, bool xquery = false)
      : text_(text), end_(length), xquery_(xquery), out_(tokens) {}

  int Run(uint32_t* error, uint32_t* position) {
    out_.clear();
    for (;;) {
      while (at_ < end_ && IsBlank(text_[at_])) ++at_;
      // A NUL ends the statement even when the given length goes further. A bracket still open
      // here fails with 106.
      if (at_ >= end_ || text_[at_] == 0) {
        if (!brackets_.empty()) return Fail(106, error, position);
        break;
      }
      if (out_.size() + 1 >= kMaxTokens) return Fail(16, error, position);
      ImdbToken token;
      token.position = static_cast<uint32_t>(out_.size());
      const uint32_t code = Next(token);
      if (code) return Fail(code, error, position);
      out_.push_back(std::move(token));
    }
    // The end token keeps its default code 0 and takes the next index, so a fault reported at the
    // end of the statement has a position too.
    ImdbToken last;
    last.position = static_cast<uint32_t>(out_.size());
    out_.push_back(last);
    return 1;
  }

 private:
  int Fail(uint32_t code, uint32_t* error, uint32_t* position) {
    *error = code;
    *position = static_cast<uint32_t>(out_.size());
    return 0;
  }
  char Peek(size_t ahead = 0) const { return at_ + ahead < end_ ? text_[at_ + ahead] : 0; }

  uint32_t Next(ImdbToken& token) {
    const char c = Peek();
    // The word after "$" may be a keyword, as in "$order". Word would then give it the keyword's
    // code and allow a sign, so both are overwritten after the call.
    if (xquery_ && c == '$' && IsLetter(Peek(1))) {
      ++at_;
      const uint32_t code = Word(token);
      token.code = kTokVariable;
      signAllowed_ = false;
      return code;
    }
    if (c == '[' && !xquery_) return Bracketed(token);
    if (IsLetter(c)) {
      signAllowed_ = false;
      return Word(token);
    }
    if ((c == '+' || c == '-') && signAllowed_) return Number(token, true);
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
      signAllowed_ = false;
      return Number(token, false);
    }
    if (c == '\'') {
      signAllowed_ = false;
      return String(token);
    }
    return Operator(token);
  }

  // Called only at a letter, so the word is never empty. A hyphen belongs to the word: "a-1" is
  // one name, while "a - 1" is three tokens.
  uint32_t Word(ImdbToken& token) {
    const size_t start = at_;
    while (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_' || Peek() == '-') ++at_;
    if (at_ - start > kMaxWord) return 104;
    token.text.assign(text_ + start, at_ - start);
    std::string lookup = token.text;
    // Case is folded only when the first letter is a capital: "SELECT" and "Select" are found as
    // keywords, but "sELECT" is looked up as written and becomes a name.
    if (lookup[0] >= 'A' && lookup[0] <= 'Z')
      for (char& ch : lookup)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    const int32_t code = ImdbLookupKeyword(lookup.data(), lookup.size());
    if (code == 0 || (!xquery_ && XmlOnlyWord(code))) {
      token.code = kTokName;
      signAllowed_ = false;
      return 0;
    }
    signAllowed_ = true;
    if (code == kKwTrue || code == kKwFalse) {
      token.code = kTokBoolean;
      token.integer = code == kKwTrue ? 1 : 0;
      token.real = static_cast<double>(token.integer);
      signAllowed_ = false;
      return 0;
    }
    // "is" takes the code of "=", so "a is null" and "a = null" differ only in the token's text.
    token.code = code == kKwIs ? kTokEqual : code;
    return 0;
  }

  // No keyword lookup happens here, so "[select]" is a name. Dots are part of it as well: "[a.b]"
  // is one name, where a.b without brackets gives three tokens.
  uint32_t Bracketed(ImdbToken& token) {
    ++at_;
    const size_t start = at_;
    while (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '-' || Peek() == '.' || Peek() == '_') ++at_;
    if (at_ - start > kMaxWord) return 104;
    token.code = kTokName;
    token.text.assign(text_ + start, at_ - start);
    if (at_ < end_) ++at_;  // the closing bracket
    signAllowed_ = false;
    return 0;
  }

  // A signed number may not run straight into another sign: "-1-2" fails with 101, while "1-2"
  // gives 1, minus and 2. A second dot ends the number, and more than 30 characters, sign
  // included, fail.
  uint32_t Number(ImdbToken& token, bool signedForm) {
    const size_t start = at_;
    bool dot = false;
    if (signedForm) ++at_;
    for (;;) {
      const char c = Peek();
      if (IsDigit(c)) {
        ++at_;
      } else if (c == '.' && !dot) {
        dot = true;
        ++at_;
      } else if (signedForm && (c == '+' || c == '-')) {
        return 101;
      } else {
        break;
      }
    }
    const size_t length = at_ - start;
    if (length > kMaxNumber) return signedForm ? 101 : 102;
    signAllowed_ = false;
    // Only the sign was read, as in "- 5", so it becomes an operator, and a signed number may
    // follow it.
    if (signedForm && length == 1) {
      token.code = text_[start] == '+' ? kTokPlus : kTokMinus;
      signAllowed_ = true;
      return 0;
    }
    token.text.assign(text_ + start, length);
    if (!dot) {
      token.code = kTokInteger;
      // strtoll stops at the ends of the 64-bit range, so 9223372036854775808 is stored as
      // INT64_MAX; `real` is taken from that stored value.
      token.integer = std::strtoll(token.text.c_str(), nullptr, 10);
      token.real = static_cast<double>(token.integer);
    } else {
      token.code = kTokFloat;
      // As a double, the upper bound below rounds to 2^63, the first value that the cast could not
      // hold, so the test has to be >= and not >.
      token.real = std::strtod(token.text.c_str(), nullptr);
      // Toward zero; a number beyond the 64-bit range stops at its ends.
      token.integer = token.real >= 9223372036854775807.0    ? INT64_MAX
                      : token.real <= -9223372036854775808.0 ? INT64_MIN
                      : std::isnan(token.real)               ? 0
                                                             : static_cast<int64_t>(token.real);
    }
    return 0;
  }

  uint32_t String(ImdbToken& token) {
    ++at_;
    // Counts characters of the source, not of the result: 'it''s' counts 5 but yields 4. The limit
    // of 4096 applies to this count.
    size_t source = 0;
    // The string ends at its closing quote, at the end of the text or at a NUL. Two quotes in a
    // row stand for one and do not end it.
    while (at_ < end_ && text_[at_] != 0) {
      if (text_[at_] == '\'') {
        if (Peek(1) == '\'') {
          token.text.push_back('\'');
          at_ += 2;
          source += 2;
          continue;
        }
        ++at_;
        break;
      }
      token.text.push_back(text_[at_++]);
      ++source;
    }
    if (source > kMaxString) return 103;
    token.code = kTokString;
    return 0;
  }

  // Tries the longest operator first, so "<=*" is one token and not "<=" and a star. Peek gives 0
  // past the end, so looking three characters ahead needs no check of its own.
  uint32_t Operator(ImdbToken& token) {
    const char c = Peek();
    const char n = Peek(1);
    const char m = Peek(2);
    const char o = Peek(3);
    auto take = [&](int32_t code, size_t count) {
      token.code = code;
      token.text.assign(text_ + at_, count);
      at_ += count;
      signAllowed_ = true;
      return 0u;
    };
    switch (c) {
      case '!':
        if (n == '=' && m == '=') return take(kTokNodeNotEqual, 3);
        // "!" is an operator only as "!=="; a plain "!=" fails with 235.
        return 235;
      case '%':
        return take(kTokPercent, 1);
      case '*':
        if (n == '=') return m == '*' ? take(-22, 3) : take(-16, 2);
        if (n == '<') {
          if (m == '=') return o == '*' ? take(-21, 4) : take(-15, 3);
          if (m == '>') return o == '*' ? take(-23, 4) : take(-17, 3);
          if (m == '*') return take(-20, 3);
          return take(-14, 2);
        }
        if (n == '>') {
          if (m == '=') return o == '*' ? take(-24, 4) : take(-18, 3);
          if (m == '*') return take(-25, 3);
          return take(-19, 2);
        }
        return take(kTokStar, 1);
      // A plus or minus gets here only when no sign is allowed, as after a name, a number or ")";
      // otherwise Next hands it to Number.
      case '+':
        return take(kTokPlus, 1);
      case '-':
        return take(kTokMinus, 1);
      case '/':
        return take(kTokSlash, 1);
      case ':':
        // ":=" shares the code of the keyword "in"; only the text tells them apart.
        if (n == '=') return take(kKwIn, 2);
        return take(':', 1);
      case '<':
        if (n == '=') return m == '*' ? take(-9, 3) : take(kTokLessEqual, 2);
        if (n == '>') return m == '*' ? take(-11, 3) : take(kTokNotEqual, 2);
        if (n == '*') return take(-8, 2);
        return take(kTokLess, 1);
      case '=':
        if (n == '=') return take(kTokNodeEqual, 2);
        if (n == '*') return take(-10, 2);
        return take(kTokEqual, 1);
      case '>':
        if (n == '=') return m == '*' ? take(-12, 3) : take(kTokGreaterEqual, 2);
        if (n == '*') return take(-13, 2);
        return take(kTokGreater, 1);
      default:
        break;
    }
    // Any other character passes as its own positive code, which cannot clash with the negative
    // codes, and it is left to the analyzer to accept or refuse it.
    token.code = static_cast<unsigned char>(c);
    token.text.assign(1, c);
    ++at_;
    // After "," or an opening bracket a sign belongs to a number; after ")" it is an operator, so
    // "(a)-1" subtracts.
    signAllowed_ = c == ',';
    if (c == '(' || c == '[' || c == '{') {
      if (brackets_.size() >= kMaxBrackets) return 16;
      brackets_.push_back(c);
      signAllowed_ = true;
    } else if (c == ')' || c == ']' || c == '}') {
      // A closer must match the innermost open bracket, so "(]" fails with 106. In SQL a "[" never
      // gets onto the stack, because Next reads it as the start of a name.
      const char opener = c == ')' ? '(' : c == ']' ? '[' : '{';
      if (brackets_.empty() || brackets_.back() != opener) return 106;
      brackets_.pop_back();
    }
    return 0;
  }

  const char* text_;
  size_t end_;
  bool xquery_;
  size_t at_ = 0;
  // True where an operand may start, as at the beginning, after an operator and after most
  // keywords: "a = -5" ends in the number -5, but "a -5" gives a name, a minus and 5. Each reader
  // must set it for the token that follows.
  bool signAllowed_ = true;
  std::vector<char> brackets_;
  std::vector<ImdbToken>& out_;
};

}  // namespace

// Compares the word as given, so the caller folds the case first. The search returns the first
// entry not below the word, hence the test for equality; 0 can mean "none" because no entry has
// that code.
int32_t ImdbLookupKeyword(const char* word, size_t length) {
  const std::string_view key(word, length);
  const auto* found = std::lower_bound(kKeywords.begin(), kKeywords.end(), key,
                                       [](const Keyword& k, std::string_view w) { return k.text < w; });
  return found != kKeywords.end() && found->text == key ? found->code : 0;
}

int ImdbTokenizeSql(const char* text, size_t length, std::vector<ImdbToken>& tokens, uint32_t* error,
                    uint32_t* position) {
  Lexer lexer(text, length, tokens);
  return lexer.Run(error, position);
}

int ImdbTokenizeXql(const char* text, size_t length, std::vector<ImdbToken>& tokens, uint32_t* error,
                    uint32_t* position) {
  Lexer lexer(text, length, tokens, true);
  return lexer.Run(error, position);
}

// Codes -80 to -99 are an unbroken run of type words from "blob" to "yesno", with "and" (-79) and
// "not" (-100) just outside it. The four single codes are "char", "real", "boolean" and "guid"; a
// type word with a code elsewhere has to be added here.
bool ImdbIsTypeKeyword(int32_t code) {
  return code == -47 || code == -57 || code == -76 || (code <= -80 && code >= -99) || code == -163;
}

}  // namespace vexo::imdb
