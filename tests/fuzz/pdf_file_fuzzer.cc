// Feeds outside bytes to the PDF file reader as a whole file, then reads
// each page's content and resources the way a merge does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/fonts/pdf_font.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vexo::pdf;
  CPdfFile file;
  file.SetOpenPassword("owner");
  if (!file.LoadBytes(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (int i = 0; i < file.GetPageCount(); ++i) {
    const CPdfFilePage* page = file.GetPage(i);
    std::string text;
    if (!file.ReadObject(page->offset, text)) continue;
    std::string contents;
    if (file.GetDictionaryEntry(text, "/Contents", "[", "]", true, contents) && !contents.empty()) {
      std::vector<std::string> streams;
      (void)file.ReadContentStreams(contents, streams);
    }
    // The page's fonts, read with their widths, encodings and maps.
    for (const auto& [name, object] : page->font_names) {
      if (CPdfFont* font = file.GetPageFont(i, name)) (void)font->GetTextWidth(PdfText(u"Abc"), 10, 0, 0, 100);
    }
    (void)file.GetInheritedInteger(page->object_number, "/Rotate");
    (void)GetRectValue(text, "/MediaBox");
    int32_t object = -1;
    size_t position = 0;
    (void)file.ResolveKeyPath(page->object_number, "/Resources/Font", object, position);
  }
  // The file copied into a second opening of itself: appended, then laid
  // over its own pages, then written out.
  CPdfFile base;
  base.SetOpenPassword("owner");
  if (!base.LoadBytes(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  if (base.MergeFile(file, 2) && base.OverlayPage(1, file, 0)) (void)base.GetOutput();
  return 0;
}
