#include "pdf/writer/text_encoding.h"

#include "foundation/utf8.h"
#include "platform/os/code_page.h"

namespace vexo::pdf {

std::string Utf16BeWithMark(std::u16string_view text) {
  std::string out = "\xFE\xFF";
  out.reserve(2 + text.size() * 2);
  for (const char16_t unit : text) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
  }
  return out;
}

std::string EncodeInfoText(std::string_view text) {
  if (!IsUtf8Text(std::string(text).c_str(), static_cast<int>(text.size()))) return std::string(text);
  return Utf16BeWithMark(MultiByteToWide(text, CodePage::kUtf8));
}

std::string CutText(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  if (!IsUtf8Text(std::string(text).c_str(), static_cast<int>(text.size()))) return std::string(text.substr(0, limit));
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace vexo::pdf
