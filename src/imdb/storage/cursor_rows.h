#pragma once

#include <cstdint>
#include <vector>

#include "imdb/storage/image_layout.h"

namespace vexo::imdb {

enum ImdbCursorFlags : uint32_t {
  kCursorTookRows = 1,  // the rows were taken out of their tables
};

// The table rows behind the members of a result: one row per FROM position
// and member, null where an outer join found none. A GRAB result has taken
// its rows out of their tables: they stay allocated, unlinked and unindexed,
// until the result is closed.
struct ImdbCursorRows {
  uint32_t flags = 0;
  std::vector<CImdbTable*> tables;  // the table of each FROM position
  std::vector<uint8_t*> members;    // tables.size() rows per member
};

}  // namespace vexo::imdb
