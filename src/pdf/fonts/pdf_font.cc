/*
 * Measures text, writes font objects for PDF output, and sets up the fourteen standard Type1
 * fonts. A standard font is usable once Resolve has chosen its face and filled the metrics, the
 * encoding and the character map; CreateStandardFont does this before handing the font out.
 * Measuring and encoding then both go through FindEntry or the byte index, so a character without
 * an entry has no width and is not written. For output, AllotObjectNumbers has to come before
 * GetObjectTexts, because the texts contain the numbers.
 */
#include "pdf/fonts/pdf_font.h"

#include <cmath>
#include <cstdlib>

#include "foundation/utf8.h"
#include "pdf/document/pdf_document.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/text_encoding.h"
#include "platform/os/code_page.h"

namespace vexo::pdf {
namespace {

// Measures are in 1/1000 of the font size, with y upwards from the baseline, so descent and
// underline position are negative.
struct StandardFace {
  const char* name;
  const char* resource;
  std::array<int, 4> bbox;  // lower-left x, lower-left y, upper-right x, upper-right y
  int16_t ascent, descent, underline_position, underline_thickness;
};

// The order is part of the logic. A position here is the face number that the glyph width tables
// use, and SelectFace expects families of four in the order regular, bold, italic, bold italic,
// with the two symbol fonts last.
constexpr StandardFace kStandardFaces[14] = {
    {"Helvetica", "Helv", {-174, -220, 1001, 940}, 729, -219, -97, 73},
    {"Helvetica-Bold", "HeBo", {-170, -228, 1003, 962}, 718, -207, -100, 50},
    {"Helvetica-Oblique", "HeOb", {-170, -225, 1116, 931}, 718, -207, -100, 50},
    {"Helvetica-BoldOblique", "HeBO", {-174, -228, 1114, 962}, 718, -207, -100, 50},
    {"Times-Roman", "TiRo", {-168, -218, 1000, 898}, 683, -217, -100, 50},
    {"Times-Bold", "TiBo", {-168, -218, 1000, 935}, 676, -205, -100, 50},
    {"Times-Italic", "TiIt", {-169, -217, 1010, 883}, 683, -205, -100, 50},
    {"Times-BoldItalic", "TiBI", {-200, -218, 996, 921}, 699, -205, -100, 50},
    {"Courier", "Cour", {-6, -249, 639, 803}, 629, -157, -100, 52},
    {"Courier-Bold", "CoBo", {-113, -250, 749, 801}, 626, -142, -100, 52},
    {"Courier-Oblique", "CoOb", {-28, -250, 742, 805}, 629, -157, -100, 52},
    {"Courier-BoldOblique", "CoBO", {-56, -250, 868, 801}, 626, -142, -100, 52},
    {"Symbol", "Symb", {-180, -293, 1090, 1010}, 718, -207, -100, 50},
    {"ZapfDingbats", "ZaDb", {-1, -143, 981, 820}, 718, -207, -100, 50},
};

// Bytes that a literal string writes with a backslash.
constexpr auto kEscapedBytes = [] {
  // This set has to match kFrom in AppendEncodedText: a byte marked here but absent there would
  // make find() return npos and index kTo out of range.
  std::array<bool, 256> table{};
  for (const unsigned char c : {'(', ')', '\\', '\b', '\t', '\n', '\f', '\r'}) table[c] = true;
  return table;
}();

constexpr int kSymbolIndex = 12;
constexpr int kDingbatsIndex = 13;
// The table of names that goes with /WinAnsiEncoding. Resolve records just the departures from it
// as differences, so the two must agree.
constexpr int kWinAnsiTable = 2;

// Null means that there is no name to write: the font dictionary then leaves /Encoding out, while
// GetEncodingText falls back to WinAnsiEncoding.
const char* BaseEncodingName(BaseEncoding base) {
  switch (base) {
    case BaseEncoding::kMacRoman:
      return "MacRomanEncoding";
    case BaseEncoding::kWinAnsi:
      return "WinAnsiEncoding";
    case BaseEncoding::kMacExpert:
      return "MacExpertEncoding";
    default:
      return nullptr;
  }
}

// The standard Type1 fonts, in their own encoding or WinAnsi with the
// differences of the code page.
class CPdfStandardFont : public CPdfFont {
 public:
  using CPdfFont::CPdfFont;

