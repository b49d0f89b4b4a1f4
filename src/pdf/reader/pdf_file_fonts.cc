// Fonts of an opened file: the fonts that its pages and its form name, read
// with their widths, encodings, ToUnicode maps and descriptors, so that text
// for its fields is measured and shown in the file's own fonts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/imported_font.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"

namespace vexo::pdf {

namespace {

// Reads fonts out of an opened file and keeps them in fonts_ by a number that callers use as the
// key. An object number of 1 or more stands for an imported font, 0 down to -13 for the fourteen
// standard faces, and -20 and below for fonts of the document. ImportFont builds a font, passes it
// through the readers for descendant, ToUnicode map, encoding and descriptor, and stores it only
// when all of them succeed. Page and form lookups turn a resource name into an object number and
// then go through ImportFont, so each font is read on first use and shared afterwards.
constexpr const char* kEncodingNames[7] = {"StandardEncoding",    "MacRomanEncoding",  "WinAnsiEncoding",
                                           "PDFDocEncoding",      "MacExpertEncoding", "SymbolEncoding",
                                           "ZapfDingbatsEncoding"};

// The resource names that forms use for the fourteen standard fonts.
constexpr const char* kFormFontNames[14] = {"Helv", "HeBo", "HeOb", "HeBO", "TiRo", "TiBo", "TiIt",
                                            "TiBI", "Cour", "CoBo", "CoOb", "CoBO", "Symb", "ZaDb"};

// Codes of a range run in step with their destinations; a range is read
// only when both ends have one length and run upwards, and over at most
// this many codes.
constexpr uint32_t kMaxRange = 0x10000;

// The order matches kFormFontNames: FindFormFont finds a form name's index there, and
// LoadStandardFont uses the same index here. "TiRo" is number 4 in both, which gives
// "Times-Roman".
constexpr const char* kStandardFaces[14] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

// An empty "<>" passes too and yields no digits.
bool IsHexToken(const std::string& token) { return token.size() >= 2 && token.front() == '<' && token.back() == '>'; }

// The token must have passed IsHexToken, as both of its ends are cut off unseen. Blanks go and
// letters become capitals, so "<00 4a>" gives "004A" and keys from the file match those that
// FormatCode writes.
std::string HexDigits(const std::string& token) {
  std::string digits;
  for (const char c : token.substr(1, token.size() - 2)) {
    if (!IsPdfWhiteSpace(static_cast<unsigned char>(c))) digits += c;
  }
  ToUpperText(digits);
  return digits;
}

// Pads with zeros to the length that the code has in the file: 0x1F with 4 digits gives "001F".
// Without the padding, codes of a range would not match the same codes listed singly.
std::string FormatCode(uint32_t value, size_t digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", static_cast<int>(digits), value);
  return buffer;
}

// The index serves both as the BaseEncoding value and as the kind given to GetEncodingGlyphName,
// so the order of kEncodingNames must not change. Callers turn -1 into 0, the standard encoding.
int KindOfEncoding(std::string_view name) {
  for (int kind = 0; kind < 7; ++kind) {
    if (name == kEncodingNames[kind]) return kind;
  }
  return -1;
}

// The fraction is cut, not rounded: "277.8" gives 277.
int ToInt(const std::string& token) { return static_cast<int>(std::atof(token.c_str())); }

// A glyph-space length in thousandths of text space, bounded.
int ScaledWidth(double value, double scale) {
  const double scaled = value * scale;
  // Must come before the rounding, as a NaN passes through clamp and lround has no defined result
  // for it.
  if (!std::isfinite(scaled)) return 0;
  // The bounds keep the result within an int. A width of 50 at scale 10 gives 500.
  return static_cast<int>(std::lround(std::clamp(scaled, -1e7, 1e7)));
}

// The six numbers of a Type3 font's "/FontMatrix"; nothing when they are
// missing or the glyphs would have no width.
std::optional<std::array<double, 6>> Type3Matrix(std::string_view font) {
  const auto position = FindArrayAfterKey(font, "/FontMatrix");
  if (!position) return std::nullopt;
  std::array<double, 6> matrix{};
  size_t count = 0;
  for (PdfToken token = ScanPdfToken(font, *position + 1); token.kind != PdfTokenKind::kArrayClose;
       token = ScanPdfToken(font, token.end)) {
    // Any token that is not a number gives nothing, which also ends the loop when the array is
    // never closed. A seventh number is refused before it could be written past the array.
    if (token.kind != PdfTokenKind::kNumber || count == matrix.size()) return std::nullopt;
    matrix[count++] = std::atof(std::string(token.In(font)).c_str());
  }
  // Of the six numbers only the first is checked, since ImportFont takes its scale from that one
  // alone.
  if (count != matrix.size() || !std::isfinite(matrix[0]) || matrix[0] == 0) return std::nullopt;
  return matrix;
}

}  // namespace

// Looks up only what is loaded already; an object number that was not imported gives null. Keys of
// the document's fonts count down from -20, so -20 asks for its font 0 and -23 for its font 3.
CPdfFont* CPdfFile::GetFont(int key) const {
  if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second.get();
  if (key <= -20 && document_ != nullptr) return document_->GetFont(-key - 20);
  return nullptr;
}

int CPdfFile::LoadStandardFont(int index) {
  if (index < 0 || index > 13) return 0;
  // The negated index cannot meet an object number, since ImportFont takes none below 1. A face
  // that is loaded already counts as success.
  if (fonts_.contains(-index)) return 1;
  std::shared_ptr<CPdfFont> font = CreateStandardFont(kStandardFaces[index], 0, -1, 1252, document_);
  if (!font) return 0;
  fonts_[-index] = std::move(font);
  return 1;
}

CPdfFont* CPdfFile::ImportFont(int32_t object_number) {
  if (object_number < 1) return nullptr;
  if (const auto found = fonts_.find(object_number); found != fonts_.end()) return found->second.get();
  if (failed_fonts_.contains(object_number)) return nullptr;
  // Each early return below leaves the number in this set, so a broken font is tried once and
  // later calls get null at once.
  failed_fonts_.insert(object_number);  // until it is read whole
  const auto text = GetObjectText(object_number);
  if (!text) return nullptr;
  const std::string subtype = GetNameValue(*text, "/Subtype").value_or("");
  const bool type3 = subtype == "/Type3";
  // The name is read with its slash, and the fallback "/" becomes an empty name once the slash is
  // cut.
  std::string base = GetNameValue(*text, type3 ? "/Name" : "/BaseFont").value_or("/");
  base.erase(0, 1);
  // A subset's tag is no part of the face's name.
  if (base.size() > 7 && base[6] == '+') base.erase(0, 7);
  const bool composite = subtype == "/Type0";
  // The readers fill this object while nothing else can see it. If one of them fails, it is
  // dropped together with the entries it has so far.
  auto font = std::make_shared<CPdfImportedFont>(base, object_number, composite, document_);
  // A Type3 font's widths are in its glyph space, which its matrix maps to
  // text space; the others' are in thousandths of text space already.
  const auto matrix = type3 ? Type3Matrix(*text) : std::nullopt;
  if (type3 && !matrix) return nullptr;
  // The sign is dropped because a mirrored matrix still has widths above zero. A first number of
  // 0.001 gives scale 1, and 0.01 gives 10.
  const double scale = matrix ? std::abs((*matrix)[0]) * 1000 : 1;
  if (!composite) {
    const int64_t first = GetIntValue(*text, "/FirstChar");
    std::string widths;
    // Without a usable first code or array, no widths are set here and the import goes on.
    if (first >= 0 && first < 256 && GetDictionaryEntry(*text, "/Widths", "[", "]", true, widths)) {
      size_t position = 0;
      int code = static_cast<int>(first);
      for (std::string token = NextToken(widths, position); !token.empty() && code < 256;
           token = NextToken(widths, position)) {
        // An indirect width such as "7 0 R" refuses the whole font, since R is no number.
        if (!IsNumberToken(token)) return nullptr;
        // With a "/FirstChar" of 32 the first width goes to code 32, the next to 33. Widths past
        // code 255 are left unread.
        font->SetCodeWidth(code++, type3 ? ScaledWidth(std::atof(token.c_str()), scale) : ToInt(token));
      }
    }
  } else if (!ReadDescendantFont(*text, *font)) {
    return nullptr;
  }
  // For a composite font the descendant's descriptor has been read by now. The font's own text
  // normally has none, and ReadFontDescriptor then leaves the metrics as they are.
  if (!ReadToUnicode(*text, *font) || !ReadEncoding(*text, *font) || !ReadFontDescriptor(*text, *font)) {
    return nullptr;
  }
  if (type3 && font->GetMetrics() == nullptr) {
    // The glyphs' box, in text space as the widths are.
    const PdfRect box = GetRectValue(*text, "/FontBBox");
    // A box without height is not used; the font then takes its metrics from a standard face
    // below.
    if (box.top > box.bottom) {
      auto metrics = std::make_unique<CPdfFontMetrics>(document_);
      // The order is left, top, bottom, right, so entry 1 is the ascent and entry 2 the descent.
      metrics->bbox = {ScaledWidth(box.left, scale), ScaledWidth(box.top, scale), ScaledWidth(box.bottom, scale),
                       ScaledWidth(box.right, scale)};
      // ScaledWidth allows values up to ten million, so they are clamped before they go into 16
      // bits.
      metrics->ascent = static_cast<int16_t>(std::clamp(metrics->bbox[1], -32768, 32767));
      metrics->descent = static_cast<int16_t>(std::clamp(metrics->bbox[2], -32768, 32767));
      font->SetMetrics(std::move(metrics));
    }
  }
  if (font->GetMetrics() == nullptr) {
    // A standard face without a descriptor keeps its own metrics.
    const int standard = FindStandardFontIndex(base);
    // A font with no descriptor and no known name borrows the box, ascent and descent of
    // Helvetica. They are copied because the face lives only inside this block.
    if (auto face = CreateStandardFont(standard >= 0 ? base.c_str() : "Helvetica", 0, -1, 1252, document_)) {
      auto metrics = std::make_unique<CPdfFontMetrics>(document_);
      const CPdfFontMetrics& from = *face->GetMetrics();
      metrics->bbox = from.bbox;
      metrics->ascent = from.ascent;
      metrics->descent = from.descent;
      font->SetMetrics(std::move(metrics));
    }
  }
  // Comes after all readers, when widths, names, encoding and metrics are in place.
  font->Finish();
  failed_fonts_.erase(object_number);
  // Taken before the move, which leaves the local pointer empty. The map then owns the font and
  // callers only borrow it.
  CPdfFont* result = font.get();
  fonts_[object_number] = std::move(font);
  return result;
}

CPdfFont* CPdfFile::GetPageFont(int page_index, const std::string& name) {
  const CPdfFilePage* page = GetPage(page_index);
  if (page == nullptr) return nullptr;
  // "F1" and "/F1" find the same font, because ReadPageFonts stores the names with their slash.
  const auto found = page->font_names.find(name.empty() || name.front() == '/' ? name : "/" + name);
  return found == page->font_names.end() ? nullptr : ImportFont(found->second);
}

bool CPdfFile::ReadToUnicode(std::string_view font_text, CPdfImportedFont& font) const {
  const int32_t number = GetReference(font_text, "/ToUnicode");
  // A missing map is no error, nor is a value that is not a reference: the font is kept without
  // these entries.
  if (number < 1) return true;
  const auto data = ReadStreamData(GetObjectOffset(number));
  if (!data) return false;
  auto& map = font.GlyphNames();
  // Tokens outside the two kinds of block fall through all branches, so the header, the code space
  // ranges and the closing operators of the map are passed over.
  enum { kNone, kChar, kRange } mode = kNone;
  size_t position = 0;
  for (;;) {
    const std::string token = NextToken(*data, position);
    if (token.empty()) {
      // A closing bracket out of place ends nothing: step over it.
      if (position >= data->size()) break;
      ++position;
      continue;
    }
    if (token == "beginbfchar") {
      mode = kChar;
    } else if (token == "beginbfrange") {
      mode = kRange;
    } else if (token == "endbfchar" || token == "endbfrange") {
      mode = kNone;
    } else if (mode == kChar) {
      const std::string destination = NextToken(*data, position);
      if (!IsHexToken(token) || !IsHexToken(destination)) return false;
      const std::string source = HexDigits(token);
      const std::string target = HexDigits(destination);
      // A code whose text has the same digits is not stored, so a missing entry can also mean
      // "unchanged". "<03> <0041>" is stored, "<0041> <0041>" is not.
      if (source != target) map[source] = target;
    } else if (mode == kRange) {
      const std::string high_token = NextToken(*data, position);
      const std::string destination = NextToken(*data, position);
      if (!IsHexToken(token) || !IsHexToken(high_token)) return false;
      const std::string low = HexDigits(token);
      const std::string high = HexDigits(high_token);
      const uint32_t from = static_cast<uint32_t>(ParseHex(low));
      const uint32_t to = static_cast<uint32_t>(ParseHex(high));
      // A range that breaks these rules is skipped and the rest of the map still read. The test
      // for to < from stands before the subtraction, which would otherwise wrap round.
      if (low.empty() || low.size() != high.size() || to < from || to - from >= kMaxRange) continue;
      if (destination.size() >= 2 && destination.front() == '[') {
        // One destination for each code.
        size_t at = 1;
        // The whole list came as one token, so the view drops the closing bracket and the scan
        // starts behind the opening one. Items beyond the last code are ignored, and codes without
        // an item get no entry.
        const std::string_view list(destination.data(), destination.size() - 1);
        uint32_t code = from;
        for (std::string item = NextToken(list, at); !item.empty() && code <= to; item = NextToken(list, at)) {
          if (!IsHexToken(item)) return false;
          map[FormatCode(code++, low.size())] = HexDigits(item);
        }
        continue;
      }
      if (!IsHexToken(destination)) return false;
      std::string target = HexDigits(destination);
      // Code and destination run in step, so if the first pair is equal, the others are too.
      if (target == low) continue;
      // "<0010> <0012> <0041>" gives 0010 to 0041, 0011 to 0042 and 0012 to 0043. The end is
      // tested before the step up, so a range that ends at the highest 32-bit value stops as well.
      for (uint32_t code = from;; ++code) {
        map[FormatCode(code, low.size())] = target;
        if (code == to) break;
        IncrementHexText(target);
      }
    }
  }
  return true;
}

bool CPdfFile::ReadEncoding(std::string_view font_text, CPdfImportedFont& font) const {
  PdfFontEncoding& encoding = font.Encoding();
  // Writes the full base table into the differences, leaving out codes without a name. It must run
  // before "/Differences" is read, whose names then replace single codes.
  auto fill = [&](int kind) {
    encoding.base = static_cast<BaseEncoding>(kind);
    for (int code = 0; code < 256; ++code) {
      std::string name = GetEncodingGlyphName(code, kind);
      if (!name.empty()) encoding.differences[code] = std::move(name);
    }
  };
  if (const auto name = GetNameValue(font_text, "/Encoding")) {
    // The slash is cut for the comparison. A name that is not in the list, such as "/Identity-H",
    // counts as the standard encoding.
    const int kind = KindOfEncoding(std::string_view(*name).substr(1));
    fill(kind < 0 ? 0 : kind);
    return true;
  }
  std::string dictionary;
  if (const int32_t number = GetReference(font_text, "/Encoding"); number > 0) {
    const auto text = GetObjectText(number);
    if (!text) return false;
    dictionary = *text;
  } else if (const auto inline_dictionary = CopyKeyDictionary(font_text, "/Encoding")) {
    dictionary = *inline_dictionary;
  } else {
    // No encoding of its own: the standard one (symbol fonts use theirs).
    fill(0);
    return true;
  }
  const auto base = GetNameValue(dictionary, "/BaseEncoding");
  const int kind = base ? KindOfEncoding(std::string_view(*base).substr(1)) : -1;
  fill(kind < 0 ? 0 : kind);
  std::string differences;
  if (!GetDictionaryEntry(dictionary, "/Differences", "[", "]", true, differences)) return false;
  size_t position = 0;
  int code = -1;
  // A number sets the code and each name takes the next one: "65 /A /B 97 /a" names 65, 66 and 97.
  for (std::string token = NextToken(differences, position); !token.empty(); token = NextToken(differences, position)) {
    if (IsNumberToken(token)) {
      code = std::atoi(token.c_str());
    } else if (token.front() == '/') {
      // Names before the first number have no code.
      if (code >= 0 && code < 256) encoding.differences[code] = token.substr(1);
      // Counts on past 255 as well, where names are read but not stored.
      if (code >= 0) ++code;
    } else {
      return false;
    }
  }
  return true;
}

bool CPdfFile::ReadFontDescriptor(std::string_view font_text, CPdfImportedFont& font) const {
  const int32_t number = GetReference(font_text, "/FontDescriptor");
  // No descriptor is no error: ImportFont supplies metrics when none were set.
  if (number < 1) return true;
  const auto text = GetObjectText(number);
  if (!text) return false;
  auto metrics = std::make_unique<CPdfFontMetrics>(document_);
  const PdfRect box = GetRectValue(*text, "/FontBBox");
  metrics->bbox = {static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.bottom),
                   static_cast<int>(box.right)};
  auto value = [&](const char* key) {
    // A fractional value is cut; absent keys give -1.
    const auto found = FindNumberAfterKey(*text, key);
    if (!found) return static_cast<int64_t>(-1);
    size_t at = *found;
    return static_cast<int64_t>(std::atof(NextToken(*text, at).c_str()));
  };
  metrics->ascent = static_cast<int16_t>(value("/Ascent"));
  metrics->cap_height = static_cast<int16_t>(value("/CapHeight"));
  metrics->descent = static_cast<int16_t>(value("/Descent"));
  metrics->flags = static_cast<int>(value("/Flags"));
  metrics->italic_angle = static_cast<int16_t>(value("/ItalicAngle"));
  metrics->stem_h = static_cast<int16_t>(value("/StemH"));
  metrics->stem_v = static_cast<int16_t>(value("/StemV"));
  metrics->x_height = static_cast<int16_t>(value("/XHeight"));
  // A composite font gets its missing width from "/DW" instead, which ReadDescendantFont sets
  // after this call.
  if (!font.IsComposite()) {
    if (const int64_t missing = value("/MissingWidth"); missing > 0) font.SetMissingWidth(static_cast<int>(missing));
  }
  font.SetMetrics(std::move(metrics));
  return true;
}

