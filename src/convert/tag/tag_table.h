#pragma once

#include <cstddef>
#include <span>

#include "convert/tag/tag_convert_worker.h"

namespace vexo {

// Every tag of the markup in search order: the first text that begins a tag
// (without regard to case) decides. Texts that end in ">" are exact tags.
[[nodiscard]] std::span<const CTagRecord> TagTable();

// A row of the table that a tag may begin with, and what its text says.
struct CTagCandidate {
  const CTagRecord* record;
  size_t length;  // of the record's text
  bool exact;     // the text ends in ">"
};

// The rows of the table, in search order, that a tag whose second letter is
// the given one (without regard to case) may begin with.
[[nodiscard]] std::span<const CTagCandidate> TagCandidates(char second);

}  // namespace vexo
