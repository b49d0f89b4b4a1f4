#pragma once

#include <array>

namespace vexo {

// One key of the string tables with its English and German text.
struct StringTexts {
  const char* key;
  const char* english;
  const char* german;
};

// The 88 keys of the plug-in's tables.
[[nodiscard]] const std::array<StringTexts, 89>& PlugInStringTexts();

}  // namespace vexo
