#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vexo::pdf {

struct GlyphWidth {
  const char* name;
  int width;
};

// The width of a glyph of standard face `face` (0-13) in 1/1000 em; 0 when the face lacks it.
[[nodiscard]] int StandardGlyphWidth(int face, const std::string& name);
// The name of a character's glyph in standard face `face`: of the glyph
// list's names for it, the usual one where the face has it, else one that
// the face has; the usual one when the face has none.
[[nodiscard]] std::string StandardGlyphName(int face, uint32_t value);
// Every Unicode value of the glyph list, in list order.
void ForEachGlyphListValue(const std::function<void(uint32_t)>& visit);

}  // namespace vexo::pdf
