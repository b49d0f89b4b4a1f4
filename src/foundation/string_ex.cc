#include "foundation/string_ex.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/utf8.h"
#include "platform/os/code_page.h"

namespace vexo {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// The text up to its first zero byte, as the token functions see it.
std::string_view UpToZero(const std::string& text) { return std::string_view(text.c_str()); }

}  // namespace

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

CStringEx::CStringEx(const std::u16string& wide) { FromWide(wide, static_cast<uint32_t>(CodePage::kUtf8)); }

CStringEx& CStringEx::operator=(const std::u16string& wide) {
  FromWide(wide, static_cast<uint32_t>(CodePage::kUtf8));
  return *this;
}

void CStringEx::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length >= 0) {
    std::string out(static_cast<size_t>(length), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    assign(std::move(out));
  }
  va_end(args);
}

void CStringEx::Trim() {
  TrimRight();
  TrimLeft();
}

void CStringEx::TrimLeft() { erase(0, std::min(find_first_not_of(kBlanks), size())); }

void CStringEx::TrimRight() {
  const size_t last = find_last_not_of(kBlanks);
  erase(last == npos ? 0 : last + 1);
}

void CStringEx::TrimChars(const char* set) {
  TrimLeftChars(set);
  TrimRightChars(set);
}

void CStringEx::TrimLeftChars(const char* set) {
  if (set == nullptr) return;
  erase(0, std::min(find_first_not_of(set), size()));
}

void CStringEx::TrimRightChars(const char* set) {
  if (set == nullptr) return;
  const size_t last = find_last_not_of(set);
  erase(last == npos ? 0 : last + 1);
}

void CStringEx::Strip(const char* text) {
  StripRight(text);
  StripLeft(text);
}

void CStringEx::StripLeft(const char* text) {
  if (text == nullptr || *text == '\0') return;
  const std::string_view piece(text);
  size_t start = 0;
  while (std::string_view(*this).substr(start).starts_with(piece)) start += piece.size();
  erase(0, start);
}

void CStringEx::StripRight(const char* text) {
  if (text == nullptr || *text == '\0') return;
  const std::string_view piece(text);
  size_t end = size();
  while (std::string_view(data(), end).ends_with(piece)) end -= piece.size();
  erase(end);
}

CStringEx CStringEx::Left(int count) const { return Mid(0, static_cast<size_t>(static_cast<unsigned>(count))); }

CStringEx CStringEx::Mid(size_t position, size_t count) const {
  if (position >= size()) return {};
  return CStringEx(substr(position, count));
}

CStringEx CStringEx::Mid(size_t position) const { return Mid(position, npos); }

int CStringEx::CountTokens(char separator) const {
  const char text[2] = {separator, '\0'};
  return CountTokens(text);
}

int CStringEx::CountTokens(const char* separator) const {
  const std::string_view text = UpToZero(*this);
  if (empty()) return 0;
  const std::string_view piece(separator == nullptr ? "" : separator);
  if (piece.empty()) return 1;
  int count = 1;
  for (size_t pos = text.find(piece); pos != npos; pos = text.find(piece, pos + piece.size())) ++count;
  return count;
}

CStringEx CStringEx::GetToken(char separator, int index) const {
  const char text[2] = {separator, '\0'};
  return GetToken(text, index);
}

CStringEx CStringEx::GetToken(const char* separator, int index) const {
  if (index < 0) return {};
  const std::string_view text = UpToZero(*this);
  const std::string_view piece(separator == nullptr ? "" : separator);
  if (piece.empty()) return index == 0 ? CStringEx(text) : CStringEx();
  size_t start = 0;
  for (int field = 0; field < index; ++field) {
    const size_t next = text.find(piece, start);
    if (next == npos) return {};
    start = next + piece.size();
  }
  return CStringEx(text.substr(start, text.find(piece, start) - start));
}

void CStringEx::MakeLower() {
  for (char& c : *this) c = AsciiLower(c);
}

void CStringEx::MakeUpper() {
  for (char& c : *this) c = AsciiUpper(c);
}

int CStringEx::CompareNoCase(std::string_view other) const {
  // Both texts compared in lower case, byte by byte as unsigned values, as
  // the strings would compare; no lowered copy is made.
  const std::string_view self(*this);
  const size_t common = std::min(self.size(), other.size());
  for (size_t i = 0; i < common; ++i) {
    const auto a = static_cast<unsigned char>(AsciiLower(self[i]));
    const auto b = static_cast<unsigned char>(AsciiLower(other[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return (self.size() > other.size()) - (self.size() < other.size());
}

size_t CStringEx::FindNoCase(const char* text, size_t start) const {
  if (text == nullptr) return npos;
  return Lowered(*this).find(Lowered(text), start);
}

namespace {

// Builds the result in one pass; `haystack` is the text searched, which is
// either the string itself or its lower-cased copy of the same length.
std::string ReplaceAll(const std::string& source, const std::string& haystack, const std::string& find,
                       std::string_view replacement) {
  std::string out;
  size_t copied = 0;
  for (size_t pos = haystack.find(find); pos != std::string::npos; pos = haystack.find(find, pos + find.size())) {
    out.append(source, copied, pos - copied);
    out.append(replacement);
    copied = pos + find.size();
  }
  out.append(source, copied);
  return out;
}

}  // namespace

void CStringEx::Replace(std::string_view find, std::string_view replacement) {
  if (find.empty()) return;
  assign(ReplaceAll(*this, *this, std::string(find), replacement));
}

void CStringEx::ReplaceNoCase(std::string_view find, std::string_view replacement) {
  if (find.empty()) return;
  assign(ReplaceAll(*this, Lowered(*this), Lowered(find), replacement));
}

bool CStringEx::IsUtf8() const { return IsUtf8Text(c_str(), static_cast<int>(size())); }

void CStringEx::FromWide(std::u16string_view wide, uint32_t code_page) { assign(WideToMultiByte(wide, code_page)); }

}  // namespace vexo