  bool Resolve() override;
  bool AppendEncodedText(const PdfText& text, std::string& out) override;

 protected:
  const PdfCharEntry* FindEntry(uint32_t code, bool wide) const override;

 private:
  // From a character to the byte that stands for it in the font's encoding; the first byte found
  // for a character is kept.
  std::unordered_map<uint32_t, uint8_t> byte_of_unicode_;
  // A direct table for characters below 256, in front of the hash lookup. It is 16 bits wide so
  // that -1 can mean "none" beside the bytes 0 to 255.
  std::array<int16_t, 256> low_unicode_bytes_{};
};

}  // namespace

// Decodes each byte by itself. One that does not give exactly one UTF-16 unit, such as the lead
// byte of a double-byte page, stays U+FFFD.
std::u16string CodePageByteCharacters(int code_page) {
  std::u16string characters(256, u'\uFFFD');
  for (int b = 0; b < 256; ++b) {
    const std::u16string one = MultiByteToWide(std::string(1, static_cast<char>(b)), static_cast<uint32_t>(code_page));
    // A single byte that converts to nothing drops the whole table. Resolve tests for a size of
    // 256 and otherwise keeps the plain WinAnsi names.
    if (one.empty()) return {};
    if (one.size() == 1) characters[static_cast<size_t>(b)] = one[0];
  }
  return characters;
}

namespace {

// Returns false before changing anything when the requested name is not one of the fourteen. The
// character map, the reverse map and the two direct tables are built in that order, as each draws
// on those before it.
bool CPdfStandardFont::Resolve() {
  int index = FindStandardFontIndex(requested_name_);
  if (index < 0) return false;
  // Flags of 0 or more replace the style in the name: "Helvetica-Bold" with flags 0 becomes
  // "Helvetica". Negative flags keep the face as named.
  if (style_flags_ >= 0) index = SelectFace(index, style_flags_);
  const StandardFace& face = kStandardFaces[index];
  base_font_name_ = face.name;
  resource_name_ = face.resource;
  first_code_ = 0;
  last_code_ = 255;
  metrics_ = std::make_unique<CPdfFontMetrics>(document_);
  metrics_->postscript_name = base_font_name_;
  // The order changes here from left, bottom, right, top to left, top, bottom, right; Helvetica
  // gives -174, 940, -220, 1001.
  metrics_->bbox = {face.bbox[0], face.bbox[3], face.bbox[1], face.bbox[2]};
  metrics_->ascent = face.ascent;
  metrics_->descent = face.descent;
  metrics_->underline_position = face.underline_position;
  metrics_->underline_thickness = face.underline_thickness;

  const bool own_encoding = index == kSymbolIndex || index == kDingbatsIndex;
  // Symbol and ZapfDingbats keep a null encoding_, so their dictionary names no encoding and the
  // font's own applies.
  if (!own_encoding) {
    encoding_ = std::make_unique<PdfFontEncoding>();
    encoding_->base = BaseEncoding::kWinAnsi;
  }
  // Left empty for the symbol fonts, which also keeps the loop away from their null encoding_.
  const std::u16string unicode = own_encoding ? std::u16string() : CodePageByteCharacters(GetCodePage());
  for (int b = 0; b < 256; ++b) {
    std::string name = GetEncodingGlyphName(b, own_encoding ? (index == kSymbolIndex ? 5 : 6) : kWinAnsiTable);
    if (unicode.size() == 256) {
      const char16_t u = unicode[b];
      // Not the Windows-1252 letter of the byte: no entry, so it is not drawn.
      if (DrawsNothing(b, u)) continue;
      // Entered even if the face turns out to lack the glyph. FindEntry then reaches an empty slot
      // and still returns null.
      if (u != 0xFFFD) byte_of_unicode_.emplace(u, static_cast<uint8_t>(b));
      // A byte whose character has the same number keeps its WinAnsi name. In page 1251 byte 0x41
      // is U+0041 and needs nothing, while byte 0xC0 is U+0410 and needs a difference, or the
      // reader would draw the WinAnsi letter.
      if (u != b && u != 0xFFFD) {
        // A glyph that the face has, so that the line is measured as it is drawn.
        const std::string glyph = StandardGlyphName(index, u);
        if (!glyph.empty() && StandardGlyphWidth(index, glyph) > 0) {
          encoding_->differences[b] = glyph;
          name = glyph;
        } else if (NeedsGlyph(u)) {
          unshown_bytes_[static_cast<size_t>(b)] = true;  // the face has no glyph for it
          continue;
        } else {
          encoding_->differences[b] = name = "space";  // a blank of the page, never the byte's letter
        }
      }
    }
    // The width belongs to the name settled above, after any difference, so that measuring follows
    // what is drawn.
    char_map_[static_cast<uint32_t>(b)] = {name.empty() ? 0 : StandardGlyphWidth(index, name), b, false};
  }
  if (own_encoding) {
    // Their own encoding: Unicode reaches a code through the glyph name.
    for (int b = 0; b < 256; ++b) {
      // These fonts have no code page, so the reverse map is made from byte to glyph name to
      // Unicode value.
      const std::string hex = GlyphNameToUnicode(GetEncodingGlyphName(b, index == kSymbolIndex ? 5 : 6).c_str());
      if (!hex.empty()) byte_of_unicode_.emplace(static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16)), b);
    }
  }
  // Filled after both ways of building byte_of_unicode_, since it is a copy of that map's part
  // below 256.
  low_unicode_bytes_.fill(-1);
  for (const auto& [unicode_value, byte] : byte_of_unicode_) {
    if (unicode_value < 256) low_unicode_bytes_[unicode_value] = byte;
  }
  IndexByteEntries();
  // GetFontDictionary writes /Subtype /Type1 on the strength of this value.
  font_kind_ = FontKind::kStandard;
  return true;
}

