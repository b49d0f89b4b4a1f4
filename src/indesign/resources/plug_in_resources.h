#pragma once

#include "platform/host/resources.h"

namespace vexo {

// Everything the plug-in declares to the host: version, classes, string
// tables with their locale index, menus, actions, views, panel, tips,
// pictures and the names of its IDs.
[[nodiscard]] const host::PlugInResources& PlugInResources();

// String table numbers.
inline constexpr int32_t kEnglishTable = 301;
inline constexpr int32_t kGermanTable = 303;
inline constexpr int32_t kJapaneseTable = 305;
inline constexpr int32_t kUntranslatedTable = 351;

}  // namespace vexo
