#pragma once

#include <string_view>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {

// Splits a token list at `separator`. Quoted runs ('...') and bracketed runs
// ([...], outside quotes) are kept whole, so a call inside an argument list
// stays one piece. Pieces are trimmed of blanks, tabs, CR and LF. An empty
// text gives no pieces; a final separator gives no empty last piece; two
// adjacent separators give an empty one.
[[nodiscard]] std::vector<CStringEx> SplitTokenList(std::string_view text, char separator);

// Replaces each `from` outside quotes and brackets by `to`.
[[nodiscard]] CStringEx ReplaceOutsideQuotes(std::string_view text, char from, char to);

// The parts of an identifier around its first ".": the module part is empty
// and the member part the whole text when there is none.
[[nodiscard]] CStringEx GetModulePart(std::string_view identifier);
[[nodiscard]] CStringEx GetMemberPart(std::string_view identifier);

// Blanks, tabs, CR and LF removed from both ends.
[[nodiscard]] std::string_view TrimTokenSpace(std::string_view text);

}  // namespace vexo
