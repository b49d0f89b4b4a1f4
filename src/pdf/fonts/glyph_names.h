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
// Every Unicode value of the glyph list, in list order.
void ForEachGlyphListValue(const std::function<void(uint32_t)>& visit);

}  // namespace vexo::pdf
