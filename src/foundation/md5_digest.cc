#include "foundation/md5_digest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/os/native_path.h"

namespace vexo {
namespace {

constexpr uint32_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), as RFC 1321 tabulates it.
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void CMd5Digest::Init() {
  state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  bit_count_ = {0, 0};
  buffer_.fill(0);
}

void CMd5Digest::Transform(const uint8_t block[64]) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) {
    words[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f;
    uint32_t g;
    if (i < 16) {
      f = (b & c) | (~b & d), g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d, g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d), g = (7 * i) % 16;
    }
    const uint32_t rotated = RotateLeft(a + f + kSines[i] + words[g], kShifts[i]);
    a = d, d = c, c = b, b = b + rotated;
  }
  state_[0] += a, state_[1] += b, state_[2] += c, state_[3] += d;
}

void CMd5Digest::Update(const void* bytes, size_t count) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  size_t used = (bit_count_[0] >> 3) & 63;
  const uint64_t bits = (static_cast<uint64_t>(bit_count_[1]) << 32 | bit_count_[0]) + static_cast<uint64_t>(count) * 8;
  bit_count_ = {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
  while (count > 0) {
    const size_t take = std::min(count, 64 - used);
    std::memcpy(buffer_.data() + used, in, take);
    used += take, in += take, count -= take;
    if (used == 64) {
      Transform(buffer_.data());
      used = 0;
    }
  }
}

bool CMd5Digest::UpdateFromFile(const std::string& path) {
  std::FILE* file = std::fopen(NativePath(path).c_str(), "rb");
  if (file == nullptr) return false;
  char chunk[65536];
  bool ok = true;
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, file);
    Update(chunk, n);
    if (n < sizeof chunk) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  return ok;
}

void CMd5Digest::Final(uint8_t out[16]) {
  uint8_t length[8];
  for (int i = 0; i < 4; ++i) {
    length[i] = static_cast<uint8_t>(bit_count_[0] >> (8 * i));
    length[4 + i] = static_cast<uint8_t>(bit_count_[1] >> (8 * i));
  }
  const size_t used = (bit_count_[0] >> 3) & 63;
  static constexpr uint8_t kPadding[64] = {0x80};
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  Update(length, 8);
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) out[i * 4 + k] = static_cast<uint8_t>(state_[i] >> (8 * k));
  }
  state_.fill(0);
  bit_count_ = {0, 0};
  buffer_.fill(0);
}

std::string CMd5Digest::ToBase64() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint8_t bytes[18] = {};
  Final(bytes);
  std::string out;
  for (int group = 0; group < 6; ++group) {
    const uint32_t v = static_cast<uint32_t>(bytes[group * 3]) << 16 |
                       static_cast<uint32_t>(bytes[group * 3 + 1]) << 8 | bytes[group * 3 + 2];
    for (int k = 3; k >= 0; --k) out.push_back(kAlphabet[(v >> (6 * k)) & 63]);
  }
  out[22] = out[23] = '=';
  return out;
}

bool FileFingerprint(const std::string& path, std::string& out) {
  CMd5Digest digest;
  if (!digest.UpdateFromFile(path)) return false;
  out = digest.ToBase64();
  return true;
}

}  // namespace vexo
