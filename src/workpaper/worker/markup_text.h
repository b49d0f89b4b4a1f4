#pragma once

#include <string>
#include <string_view>

namespace vexo {

// Escapes a value for the markup: & ' < > " become entities, in this order.
// A backslash before one of them is dropped instead and the character stays,
// so that a value can carry markup of its own.
[[nodiscard]] std::string EscapeMarkup(std::string_view text);

// Every occurrence of a non-empty `find`, left to right; the scan goes on
// behind each inserted text. Returns the number replaced.
size_t ReplaceAll(std::string& text, std::string_view find, std::string_view with);

}  // namespace vexo
