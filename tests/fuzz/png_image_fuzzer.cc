// Feeds outside bytes to the PNG reader and writes what it read as an image object.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/layout/image_record.h"
#include "pdf/writer/writer_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vexo::pdf;
  PdfImageRecord record;
  record.data.assign(reinterpret_cast<const char*>(data), size);
  if (ReadPngImage(record.data, "fuzz.png", record)) {
    PdfWriterContext context;
    std::string text;
    record.object_number = {5};
    if (record.color_kind == ImageColorKind::kIndexed) record.palette_number = {6};
    WriteImageXObjectText(context, record, text);
  }
  return 0;
}
