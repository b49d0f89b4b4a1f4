#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::host {

// A stream that either reads or writes; the same ReadWrite calls do both, so
// a persistent implementation states its layout once. Numbers are 32-bit
// little-endian; a text is its length in UTF-16 units and those units. Reading
// past the end gives zeros and empty texts and marks the stream failed.
class CHostStream {
 public:
  static CHostStream ForReading(std::string bytes);
  static CHostStream ForWriting();

  [[nodiscard]] bool IsReading() const { return reading_; }
  [[nodiscard]] bool IsWriting() const { return !reading_; }
  [[nodiscard]] bool Failed() const { return failed_; }

  void ReadWrite(int32_t& value);
  void ReadWrite(bool& flag);
  // The text is UTF-8 in memory.
  void ReadWrite(std::string& text);
  // Raw bytes behind their count.
  void ReadWriteBytes(std::string& bytes);

  [[nodiscard]] const std::string& GetBytes() const { return bytes_; }

 private:
  explicit CHostStream(bool reading) : reading_(reading) {}
  bool Take(void* out, size_t count);

  bool reading_;
  bool failed_ = false;
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace vexo::host
