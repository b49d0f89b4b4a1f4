#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// Code pages are numbered as the stored files and peers number them.
enum class CodePage : uint32_t {
  kAnsi = 0,  // the system's ANSI code page, which is 1252 here
  kWestern = 1252,
  kUtf16Le = 1200,
  kUtf16Be = 1201,
  kUtf8 = 65001,
};

// The whole input is converted, zero units included. Bytes that are not valid
// in the code page become U+FFFD, characters that the code page lacks become
// '?'. An unknown code page, or one that the system converter cannot reach,
// gives an empty result.
[[nodiscard]] std::u16string MultiByteToWide(std::string_view text, uint32_t code_page);
[[nodiscard]] std::string WideToMultiByte(std::u16string_view text, uint32_t code_page);

// Whether the converters know the code page.
[[nodiscard]] bool IsKnownCodePage(uint32_t code_page);

inline std::u16string MultiByteToWide(std::string_view text, CodePage code_page) {
  return MultiByteToWide(text, static_cast<uint32_t>(code_page));
}
inline std::string WideToMultiByte(std::u16string_view text, CodePage code_page) {
  return WideToMultiByte(text, static_cast<uint32_t>(code_page));
}

// UTF-8 helpers that the converters share with the XML reader and writer.
// AppendUtf8 writes U+FFFD for a surrogate or a value above U+10FFFF.
void AppendUtf8(std::string& out, char32_t code_point);
void AppendUtf16(std::u16string& out, char32_t code_point);

}  // namespace vexo
