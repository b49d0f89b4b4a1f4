#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vexo {

// The MD5 digest of a byte string, for the repository's change fingerprints.
using Md5Digest = std::array<uint8_t, 16>;
[[nodiscard]] Md5Digest ComputeMd5(std::string_view bytes);

}  // namespace vexo
