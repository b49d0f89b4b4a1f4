// Value texts from cursors, files and patterns: every reader and formatter of
// a typed value must take any bytes without reading beyond them or
// overflowing. The first byte picks the type and the settings; the rest up to
// the first zero byte is the text, what follows it the pattern.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/date_pattern_format.h"
#include "foundation/number_format.h"
#include "foundation/typed_value.h"

namespace {

constexpr vexo::AdoType kTypes[] = {vexo::AdoType::kEmpty,   vexo::AdoType::kSmallInt, vexo::AdoType::kInteger,
                                    vexo::AdoType::kDouble,  vexo::AdoType::kDate,     vexo::AdoType::kBoolean,
                                    vexo::AdoType::kChar,    vexo::AdoType::kVarChar,  vexo::AdoType::kBigInt,
                                    vexo::AdoType::kCurrency};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const vexo::AdoType type = kTypes[data[0] % std::size(kTypes)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = rest.find('\0');
  const std::string_view text = rest.substr(0, split);
  const std::string_view pattern = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

  vexo::CRegionalSettingsRecord settings;
  settings.long_date_format = data[0] / 16;
  settings.year_with_century = (data[0] & 8) != 0;
  if (!pattern.empty()) settings.decimal_symbol = pattern.substr(0, 1);

  vexo::CTypedValue regional(text, type);
  (void)regional.GetText();
  (void)regional.GetDouble();
  (void)regional.GetLong();
  (void)regional.GetUnsignedLong();
  (void)regional.GetBool();
  (void)regional.FormatWithPattern(pattern);
  (void)regional.GetTextForType(type);

  vexo::CTypedValue stored;
  stored.SetFromStorageText(text, type);
  vexo::CTypedValue typed;
  typed.SetFromTypedText(type, text);
  vexo::AdoType file_type = vexo::AdoType::kEmpty;
  vexo::CStringEx file_text;
  typed.GetTextAndType(file_type, file_text);
  (void)typed.FormatWithPattern(pattern);

  vexo::CNumberFormat number(settings);
  number.ParsePattern(pattern);
  (void)number.Format(typed.GetDouble());
  (void)typed.GetDateTime().GetRegionalText(settings);
  (void)vexo::CDatePatternFormat(typed.GetDateTime()).ExpandDatePattern(pattern);
  return 0;
}
