// Feeds outside bytes to the PDF file reader as a whole file, then reads
// each page's content and resources the way a merge does; a file that a
// document merges as a template merges as well when the output is
// encrypted, and the output opens with each password. A merged output
// reads as what the merge wrote, and a merge that would hand out a file
// that reads otherwise is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_text.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"
#include "pdf/writer/page_writer.h"

namespace {

using namespace vexo::pdf;

// The template at `path` under a document of three pages, repeated alone
// or behind itself appended; with passwords the output is encrypted. True
// when the templates were merged.
bool MergesAsTemplate(const std::string& path, bool behind_itself, bool encrypted, std::string& output) {
  CPdfDocumentRegistry registry;
  CPdfDocument& document = *registry.CreateDocument("fuzz");
  if (behind_itself && !document.AddPdfFile(path.c_str(), 0, "owner")) return false;
  if (!document.AddPdfFile(path.c_str(), -1, "owner")) return false;
  if (encrypted) document.SetPassword("master", "reader", 4);
  for (int page = 1; page <= 3; ++page) {
    document.CreatePage(page, 11905, 16837, 0);
    document.SelectPage(page);
    if (page == 1) document.SetFont("Helvetica");
    PdfWriterContext& context = document.GetWriterContext();
    BeginText(context);
    SetTextFont(context, document.GetCurrentFontIndex(), 12);
    SetTextMatrix(context, 1, 0, 0, 1, 1440, 12000);
    ShowText(context, PdfText("Seite"), nullptr);
    EndText(context);
  }
  if (!document.Save()) {
    // Only an encrypted file that would not open may fail the save.
    if (!encrypted) __builtin_trap();
    return false;
  }
  for (const std::string& message : document.GetMessages()) {
    if (message.find("written without its templates") != std::string::npos) return false;
  }
  const uint8_t* bytes = nullptr;
  const size_t length = document.GetOutput(&bytes);
  output.assign(reinterpret_cast<const char*>(bytes), length);
  return true;
}

void CheckEncryptedMerge(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/vexo-pdf-fuzz-" + std::to_string(getpid()) + ".pdf";
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) return;
  } else {
    return;
  }
  for (const bool behind_itself : {false, true}) {
    std::string plain, encrypted;
    if (!MergesAsTemplate(path, behind_itself, false, plain)) continue;
    if (!MergesAsTemplate(path, behind_itself, true, encrypted)) __builtin_trap();
    if (CPdfFile::CheckReadable(encrypted, "master", "reader") != PdfLoadError::kNone) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckEncryptedMerge(data, size);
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
  // over its own pages, then its first page repeated as a template is, on
  // pages that use it more than twice; then written out.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CPdfFile base;
  base.SetOpenPassword("owner");
  if (!base.LoadBytes(bytes)) return 0;
  CPdfFile repeated;
  repeated.SetOpenPassword("owner");
  if (!repeated.LoadBytes(bytes)) return 0;
  const size_t sections = base.GetXrefSections().size();
  if (!base.MergeFile(file, 2) || !base.OverlayPage(1, file, 0)) return 0;
  if (!base.ImportFirstPageForm(repeated) || !base.OverlayPage(1, repeated, 0)) return 0;
  for (int copy = 0; copy < 3; ++copy) {
    if (!base.AppendSourcePage(repeated, 0)) return 0;
  }
  const std::string* output = base.GetOutput();
  if (output == nullptr) {
    if (base.OutputReadsOtherwise()) {
      std::fprintf(stderr, "%s\n", base.GetOutputError().c_str());
      __builtin_trap();
    }
    return 0;
  }
  // What is written as a success reads again, its new table chained to the
  // file's own.
  CPdfFile again;
  again.SetOpenPassword("owner");
  if (!again.LoadBytes(*output) || again.GetXrefSections().size() != sections + 1) __builtin_trap();
  // It reads as what the merge wrote: its page count, and each page's
  // object, content and resources.
  if (!base.DescribeReadBackDifference(again).empty()) __builtin_trap();
  // Each copy of the repeated page carries the same annotations.
  const auto annotations = [&](int index) {
    const CPdfFilePage* page = again.GetPage(index);
    std::string text;
    std::string list;
    if (page == nullptr || !again.ReadObject(page->offset, text) ||
        !again.GetDictionaryEntry(text, "/Annots", "[", "]", true, list)) {
      return -1;
    }
    int count = 0;
    for (PdfToken token = ScanPdfToken(list, 0); token.kind != PdfTokenKind::kEnd && token.kind != PdfTokenKind::kBad;
         token = ScanPdfToken(list, token.end)) {
      count += token.kind == PdfTokenKind::kKeyword && token.In(list) == "R" ? 1 : 0;
    }
    return count;
  };
  const int last = again.GetPageCount() - 1;
  if (annotations(last) != annotations(last - 1) || annotations(last) != annotations(last - 2)) __builtin_trap();
  return 0;
}
