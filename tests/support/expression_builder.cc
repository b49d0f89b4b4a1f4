/*
 * Turns infix text into postfix token lists by recursive descent. Each precedence level parses its
 * operands through the next tighter one and appends the operator after them; behind the tightest
 * level come signs, numbers, strings, names and parentheses. All steps share one cursor into the
 * text, and text that does not fit ends the parse with an exception. The finished tokens are then
 * joined into two parallel texts.
 */
#include "support/expression_builder.h"

#include <cctype>
#include <stdexcept>
#include <vector>

namespace vexo::test {
namespace {

// One postfix entry: `symbol` holds the kind and `value` the text, so 12 is DECIMAL and 12.
// Operators and TRUE, FALSE and NULL carry the same text in both.
struct Token {
  std::string symbol;
  std::string value;
};

using TokenList = std::vector<Token>;

// Binary operators by level, loosest first.
const std::vector<std::vector<std::string_view>> kLevels = {
    {"||"}, {"&&"}, {"|"}, {"&"}, {"==", "!=", "<=", ">=", "!<", "!>", "<", ">"}, {"+", "-"}, {"*", "/", "%"},
};

// Digits count here too, but ParsePrimary tests for a number first, so a name can hold a digit and
// not begin with one. The cast keeps bytes from 0x80 up valid for isalnum.
bool IsNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) != 0 || c == '_' || c == '.' || c == '@' || byte >= 0x80;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  TokenList ParseAll() {
    TokenList out = ParseLevel(0);
    SkipBlanks();
    if (pos_ != text_.size()) Fail("unexpected text");
    return out;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw std::invalid_argument(why + " at " + std::to_string(pos_) + " in: " + std::string(text_));
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // The cursor passes the blanks even when the word is not there, but passes the word only on a
  // match.
  bool Accept(std::string_view word) {
    SkipBlanks();
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The operator of `level` that stands at the cursor; a one-character
  // operator must not be the start of a longer one.
  std::string_view PeekOperator(size_t level) {
    SkipBlanks();
    for (std::string_view op : kLevels[level]) {
      if (text_.substr(pos_, op.size()) != op) continue;
      // Tighter levels look first: in "a || b" the "|" level meets the cursor before the "||"
      // level does, and would split the operator without this check.
      if (op.size() == 1 && pos_ + 1 < text_.size()) {
        const char next = text_[pos_ + 1];
        if ((op == "|" && next == '|') || (op == "&" && next == '&') || ((op == "<" || op == ">") && next == '=')) {
          continue;
        }
      }
      return op;
    }
    return {};
  }

  // The loop appends each right operand and its operator before looking for the next, which gives
  // left association: "a-b-c" becomes a b - c -. Operands come from the tighter level, so "a+b*c"
  // becomes a b c * +.
  TokenList ParseLevel(size_t level) {
    if (level == kLevels.size()) return ParseUnary();
    TokenList out = ParseLevel(level + 1);
    for (std::string_view op = PeekOperator(level); !op.empty(); op = PeekOperator(level)) {
      pos_ += op.size();
      TokenList right = ParseLevel(level + 1);
      out.insert(out.end(), right.begin(), right.end());
      out.push_back({std::string(op), std::string(op)});
    }
    return out;
  }

  TokenList ParseUnary() {
    SkipBlanks();
    // Reached only where an operand is due: in "a-5" the minus is already taken as the operator,
    // while "a - -5" yields the value -5. A minus before a name is no operand and fails.
    if (pos_ < text_.size() && text_[pos_] == '-' && pos_ + 1 < text_.size() &&
        std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])) != 0) {
      ++pos_;
      Token number = ParseNumber();
      number.value.insert(0, "-");
      return {number};
    }
    return ParsePrimary();
  }

  Token ParseNumber() {
    const size_t start = pos_;
    bool point = false;
    while (pos_ < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[pos_])) != 0 || (text_[pos_] == '.' && !point))) {
      point = point || text_[pos_] == '.';
      ++pos_;
    }
    // An exponent is read only after a point: "1.5e3" is one number, but "1e3" stops after the 1
    // and the rest fails as unexpected text.
    if (point && pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) != 0) ++pos_;
    }
    return {point ? "FLOATINGconstant0" : "DECIMAL", std::string(text_.substr(start, pos_ - start))};
  }

  Token ParseString() {
    const size_t start = pos_++;
    while (pos_ < text_.size() && text_[pos_] != '\'') ++pos_;
    if (pos_ == text_.size()) Fail("unterminated string");
    ++pos_;
    std::string value(text_.substr(start, pos_ - start));
    // BuildExpressionTokens separates values with ';', so one inside a string would look like two
    // tokens.
    if (value.find(';') != std::string::npos) {
      Fail("a stored value cannot hold ';'");
    }
    return {"STRING", value};
  }

  TokenList ParsePrimary() {
    SkipBlanks();
    if (pos_ == text_.size()) Fail("operand expected");
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      // Parentheses leave no token of their own; the order of the inner list keeps the grouping,
      // so "(a+b)*c" becomes a b + c *.
      TokenList inner = ParseLevel(0);
      if (!Accept(")")) Fail("')' expected");
      return inner;
    }
    if (c == '\'') return {ParseString()};
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) return {ParseNumber()};
    if (!IsNameByte(c)) Fail("operand expected");
    const size_t start = pos_;
    while (pos_ < text_.size() && IsNameByte(text_[pos_])) ++pos_;
    const std::string name(text_.substr(start, pos_ - start));
    if (name == "TRUE" || name == "FALSE" || name == "NULL") return {{name, name}};
    // The bracket must follow the name directly: with a blank between them the name becomes a
    // plain identifier.
    if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      std::vector<TokenList> arguments;
      if (!Accept(")")) {
        do {
          arguments.push_back(ParseLevel(0));
        } while (Accept(","));
        if (!Accept(")")) Fail("')' expected");
      }
      return {Bracketed("FUNCTION", name, arguments)};
    }
    if (pos_ < text_.size() && text_[pos_] == '[') {
      ++pos_;
      std::vector<TokenList> index{ParseLevel(0)};
      if (!Accept("]")) Fail("']' expected");
      return {Bracketed("ARRAY", name, index)};
    }
    return {{"IDENTIFIER", name}};
  }

  // Packs a call or element into one token, with '#' between arguments. F(a+1, 'x') gives the
  // symbol FUNCTION[IDENTIFIER DECIMAL +#STRING] and the value F[a,1,+#'x']; a call without
  // arguments gives FUNCTION[] and F[].
  static Token Bracketed(const std::string& kind, const std::string& name, const std::vector<TokenList>& arguments) {
    Token token{kind + "[", name + "["};
    for (size_t k = 0; k < arguments.size(); ++k) {
      if (k > 0) {
        token.symbol += '#';
        token.value += '#';
      }
      for (size_t i = 0; i < arguments[k].size(); ++i) {
        if (i > 0) {
          token.symbol += ' ';
          token.value += ',';
        }
        token.symbol += arguments[k][i].symbol;
        token.value += arguments[k][i].value;
      }
    }
    token.symbol += ']';
    token.value += ']';
    return token;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

ExpressionTokens BuildExpressionTokens(std::string_view infix) {
  const TokenList tokens = Parser(infix).ParseAll();
  ExpressionTokens out;
  out.text = std::string(infix);
  // Both texts get their separators at the same places, so the nth symbol belongs to the nth
  // value: "a+1" gives IDENTIFIER;DECIMAL;+ and a;1;+.
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) {
      out.symbols += ';';
      out.values += ';';
    }
    out.symbols += tokens[i].symbol;
    out.values += tokens[i].value;
  }
  return out;
}

}  // namespace vexo::test
