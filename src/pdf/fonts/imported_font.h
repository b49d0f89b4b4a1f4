#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "pdf/fonts/pdf_font.h"

namespace vexo::pdf {

// A font of an opened PDF file, read from its font dictionary: the widths
// of its codes, its encoding and ToUnicode map, and its descriptor. It
// measures and encodes text in the file's own font; its objects stay the
// file's, so it writes none of its own.
class CPdfImportedFont : public CPdfFont {
 public:
  CPdfImportedFont(std::string_view base_font, int32_t object_number, bool composite, CPdfDocument* document);

  [[nodiscard]] bool IsComposite() const { return composite_; }
  // Readers of the file fill these.
  std::map<std::string, std::string>& GlyphNames() { return glyph_names_; }
  std::map<int, int>& WidthMap() { return width_map_; }
  PdfFontEncoding& Encoding();
  void SetMetrics(std::unique_ptr<CPdfFontMetrics> metrics) { metrics_ = std::move(metrics); }
  void SetCodeWidth(int code, int width) { code_widths_[code] = width; }
  void SetMissingWidth(int width) { missing_width_ = width; }
  // Builds the character map from what was read; a standard base font
  // without widths of its own takes the standard widths.
  void Finish();

  bool AppendEncodedText(const PdfText& text, std::string& out) override;
  bool Resolve() override { return true; }
  bool GetFontDictionary(std::string& out) const override;
  int AllotObjectNumbers(int next) override { return next; }
  void GetObjectTexts(std::vector<std::string>& /*out*/) override {}

 protected:
  const PdfCharEntry* FindEntry(uint32_t code, bool wide) const override;

 private:
  bool composite_;
  std::map<int, int> code_widths_;
  std::unordered_map<uint32_t, uint32_t> code_of_unicode_;
};

}  // namespace vexo::pdf
