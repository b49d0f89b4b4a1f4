// Feeds outside bytes to the PNG reader and writes what it read as an image
// object. libpng refuses a chunk whose check sum is wrong, so nearly every
// mutation of a header would end there: the same bytes are read a second
// time with each chunk's check sum made right, so that headers with any
// sizes and counts reach the reader.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/layout/image_record.h"
#include "pdf/writer/writer_context.h"

namespace {

void Read(const std::string& bytes) {
  using namespace vexo::pdf;
  PdfImageRecord record;
  record.data = bytes;
  if (ReadPngImage(record.data, "fuzz.png", record)) {
    PdfWriterContext context;
    std::string text;
    record.object_number = {5};
    if (record.color_kind == ImageColorKind::kIndexed) record.palette_number = {6};
    WriteImageXObjectText(context, record, text);
  }
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Rewrites the check sum of every whole chunk after the signature.
std::string WithRightCheckSums(std::string bytes) {
  constexpr size_t kSignature = 8;
  size_t at = kSignature;
  while (at + 12 <= bytes.size()) {
    const uint32_t length = BigEndian32(bytes, at);
    if (length > bytes.size() - at - 12) break;
    const auto* typed = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
    const uLong sum = crc32(crc32(0, nullptr, 0), typed, static_cast<uInt>(length + 4));
    for (size_t i = 0; i < 4; ++i) bytes[at + 8 + length + i] = static_cast<char>(sum >> (24 - 8 * i) & 0xFF);
    at += 12 + length;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Read(bytes);
  const std::string mended = WithRightCheckSums(bytes);
  if (mended != bytes) Read(mended);
  return 0;
}
