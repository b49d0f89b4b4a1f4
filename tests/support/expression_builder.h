#pragma once

#include <string>
#include <string_view>

namespace vexo::test {

// The three stored texts of an expression: the infix text as written and the
// token symbols and values in postfix order, as the expression editor writes
// them.
struct ExpressionTokens {
  std::string text;
  std::string symbols;
  std::string values;
};

// Turns infix text into token lists. Understood: the operators || && | & ==
// != < > <= >= !< !> + - * / % with the usual precedence (loosest first) and
// left association; parentheses; integers (DECIMAL), numbers with a "."
// (FLOATINGconstant0, written as given), a "-" straight before a number;
// 'quoted' strings (STRING, quotes kept); TRUE, FALSE and NULL; identifiers
// of letters, digits, "_", ".", "@" and non-ASCII bytes; calls NAME(a, b) and
// array elements NAME[index]. An argument that is more than one token is
// written as its own postfix list, symbols joined by blanks and values by
// commas. Throws std::invalid_argument for text it cannot read.
[[nodiscard]] ExpressionTokens BuildExpressionTokens(std::string_view infix);

// Fills anything with SetText, SetSymbols and SetValues (a stored expression).
template <typename Expression>
void SetExpressionFromInfix(Expression& expression, std::string_view infix) {
  const ExpressionTokens tokens = BuildExpressionTokens(infix);
  expression.SetText(tokens.text);
  expression.SetSymbols(tokens.symbols);
  expression.SetValues(tokens.values);
}

}  // namespace vexo::test
