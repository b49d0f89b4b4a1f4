#include "foundation/number_format.h"

#include <algorithm>

#include "foundation/number_text.h"

namespace vexo {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The last digit place of a pattern: its last "0", or its last "#" when it
// has none.
size_t LastDigitPlace(std::string_view pattern) {
  const size_t zero = pattern.rfind('0');
  return zero != std::string_view::npos ? zero : pattern.rfind('#');
}

}  // namespace

CNumberFormat::CNumberFormat(const CRegionalSettings* settings)
    : decimal_symbol_(settings != nullptr ? settings->GetDecimalSymbol() : DefaultRegionalSettings().decimal_symbol),
      grouping_symbol_(settings != nullptr ? settings->GetDigitGroupingSymbol()
                                           : DefaultRegionalSettings().digit_grouping_symbol) {}

CNumberFormat::CNumberFormat(const CRegionalSettingsRecord& settings)
    : decimal_symbol_(settings.decimal_symbol), grouping_symbol_(settings.digit_grouping_symbol) {}

bool CNumberFormat::ParsePattern(std::string_view pattern) {
  pattern_ = pattern;
  grouping_ = Contains(pattern, grouping_symbol_);

  // The prefix ends at the first digit place: a pattern such as 0,## has none.
  const size_t first_hash = pattern.find('#');
  const size_t first_digit = std::min(first_hash, pattern.find('0'));
  if (first_hash != std::string_view::npos && first_digit > 0) {
    std::string_view prefix = pattern.substr(0, first_digit);
    while (!prefix.empty() && prefix.back() == '+') prefix.remove_suffix(1);
    prefix_.append(prefix);
  }

  // The digit place in front of the decimal symbol, if the pattern has decimals.
  size_t decimal_start = pattern.find(CStringEx("#") + decimal_symbol_);
  if (decimal_start == std::string_view::npos) decimal_start = pattern.find(CStringEx("0") + decimal_symbol_);

  size_t last_digit = LastDigitPlace(pattern);
  if (decimal_start != std::string_view::npos) {
    // "#" places right after the decimal symbol are decimals too, also when
    // the last "0" stands before the symbol (#.##0,##).
    for (size_t pos = decimal_start + 1 + decimal_symbol_.size();
         pos < pattern.size() && (pattern[pos] == '0' || pattern[pos] == '#'); ++pos) {
      if (pattern[pos] == '#' && pos > last_digit) last_digit = pos;
    }
  }
  if (last_digit != std::string_view::npos && last_digit + 1 < pattern.size()) {
    suffix_.append(pattern.substr(last_digit + 1));
  }

  decimals_ = 0;
  if (decimal_start == std::string_view::npos) {
    show_zero_ = Contains(pattern, "0");
  } else {
    // Counted from the end of the decimal symbol, which may be longer than one character.
    const auto symbol = static_cast<int64_t>(std::max<size_t>(decimal_symbol_.size(), 1));
    const auto count = static_cast<int64_t>(last_digit) - static_cast<int64_t>(decimal_start) - symbol;
    decimals_ = count > 0 ? static_cast<int32_t>(count) : 0;
    show_zero_ = Contains(pattern, CStringEx("0") + decimal_symbol_);
  }
  always_sign_ = Contains(pattern, "+");
  return true;
}

CStringEx CNumberFormat::Format(double value) const {
  if (value == 0 && decimals_ == 0) return {};
  CStringEx text;
  if (always_sign_ && value > 0) text.push_back('+');
  AppendFixed(text, value, decimals_);
  if (!show_zero_ && ReadLeadingDouble(text) == 0) return {};
  if (decimal_symbol_ != ".") text.Replace(".", decimal_symbol_);

  if (grouping_ && !text.empty()) {
    const size_t decimal_at = text.find(decimal_symbol_);
    const auto end = static_cast<int64_t>(decimal_at == std::string::npos ? text.size() : decimal_at);
    const int64_t sign = text[0] == '-' || text[0] == '+' ? 1 : 0;
    for (int64_t pos = end - group_size_; pos > sign; pos -= group_size_) {
      text.insert(static_cast<size_t>(pos), grouping_symbol_);
    }
  }
  return prefix_ + text + suffix_;
}

}  // namespace vexo
