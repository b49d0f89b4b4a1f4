#pragma once

#include <string_view>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"
#include "model/expression/expression_node.h"

namespace vexo {

// The class and operator of an exact symbol; false (kUnknown) for any other.
bool ClassifySymbol(std::string_view symbol, TokenClass& token_class, TokenOperator& op);

// A "DECIMAL" token: a 32-bit integer; a number beyond 32 bits keeps all its
// digits as text (`wide` is set then).
void SetDecimalTokenValue(CTypedValue& value, std::string_view text, bool& wide);
// A floating-point token: digits "." digits (with an optional exponent) is
// read with "." as the decimal point, anything else in the regional form.
void SetFloatingTokenValue(CTypedValue& value, std::string_view text);
// Every leading and trailing "'" removed.
void StripQuotes(CStringEx& text);

// The number at the start of a text with "." as the decimal point (blanks
// before it skipped); 0 when there is none.
[[nodiscard]] double ReadLeadingNumber(std::string_view text);

}  // namespace vexo
