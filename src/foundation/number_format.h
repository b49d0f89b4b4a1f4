#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/regional_settings.h"
#include "foundation/string_ex.h"

namespace vexo {

// Formats numbers under a user's pattern: "#" and "0" stand for digits, the
// regional decimal symbol starts the decimals, the grouping symbol anywhere
// turns grouping on, "+" asks for a sign on positive numbers, and the text
// before the first "#" and after the last digit is kept as prefix and suffix.
// A formatter reads one pattern once.
class CNumberFormat {
 public:
  explicit CNumberFormat(const CRegionalSettings* settings);
  explicit CNumberFormat(const CRegionalSettingsRecord& settings);
  virtual ~CNumberFormat() = default;
  CNumberFormat(const CNumberFormat&) = default;
  CNumberFormat& operator=(const CNumberFormat&) = default;

  // Always true.
  bool ParsePattern(std::string_view pattern);

  // Zero without decimals, and anything that prints as zero when the pattern
  // has no "0" before the decimal symbol, give an empty text.
  [[nodiscard]] CStringEx Format(double value) const;

 private:
  bool always_sign_ = false;
  int32_t decimals_ = 2;
  bool grouping_ = false;
  int32_t group_size_ = 3;
  bool show_zero_ = false;
  CStringEx prefix_;
  CStringEx suffix_;
  CStringEx pattern_;
  CStringEx decimal_symbol_;
  CStringEx grouping_symbol_;
};

}  // namespace vexo
