#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/document/pdf_text.h"
#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

// The character of each byte of a code page, each byte read alone, so that a
// byte that combines with the one before it (1258) keeps a character of its
// own; U+FFFD for a byte that the page leaves out. Empty for a code page that
// the converters do not know.
[[nodiscard]] std::u16string CodePageByteCharacters(int code_page);

class CPdfDocument;

// Style bits of a font request and of the document's text state.
enum StyleFlags : int {
  kStyleBold = 1,
  kStyleItalic = 2,
  kStyleUnderline = 4,
  kStyleDoubleUnderline = 8,
  kStyleStrikeThrough = 16,
};

enum class FontKind : int { kUnresolved = -1, kStandard = 0, kImported = 1, kTrueType = 3 };

// One character of a font's character map: its width in 1/1000 em, the code
// written into content streams, and whether it was shown.
struct PdfCharEntry {
  int width = 0;
  int code = 0;
  bool used = false;
};

// The base encoding and "/Differences" of a simple font.
enum class BaseEncoding : int { kNone = 0, kMacRoman = 1, kWinAnsi = 2, kMacExpert = 4 };
struct PdfFontEncoding {
  BaseEncoding base = BaseEncoding::kWinAnsi;
  std::map<int, std::string> differences;
  PdfObjectId object_number;
};

// Descriptor values and the font file of a font (1/1000 em). The layout
// reads them for every line, often on another thread than the one that made
// them: the object keeps whole cache lines, so that no neighbour on the heap
// that another thread writes makes those reads wait.
class alignas(64) CPdfFontMetrics {
 public:
  explicit CPdfFontMetrics(CPdfDocument* document) : document(document) {}
  virtual ~CPdfFontMetrics() = default;

  [[nodiscard]] const std::string& GetPostScriptName() const { return postscript_name; }
  [[nodiscard]] virtual bool HasDescriptor() const { return false; }
  virtual bool GetDescriptorText(std::string& /*out*/) const { return false; }
  [[nodiscard]] virtual bool HasFontFile() const { return false; }
  void SetFontFileNumber(PdfObjectId id) { font_file_number = id; }
  [[nodiscard]] PdfObjectId GetFontFileNumber() const { return font_file_number; }
  virtual bool GetFontFileText(std::string& /*out*/) const { return false; }

  PdfObjectId descriptor_number;
  std::string font_file_data;
  PdfObjectId font_file_number;
  int embed = 0;
  CPdfDocument* document = nullptr;
  std::string postscript_name;
  int flags = 0;
  std::array<int, 4> bbox{};  // lower-left x, upper-right y, lower-left y, upper-right x
  int16_t italic_angle = -1, ascent = -1, descent = -1, cap_height = -1, x_height = -1, stem_v = -1, stem_h = -1;
  int16_t underline_position = 0, underline_thickness = 0;
};

// A font of a document: the standard Type1 faces, and TrueType faces as
// composite fonts. Its index in the document's font list is its number.
class CPdfFont {
 public:
  CPdfFont(std::string_view name, int font_number, int style_flags, int code_page, CPdfDocument* document);
  virtual ~CPdfFont();
  CPdfFont(const CPdfFont&) = delete;
  CPdfFont& operator=(const CPdfFont&) = delete;