bool CPdfFile::ReadDescendantFont(std::string_view font_text, CPdfImportedFont& font) const {
  std::string list;
  if (!GetDictionaryEntry(font_text, "/DescendantFonts", "[", "]", true, list) || list.empty()) return false;
  size_t position = 0;
  // The list reads like "12 0 R", so its first token is the object number of the first descendant;
  // what follows is not looked at.
  const std::string first = NextToken(list, position);
  if (!IsNumberToken(first)) return false;
  const auto text = GetObjectText(static_cast<int32_t>(std::atol(first.c_str())));
  if (!text || !ReadFontDescriptor(*text, font)) return false;
  const int64_t missing = GetIntValue(*text, "/DW");
  // 1000 is the default that the PDF standard gives for an absent "/DW".
  font.SetMissingWidth(missing < 0 ? 1000 : static_cast<int>(missing));
  std::string widths;
  if (!GetDictionaryEntry(*text, "/W", "[", "]", true, widths) || widths.empty()) return true;
  auto& map = font.WidthMap();
  position = 0;
  // Entries come in two forms. "10 [500 600]" gives 500 to code 10 and 600 to 11, while "20 22
  // 250" gives 250 to each code from 20 to 22.
  for (std::string token = NextToken(widths, position); !token.empty(); token = NextToken(widths, position)) {
    if (!IsNumberToken(token)) return false;
    const long code = std::atol(token.c_str());
    const std::string next = NextToken(widths, position);
    if (next.size() >= 2 && next.front() == '[') {
      size_t at = 1;
      const std::string_view inner(next.data(), next.size() - 1);
      long c = code;
      for (std::string width = NextToken(inner, at); !width.empty(); width = NextToken(inner, at)) {
        if (!IsNumberToken(width)) return false;
        map[static_cast<int>(c++)] = ToInt(width);
      }
    } else if (IsNumberToken(next)) {
      const std::string width = NextToken(widths, position);
      const long last = std::atol(next.c_str());
      if (!IsNumberToken(width)) return false;
      // The width has been read by now, so skipping a bad range leaves the scan at the start of
      // the next entry.
      if (code < 0 || last < code || last - code >= static_cast<long>(kMaxRange)) continue;
      for (long c = code; c <= last; ++c) map[static_cast<int>(c)] = ToInt(width);
    } else {
      return false;
    }
  }
  return true;
}

bool CPdfFile::FindFormFont(const std::string& name, int& key) {
  if (name.size() < 2 || name.front() != '/') return false;
  const int32_t number = GetReference(form_fonts_, name);
  // A form font that cannot be imported falls through to the standard names, so a damaged "/Helv"
  // still gives Helvetica.
  if (number > 0 && ImportFont(number) != nullptr) {
    key = number;
    return true;
  }
  for (int i = 0; i < 14; ++i) {
    if (std::string_view(name).substr(1) == kFormFontNames[i]) {
      // "/TiRo" gives key -4, under which LoadStandardFont stores the face for GetFont.
      key = -i;
      return LoadStandardFont(i) != 0;
    }
  }
  return false;
}

}  // namespace vexo::pdf