// Wide units are translated to a byte first; narrow codes are bytes already. Both end in
// byte_entries_, whose slot is null for a byte that is not drawn.
const PdfCharEntry* CPdfStandardFont::FindEntry(uint32_t code, bool wide) const {
  if (wide) {
    if (code < 256 && low_unicode_bytes_[code] >= 0) {
      code = static_cast<uint32_t>(low_unicode_bytes_[code]);
    } else {
      const auto byte = byte_of_unicode_.find(code);
      if (byte == byte_of_unicode_.end()) return nullptr;
      code = byte->second;
    }
  }
  return code < 256 ? byte_entries_[code] : nullptr;
}

bool CPdfStandardFont::AppendEncodedText(const PdfText& text, std::string& out) {
  const size_t length = text.GetLength();
  if (length == 0 || char_map_.empty()) return false;
  // At most two bytes for each character, written in place.
  const size_t start = out.size();
  // Room for the worst case, every character escaped, plus the two parentheses. For "a(b" that is
  // 8 bytes; 6 are written and the last resize cuts off the rest. The write pointer stays valid
  // because out does not grow in between.
  out.resize(start + 2 * length + 2);
  char* write = out.data() + start;
  *write++ = '(';
  const auto put = [&write](PdfCharEntry* entry) {
    if (entry == nullptr) return;
    // Encoding changes the font's state: it records which characters have been written, which
    // measuring does not do.
    entry->used = true;
    const char code = static_cast<char>(entry->code);
    if (kEscapedBytes[static_cast<unsigned char>(code)]) {
      // The two strings run in parallel, so a line feed is written as a backslash and "n".
      // Unescaped, a parenthesis could end the string early and a carriage return would be read as
      // a line feed.
      static constexpr std::string_view kFrom = "()\\\b\t\n\f\r", kTo = "()\\btnfr";
      *write++ = '\\';
      *write++ = kTo[kFrom.find(code)];
    } else {
      *write++ = code;
    }
  };
  if (const std::string* narrow = text.GetNarrow()) {
    for (const char c : *narrow) put(byte_entries_[static_cast<unsigned char>(c)]);
  } else {
    // The cast is sound because the entry belongs to this font, which is not const here. Naming
    // the class makes the call direct instead of virtual.
    for (const char16_t unit : *text.GetWide()) put(const_cast<PdfCharEntry*>(CPdfStandardFont::FindEntry(unit, true)));
  }
  *write++ = ')';
  out.resize(static_cast<size_t>(write - out.data()));
  return true;
}

}  // namespace