  [[nodiscard]] virtual int GetUnderlineThickness() const;
  [[nodiscard]] virtual int GetUnderlinePosition() const;
  [[nodiscard]] virtual std::array<int, 4> GetBBox() const;
  // Sizes in points; the results are rounded to whole units of the size.
  [[nodiscard]] virtual long GetLeading(float size) const;
  [[nodiscard]] virtual float GetAscent() const;
  [[nodiscard]] virtual long GetAscentAt(float size) const;
  [[nodiscard]] virtual float GetDescent() const;
  [[nodiscard]] virtual long GetDescentAt(float size) const;
  [[nodiscard]] virtual std::string GetUnicodeForCode(const std::string& hex_code) const;
  [[nodiscard]] virtual int GetGlyphNameCount() const;
  [[nodiscard]] virtual const std::pair<const std::string, std::string>* GetFirstGlyphEntry() const;
  [[nodiscard]] virtual int GetCharWidth(uint32_t character) const;
  [[nodiscard]] virtual float GetTextWidth(const PdfText& text, float size, float char_spacing, float word_spacing,
                                           float scale) const;
  // The width in font units that GetTextWidth gives one character of a
  // text of that kind, so that a long text is measured once, piece by piece.
  [[nodiscard]] int GetWidthUnits(uint32_t code, bool wide) const;
  [[nodiscard]] virtual float GetTrailingSpaceWidth(const PdfText& text, float size, float char_spacing,
                                                    float word_spacing, float scale) const;
  [[nodiscard]] virtual float GetFitSize(const PdfText& text, float maximum_size, float width) const;
  [[nodiscard]] virtual float GetHexTextWidth(std::string_view hex, float size, float char_spacing, float word_spacing,
                                              float scale) const;
  virtual bool GetFontDictionary(std::string& out) const;
  virtual bool GetSimpleFontDictionary(std::string& out) const;
  // Takes numbers from `next` on and returns the next free number.
  virtual int AllotObjectNumbers(int next);
  // The font's objects, each text beginning with its own object number.
  virtual void GetObjectTexts(std::vector<std::string>& out);
  [[nodiscard]] virtual bool HasDescriptor() const;
  virtual bool GetDescriptorText(std::string& out) const;
  [[nodiscard]] virtual PdfObjectId GetDescriptorNumber() const;
  virtual void SetDescriptorNumber(PdfObjectId id);
  [[nodiscard]] virtual bool HasFontFile() const;
  virtual bool GetFontFileText(std::string& out) const;
  [[nodiscard]] virtual PdfObjectId GetFontFileNumber() const;
  virtual void SetFontFileNumber(PdfObjectId id);
  virtual void SetEmbedding(int embed);
  [[nodiscard]] virtual bool HasToUnicode() const;
  virtual bool GetToUnicodeText(std::string& out) const;
  [[nodiscard]] virtual PdfObjectId GetToUnicodeNumber() const;
  virtual void SetToUnicodeNumber(PdfObjectId id);
  [[nodiscard]] virtual bool HasEncodingObject() const;
  virtual bool GetEncodingText(std::string& out) const;
  [[nodiscard]] virtual PdfObjectId GetEncodingNumber() const;
  virtual void SetEncodingNumber(PdfObjectId id);
  // The operand of the show-text operator, "(...)" or "<...>"; false for an
  // empty text or an empty character map.
  virtual bool EncodeText(const PdfText& text, std::string& out);
  // The same operand appended to `out`, as the show-text operator writes it
  // straight into a content stream.
  virtual bool AppendEncodedText(const PdfText& text, std::string& out);
  virtual bool Resolve();

  // True when the font was created for this request (name, style and code
  // page); a standard name must also select this font's face.
  [[nodiscard]] bool MatchesRequest(std::string_view name, int style_flags, int code_page) const;
  [[nodiscard]] const std::string& GetRequestedName() const { return requested_name_; }
  [[nodiscard]] const std::string& GetBaseFontName() const { return base_font_name_; }
  [[nodiscard]] const std::string& GetResourceName() const { return resource_name_; }
  // A second font of one face and another code page is listed under a name of its own.
  void SetResourceName(std::string name) { resource_name_ = std::move(name); }
  [[nodiscard]] PdfObjectId GetObjectNumber() const { return object_number_; }
  [[nodiscard]] FontKind GetFontKind() const { return font_kind_; }
  [[nodiscard]] int GetFontNumber() const { return font_number_; }
  [[nodiscard]] int GetStyleFlags() const { return style_flags_; }
  [[nodiscard]] int GetCodePage() const { return code_page_ < 0 ? 1252 : code_page_; }
  [[nodiscard]] CPdfFontMetrics* GetMetrics() const { return metrics_.get(); }
  // A form field of an attached file was given this font: it is embedded
  // and listed among the form's default fonts.
  void SetFormFont(bool on) { form_font_ = on; }
  [[nodiscard]] bool IsFormFont() const { return form_font_; }

