#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// The wide string of the system: UTF-16 code units.
class CStringExW : public std::u16string {
 public:
  using std::u16string::u16string;
  CStringExW() = default;
  CStringExW(const std::u16string& text) : std::u16string(text) {}        // NOLINT(google-explicit-constructor)
  CStringExW(std::u16string&& text) : std::u16string(std::move(text)) {}  // NOLINT(google-explicit-constructor)

  // Decodes as UTF-8 when IsUtf8Text holds for the bytes, else as ANSI.
  explicit CStringExW(std::string_view narrow);
  CStringExW& operator=(std::string_view narrow);
  CStringExW& operator=(const char16_t* units);
  using std::u16string::operator=;

  void FromMultiByte(std::string_view narrow, uint32_t code_page);

  void Trim();
  void TrimLeft();
  void TrimRight();
};

}  // namespace vexo
