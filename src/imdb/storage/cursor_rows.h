#pragma once

#include <cstdint>

namespace vexo::imdb {

// The records under which a GRAB result holds the rows that it took out of
// their tables, one in each store (0: none). The rows stay allocated,
// unlinked and unindexed, until the result is freed.
struct ImdbTakenRows {
  uint32_t shared = 0;
  uint32_t local = 0;
};

}  // namespace vexo::imdb
