#include "pdf/document/pdf_text.h"

#include <zlib.h>

#include <algorithm>

namespace vexo::pdf {

PdfText::PdfText(const char* text) {
  if (text != nullptr) narrow_ = std::make_unique<std::string>(text), kind_ = TextKind::kNarrow;
}

PdfText::PdfText(const std::string& text) : narrow_(std::make_unique<std::string>(text)), kind_(TextKind::kNarrow) {}

PdfText::PdfText(const char16_t* text) {
  if (text != nullptr) wide_ = std::make_unique<std::u16string>(text), kind_ = TextKind::kWide;
}

PdfText::PdfText(const std::u16string& text) : wide_(std::make_unique<std::u16string>(text)), kind_(TextKind::kWide) {}

void PdfText::Assign(const PdfText& other) {
  Clear();
  kind_ = other.kind_;
  if (other.narrow_) narrow_ = std::make_unique<std::string>(*other.narrow_);
  if (other.wide_) wide_ = std::make_unique<std::u16string>(*other.wide_);
}

void PdfText::Clear() {
  narrow_.reset();
  wide_.reset();
  kind_ = TextKind::kNone;
}

size_t PdfText::GetLength() const {
  if (kind_ == TextKind::kNarrow && narrow_) return narrow_->size();
  if (kind_ == TextKind::kWide && wide_) return wide_->size();
  return 0;
}

int PdfText::Substring(PdfText& out, size_t start, size_t count) const {
  out.Clear();
  const size_t length = GetLength();
  if (length == 0 || start >= length || count > length - start) return 0;
  out.kind_ = kind_;
  if (kind_ == TextKind::kNarrow) {
    out.narrow_ = std::make_unique<std::string>(narrow_->substr(start, count));
  } else {
    out.wide_ = std::make_unique<std::u16string>(wide_->substr(start, count));
  }
  return 1;
}

int PdfText::Erase(size_t start, size_t count) {
  const size_t length = GetLength();
  if (length == 0 || start >= length || count > length - start) return 0;
  if (kind_ == TextKind::kNarrow) {
    narrow_->erase(start, count);
  } else {
    wide_->erase(start, count);
  }
  return 1;
}

int PdfText::AppendChar(const PdfChar& character) {
  if (character.GetKind() != kind_) return 0;
  if (kind_ == TextKind::kNarrow) {
    if (!narrow_) narrow_ = std::make_unique<std::string>();
    narrow_->push_back(static_cast<char>(character.GetNarrow()));
    return 1;
  }
  if (kind_ == TextKind::kWide) {
    if (!wide_) wide_ = std::make_unique<std::u16string>();
    wide_->push_back(character.GetWide());
    return 1;
  }
  return 0;
}

int PdfText::AppendRange(const PdfText& other, size_t start, size_t count) {
  if (kind_ == TextKind::kNone) kind_ = other.kind_;
  if (other.kind_ != kind_ || start > other.GetLength() || count > other.GetLength() - start) return 0;
  if (count == 0) return 1;
  if (kind_ == TextKind::kNarrow) {
    if (!narrow_) narrow_ = std::make_unique<std::string>();
    narrow_->append(*other.narrow_, start, count);
  } else {
    if (!wide_) wide_ = std::make_unique<std::u16string>();
    wide_->append(*other.wide_, start, count);
  }
  return 1;
}

PdfChar PdfText::CharAt(size_t position) const {
  PdfChar result;
  if (position >= GetLength()) return result;
  if (kind_ == TextKind::kNarrow) {
    result.SetNarrow(static_cast<unsigned char>((*narrow_)[position]));
  } else {
    result.SetWide((*wide_)[position]);
  }
  return result;
}

uint32_t PdfText::CodeAt(size_t position) const {
  if (kind_ == TextKind::kNarrow) return static_cast<unsigned char>((*narrow_)[position]);
  return (*wide_)[position];
}

size_t PdfText::CountSpaces() const {
  if (kind_ == TextKind::kNarrow && narrow_)
    return static_cast<size_t>(std::count(narrow_->begin(), narrow_->end(), ' '));
  if (kind_ == TextKind::kWide && wide_) return static_cast<size_t>(std::count(wide_->begin(), wide_->end(), u' '));
  return 0;
}

bool PdfText::EndsWithSpace() const {
  const size_t length = GetLength();
  return length > 0 && CodeAt(length - 1) == 32;
}

int DeflateString(std::string& bytes) {
  if (bytes.empty()) return 1;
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
