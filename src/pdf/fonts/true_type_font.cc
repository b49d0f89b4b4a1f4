/*
 * Writes an installed TrueType or OpenType face as a Type0 font whose text codes are glyph
 * indexes. CreateTrueTypeFont calls Resolve, which loads the parsed face or reuses the document's,
 * maps bytes and UTF-16 values to glyphs, and sets up the metrics object that writes the
 * descriptor and the font file. Encoding a text marks its entries as used, and the widths and the
 * ToUnicode map are written from those marks, so the object texts are made after the last text is
 * encoded. Object numbers are allotted before that, since the objects name each other by number.
 */
#include <algorithm>
#include <future>
#include <map>
#include <set>
#include <system_error>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/true_type_data.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/security_handler.h"
#include "platform/os/code_page.h"

namespace vexo::pdf {
namespace {

// "%04X" of a glyph or character code: the key of the glyph names.
template <typename Code>
std::string Hex4(Code code) {
  // Glyph 36 becomes "0024". Map keys and ToUnicode values both use this form, so the width must
  // stay at four digits.
  std::string out;
  AppendUpperHex(out, static_cast<unsigned>(code), 4);
  return out;
}

// A bfchar block of a CMap may hold at most 100 entries, so 250 glyphs are written as blocks of
// 100, 100 and 50.
constexpr int kToUnicodeBlock = 100;

// Descriptor and font file of a TrueType face. The first font of a face
// embeds the file; later fonts of the face (other code pages) refer to it.
class CPdfTrueTypeMetrics : public CPdfFontMetrics {
 public:
  // A null `shared_file` makes this object the one that carries the font file. Otherwise the
  // pointer is not owned, and the metrics it points to must still exist when the descriptor is
  // written.
  CPdfTrueTypeMetrics(CPdfDocument* document, std::shared_ptr<const TrueTypeFontInfo> face,
                      CPdfFontMetrics* shared_file)
      : CPdfFontMetrics(document), face_(std::move(face)), shared_file_(shared_file) {}

  [[nodiscard]] bool HasDescriptor() const override { return true; }
  // Decides both whether a number is allotted for the file and whether its object is written, so
  // `embed` must not change between the two steps.
  [[nodiscard]] bool HasFontFile() const override { return embed != 0 && shared_file_ == nullptr; }
  bool GetDescriptorText(std::string& out) const override { return WriteFontDescriptor(out); }
  bool GetFontFileText(std::string& out) const override { return WriteFontFile(out); }
  bool WriteFontDescriptor(std::string& out) const;
  bool WriteFontFile(std::string& out) const;
  // Deflates the font file on a thread of its own while the document is
  // made, so that the save, at the end of the run, finds it done. Without a
  // thread the save deflates it itself.
  void PackAhead();
  [[nodiscard]] bool IsOpenType() const { return face_->outline == OutlineKind::kPostScript; }
  [[nodiscard]] const TrueTypeFontInfo& Face() const { return *face_; }

