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

// What damaged data decode to as far as they can: a Flate step gives what it
// inflates before the fault, at most `limit` bytes; a text step that fails
// gives nothing. Nothing when a filter is one that is not read here, whose
// data other readers may decode.
std::optional<std::string> DecodeStreamPrefix(std::string data, const std::vector<std::string>& filters, size_t limit);

// One filter each; false on damaged data.
bool DecodeAsciiHex(std::string& data);
bool DecodeAscii85(std::string& data);

}  // namespace vexo::pdf