  // The entry of a byte (`wide` false) or of a UTF-16 unit.
  [[nodiscard]] virtual const PdfCharEntry* FindEntry(uint32_t code, bool wide) const;
  // False for a byte whose character of the code page the face cannot set:
  // it shows nothing.
  [[nodiscard]] bool ShowsByte(unsigned char byte) const { return !unshown_bytes_[byte]; }

  // Byte text of the font's code page to UTF-16, and to UTF-16BE bytes with
  // a byte-order mark. UTF-8 text is decoded as UTF-8.
  bool ToWideString(std::string_view text, std::u16string& out) const;
  bool ToUtf16BE(std::string_view text, std::string& out) const;

 protected:
  PdfObjectId object_number_;
  FontKind font_kind_ = FontKind::kUnresolved;
  std::string requested_name_;
  std::string base_font_name_;
  std::string resource_name_;
  int first_code_ = 0;
  int last_code_ = 0;
  std::map<uint32_t, PdfCharEntry> char_map_;
  // The entries of the 256 byte codes, looked up once when the map is filled.
  std::array<PdfCharEntry*, 256> byte_entries_{};
  void IndexByteEntries();
  std::array<bool, 256> unshown_bytes_{};
  // A byte above ASCII whose code page gives it no character (the page
  // leaves it out), a control character or a soft hyphen: it draws nothing,
  // in any face. A soft hyphen only marks where a word may break, and lines
  // never break there.
  [[nodiscard]] static bool DrawsNothing(int byte, char16_t character) {
    return byte >= 0x7F && (character == 0xFFFD || character < 0x20 || (character >= 0x7F && character <= 0x9F) ||
                            character == kSoftHyphen);
  }
  static constexpr char16_t kSoftHyphen = 0xAD;
  // Whether a character needs a glyph to be seen: not a control character,
  // a blank or a byte that the code page leaves out.
  [[nodiscard]] static bool NeedsGlyph(char16_t character) {
    return character > 0x20 && (character < 0x7F || character > 0x9F) && character != 0xA0 && character != 0xFFFD;
  }
  std::unique_ptr<CPdfFontMetrics> metrics_;
  std::unique_ptr<PdfFontEncoding> encoding_;
  std::map<std::string, std::string> glyph_names_;
  int font_number_ = 0;
  int style_flags_ = -1;
  int code_page_ = 1252;
  CPdfDocument* document_ = nullptr;
  PdfObjectId to_unicode_number_;
  std::map<int, int> width_map_;
  int missing_width_ = -1;
  bool form_font_ = false;
};

// The fourteen standard fonts; null when the name is none of them.
[[nodiscard]] std::unique_ptr<CPdfFont> CreateStandardFont(const char* name, int font_number, int style_flags,
                                                           int code_page, CPdfDocument* document);
[[nodiscard]] int FindStandardFontIndex(std::string_view name);
// The font that a document sets for a font name and style (kStyleBold,
// kStyleItalic) in Windows-1252: a standard font, else an installed face,
// else Helvetica. It stands in no document, for measuring text as the
// document would set it.
[[nodiscard]] std::unique_ptr<CPdfFont> CreateMeasuringFont(const std::string& name, int style_flags);
[[nodiscard]] int SelectFace(int index, int style_flags);

// A TrueType or OpenType face installed on the system; null when there is
// none of that name.
[[nodiscard]] std::unique_ptr<CPdfFont> CreateTrueTypeFont(const char* name, int font_number, int style_flags,
                                                           int code_page, CPdfDocument* document);

// Glyph names of the seven built-in encodings (0 standard, 1 MacRoman,
// 2 WinAnsi, 3 PDFDoc, 4 MacExpert, 5 Symbol, 6 ZapfDingbats) and of the
// glyph list.
[[nodiscard]] std::string GetEncodingGlyphName(int code, int table);
[[nodiscard]] std::string UnicodeToGlyphName(uint32_t value);
[[nodiscard]] std::string GlyphNameToUnicode(const char* name);

// A name object's characters, with "#xx" for those that a name cannot hold.
[[nodiscard]] std::string EscapePdfName(std::string_view name);

}  // namespace vexo::pdf
