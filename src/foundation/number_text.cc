#include "foundation/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vexo {
namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips blanks and one sign; returns whether the sign was a minus.
bool SkipBlanksAndSign(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
  return false;
}

// The magnitude of the digits at `pos`, stopping to count once it exceeds
// `limit` (the result is then limit + 1).
uint64_t ReadMagnitude(std::string_view text, size_t pos, uint64_t limit) {
  uint64_t magnitude = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    if (magnitude <= limit) magnitude = magnitude * 10 + static_cast<uint64_t>(text[pos] - '0');
  }
  return magnitude > limit ? limit + 1 : magnitude;
}

// The "C" locale, for the rare number that std::from_chars reports out of
// range: the C library then decides between infinity and zero.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

}  // namespace

int32_t ReadLeadingInt32(std::string_view text) {
  size_t pos = 0;
  const bool negative = SkipBlanksAndSign(text, pos);
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  const uint64_t magnitude = ReadMagnitude(text, pos, kMax + 1);
  if (negative) return magnitude > kMax ? std::numeric_limits<int32_t>::min() : -static_cast<int32_t>(magnitude);
  return magnitude > kMax ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

uint32_t ReadLeadingUint32(std::string_view text) {
  size_t pos = 0;
  const bool negative = SkipBlanksAndSign(text, pos);
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  const uint64_t magnitude = ReadMagnitude(text, pos, kMax);
  if (magnitude > kMax) return std::numeric_limits<uint32_t>::max();
  const auto value = static_cast<uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

double ReadLeadingDouble(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // std::from_chars takes no sign of its own here: "--1" is not a number.
  if (pos >= text.size() || text[pos] == '-' || text[pos] == '+') return 0;
  double value = 0;
  const char* first = text.data() + pos;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    const std::string number(first, end);
    value = strtod_l(number.c_str(), nullptr, CLocale());
  } else if (error != std::errc()) {
    return 0;
  }
  return negative ? -value : value;
}

int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

uint32_t TruncateToUint32(double value) {
  if (std::isnan(value)) return 0;
  const double magnitude = std::trunc(std::fabs(value));
  if (magnitude > 4294967295.0) return std::numeric_limits<uint32_t>::max();
  const auto whole = static_cast<uint32_t>(magnitude);
  return value < 0 ? 0u - whole : whole;
}

void AppendDecimal(std::string& out, int64_t value, int width) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view printed(buffer, static_cast<size_t>(result.ptr - buffer));
  // As printf pads: the sign counts towards the width and the zeros follow it.
  const size_t sign = value < 0 ? 1 : 0;
  out.append(printed.substr(0, sign));
  if (width > 0 && static_cast<size_t>(width) > printed.size()) {
    out.append(static_cast<size_t>(width) - printed.size(), '0');
  }
  out.append(printed.substr(sign));
}

void AppendFixed(std::string& out, double value, int decimals) {
  if (decimals < 0) decimals = 0;
  // The widest fixed text of a double: sign, 309 integer digits, point.
  constexpr size_t kWidestWhole = 312;
  constexpr int kOnStack = 64;
  if (decimals <= kOnStack) {
    char buffer[kWidestWhole + kOnStack];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
    return;
  }
  const size_t start = out.size();
  out.resize(start + kWidestWhole + static_cast<size_t>(decimals));
  const auto result =
      std::to_chars(out.data() + start, out.data() + out.size(), value, std::chars_format::fixed, decimals);
  out.resize(static_cast<size_t>(result.ptr - out.data()));
}

}  // namespace vexo
