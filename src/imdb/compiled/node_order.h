#pragma once

// The chain order of an XML table's node rows, for the look-ups that find
// nodes through an index and must still answer in document order and tell
// whether a node lies below another. It is made on first use and kept while
// the table's state stays the same; it never reads a row it remembers, so a
// stale order can only be rebuilt, never followed.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vexo::imdb {
class CImdbInstance;
struct CImdbTable;
}  // namespace vexo::imdb

namespace vexo::imdb::compiled {

class CImdbNodeOrder {
 public:
  // Whether `node` follows `ancestor` inside its subtree (the rule of the
  // node model: its attributes and every deeper row up to the first that is
  // neither).
  bool Below(CImdbInstance& db, CImdbTable* table, const uint8_t* ancestor, const uint8_t* node);
  // Sorts rows of the table into chain order.
  void Sort(CImdbInstance& db, CImdbTable* table, std::vector<uint8_t*>* rows);

 private:
  struct State {
    uint32_t changeCount = 0, count = 0, first = 0, last = 0, lastValue = 0, lastToken = 0;
    std::array<char, 9> keyTag{};
    bool operator==(const State&) const = default;
  };
  static State StateOf(const CImdbTable* table);
  void Refresh(CImdbInstance& db, CImdbTable* table);
  // The rank of a live row, checked against its node id; false when the
  // order does not know it even after a rebuild.
  bool Rank(CImdbInstance& db, CImdbTable* table, const uint8_t* row, uint32_t* rank);
  void Build(CImdbInstance& db, CImdbTable* table);

  const CImdbTable* table_ = nullptr;
  State state_;
  std::unordered_map<const uint8_t*, uint32_t> rank_;
  std::vector<int64_t> nodeId_;  // by rank
  std::vector<uint32_t> end_;    // by rank: one past the last rank of the subtree
};

}  // namespace vexo::imdb::compiled
