#pragma once

#include <span>

#include "convert/tag/tag_convert_worker.h"

namespace vexo {

// Every tag of the markup in search order: the first text that begins a tag
// (without regard to case) decides. Texts that end in ">" are exact tags.
[[nodiscard]] std::span<const CTagRecord> TagTable();

}  // namespace vexo
