#pragma once

#include <string>
#include <string_view>

namespace vexo::pdf {

// Text strings of the file (information, titles): UTF-8 text becomes
// UTF-16BE with a byte-order mark; other bytes are written as they stand.
[[nodiscard]] std::string EncodeInfoText(std::string_view text);
[[nodiscard]] std::string Utf16BeWithMark(std::u16string_view text);
// The longest prefix of at most `limit` bytes that does not end inside a
// UTF-8 sequence of a UTF-8 text.
[[nodiscard]] std::string CutText(std::string_view text, size_t limit);

}  // namespace vexo::pdf
