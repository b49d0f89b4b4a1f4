// Reads outside bytes as tag markup into the RTF output and writes the RTF.
// Tags that name files are left out: the fuzzer must not read or write the
// files of the machine it runs on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_attributes.h"
#include "convert/tag/tag_convert_worker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string markup(reinterpret_cast<const char*>(data), size);
  for (const char* word : {"image", "<sym", "<checkbox", "<template"}) {
    if (vexo::ContainsNoCase(markup, word)) return 0;
  }
  vexo::CTagConvertWorker reader(nullptr);
  vexo::CRtfConvertWorker writer(nullptr);
  reader.Connect(&writer);
  reader.Convert(markup, std::string(), 6);
  const std::string rtf = writer.GetOutputText(2);
  if (rtf.rfind("{\\rtf1", 0) != 0) __builtin_trap();
  reader.Disconnect();
  return 0;
}
