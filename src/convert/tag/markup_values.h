#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workpaper/styles/color_value.h"

namespace vexo {

// The unit in which the markup gives lengths; "<metrics" switches it.
enum class LengthUnit : int32_t { kMillimetre = 0, kInch = 1, kPica = 2 };

// A length is held this far from 0 (about 4.7 km): the bound of the PDF
// layout's single lengths, so that a sum of a few of them stays in 32 bits.
inline constexpr int32_t kMaxLengthTwips = 1 << 28;

// A length in the unit, as whole twips truncated toward zero and held to
// kMaxLengthTwips; one beyond the range of 32 bits is 0. The number is read
// by its leading characters, so "12,5" is 12 and a missing value is 0.
[[nodiscard]] int32_t ParseLength(std::string_view text, LengthUnit unit);
// Leading digits as an integer, 0 when there are none.
[[nodiscard]] int32_t ParseInteger(std::string_view text);
[[nodiscard]] double ParseDecimal(std::string_view text);

// "RGB(r,g,b)", "CMYK(c,m,y,k)" or a colour name (a prefix selects the first
// name that it begins); anything else is no colour.
[[nodiscard]] CColorValue ParseColor(std::string_view text);
// The colour reduced to packed RGB and rebuilt, as frames and lines want it.
[[nodiscard]] CColorValue ParseRgbColor(std::string_view text);

// The escape pass that runs over the whole markup before it is read.
void UnescapeMarkup(std::string& markup);
// Entities and line ends of a text run. In a run that is UTF-8 the umlaut
// entities give UTF-8, so that the run stays one encoding.
[[nodiscard]] std::string DecodeTextEntities(std::string_view run);
// The five named entities, decoded once, for free-text attribute values.
[[nodiscard]] std::string DecodeValueEntities(std::string_view value);

}  // namespace vexo
