// Feeds outside bytes to the TrueType table reader as a font file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/fonts/true_type_data.h"

// Parses the same bytes once per cmap mode, each time into a fresh record, and looks glyphs up
// only after a successful parse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vexo::pdf;
  for (const CmapMode mode : {CmapMode::kChoose, CmapMode::kWindows, CmapMode::kMacintosh}) {
    TrueTypeFontInfo info;
    info.data.assign(reinterpret_cast<const char*>(data), size);
    // Byte 0x41 maps to 0x41, byte 0x80 to 0x2080.
    for (uint32_t b = 0; b < 256; ++b) info.byte_unicode[b] = b < 128 ? b : 0x2000 + b;
    if (!ParseTrueTypeFont(info, mode)) continue;
    MapCodePageBytes(info);
    for (const uint32_t value : {0u, 0x41u, 0x20ACu, 0xFFFFu, 0x10000u}) (void)LookupGlyph(info, value);
  }
  return 0;
}
