#pragma once

#include <cstdint>

namespace vexo {

// The int32 codes that the evaluator throws, and those that a variable
// callback may throw for its callers to turn into a result.
enum class ExpressionError : int32_t {
  kUnresolvedAsFalse = 101,  // unknown identifier while unresolved names count as false
  kCallbackTrue = 102,       // callers take the boolean true
  kCallbackEmpty = 103,      // callers take an empty string
  kCallbackZero = 104,       // callers take the integer 0
  kDivisionByZero = 105,
  kMalformed = 106,
  kUndefined = 107,
  kScriptArguments = 108,
  kScriptFunction = 109,
  kScriptCannotFindFunction = 110,
  kScriptCannotFindModule = 111,
  kScriptFailed = 114,
  kUnresolved = 115,
};

// What EvaluateTokens returns when the tokens produce no result.
inline constexpr int32_t kExpressionNoResult = 513;

[[noreturn]] inline void ThrowExpressionError(ExpressionError code) { throw static_cast<int32_t>(code); }

}  // namespace vexo