 private:
  std::shared_ptr<const TrueTypeFontInfo> face_;
  CPdfFontMetrics* shared_file_;
  // The deflated file, empty when deflating failed. Declared last, so that
  // it waits for its thread before the file it reads goes.
  std::shared_future<std::string> packed_;
};

// The thread reads font_file_data through `this`, so the data must be complete before the call and
// stay unchanged, and the object must stay where it is. An empty string can stand for failure
// because deflated data is never empty. The shared future lets the const WriteFontFile call get().
void CPdfTrueTypeMetrics::PackAhead() {
  try {
    packed_ = std::async(std::launch::async, [this] {
                std::string compressed;
                return CompressBuffer(font_file_data, compressed) ? compressed : std::string();
              }).share();
  } catch (const std::system_error&) {
    // No thread to be had.
  }
}

bool CPdfTrueTypeMetrics::WriteFontDescriptor(std::string& out) const {
  out.clear();
  if (descriptor_number.number > 0) {
    AppendPdfFormat(out, "%ld 0 obj << /Type /FontDescriptor ", static_cast<long>(descriptor_number.number));
  }
  AppendPdfFormat(out, "/Ascent %ld /CapHeight %ld /Descent %ld /Flags %ld ", static_cast<long>(ascent),
                  static_cast<long>(cap_height), static_cast<long>(descent), static_cast<long>(flags));
  // The stored order is left, top, bottom, right, while a PDF rectangle wants left, bottom, right,
  // top. A bbox of {-50, 900, -200, 1000} is written as [-50 -200 1000 900].
  AppendPdfFormat(out, "/FontBBox [%ld %ld %ld %ld] ", static_cast<long>(bbox[0]), static_cast<long>(bbox[2]),
                  static_cast<long>(bbox[3]), static_cast<long>(bbox[1]));
  out += "/FontName /" + EscapePdfName(postscript_name) + " ";
  AppendPdfFormat(out, "/ItalicAngle %ld /StemV %ld ", static_cast<long>(italic_angle), static_cast<long>(stem_v));
  // /StemH and /XHeight are optional keys, so a value of 0 leaves them out.
  if (stem_h > 0) AppendPdfFormat(out, "/StemH %ld ", static_cast<long>(stem_h));
  if (x_height > 0) AppendPdfFormat(out, "/XHeight %ld ", static_cast<long>(x_height));
  if (embed) {
    // A later font of the face points to the file object of the first one, so that font must have
    // its number before this text is made. While the number is unset, no file is named.
    const PdfObjectId file = shared_file_ ? shared_file_->font_file_number : font_file_number;
    if (file.IsSet()) {
      // PostScript outlines go under /FontFile3 and TrueType outlines under /FontFile2.
      AppendPdfFormat(out, IsOpenType() ? "/FontFile3 %ld 0 R " : "/FontFile2 %ld 0 R ",
                      static_cast<long>(file.number));
    }
  }
  out += ">> endobj\n";
  return true;
}

bool CPdfTrueTypeMetrics::WriteFontFile(std::string& out) const {
  if (!HasFontFile()) return false;
  std::string compressed;
  // get() waits if the thread is still at work. An empty result means that deflating failed, and
  // no file object is produced.
  if (packed_.valid()) {
    compressed = packed_.get();
    if (compressed.empty()) return false;
  } else if (!CompressBuffer(font_file_data, compressed)) {
    return false;
  }
  out.clear();
  if (font_file_number.number > 0) AppendPdfFormat(out, "%ld 0 obj\n", static_cast<long>(font_file_number.number));
  // The stream of a /FontFile3 tells its format by /Subtype, while that of a /FontFile2 gives the
  // size before deflating as /Length1.
  if (IsOpenType()) {
    AppendPdfFormat(out, "<< /Filter /FlateDecode /Length %ld /Subtype /OpenType >>\nstream\n",
                    static_cast<long>(compressed.size()));
  } else {
    AppendPdfFormat(out, "<< /Filter /FlateDecode /Length %ld /Length1 %ld >>\nstream\n",
                    static_cast<long>(compressed.size()), static_cast<long>(font_file_data.size()));
  }
  if (document != nullptr) EncryptIfNeeded(document->GetWriterContext(), compressed, font_file_number.number);
  out += compressed;
  out += "\nendstream\nendobj\n";
  return true;
}

// A TrueType or OpenType face written as a Type0 font of glyph indexes.
class CPdfTrueTypeFont : public CPdfFont {
 public:
  using CPdfFont::CPdfFont;

  bool Resolve() override;
  bool AppendEncodedText(const PdfText& text, std::string& out) override;
  [[nodiscard]] bool HasToUnicode() const override { return true; }
  bool GetToUnicodeText(std::string& out) const override;
  // The font uses Identity-H, a predefined CMap, so it has no encoding object to write.
  [[nodiscard]] bool HasEncodingObject() const override { return false; }
  bool GetFontDictionary(std::string& out) const override;
  bool GetSimpleFontDictionary(std::string& out) const override;
  int AllotObjectNumbers(int next) override { return AllotCompositeNumbers(next); }
  void GetObjectTexts(std::vector<std::string>& out) override { GetCompositeTexts(out); }
  [[nodiscard]] const PdfCharEntry* FindEntry(uint32_t code, bool wide) const override;

  [[nodiscard]] bool IsCompositeFont() const { return true; }
  [[nodiscard]] PdfObjectId GetDescendantNumber() const { return descendant_number_; }
  void SetDescendantNumber(PdfObjectId id) { descendant_number_ = id; }
  bool GetDescendantText(std::string& out) const;
  int AllotCompositeNumbers(int next);
  void GetCompositeTexts(std::vector<std::string>& out);

