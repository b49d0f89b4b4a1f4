/*
 * Turns the symbol and text of a token into a class, an operator and a typed value. Symbols are
 * looked up in one constant table. Numeric text is first checked for its form, and that check
 * decides between reading it here with std::from_chars, which ignores the locale, and handing it
 * to the value's own text conversion. The functions keep no state between calls; results go out
 * through reference parameters or the return value.
 */
#include "model/expression/token_value.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace vexo {
namespace {

struct SymbolEntry {
  std::string_view symbol;
  TokenClass token_class;
  TokenOperator op;
};

constexpr SymbolEntry kSymbols[] = {
    {"IDENTIFIER", TokenClass::kIdentifier, TokenOperator::kNone},
    {"DECIMAL", TokenClass::kDecimal, TokenOperator::kNone},
    {"FLOATINGconstant0", TokenClass::kFloating, TokenOperator::kNone},
    {"FLOATINGconstant1", TokenClass::kFloating, TokenOperator::kNone},
    {"FLOATINGconstant2", TokenClass::kFloating, TokenOperator::kNone},
    {"TRUE", TokenClass::kBoolean, TokenOperator::kNone},
    {"FALSE", TokenClass::kBoolean, TokenOperator::kNone},
    {"STRING", TokenClass::kString, TokenOperator::kNone},
    {"SQ", TokenClass::kOtherOperand, TokenOperator::kNone},
    {"DQ", TokenClass::kOtherOperand, TokenOperator::kNone},
    {"EXPRESSION", TokenClass::kOtherOperand, TokenOperator::kNone},
    {"NULL", TokenClass::kOtherOperand, TokenOperator::kNone},
    {"||", TokenClass::kLogical, TokenOperator::kOr},
    {"&&", TokenClass::kLogical, TokenOperator::kAnd},
    {"|", TokenClass::kLogical, TokenOperator::kBitOr},
    {"&", TokenClass::kLogical, TokenOperator::kBitAnd},
    {"==", TokenClass::kComparison, TokenOperator::kEqual},
    {"!=", TokenClass::kComparison, TokenOperator::kNotEqual},
    {"<", TokenClass::kComparison, TokenOperator::kLess},
    {">", TokenClass::kComparison, TokenOperator::kGreater},
    {"<=", TokenClass::kComparison, TokenOperator::kLessOrEqual},
    {">=", TokenClass::kComparison, TokenOperator::kGreaterOrEqual},
    {"!<", TokenClass::kComparison, TokenOperator::kNotLess},
    {"!>", TokenClass::kComparison, TokenOperator::kNotGreater},
    {"+", TokenClass::kArithmetic, TokenOperator::kAdd},
    {"-", TokenClass::kArithmetic, TokenOperator::kSubtract},
    {"*", TokenClass::kArithmetic, TokenOperator::kMultiply},
    {"/", TokenClass::kArithmetic, TokenOperator::kDivide},
    {"%", TokenClass::kArithmetic, TokenOperator::kModulo},
};

// Matches the whole symbol, case included, so "true" finds nothing while "TRUE" does. The pointer
// refers to the constant table and stays valid for the whole run.
const SymbolEntry* FindSymbol(std::string_view symbol) {
  for (const SymbolEntry& entry : kSymbols) {
    if (entry.symbol == symbol) return &entry;
  }
  return nullptr;
}

// Empty text counts as no digits, which is what makes a lone sign, or a point with nothing on one
// side, fail the number checks.
bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Takes off one sign at most; "--5" becomes "-5" and then fails IsDigits.
std::string_view WithoutSign(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return text;
}

// Digits "." digits with an optional exponent: the form an editor writes for
// a floating-point constant, whatever the regional decimal symbol is.
bool IsPointNumber(std::string_view text) {
  text = WithoutSign(text);
  const size_t point = text.find('.');
  // Digits are required on both sides of the point: "-1.5e-3" passes, while ".5", "5." and "1e3"
  // do not and go the regional way.
  if (point == std::string_view::npos || !IsDigits(text.substr(0, point))) return false;
  std::string_view rest = text.substr(point + 1);
  const size_t exponent = rest.find_first_of("eE");
  if (exponent == std::string_view::npos) return IsDigits(rest);
  return IsDigits(rest.substr(0, exponent)) && IsDigits(WithoutSign(rest.substr(exponent + 1)));
}

double ReadPointNumber(std::string_view text) {
  // std::from_chars accepts a leading "-" but not a "+", so the plus has to go first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

void SetDecimalTokenValue(CTypedValue& value, std::string_view text, bool& wide) {
  wide = false;
  // Only a whole run of digits with an optional sign gets the range check. Other text goes
  // straight to the conversion at the end with `wide` false.
  if (IsDigits(WithoutSign(text))) {
    int64_t number = 0;
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The error covers numbers that do not even fit 64 bits, the comparisons those between 32 and
    // 64 bits. "2147483647" passes; "2147483648" is one too large and is kept as text, sign
    // included if it has one.
    if (error != std::errc() || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
      value.SetString(text);
      wide = true;
      return;
    }
  }
  value.SetFromText(text, AdoType::kBigInt);
}

void SetFloatingTokenValue(CTypedValue& value, std::string_view text) {
  if (IsPointNumber(text)) {
    value.SetDouble(ReadPointNumber(text));
  } else {
    value.SetFromText(text, AdoType::kDouble);
  }
}

void StripQuotes(CStringEx& text) { text.TrimChars("'"); }

// Both outputs are set in either case, so a caller's earlier values do not survive a failed
// lookup.
bool ClassifySymbol(std::string_view symbol, TokenClass& token_class, TokenOperator& op) {
  const SymbolEntry* entry = FindSymbol(symbol);
  if (entry == nullptr) {
    token_class = TokenClass::kUnknown;
    op = TokenOperator::kNone;
    return false;
  }
  token_class = entry->token_class;
  op = entry->op;
  return true;
}

// Reads as far as the text forms a number and ignores the rest: " +3.5x" gives 3.5, "abc" gives 0.
// A number outside the range of a double also gives 0.
double ReadLeadingNumber(std::string_view text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\n' || text[0] == '\r' || text[0] == '\f' ||
                           text[0] == '\v')) {
    text.remove_prefix(1);
  }
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() ? number : 0;
}

}  // namespace vexo
