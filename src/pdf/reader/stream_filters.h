#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::pdf {

// Stream data decoded by its filters, in their order. The text filters
// (ASCIIHex, ASCII85) and Flate without a predictor are read, under their
// full and their short names; anything else, or damaged data, gives false
// and leaves `data` unspecified.
bool DecodeStreamData(std::string& data, const std::vector<std::string>& filters);
// The size that the data decode to, without holding a last Flate step's
// output; nothing when they do not decode.
std::optional<size_t> MeasureStreamData(std::string data, const std::vector<std::string>& filters);

// One filter each; false on damaged data.
bool DecodeAsciiHex(std::string& data);
bool DecodeAscii85(std::string& data);

}  // namespace vexo::pdf
