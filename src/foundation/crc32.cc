/*
 * Computes a CRC-32 a byte at a time through a table built at compile time; the running value
 * stays uninverted between updates, so data may arrive in pieces of any size.
 */
#include "foundation/crc32.h"

#include <array>

namespace vexo {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

void CCrc32::Update(const void* bytes, uint32_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint32_t c = value_;
  for (uint32_t i = 0; i < count; ++i) c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  value_ = c;
}

}  // namespace vexo
