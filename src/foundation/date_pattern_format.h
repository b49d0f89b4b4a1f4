#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/string_ex.h"

namespace vexo {

// Expands a user's date pattern over one date: YYYY, YY, MONTH, MON, MM, M,
// DAY, DD, D, hh, h, mm, m, ss, s, with German month and weekday names.
// Letters are replaced wherever they stand, inside plain words too; what has
// been inserted is never searched again.
class CDatePatternFormat {
 public:
  explicit CDatePatternFormat(CDateTime date);

  // Empty for a month outside 1 to 12.
  [[nodiscard]] std::string_view GetMonthName() const;
  [[nodiscard]] std::string_view GetShortMonthName() const;
  [[nodiscard]] std::string_view GetWeekdayName() const;

  [[nodiscard]] CStringEx ExpandDatePattern(std::string_view pattern) const;

 private:
  int32_t year_ = 0;
  int32_t month_ = 0;
  int32_t day_ = 0;
  int32_t hour_ = 0;
  int32_t minute_ = 0;
  int32_t second_ = 0;
};

}  // namespace vexo
