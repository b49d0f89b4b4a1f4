#include "engine/run/number_parameter.h"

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

std::optional<std::string> ReadNumberParameter(std::string_view text) {
  const CRegionalSettingsRecord& settings = CRegionalSettingsRef::TakeFromThread().Get();
  CStringEx plain(text);
  plain.Trim();
  if (plain.empty()) return std::string("0");
  if (!settings.digit_grouping_symbol.empty()) plain.Replace(settings.digit_grouping_symbol, "");
  if (!settings.decimal_symbol.empty()) plain.Replace(settings.decimal_symbol, ".");
  std::string_view digits(plain);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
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
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    if (error != std::errc()) return std::nullopt;
    return std::string(buffer.data(), end);
  }
  return ReadNumberParameter(std::string_view(value.GetText()));
}

}  // namespace vexo::engine
