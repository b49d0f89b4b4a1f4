#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace vexo::pdf {

enum class TextKind : int { kNone = -1, kNarrow = 1, kWide = 2 };

// One character of either width: a byte of the document's code page or a
// UTF-16 unit.
class PdfChar {
 public:
  PdfChar() = default;
  void SetNarrow(unsigned char c) { value_ = c, kind_ = TextKind::kNarrow; }
  void SetWide(char16_t c) { value_ = c, kind_ = TextKind::kWide; }

  [[nodiscard]] unsigned char GetNarrow() const { return static_cast<unsigned char>(value_ & 0xFF); }
  [[nodiscard]] char16_t GetWide() const { return value_; }
  [[nodiscard]] TextKind GetKind() const { return kind_; }
  [[nodiscard]] bool IsSet() const { return kind_ != TextKind::kNone; }

  [[nodiscard]] bool IsSpace() const { return IsSet() && value_ == 32; }
  [[nodiscard]] bool IsTab() const { return IsSet() && value_ == 9; }
  [[nodiscard]] bool IsLineBreak() const { return IsSet() && (value_ == 10 || value_ == 13); }
  [[nodiscard]] bool IsControl() const {
    return IsSet() && (value_ == 0 || value_ == 9 || value_ == 10 || value_ == 13);
  }
  [[nodiscard]] bool IsSeparator() const { return IsControl() || IsSpace(); }

 private:
  char16_t value_ = 0;
  TextKind kind_ = TextKind::kNone;
};

// A piece of text, 8-bit (in the document's code page) or 16-bit (UTF-16
// units), so that layout and fonts treat both alike.
class PdfText {
 public:
  PdfText() = default;
  explicit PdfText(const char* text);
  explicit PdfText(const std::string& text);
  explicit PdfText(const char16_t* text);
  explicit PdfText(const std::u16string& text);
  PdfText(const PdfText& other) = default;
  PdfText& operator=(const PdfText& other) = default;
  PdfText(PdfText&&) noexcept = default;
  PdfText& operator=(PdfText&&) noexcept = default;

  void Assign(const PdfText& other);
  void Clear();

  [[nodiscard]] TextKind GetKind() const { return kind_; }
  [[nodiscard]] const std::string* GetNarrow() const {
    return kind_ == TextKind::kNarrow ? std::get_if<std::string>(&chars_) : nullptr;
  }
  [[nodiscard]] const std::u16string* GetWide() const {
    return kind_ == TextKind::kWide ? std::get_if<std::u16string>(&chars_) : nullptr;
  }
  // Inline: layout asks for lengths and codes once for each character.
  [[nodiscard]] size_t GetLength() const {
    if (const std::string* narrow = GetNarrow()) return narrow->size();
    if (const std::u16string* wide = GetWide()) return wide->size();
    return 0;
  }
  [[nodiscard]] bool IsEmpty() const { return GetLength() == 0; }

  // Both fail (0) unless start < length and start + count <= length.
  int Substring(PdfText& out, size_t start, size_t count) const;
  int Erase(size_t start, size_t count);
  // Fails when the character's kind differs from the text's.
  int AppendChar(const PdfChar& character);
  // Appends count characters of another text from start; an empty text
  // takes the other's kind. Fails when the kinds differ or the range is
  // outside the other text.
  int AppendRange(const PdfText& other, size_t start, size_t count);
  int Append(const PdfText& other) { return AppendRange(other, 0, other.GetLength()); }
  [[nodiscard]] PdfChar CharAt(size_t position) const;
  // The code of the character at a position: a byte or a UTF-16 unit.
  [[nodiscard]] uint32_t CodeAt(size_t position) const {
    if (kind_ == TextKind::kNarrow) return static_cast<unsigned char>((*GetNarrow())[position]);
    return (*GetWide())[position];
  }

  [[nodiscard]] size_t CountSpaces() const;
  [[nodiscard]] bool IsAllSpaces() const { return CountSpaces() == GetLength(); }
  [[nodiscard]] bool EndsWithSpace() const;

 private:
  std::string& Narrow();
  std::u16string& Wide();

  // Held in place: most runs of a page are short enough to need no
  // allocation of their own.
  std::variant<std::monostate, std::string, std::u16string> chars_;
  TextKind kind_ = TextKind::kNone;
};

// Replaces the bytes by their zlib stream at the default level; an empty
// string stays as it is. On failure the bytes are unchanged and the result is 0.
int DeflateString(std::string& bytes);

}  // namespace vexo::pdf