 private:
  // Resolve puts a CPdfTrueTypeMetrics into metrics_, and the cast relies on that, so this is only
  // for a resolved font.
  [[nodiscard]] bool IsOpenType() const {
    return static_cast<const CPdfTrueTypeMetrics*>(metrics_.get())->IsOpenType();
  }
  // Glyph -> Unicode text of every glyph that was shown.
  [[nodiscard]] std::map<int, std::string> UsedGlyphs() const;
  std::string StyleSuffix() const;

  PdfObjectId descendant_number_;
  // UTF-16 values to glyphs; bytes of the code page go through char_map_.
  std::unordered_map<uint32_t, PdfCharEntry> unicode_map_;
};

// Gives the parsed face that fonts of the same name and style share within a document. A failed
// load is not recorded, so the next request tries again. The face must have a Windows character
// map, as the parse asks for one.
std::shared_ptr<const TrueTypeFontInfo> LoadFace(CPdfDocument* document, const std::string& name, int style_flags) {
  // Only bold and italic select another file. Bold with underline is 5, which the mask reduces to
  // 1, so it shares the key of plain bold.
  const std::string key = name + '\n' + std::to_string(style_flags & (kStyleBold | kStyleItalic));
  if (document != nullptr) {
    if (auto face = document->FindTrueTypeFace(key)) return face;
  }
  auto info = std::make_shared<TrueTypeFontInfo>();
  if (!GetTrueTypeFontData(name.c_str(), *info, style_flags) || !ParseTrueTypeFont(*info, CmapMode::kWindows)) {
    return nullptr;
  }
  if (document != nullptr) document->RegisterTrueTypeFace(key, info);
  return info;
}

// False means an unknown code page or a face that could not be loaded. The metrics are registered
// with the document after the last point of failure, so a font that is thrown away leaves no
// pointer to them behind.
bool CPdfTrueTypeFont::Resolve() {
  // Font number 3 is listed in the page resources as "VexoF3".
  resource_name_ = PdfFormat("%s%ld", "VexoF", static_cast<long>(font_number_));
  encoding_ = std::make_unique<PdfFontEncoding>();
  encoding_->base = BaseEncoding::kWinAnsi;
  const std::u16string unicode = CodePageByteCharacters(GetCodePage());
  // CodePageByteCharacters gives an empty string for a code page it does not know, and the loops
  // below index all 256 characters.
  if (unicode.size() != 256) return false;

  const std::shared_ptr<const TrueTypeFontInfo> face = LoadFace(document_, requested_name_, style_flags_);
  if (!face) return false;
  // The windows_cmap of the copy still points into the data of `face`, which therefore has to live
  // as long as the copy is used.
  TrueTypeFontInfo bytes_of_page = *face;  // per code page: only the byte tables differ
  for (int b = 0; b < 256; ++b) {
    bytes_of_page.byte_unicode[b] = unicode[b];
    // Only bytes whose character differs from their own value are listed: in code page 1252, 0x41
    // is U+0041 and needs no entry, while 0x80 is U+20AC and gets one if it has a glyph name.
    if (unicode[b] != b) {
      const std::string glyph = UnicodeToGlyphName(unicode[b]);
      if (!glyph.empty()) encoding_->differences[b] = glyph;
    }
  }
  MapCodePageBytes(bytes_of_page);

  base_font_name_ = face->postscript_name;
  first_code_ = 0;
  last_code_ = 255;
  for (const auto& [value, glyph] : face->glyph_of_unicode) {
    // Left out so that a soft hyphen draws nothing in wide text either; the loop over the bytes
    // skips it through DrawsNothing.
    if (value == kSoftHyphen) continue;
    const auto width = face->width_of_unicode.find(value);
    if (width == face->width_of_unicode.end()) continue;
    unicode_map_[value] = {width->second, glyph, false};
    // The keys 0 to 255 of char_map_ belong to the bytes of the code page. In code page 1251 byte
    // C0 is U+0410, so an entry for U+00C0 must not take that key.
    if (value > 255) char_map_[value] = {width->second, glyph, false};
    glyph_names_[Hex4(glyph)] = Hex4(value);
  }
  for (int b = 0; b < 256; ++b) {
    if (DrawsNothing(b, unicode[b])) continue;  // no entry: the byte is not drawn
    char_map_[static_cast<uint32_t>(b)] = {bytes_of_page.byte_width[b], bytes_of_page.byte_glyph[b], false};
    // Marks characters that ought to be visible but have no glyph in the face. A space without a
    // glyph is not marked.
    unshown_bytes_[static_cast<size_t>(b)] = bytes_of_page.byte_glyph[b] == 0 && NeedsGlyph(unicode[b]);
    if (bytes_of_page.byte_glyph[b] != 0) {
      // Runs after the loop over the whole face, so for a glyph that several characters share, the
      // text taken from the code page replaces the one set there.
      glyph_names_[Hex4(bytes_of_page.byte_glyph[b])] = Hex4(unicode[b]);
      unicode_map_[unicode[b]] = {bytes_of_page.byte_width[b], bytes_of_page.byte_glyph[b], false};
    }
  }

  // byte_entries_ points into char_map_, so it is built after the last byte entry has been added.
  IndexByteEntries();
  // An embedded OpenType font file needs a reader of PDF 1.6.
  if (face->outline == OutlineKind::kPostScript && document_ != nullptr) {
    RequirePdfVersion(document_->GetWriterContext(), 1, 6);
  }
  // Metrics already registered under this PostScript name belong to an earlier font of the face,
  // whose file this one will refer to.
  CPdfFontMetrics* shared = document_ ? document_->FindFontMetrics(base_font_name_.c_str()) : nullptr;
  auto metrics = std::make_unique<CPdfTrueTypeMetrics>(document_, face, shared);
  metrics->postscript_name = base_font_name_;
  metrics->flags = face->flags;
  // From xMin, yMin, xMax, yMax to the order left, top, bottom, right that CPdfFontMetrics keeps.
  metrics->bbox = {face->bbox[0], face->bbox[3], face->bbox[1], face->bbox[2]};
  // The cast drops the fraction, so -12.5 degrees become -12.
  metrics->italic_angle = static_cast<int16_t>(face->italic_angle);
  metrics->ascent = static_cast<int16_t>(face->ascent);
  metrics->descent = static_cast<int16_t>(face->descent);
  metrics->cap_height = static_cast<int16_t>(face->cap_height);
  metrics->x_height = static_cast<int16_t>(face->x_height);
  metrics->stem_v = static_cast<int16_t>(face->stem_v);
  metrics->stem_h = static_cast<int16_t>(face->stem_h);
  metrics->underline_position = static_cast<int16_t>(face->underline_position);
  metrics->underline_thickness = static_cast<int16_t>(face->underline_thickness);
  // Only the first font of a face keeps the file bytes, and they must be in place before PackAhead
  // starts the thread that reads them.
  if (shared == nullptr) metrics->font_file_data = face->data;
  if (shared == nullptr && document_ != nullptr && document_->GetEmbedFonts() != 0) metrics->PackAhead();
  // Moving the unique_ptr leaves the object at its address, so the `this` that the thread holds
  // stays valid.
  metrics_ = std::move(metrics);
  if (document_ != nullptr && shared == nullptr)
    document_->RegisterFontMetrics(metrics_.get(), base_font_name_.c_str());
  font_kind_ = FontKind::kTrueType;
  return true;
}

// Null means that nothing is drawn: the face lacks the character, or the byte has no entry in the
// code page's map. The two kinds of text use separate maps because the same number can mean
// different characters.
const PdfCharEntry* CPdfTrueTypeFont::FindEntry(uint32_t code, bool wide) const {
  if (wide) {
    const auto it = unicode_map_.find(code);
    return it == unicode_map_.end() ? nullptr : &it->second;
  }
  return code < 256 ? byte_entries_[code] : nullptr;
}

// Writes four hex digits per glyph between angle brackets: a text whose only character is glyph 36
// becomes <0024>. An empty text or map returns false and leaves `out` untouched. A text in which
// no character has a glyph gives <> and still returns true.
bool CPdfTrueTypeFont::AppendEncodedText(const PdfText& text, std::string& out) {
  if (text.IsEmpty() || char_map_.empty()) return false;
  const bool wide = text.GetKind() == TextKind::kWide;
  out += "<";
  for (size_t i = 0; i < text.GetLength(); ++i) {
    // FindEntry is const, but the entry lives in a map of this non-const font, so it may be
    // changed to note its use.
    auto* entry = const_cast<PdfCharEntry*>(FindEntry(text.CodeAt(i), wide));
    // Glyph 0 would show the face's missing-character shape, so such characters are left out of
    // the operand.
    if (entry == nullptr || entry->code == 0) continue;
    entry->used = true;
    AppendUpperHex(out, static_cast<unsigned>(entry->code), 4);
  }
  out += ">";
  return true;
}

// A glyph shown through bytes is marked in char_map_ and one shown through wide text in
// unicode_map_, so both are gathered. emplace keeps the first entry, which lists a glyph found in
// both only once, and the map sorts by glyph index.
std::map<int, std::string> CPdfTrueTypeFont::UsedGlyphs() const {
  std::map<int, std::string> used;
  const auto add = [&](const PdfCharEntry& entry) {
    if (!entry.used || entry.code <= 0) return;
    const auto name = glyph_names_.find(Hex4(entry.code));
    used.emplace(entry.code, name == glyph_names_.end() ? std::string() : name->second);
  };
  for (const auto& [key, entry] : char_map_) add(entry);
  for (const auto& [key, entry] : unicode_map_) add(entry);
  return used;
}

// Lets a reader turn glyph codes back into text for search and copy. Each shown glyph with a known
// character gives one line, such as <0024> <0041> for an A that is glyph 36.
bool CPdfTrueTypeFont::GetToUnicodeText(std::string& out) const {
  std::vector<std::string> lines;
  for (const auto& [glyph, unicode] : UsedGlyphs()) {
    if (!unicode.empty()) lines.push_back(PdfFormat("<%04X> <%s>\n", glyph, unicode.c_str()));
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<< /Registry (Adobe)\n"
      "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (size_t start = 0; start < lines.size(); start += kToUnicodeBlock) {
    const size_t end = std::min(lines.size(), start + kToUnicodeBlock);
    AppendPdfFormat(cmap, "%ld beginbfchar\n", static_cast<long>(end - start));
    for (size_t i = start; i < end; ++i) cmap += lines[i];
    cmap += "endbfchar\n";
  }
  cmap += "endcmap CMapName currentdict /CMap defineresource pop end end";
  // Done before the header is put together, so that /Length counts the bytes as they are stored.
  if (document_ != nullptr) EncryptIfNeeded(document_->GetWriterContext(), cmap, to_unicode_number_.number);
  out = PdfFormat("%ld 0 obj\n<< /Length %ld >>\nstream\n", static_cast<long>(to_unicode_number_.number),
                  static_cast<long>(cmap.size()));
  out += cmap;
  out += "\nendstream\nendobj\n";
  return true;
}

// Writes the CIDFont that the Type0 font names as its descendant. PostScript outlines need
// CIDFontType0, TrueType outlines CIDFontType2.
bool CPdfTrueTypeFont::GetDescendantText(std::string& out) const {
  out = PdfFormat("%ld 0 obj << /Subtype /%s /Type /Font /DW 1000 ", static_cast<long>(descendant_number_.number),
                  IsOpenType() ? "CIDFontType0" : "CIDFontType2");
  AppendPdfFormat(out, "/FontDescriptor %ld 0 R ", static_cast<long>(GetDescriptorNumber().number));
  if (!base_font_name_.empty()) out += "/BaseFont /" + EscapePdfName(base_font_name_) + " ";
  out += "/W [";
  // Only shown glyphs are listed, each once and in rising order, as in " 36 [ 667 ]". Other glyphs
  // fall under the /DW of 1000.
  std::map<int, int> widths;
  const auto add = [&](const PdfCharEntry& entry) {
    if (entry.used && entry.code > 0) widths.emplace(entry.code, entry.width);
  };
  for (const auto& [key, entry] : char_map_) add(entry);
  for (const auto& [key, entry] : unicode_map_) add(entry);
  for (const auto& [glyph, width] : widths)
    AppendPdfFormat(out, " %ld [ %ld ]", static_cast<long>(glyph), static_cast<long>(width));
  out += " ] ";
  std::string ordering = "Identity";
  std::string registry = "Adobe";
  if (document_ != nullptr) {
    PdfWriterContext& context = document_->GetWriterContext();
    // Strings are encrypted under the number of the object that holds them, here the descendant
    // font. This comes before EscapePdfString, because encrypted bytes may include parentheses and
    // backslashes that need escaping.
    EncryptIfNeeded(context, ordering, descendant_number_.number);
    EncryptIfNeeded(context, registry, descendant_number_.number);
  }
  out += "/CIDSystemInfo << /Supplement 0 /Ordering (" + EscapePdfString(ordering) + ") /Registry(" +
         EscapePdfString(registry) + ") >> >> endobj\n";
  return true;
}

bool CPdfTrueTypeFont::GetFontDictionary(std::string& out) const {
  out = PdfFormat("%ld 0 obj << /Type /Font /Subtype /Type0 /Encoding /Identity-H /BaseFont /%s%s",
                  static_cast<long>(object_number_.number), EscapePdfName(base_font_name_).c_str(),
                  StyleSuffix().c_str());
  AppendPdfFormat(out, "/FontDescriptor %ld 0 R /ToUnicode %ld 0 R >> endobj\n",
                  static_cast<long>(GetDescriptorNumber().number), static_cast<long>(to_unicode_number_.number));
  return true;
}

bool CPdfTrueTypeFont::GetSimpleFontDictionary(std::string& out) const {
  out = PdfFormat("%ld 0 obj << /Type /Font /Subtype /TrueType /FirstChar %ld /LastChar %ld /Widths[ ",
                  static_cast<long>(object_number_.number), static_cast<long>(first_code_),
                  static_cast<long>(last_code_));
  // /Widths needs one number for each code from /FirstChar to /LastChar, which is 256 numbers with
  // the range 0 to 255 set by Resolve.
  for (int code = first_code_; code <= last_code_; ++code)
    AppendPdfFormat(out, "%ld ", static_cast<long>(GetCharWidth(code)));
  AppendPdfFormat(out, "] /Encoding/WinAnsiEncoding/BaseFont /%s%s/FontDescriptor %ld 0 R >> endobj\n",
                  EscapePdfName(base_font_name_).c_str(), StyleSuffix().c_str(),
                  static_cast<long>(GetDescriptorNumber().number));
  return true;
}

// Negative flags mean no style; without that test, -1 would have both bits set and read as bold
// italic. The closing space parts the font name from the key after it.
std::string CPdfTrueTypeFont::StyleSuffix() const {
  const bool bold = style_flags_ >= 0 && (style_flags_ & kStyleBold);
  const bool italic = style_flags_ >= 0 && (style_flags_ & kStyleItalic);
  if (bold && italic) return ",BoldItalic ";
  if (italic) return ",Italic ";
  if (bold) return ",Bold ";
  return " ";
}

// Takes four numbers, or five when this font carries the file. Starting at 10, the font is 10, its
// descendant 11, the ToUnicode map 12, the descriptor 13 and the file 14, and 15 is returned.
// Embedding must be set before the call, because HasFontFile depends on it.
int CPdfTrueTypeFont::AllotCompositeNumbers(int next) {
  object_number_ = {next++};
  descendant_number_ = {next++};
  to_unicode_number_ = {next++};
  SetDescriptorNumber({next++});
  if (HasFontFile()) SetFontFileNumber({next++});
  return next;
}

// Adds the objects in the order in which their numbers were allotted. One string is reused, as
// push_back stores a copy and each later text replaces what it held.
void CPdfTrueTypeFont::GetCompositeTexts(std::vector<std::string>& out) {
  std::string text = PdfFormat("%ld 0 obj << /Type /Font /Subtype /Type0 ", static_cast<long>(object_number_.number));
  AppendPdfFormat(text, "/DescendantFonts [ %ld 0 R ]", static_cast<long>(descendant_number_.number));
  if (!base_font_name_.empty()) text += "/BaseFont /" + EscapePdfName(base_font_name_) + " ";
  AppendPdfFormat(text, "/ToUnicode %ld 0 R ", static_cast<long>(to_unicode_number_.number));
  text += "/Encoding/Identity-H >> endobj\n";
  out.push_back(text);
  GetDescendantText(text);
  out.push_back(text);
  GetToUnicodeText(text);
  out.push_back(text);
  GetDescriptorText(text);
  out.push_back(text);
  // Writing the file can still fail when deflating does, and then no object is added for it.
  if (HasFontFile() && GetFontFileText(text)) out.push_back(text);
}

}  // namespace

// Returns null for a missing name, a negative number, or a face or code page that cannot be
// resolved, so a caller never receives a half-built font.
std::unique_ptr<CPdfFont> CreateTrueTypeFont(const char* name, int font_number, int style_flags, int code_page,
                                             CPdfDocument* document) {
  if (name == nullptr || font_number < 0) return nullptr;
  auto font = std::make_unique<CPdfTrueTypeFont>(name, font_number, style_flags, code_page, document);
  if (!font->Resolve()) return nullptr;
  return font;
}

}  // namespace vexo::pdf
