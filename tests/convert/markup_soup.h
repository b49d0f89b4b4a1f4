// Random markup for tests that feed both output workers: tag soup of every
// tag that the markup knows, and flowing text whose words can be counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::test {

// A small generator whose sequence is the same on every machine.
class SoupRandom {
 public:
  explicit SoupRandom(uint64_t seed) : state_(seed) { state_ = Next() ^ (seed << 32); }
  uint64_t Next();
  // A number from 0 to bound - 1.
  size_t Below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(Next() % bound); }
  bool OneIn(size_t chance) { return Below(chance) == 0; }

 private:
  uint64_t state_;
};

// `tags` random tags with random attributes, `delete`, frames and boxes in
// cells, headers and footers among them, and a word "w<n>x" behind each.
std::string TagSoup(uint64_t seed, size_t tags);

// Markup whose words "w<n>x" all print, in the order of n, in the reading
// order of both outputs: paragraphs, formatting, tables read row by row,
// boxes and styles; `words` tells how many words were written.
std::string FlowingMarkup(uint64_t seed, size_t& words);

}  // namespace vexo::test
