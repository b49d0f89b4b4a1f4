#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// Numbers read and printed as the C library does in its "C" locale, whatever
// locale the process runs under. A stored long is 32 bits wide.

// The leading decimal integer after blanks and an optional sign; 0 when there
// is none. Values beyond 32 bits stop at the nearest limit.
[[nodiscard]] int32_t ReadLeadingInt32(std::string_view text);

// The leading decimal number read as an unsigned 32-bit value: a negative
// number wraps around, one beyond 32 bits gives the largest value.
[[nodiscard]] uint32_t ReadLeadingUint32(std::string_view text);

// The leading floating-point number after blanks: sign, digits, ".", exponent,
// or an infinity or NaN; 0 when nothing is readable.
[[nodiscard]] double ReadLeadingDouble(std::string_view text);

// A double truncated towards zero to 32 bits, the limits where it does not fit
// (NaN gives 0); the unsigned form wraps a negative value around.
[[nodiscard]] int32_t TruncateToInt32(double value);
[[nodiscard]] uint32_t TruncateToUint32(double value);

// printf's "%ld" (with a zero-padded minimum width) and "%.Nf".
void AppendDecimal(std::string& out, int64_t value, int width = 0);
void AppendFixed(std::string& out, double value, int decimals);

[[nodiscard]] inline std::string DecimalText(int64_t value) {
  std::string out;
  AppendDecimal(out, value);
  return out;
}

[[nodiscard]] inline std::string FixedText(double value, int decimals) {
  std::string out;
  AppendFixed(out, value, decimals);
  return out;
}

}  // namespace vexo
