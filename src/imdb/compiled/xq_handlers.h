#pragma once

// The step handlers of the XML query language in the operation table. Each
// reaches its engine through the current-engine pointer and returns non-zero
// to go on.

namespace vexo::imdb::compiled {

// General comparisons of two operands, paths or values.
int ImdbOpXqlLess();
int ImdbOpXqlLessEqual();
int ImdbOpXqlEqual();
int ImdbOpXqlGreaterEqual();
int ImdbOpXqlGreater();
int ImdbOpXqlNotEqual();

}  // namespace vexo::imdb::compiled
