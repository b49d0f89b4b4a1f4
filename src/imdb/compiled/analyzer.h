#pragma once

#include <cstdint>

#include "imdb/compiled/token.h"

namespace vexo::imdb::compiled {

// The statement analyzer: cuts a statement into tokens and writes its
// statement code.
class CImdbAnalyzer {
 public:
  // The code of a NUL-terminated word, or 0 when it is no keyword.
  static int32_t LookupKeyword(const char* text);
};

}  // namespace vexo::imdb::compiled
