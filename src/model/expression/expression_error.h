#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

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

// What the callers of an evaluation (format workers and the IFS interpreter)
// make of a thrown code: the codes 101 to 104 set the result and count as
// success; the others fail, all but 115 with a message under "Auswertung".
struct CExpressionErrorReport {
  bool succeeded = false;
  bool has_message = false;
  CStringEx keyword;
  CStringEx text;
  CStringEx description;
};

// `script_error` is the evaluator's GetScriptError; the expression's text,
// symbols and values describe a code that is not the evaluator's own.
[[nodiscard]] CExpressionErrorReport InterpretExpressionError(int32_t code, const CStringEx& script_error,
                                                              std::string_view text, std::string_view symbols,
                                                              std::string_view values, CTypedValue& result);

[[noreturn]] inline void ThrowExpressionError(ExpressionError code) { throw static_cast<int32_t>(code); }

}  // namespace vexo
