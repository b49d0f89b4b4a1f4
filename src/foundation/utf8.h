#pragma once

#include <string_view>

namespace vexo {

// True only when the bytes up to the first zero are legal UTF-8, hold at least
// one multi-byte sequence, and the zero stands exactly at `length`. Pure ASCII
// is false, and so is text with control characters other than tab, LF and CR:
// callers decide between UTF-8 and the ANSI code page with it.
[[nodiscard]] bool IsUtf8Text(const char* text, int length);

// True when the `length` bytes from `lead` form one legal sequence. Encoded
// surrogates pass.
[[nodiscard]] bool IsLegalUtf8Sequence(const unsigned char* lead, int length);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF), whatever control characters they hold. This tells
// UTF-8 text from ANSI text where a stored value may carry control bytes.
[[nodiscard]] bool IsWellFormedUtf8(std::string_view text);

}  // namespace vexo