// The base font name starts out as the requested one; Resolve of a standard font replaces it with
// the name of the chosen face.
CPdfFont::CPdfFont(std::string_view name, int font_number, int style_flags, int code_page, CPdfDocument* document)
    : requested_name_(name),
      base_font_name_(name),
      font_number_(font_number),
      style_flags_(style_flags),
      code_page_(code_page),
      document_(document) {}

CPdfFont::~CPdfFont() = default;

// Has to follow any rebuilding of char_map_, since the array holds pointers to that map's entries.
// Codes without an entry get null, and codes from 256 up are found in the map alone.
void CPdfFont::IndexByteEntries() {
  byte_entries_.fill(nullptr);
  for (auto& [code, entry] : char_map_) {
    if (code < 256) byte_entries_[code] = &entry;
  }
}

// The metric getters answer 0 while the font has no metrics.
int CPdfFont::GetUnderlineThickness() const { return metrics_ ? metrics_->underline_thickness : 0; }
int CPdfFont::GetUnderlinePosition() const { return metrics_ ? metrics_->underline_position : 0; }
std::array<int, 4> CPdfFont::GetBBox() const { return metrics_ ? metrics_->bbox : std::array<int, 4>{}; }

// Descent is negative, so subtracting it adds the part below the baseline. Helvetica at size 12
// gives (729 + 219) / 1000 * 12 = 11.376, rounded to 11.
long CPdfFont::GetLeading(float size) const {
  if (!metrics_) return 0;
  return RoundHalfAway((metrics_->ascent - metrics_->descent) / 1000.0 * size);
}
float CPdfFont::GetAscent() const { return metrics_ ? metrics_->ascent / 1000.0f : 0; }
long CPdfFont::GetAscentAt(float size) const { return RoundHalfAway(GetAscent() * size); }
float CPdfFont::GetDescent() const { return metrics_ ? metrics_->descent / 1000.0f : 0; }
long CPdfFont::GetDescentAt(float size) const { return RoundHalfAway(GetDescent() * size); }

// The ToUnicode entry comes first, matched by the exact text of the code; next the glyph name that
// the encoding's differences give it. A code known to neither yields an empty string, even if the
// base encoding covers it.
std::string CPdfFont::GetUnicodeForCode(const std::string& hex_code) const {
  const auto it = glyph_names_.find(hex_code);
  if (it != glyph_names_.end()) return it->second;
  if (encoding_) {
    const auto difference = encoding_->differences.find(static_cast<int>(std::strtol(hex_code.c_str(), nullptr, 16)));
    if (difference != encoding_->differences.end()) return GlyphNameToUnicode(difference->second.c_str());
  }
  return {};
}

int CPdfFont::GetGlyphNameCount() const { return static_cast<int>(glyph_names_.size()); }

const std::pair<const std::string, std::string>* CPdfFont::GetFirstGlyphEntry() const {
  return glyph_names_.empty() ? nullptr : &*glyph_names_.begin();
}

const PdfCharEntry* CPdfFont::FindEntry(uint32_t code, bool /*wide*/) const {
  if (code < 256 && byte_entries_[code] != nullptr) return byte_entries_[code];
  const auto it = char_map_.find(code);
  return it == char_map_.end() ? nullptr : &it->second;
}

// With no word on the text's kind, the value decides: up to 255 it is taken as a byte, above that
// as a UTF-16 unit. width_map_ is asked just while there is no character map.
int CPdfFont::GetCharWidth(uint32_t character) const {
  if (!char_map_.empty()) {
    const PdfCharEntry* entry = FindEntry(character, character > 255);
    return entry ? entry->width : 0;
  }
  if (width_map_.empty()) return 0;
  const auto it = width_map_.find(static_cast<int>(character));
  return it == width_map_.end() ? missing_width_ : it->second;
}

// Here the caller states the kind, which matters below 256: in wide text 0xE9 is a character to be
// translated, in narrow text it is the byte itself.
int CPdfFont::GetWidthUnits(uint32_t code, bool wide) const {
  if (char_map_.empty()) return GetCharWidth(code);
  const PdfCharEntry* entry = FindEntry(code, wide);
  return entry ? entry->width : 0;
}

