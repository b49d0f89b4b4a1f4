// Fonts of opened PDF files, measured and encoded as the file defines them.
#include "pdf/fonts/imported_font.h"

#include <cstdlib>

#include "pdf/fonts/glyph_names.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

namespace {

uint32_t HexValue(const std::string& hex) { return static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16)); }

// The first UTF-16 unit of a ToUnicode destination.
uint32_t FirstUnit(const std::string& hex) { return HexValue(hex.substr(0, 4)); }

}  // namespace

// The base gets font number 0, no style request (-1) and page 1252. The resource name comes from
// the object number, so object 12 is "F12".
CPdfImportedFont::CPdfImportedFont(std::string_view base_font, int32_t object_number, bool composite,
                                   CPdfDocument* document)
    : CPdfFont(base_font, 0, -1, 1252, document), composite_(composite) {
  object_number_ = {object_number};
  font_kind_ = FontKind::kImported;
  resource_name_ = "F" + std::to_string(object_number);
}

// Created on the first call, so encoding_ stays null for a font whose reader never asks for it,
// and Finish then goes by the built-in names.
PdfFontEncoding& CPdfImportedFont::Encoding() {
  if (!encoding_) {
    encoding_ = std::make_unique<PdfFontEncoding>();
    encoding_->base = BaseEncoding::kNone;
  }
  return *encoding_;
}

// Must run after the reader has set widths, encoding and ToUnicode entries, and again if they
// change. Until then char_map_ is empty and AppendEncodedText refuses text. Clearing char_map_
// leaves byte_entries_ pointing at removed entries, so both branches end with IndexByteEntries.
void CPdfImportedFont::Finish() {
  char_map_.clear();
  code_of_unicode_.clear();
  const int standard = FindStandardFontIndex(base_font_name_);
  if (composite_) {
    // Codes are CIDs of two bytes; widths come from the descendant's "/W".
    const int missing = missing_width_ < 0 ? 1000 : missing_width_;
    for (const auto& [code, width] : width_map_) char_map_[static_cast<uint32_t>(code)] = {width, code, false};
    for (const auto& [hex, unicode] : glyph_names_) {
      const uint32_t code = HexValue(hex);
      auto [entry, added] = char_map_.try_emplace(code, PdfCharEntry{missing, static_cast<int>(code), false});
      (void)entry;
      (void)added;
      // The first code to claim a character keeps it. If "0003" and "0103" both map to "0020", the
      // map's key order brings "0003" first, and U+0020 is written as 0003.
      code_of_unicode_.try_emplace(FirstUnit(unicode), code);
    }
    IndexByteEntries();
    return;
  }
  for (int code = 0; code < 256; ++code) {
    std::string name;
    if (encoding_) {
      if (const auto found = encoding_->differences.find(code); found != encoding_->differences.end()) {
        name = found->second;
      }
    }
    if (name.empty()) {
      // Without an encoding the font's built-in one is taken: the standard
      // encoding, or the symbol fonts' own.
      name = GetEncodingGlyphName(code, standard == 12 ? 5 : standard == 13 ? 6 : 0);
    }
    int width = missing_width_ < 0 ? 0 : missing_width_;
    // A width from the file wins, then the standard face's width for the glyph name, then the
    // missing width.
    if (const auto found = code_widths_.find(code); found != code_widths_.end()) {
      width = found->second;
    } else if (standard >= 0 && !name.empty()) {
      width = StandardGlyphWidth(standard, name);
    }
    char_map_[static_cast<uint32_t>(code)] = {width, code, false};
    char hex[3];
    // The ToUnicode keys of a simple font are matched as text: two upper-case digits, so code 10
    // is looked up as "0A".
    std::snprintf(hex, sizeof hex, "%02X", code);
    uint32_t unicode = 0;
    if (const auto mapped = glyph_names_.find(hex); mapped != glyph_names_.end()) {
      unicode = FirstUnit(mapped->second);
    } else if (!name.empty()) {
      const std::string value = GlyphNameToUnicode(name.c_str());
      if (!value.empty()) unicode = HexValue(value);
    }
    // 0 stands for "no character known". Codes run upwards, so the lowest code of a character is
    // the one written for it.
    if (unicode != 0) code_of_unicode_.try_emplace(unicode, static_cast<uint32_t>(code));
  }
  IndexByteEntries();
}

// A wide code is a UTF-16 unit and is first turned into the font's own code; a narrow one already
// is that code.
const PdfCharEntry* CPdfImportedFont::FindEntry(uint32_t code, bool wide) const {
  if (wide) {
    const auto found = code_of_unicode_.find(code);
    if (found == code_of_unicode_.end()) return nullptr;
    code = found->second;
  }
  if (code < 256 && byte_entries_[code] != nullptr) return byte_entries_[code];
  const auto it = char_map_.find(code);
  return it == char_map_.end() ? nullptr : &it->second;
}

// Appends to out and leaves it untouched when it returns false. Composite fonts get four hex
// digits for each code, so code 65 becomes 0041; simple fonts get escaped bytes in parentheses.
// Characters without an entry are skipped.
bool CPdfImportedFont::AppendEncodedText(const PdfText& text, std::string& out) {
  const size_t length = text.GetLength();
  if (length == 0 || char_map_.empty()) return false;
  const bool wide = text.GetKind() == TextKind::kWide;
  if (composite_) {
    out += '<';
    for (size_t i = 0; i < length; ++i) {
      const PdfCharEntry* entry = FindEntry(text.CodeAt(i), wide);
      if (entry != nullptr) AppendPdfFormat(out, "%04X", static_cast<unsigned>(entry->code));
    }
    out += '>';
    return true;
  }
  out += '(';
  for (size_t i = 0; i < length; ++i) {
    const PdfCharEntry* entry = FindEntry(text.CodeAt(i), wide);
    if (entry != nullptr) AppendEscapedByte(out, static_cast<char>(entry->code));
  }
  out += ')';
  return true;
}

bool CPdfImportedFont::GetFontDictionary(std::string& out) const {
  out.clear();
  return false;
}

}  // namespace vexo::pdf
