#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vexo {

// The MD5 message digest of RFC 1321. A digest is used once: Final and
// ToBase64 clear the state, and Init starts it again.
class CMd5Digest {
 public:
  CMd5Digest() { Init(); }

  void Init();
  void Update(const void* bytes, size_t count);
  // Feeds every byte of the file; false when it cannot be opened or read.
  bool UpdateFromFile(const std::string& path);
  void Final(uint8_t out[16]);
  // The digest as 24 characters of standard base64, ending in "==".
  [[nodiscard]] std::string ToBase64();

 private:
  void Transform(const uint8_t block[64]);

  std::array<uint32_t, 4> state_{};
  std::array<uint32_t, 2> bit_count_{};  // low, high
  std::array<uint8_t, 64> buffer_{};
};

// The base64 MD5 of a file's bytes; false, with `out` unchanged, when the
// file cannot be read.
bool FileFingerprint(const std::string& path, std::string& out);

}  // namespace vexo