// Spacings are in the unit of size, and scale is a percentage.
float CPdfFont::GetTextWidth(const PdfText& text, float size, float char_spacing, float word_spacing,
                             float scale) const {
  const size_t length = text.GetLength();
  if (length == 0) return 0;
  const bool wide = text.GetKind() == TextKind::kWide;
  double sum = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint32_t code = text.CodeAt(i);
    sum += GetWidthUnits(code, wide) * size / 1000.0 + char_spacing;
    if (code == 32) sum += word_spacing;
  }
  // Character spacing counts between characters, so one is taken off again. Three glyphs of width
  // 500 at size 10 with spacing 1 give 3 * (5 + 1) - 1 = 17.
  return static_cast<float>((sum - char_spacing) * scale / 100.0);
}

float CPdfFont::GetTrailingSpaceWidth(const PdfText& text, float size, float char_spacing, float word_spacing,
                                      float scale) const {
  const bool wide = text.GetKind() == TextKind::kWide;
  // Only the spaces behind the last other character count: they are found
  // from the end, and summed in order as they stand.
  size_t start = text.GetLength();
  while (start > 0 && text.CodeAt(start - 1) == 32) --start;
  const PdfCharEntry* entry = start < text.GetLength() ? FindEntry(32, wide) : nullptr;
  // Each trailing space brings its full character spacing, unlike in GetTextWidth. Two spaces of
  // width 278 at size 10 with character spacing 1 and no word spacing give 2 * (2.78 + 1) = 7.56.
  const double advance = (entry ? entry->width : 0) * size / 1000.0 + char_spacing + word_spacing;
  double sum = 0;
  for (size_t i = start; i < text.GetLength(); ++i) sum += advance;
  const double result = sum * scale / 100.0;
  // Negative spacing can outweigh the spaces, and the result is then held at 0.
  return result < 0 ? 0 : static_cast<float>(result);
}

// Without spacings the width grows in proportion to the size, so one measurement at 1000 gives the
// width at size 1. If that is 5, a width of 40 allows size 8, and a width of 100 would allow 20
// but is held to a maximum of 12.
float CPdfFont::GetFitSize(const PdfText& text, float maximum_size, float width) const {
  if (text.IsEmpty()) return 0;
  const float natural = GetTextWidth(text, 1000, 0, 0, 100) / 1000.0f;
  // Text without any width fits at every size, and the division below must not see 0.
  if (natural <= 0) return maximum_size;
  return std::min(maximum_size, width / natural);
}

float CPdfFont::GetHexTextWidth(std::string_view hex, float size, float char_spacing, float word_spacing,
                                float scale) const {
  const size_t group = static_cast<size_t>(std::max(1, GetGlyphNameCount()));
  std::u16string units;
  for (size_t i = 0; i + group <= hex.size(); i += group) {
    units.push_back(static_cast<char16_t>(std::strtoul(std::string(hex.substr(i, group)).c_str(), nullptr, 16)));
  }
  return GetTextWidth(PdfText(units), size, char_spacing, word_spacing, scale);
}

bool CPdfFont::GetFontDictionary(std::string& out) const {
  out.clear();
  if (object_number_.number > 0)
    AppendPdfFormat(out, "%ld 0 obj << /Type /Font ", static_cast<long>(object_number_.number));
  if (font_kind_ == FontKind::kStandard) out += "/Subtype /Type1 ";
  if (!base_font_name_.empty()) out += "/BaseFont /" + EscapePdfName(base_font_name_) + " ";
  // With differences the encoding is an object of its own and is referred to by number; without
  // them its name is enough. The number must have been allotted before.
  if (HasEncodingObject()) {
    AppendPdfFormat(out, "/Encoding %ld 0 R ", static_cast<long>(encoding_->object_number.number));
  } else if (encoding_ && BaseEncodingName(encoding_->base) != nullptr) {
    out += std::string("/Encoding /") + BaseEncodingName(encoding_->base) + " ";
  }
  out += ">> endobj\n";
  return true;
}

