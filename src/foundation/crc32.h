#pragma once

#include <cstdint>

namespace vexo {

// The CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320). GetValue does
// not reset, so a running value can be read between updates.
class CCrc32 {
 public:
  CCrc32() = default;

  void Update(const void* bytes, uint32_t count);
  [[nodiscard]] uint32_t GetValue() const { return ~value_; }

 private:
  uint32_t value_ = 0xFFFFFFFF;
};

}  // namespace vexo
