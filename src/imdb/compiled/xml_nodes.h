#pragma once

// The byte places of the node columns in the rows of XML tables, and the
// path pattern test of the XQuery steps. The walks over nodes are methods of
// `CImdbEngine` (engine.h).

#include <cstdint>
#include <string_view>

namespace vexo::imdb::compiled {

// Columns LEVEL, TOKEN, POSITION, PATH, VALUE, ATTRIB, NODEID: slot offsets
// from the row's start, and the column numbers of the null and bool bits.
inline constexpr uint32_t kNodeLevelSlot = 72;
inline constexpr uint32_t kNodeTokenSlot = 80;
inline constexpr uint32_t kNodePositionSlot = 88;
inline constexpr uint32_t kNodePathSlot = 96;
inline constexpr uint32_t kNodeValueSlot = 104;
inline constexpr uint32_t kNodeIdSlot = 112;
inline constexpr uint32_t kNodeValueColumn = 4;
inline constexpr uint32_t kNodeAttribColumn = 5;

// "Internal Error: Can not build token array on empty table"
inline constexpr uint32_t kErrorEmptyTokenTable = 817;

// A PATH text against a pattern: "*" spans any run of whole components (the
// dots included), a pattern ending in "*." wants exactly one more component.
bool ImdbMatchPathPattern(std::string_view path, std::string_view pattern);

}  // namespace vexo::imdb::compiled