bool CPdfFont::GetSimpleFontDictionary(std::string& out) const {
  out = PdfFormat("%ld 0 obj << /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding/WinAnsiEncoding>> endobj\n",
                  static_cast<long>(object_number_.number), EscapePdfName(base_font_name_).c_str());
  return true;
}

// Takes consecutive numbers from next and returns the first free one. A font with just an encoding
// object, started at 10, takes 10 and 11 and returns 12. The order of the parts is the same as in
// GetObjectTexts, so objects come out by rising number.
int CPdfFont::AllotObjectNumbers(int next) {
  object_number_ = {next++};
  if (HasToUnicode()) to_unicode_number_ = {next++};
  if (HasDescriptor()) SetDescriptorNumber({next++});
  if (HasEncodingObject()) encoding_->object_number = {next++};
  if (HasFontFile()) SetFontFileNumber({next++});
  return next;
}

// Adds to out without clearing it. The conditions are those of AllotObjectNumbers and must give
// the same answers in both calls, or a reference would point to an object that is not written.
void CPdfFont::GetObjectTexts(std::vector<std::string>& out) {
  std::string text;
  GetFontDictionary(text);
  out.push_back(text);
  if (HasToUnicode() && GetToUnicodeText(text)) out.push_back(text);
  if (HasDescriptor() && GetDescriptorText(text)) out.push_back(text);
  if (HasEncodingObject() && GetEncodingText(text)) out.push_back(text);
  if (HasFontFile() && GetFontFileText(text)) out.push_back(text);
}

// Descriptor and font file belong to the metrics. Without metrics the queries answer false or an
// empty id, and the setters do nothing.
bool CPdfFont::HasDescriptor() const { return metrics_ && metrics_->HasDescriptor(); }
bool CPdfFont::GetDescriptorText(std::string& out) const { return metrics_ && metrics_->GetDescriptorText(out); }
PdfObjectId CPdfFont::GetDescriptorNumber() const { return metrics_ ? metrics_->descriptor_number : PdfObjectId{}; }
void CPdfFont::SetDescriptorNumber(PdfObjectId id) {
  if (metrics_) metrics_->descriptor_number = id;
}
bool CPdfFont::HasFontFile() const { return metrics_ && metrics_->HasFontFile(); }
bool CPdfFont::GetFontFileText(std::string& out) const { return metrics_ && metrics_->GetFontFileText(out); }
PdfObjectId CPdfFont::GetFontFileNumber() const { return metrics_ ? metrics_->font_file_number : PdfObjectId{}; }
void CPdfFont::SetFontFileNumber(PdfObjectId id) {
  if (metrics_) metrics_->font_file_number = id;
}
void CPdfFont::SetEmbedding(int embed) {
  if (metrics_) metrics_->embed = embed;
}
bool CPdfFont::HasToUnicode() const { return false; }
bool CPdfFont::GetToUnicodeText(std::string& /*out*/) const { return false; }
PdfObjectId CPdfFont::GetToUnicodeNumber() const { return to_unicode_number_; }
void CPdfFont::SetToUnicodeNumber(PdfObjectId id) { to_unicode_number_ = id; }
// A base encoding alone can be named in the font dictionary, so only differences call for a
// separate object.
bool CPdfFont::HasEncodingObject() const { return encoding_ && !encoding_->differences.empty(); }

bool CPdfFont::GetEncodingText(std::string& out) const {
  if (!encoding_) return false;
  out.clear();
  if (encoding_->object_number.number > 0) {
    AppendPdfFormat(out, "%ld 0 obj << /Type /Encoding ", static_cast<long>(encoding_->object_number.number));
  }
  const char* base = BaseEncodingName(encoding_->base);
  out += std::string("/BaseEncoding /") + (base ? base : "WinAnsiEncoding") + " /Differences [ ";
  // Each name gets its own code in front, which the format allows, so gaps between codes need no
  // special handling.
  for (const auto& [code, name] : encoding_->differences)
    AppendPdfFormat(out, "%ld /%s ", static_cast<long>(code), name.c_str());
  out += "] >> endobj\n";
  return true;
}

