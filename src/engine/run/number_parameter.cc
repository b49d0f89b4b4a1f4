/*
 * Turns a parameter's text or value into a number's plain form with a point. Text is trimmed,
 * checked for well-placed grouping, stripped of its regional symbols and then given to from_chars,
 * which must consume all of it. Floating-point values are printed directly, and other values join
 * the text path. A failed step gives nothing rather than a partly read number.
 */
#include "engine/run/number_parameter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "foundation/regional_settings.h"

namespace vexo::engine {

bool IsNumberParameterType(int32_t code) {
  const auto type = static_cast<AdoType>(code);
  const ValueCategory category = GetValueTypeCategory(type);
  return type != AdoType::kBoolean && (category == ValueCategory::kInteger || category == ValueCategory::kFloat);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the grouping symbols of a number's text stand where they group:
// only before the decimal symbol, between digits, every three digits. "8.99"
// under a grouping point is a mistyped decimal, not 899.
bool GroupsWell(std::string_view text, std::string_view grouping, std::string_view decimal) {
  if (grouping.empty() || grouping == decimal) return true;
  // Without a decimal symbol in the text, find gives npos and min makes the whole text the integer
  // part.
  std::string_view whole = text.substr(0, decimal.empty() ? text.size() : std::min(text.find(decimal), text.size()));
  if (text.find(grouping, whole.size()) != std::string_view::npos) return false;
  if (whole.find(grouping) == std::string_view::npos) return true;
  if (!whole.empty() && (whole.front() == '+' || whole.front() == '-')) whole.remove_prefix(1);
  size_t first = whole.find(grouping);
  // The leading group has one to three digits, and the loop below then demands a symbol and
  // exactly three digits each time. With "." as grouping "1.234.567" passes, while "1234.567",
  // "12.34" and "1.2345" fail.
  if (first == 0 || first > 3) return false;
  for (size_t i = 0; i < first; ++i) {
    if (!IsDigit(whole[i])) return false;
  }
  for (size_t at = first; at < whole.size();) {
    if (whole.compare(at, grouping.size(), grouping) != 0) return false;
    at += grouping.size();
    if (whole.size() - at < 3) return false;
    for (size_t i = at; i < at + 3; ++i) {
      if (!IsDigit(whole[i])) return false;
    }
    at += 3;
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadNumberParameter(std::string_view text) {
  const CRegionalSettingsRecord& settings = CRegionalSettingsRef::TakeFromThread().Get();
  CStringEx plain(text);
  plain.Trim();
  if (plain.empty()) return std::string("0");
  if (!GroupsWell(plain, settings.digit_grouping_symbol, settings.decimal_symbol)) return std::nullopt;
  // Grouping goes first: "1.234,5" becomes "1234,5" and then "1234.5". In the other order the new
  // point would be dropped as grouping.
  if (!settings.digit_grouping_symbol.empty()) plain.Replace(settings.digit_grouping_symbol, "");
  if (!settings.decimal_symbol.empty()) plain.Replace(settings.decimal_symbol, ".");
  std::string_view digits(plain);
  // from_chars takes a leading minus but no plus.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The end check refuses trailing characters; isfinite refuses "inf" and "nan", which from_chars
  // would read.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(number)) {
    return std::nullopt;
  }
  // from_chars took only digits, one point, a sign and an exponent here.
  return std::string(digits);
}

std::optional<std::string> ReadNumberParameter(const CTypedValue& value) {
  const ValueCategory category = GetValueTypeCategory(value.GetType());
  if (category == ValueCategory::kFloat) {
    const double number = value.GetDouble();
    if (!std::isfinite(number)) return std::nullopt;
    // to_chars writes the shortest form that reads back as the same double, at most 24 characters.
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    if (error != std::errc()) return std::nullopt;
    return std::string(buffer.data(), end);
  }
  return ReadNumberParameter(std::string_view(value.GetText()));
}

}  // namespace vexo::engine
