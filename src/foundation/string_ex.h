#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// The narrow string of the system: bytes, normally UTF-8. It is a std::string
// with the operations below and no data of its own, so either can stand for
// the other. Case mapping and case-blind comparison touch ASCII letters only.
class CStringEx : public std::string {
 public:
  using std::string::string;
  CStringEx() = default;
  CStringEx(const std::string& text) : std::string(text) {}        // NOLINT(google-explicit-constructor)
  CStringEx(std::string&& text) : std::string(std::move(text)) {}  // NOLINT(google-explicit-constructor)
  CStringEx(std::string_view text) : std::string(text) {}          // NOLINT(google-explicit-constructor)
  CStringEx(const std::u16string& wide);                           // NOLINT(google-explicit-constructor)
  CStringEx& operator=(const std::u16string& wide);
  using std::string::operator=;

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  void Trim();
  void TrimLeft();
  void TrimRight();
  void TrimChars(const char* set);
  void TrimLeftChars(const char* set);
  void TrimRightChars(const char* set);
  void Strip(const char* text);
  void StripLeft(const char* text);
  void StripRight(const char* text);

  [[nodiscard]] CStringEx Left(int count) const;
  [[nodiscard]] CStringEx Mid(size_t position, size_t count) const;
  [[nodiscard]] CStringEx Mid(size_t position) const;

  // Fields split at a separator; an empty string has none, adjacent
  // separators give empty fields. Counting stops at the first zero byte.
  [[nodiscard]] int CountTokens(char separator) const;
  [[nodiscard]] int CountTokens(const char* separator) const;
  [[nodiscard]] CStringEx GetToken(char separator, int index) const;
  [[nodiscard]] CStringEx GetToken(const char* separator, int index) const;

  void MakeLower();
  void MakeUpper();
  [[nodiscard]] int CompareNoCase(std::string_view other) const;
  [[nodiscard]] size_t FindNoCase(const char* text, size_t start = 0) const;

  // Every occurrence, searched on after the inserted text; one pass.
  void Replace(std::string_view find, std::string_view replacement);
  void ReplaceNoCase(std::string_view find, std::string_view replacement);

  [[nodiscard]] bool IsUtf8() const;
  void FromWide(std::u16string_view wide, uint32_t code_page);
};

// ASCII-only lower-casing shared by the case-blind operations of the system.
[[nodiscard]] char AsciiLower(char c);
[[nodiscard]] char AsciiUpper(char c);
[[nodiscard]] bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace vexo
