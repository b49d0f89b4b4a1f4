// Reads outside bytes as tag markup into the RTF output and writes the RTF,
// then into the PDF output and writes the PDF. Tags that name files are left
// out: the fuzzer must not read or write the files of the machine it runs on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_attributes.h"
#include "convert/tag/tag_convert_worker.h"

namespace {

void ConvertToRtf(const std::string& markup) {
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CRtfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  reader.Convert(markup, std::string(), 6);
  const std::string rtf = writer.GetOutputText(2);
  if (rtf.rfind("{\\rtf1", 0) != 0) __builtin_trap();
  reader.Disconnect();
}

void ConvertToPdf(const std::string& markup) {
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CPdfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  if (reader.Convert(markup, std::string(), 6)) {
    int64_t length = 0;
    writer.GetOutputBuffer(6, nullptr, length);
    if (length > 0) {
      std::string pdf(static_cast<size_t>(length), '\0');
      if (writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(pdf.data()), length) && pdf.rfind("%PDF-", 0) != 0) {
        __builtin_trap();
      }
    }
  }
  reader.Disconnect();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string markup(reinterpret_cast<const char*>(data), size);
  for (const char* word : {"image", "<sym", "<checkbox", "<template"}) {
    if (vexo::ContainsNoCase(markup, word)) return 0;
  }
  ConvertToRtf(markup);
  ConvertToPdf(markup);
  return 0;
}
