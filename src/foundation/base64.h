#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// Base64 in the standard alphabet, in lines of 64 characters. The text starts
// with CR LF and ends with one only when its last line is full or its last
// group is padded with "=": stored files hold exactly this form.
[[nodiscard]] std::string EncodeBase64(const void* bytes, size_t count);

// Decodes into `buffer` and returns the number of bytes written. CR and LF are
// skipped and a trailing incomplete group is ignored. The result is 0 when the
// text holds a character outside the alphabet or when the buffer cannot take
// the next group. With `buffer_size` 0 the result is an upper bound of the
// decoded size and nothing is written.
[[nodiscard]] int32_t DecodeBase64(std::string_view text, void* buffer, int32_t buffer_size);

// Decodes text that must be base64 whole, as XML's base64Binary carries it:
// white space between characters is skipped, every group has four
// characters, and "=" pads only the last one. Anything else, a character
// outside the alphabet or an incomplete group among them, gives no value.
[[nodiscard]] std::optional<std::string> DecodeWholeBase64(std::string_view text);

}  // namespace vexo
