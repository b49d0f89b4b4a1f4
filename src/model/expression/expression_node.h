#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {

class CExpressionEvaluator;
class CExpressionNode;

// What a token's symbol makes of it.
enum class TokenClass : uint8_t {
  kIdentifier,
  kDecimal,
  kFloating,
  kBoolean,  // "TRUE", "FALSE"
  kString,
  kOtherOperand,  // "SQ", "DQ", "EXPRESSION", "NULL"
  kFunction,
  kArray,
  kLogical,
  kComparison,
  kArithmetic,
  kUnknown,
};

enum class TokenOperator : uint8_t {
  kNone,
  kOr,
  kAnd,
  kBitOr,
  kBitAnd,
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessOrEqual,
  kGreaterOrEqual,
  kNotLess,
  kNotGreater,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kModulo,
};

enum class BuiltinFunction : uint8_t {
  kNone,  // handed to the scripting hook
  kIf,
  kFind,
  kStrlen,
  kList,
  kMid,
  kDate,
  kFormat,
  kReplace,
  kUcase,
  kLcase,
};

// How an argument of a function or array token is evaluated.
enum class ArgumentForm : uint8_t {
  kPlain,       // its value as built, or the callback's answer for a known name
  kExpression,  // a postfix expression of its own
  kCall,        // a function call or array element
};

// One argument of a function or array token, prepared when the token is read.
class CExpressionToken {
 public:
  CExpressionToken() = default;
  CExpressionToken(const CExpressionToken&) = default;
  CExpressionToken& operator=(const CExpressionToken&) = default;
  virtual ~CExpressionToken() = default;

  CStringEx symbols;
  CStringEx values;
  CTypedValue value;

  ArgumentForm form = ArgumentForm::kPlain;
  bool is_identifier = false;  // the argument is a single identifier
  bool known_name = false;     // `values` is in the evaluator's name table
  CStringEx module_part;       // of `values`, for the callback
  CStringEx member_part;
  std::shared_ptr<CExpressionEvaluator> expression;  // kExpression
  std::shared_ptr<CExpressionNode> call;             // kCall
};

// An entry of the name table: the names that occur as identifiers.
struct CExpressionVariable {
  CStringEx name;
  CTypedValue value;
  bool flag = false;
};

// One token as built from the lists.
class CExpressionNode {
 public:
  CTypedValue value;
  CStringEx name;  // of an identifier
  CStringEx symbol;
  CStringEx function_name;  // before the "[" of a function or array token
  std::vector<CExpressionToken> arguments;
  CExpressionEvaluator* evaluator = nullptr;
  int32_t index = 0;

  TokenClass token_class = TokenClass::kUnknown;
  TokenOperator op = TokenOperator::kNone;
  BuiltinFunction builtin = BuiltinFunction::kNone;
  // A "DECIMAL" beyond 32 bits: the value holds its digits as text and
  // counts as a number.
  bool wide_integer = false;
  // Identifier: around the first "."; function: module part (the whole name
  // when there is no ".") and function part.
  CStringEx module_part;
  CStringEx member_part;
};

}  // namespace vexo