PdfObjectId CPdfFont::GetEncodingNumber() const { return encoding_ ? encoding_->object_number : PdfObjectId{}; }
void CPdfFont::SetEncodingNumber(PdfObjectId id) {
  if (encoding_) encoding_->object_number = id;
}

// Replaces out, whereas AppendEncodedText adds to it; on failure out is therefore empty.
bool CPdfFont::EncodeText(const PdfText& text, std::string& out) {
  out.clear();
  return AppendEncodedText(text, out);
}

// The base class can neither encode nor resolve; a usable font comes from a derived class that
// overrides these.
bool CPdfFont::AppendEncodedText(const PdfText& /*text*/, std::string& /*out*/) { return false; }
bool CPdfFont::Resolve() { return false; }

bool CPdfFont::MatchesRequest(std::string_view name, int style_flags, int code_page) const {
  // A negative code page in the request stands for 1252, so both spellings find the same font.
  if (requested_name_ != name || style_flags_ != style_flags || GetCodePage() != (code_page < 0 ? 1252 : code_page)) {
    return false;
  }
  const int index = FindStandardFontIndex(name);
  if (index < 0 || font_kind_ != FontKind::kStandard) return true;
  return base_font_name_ == kStandardFaces[SelectFace(index, style_flags)].name;
}

// Text that passes as UTF-8 is read as such, and the font's code page is the fallback. Empty input
// succeeds with an empty result; only text that converts to nothing is a failure.
bool CPdfFont::ToWideString(std::string_view text, std::u16string& out) const {
  out = IsUtf8Text(std::string(text).c_str(), static_cast<int>(text.size())) ? MultiByteToWide(text, CodePage::kUtf8)
                                                                             : MultiByteToWide(text, GetCodePage());
  return !(out.empty() && !text.empty());
}

// Leaves out as it was when the conversion fails.
bool CPdfFont::ToUtf16BE(std::string_view text, std::string& out) const {
  std::u16string wide;
  if (!ToWideString(text, wide)) return false;
  out = Utf16BeWithMark(wide);
  return true;
}

// Null for a missing name, a negative font number or a name outside the fourteen, so callers can
// go on to another kind of font.
std::unique_ptr<CPdfFont> CreateStandardFont(const char* name, int font_number, int style_flags, int code_page,
                                             CPdfDocument* document) {
  if (name == nullptr || font_number < 0) return nullptr;
  auto font = std::make_unique<CPdfStandardFont>(name, font_number, style_flags, code_page, document);
  if (!font->Resolve()) return nullptr;
  return font;
}

// Tries a standard face, then a TrueType font of that name, then Helvetica in the requested style,
// which is in the table and so resolves. The font has no document and number 0: it serves for
// measuring, not for output.
std::unique_ptr<CPdfFont> CreateMeasuringFont(const std::string& name, int style_flags) {
  std::unique_ptr<CPdfFont> font = CreateStandardFont(name.c_str(), 0, style_flags, 1252, nullptr);
  if (!font) font = CreateTrueTypeFont(name.c_str(), 0, style_flags, 1252, nullptr);
  if (!font) font = CreateStandardFont("Helvetica", 0, style_flags, 1252, nullptr);
  return font;
}

// The comparison is exact, including case; "Arial" or "helvetica" gives -1.
int FindStandardFontIndex(std::string_view name) {
  for (int i = 0; i < 14; ++i) {
    if (name == kStandardFaces[i].name) return i;
  }
  return -1;
}

// index / 4 * 4 is the first face of the family. Times-Italic (6) with the bold flag alone gives 4
// + 1 = 5, Times-Bold. The symbol fonts and -1 come back unchanged.
int SelectFace(int index, int style_flags) {
  if (index < 0 || index >= kSymbolIndex) return index;
  return index / 4 * 4 + ((style_flags & kStyleBold) ? 1 : 0) + ((style_flags & kStyleItalic) ? 2 : 0);
}

std::string EscapePdfName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Spaces, control and non-ASCII bytes and the delimiters would end or garble the name, and "#"
    // itself starts an escape. "Times New" becomes "Times#20New".
    if (byte < 33 || byte > 126 || std::string_view("#()<>[]{}/%").find(c) != std::string_view::npos) {
      AppendPdfFormat(out, "#%02X", byte);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace vexo::pdf
