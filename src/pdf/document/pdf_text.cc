/*
 * Holds text as either bytes or UTF-16 units, with a kind tag beside the variant that says which
 * one is in use. Editing methods branch on the tag and reach the characters through accessors that
 * create the matching string on demand, so tag and variant have to change together. Range and kind
 * mismatches are reported by returning 0. A separate helper compresses a byte string in place with
 * zlib.
 */
#include "pdf/document/pdf_text.h"

#include <zlib.h>

#include <algorithm>

namespace vexo::pdf {

// A null pointer leaves the members at their defaults, whereas an empty string still gives the
// text the narrow kind.
PdfText::PdfText(const char* text) {
  if (text != nullptr) chars_ = std::string(text), kind_ = TextKind::kNarrow;
}

PdfText::PdfText(const std::string& text) : chars_(text), kind_(TextKind::kNarrow) {}

PdfText::PdfText(const char16_t* text) {
  if (text != nullptr) chars_ = std::u16string(text), kind_ = TextKind::kWide;
}

PdfText::PdfText(const std::u16string& text) : chars_(text), kind_(TextKind::kWide) {}

void PdfText::Assign(const PdfText& other) { *this = other; }

void PdfText::Clear() {
  chars_ = std::monostate();
  kind_ = TextKind::kNone;
}

// Replaces whatever else the variant holds with an empty string but leaves the kind alone, so
// callers check or set the kind first.
std::string& PdfText::Narrow() {
  if (!std::holds_alternative<std::string>(chars_)) chars_ = std::string();
  return std::get<std::string>(chars_);
}

std::u16string& PdfText::Wide() {
  if (!std::holds_alternative<std::u16string>(chars_)) chars_ = std::u16string();
  return std::get<std::u16string>(chars_);
}

int PdfText::Substring(PdfText& out, size_t start, size_t count) const {
  out.Clear();
  const size_t length = GetLength();
  // Comparing with length - start cannot overflow as start + count could. With length 5 and start
  // 3, a count of 2 passes and 3 is refused, not shortened.
  if (length == 0 || start >= length || count > length - start) return 0;
  out.kind_ = kind_;
  if (kind_ == TextKind::kNarrow) {
    out.chars_ = GetNarrow()->substr(start, count);
  } else {
    out.chars_ = GetWide()->substr(start, count);
  }
  return 1;
}

int PdfText::Erase(size_t start, size_t count) {
  const size_t length = GetLength();
  if (length == 0 || start >= length || count > length - start) return 0;
  if (kind_ == TextKind::kNarrow) {
    Narrow().erase(start, count);
  } else {
    Wide().erase(start, count);
  }
  return 1;
}

int PdfText::AppendChar(const PdfChar& character) {
  // A text without a kind does not take on the character's kind here, unlike in AppendRange.
  if (character.GetKind() != kind_) return 0;
  if (kind_ == TextKind::kNarrow) {
    Narrow().push_back(static_cast<char>(character.GetNarrow()));
    return 1;
  }
  if (kind_ == TextKind::kWide) {
    Wide().push_back(character.GetWide());
    return 1;
  }
  return 0;
}

int PdfText::AppendRange(const PdfText& other, size_t start, size_t count) {
  // The kind is adopted before the range is checked, so it stays even when the append is refused
  // or count is 0.
  if (kind_ == TextKind::kNone) kind_ = other.kind_;
  if (other.kind_ != kind_ || start > other.GetLength() || count > other.GetLength() - start) return 0;
  if (count == 0) return 1;
  if (kind_ == TextKind::kNarrow) {
    Narrow().append(*other.GetNarrow(), start, count);
  } else {
    Wide().append(*other.GetWide(), start, count);
  }
  return 1;
}

PdfChar PdfText::CharAt(size_t position) const {
  PdfChar result;
  if (position >= GetLength()) return result;
  if (kind_ == TextKind::kNarrow) {
    // The cast keeps bytes above 127 positive where char is signed: 0xE9 gives 233, not -23.
    result.SetNarrow(static_cast<unsigned char>((*GetNarrow())[position]));
  } else {
    result.SetWide((*GetWide())[position]);
  }
  return result;
}

size_t PdfText::CountSpaces() const {
  if (const std::string* narrow = GetNarrow())
    return static_cast<size_t>(std::count(narrow->begin(), narrow->end(), ' '));
  if (const std::u16string* wide = GetWide()) return static_cast<size_t>(std::count(wide->begin(), wide->end(), u' '));
  return 0;
}

bool PdfText::EndsWithSpace() const {
  const size_t length = GetLength();
  return length > 0 && CodeAt(length - 1) == 32;
}

int DeflateString(std::string& bytes) {
  if (bytes.empty()) return 1;
  // Leaves room for input that does not shrink: 1000 bytes get 1000 + 1 + 16 = 1017. On failure
  // the input stays unchanged.
  uLongf size = static_cast<uLongf>(bytes.size() + bytes.size() * 0.001 + 16);
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
               static_cast<uLong>(bytes.size())) != Z_OK) {
    return 0;
  }
  out.resize(size);
  bytes = std::move(out);
  return 1;
}

}  // namespace vexo::pdf
