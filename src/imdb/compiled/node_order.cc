#include "imdb/compiled/node_order.h"

#include <algorithm>
#include <iterator>

#include "imdb/compiled/engine.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

CImdbNodeOrder::State CImdbNodeOrder::StateOf(const CImdbTable* table) {
  State s;
  s.changeCount = table->changeCount;
  s.count = table->count;
  s.first = table->first;
  s.last = table->last;
  s.lastValue = table->lastValue;
  s.lastToken = table->lastToken;
  std::copy(std::begin(table->keyTag), std::end(table->keyTag), s.keyTag.begin());
  return s;
}

void CImdbNodeOrder::Build(CImdbInstance& db, CImdbTable* table) {
  table_ = table;
  state_ = StateOf(table);
  rank_.clear();
  nodeId_.clear();
  end_.clear();
  rank_.reserve(table->count);
  // Open elements, each deeper than the one below it on the stack.
  struct Open {
    uint32_t rank;
    int32_t level;
  };
  std::vector<Open> open;
  uint32_t rank = 0;
  for (uint8_t* row = db.FirstRow(table); row; row = db.NextRow(table, row), ++rank) {
    const int32_t level = CImdbEngine::GetNodeLevel(row);
    const bool attribute = CImdbEngine::IsNodeAttribute(row) != 0;
    rank_.emplace(row, rank);
    nodeId_.push_back(CImdbEngine::GetNodeId(row));
    end_.push_back(rank + 1);
    while (!open.empty() && (attribute ? open.back().level > level : open.back().level >= level)) {
      end_[open.back().rank] = rank;
      open.pop_back();
    }
    if (!attribute && level > 0) open.push_back({rank, level});
  }
  for (const Open& o : open) end_[o.rank] = rank;
}

void CImdbNodeOrder::Refresh(CImdbInstance& db, CImdbTable* table) {
  if (table_ != table || !(state_ == StateOf(table))) Build(db, table);
}

bool CImdbNodeOrder::Rank(CImdbInstance& db, CImdbTable* table, const uint8_t* row, uint32_t* rank) {
  Refresh(db, table);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto found = rank_.find(row);
    if (found != rank_.end() && nodeId_[found->second] == CImdbEngine::GetNodeId(row)) {
      *rank = found->second;
      return true;
    }
    if (attempt == 0) Build(db, table);
  }
  return false;
}

bool CImdbNodeOrder::Below(CImdbInstance& db, CImdbTable* table, const uint8_t* ancestor, const uint8_t* node) {
  uint32_t a = 0;
  uint32_t n = 0;
  if (!Rank(db, table, ancestor, &a) || !Rank(db, table, node, &n)) return false;
  return a < n && n < end_[a];
}

void CImdbNodeOrder::Sort(CImdbInstance& db, CImdbTable* table, std::vector<uint8_t*>* rows) {
  if (rows->size() < 2) return;
  std::vector<std::pair<uint32_t, uint8_t*>> ranked;
  ranked.reserve(rows->size());
  for (uint8_t* row : *rows) {
    uint32_t r = 0;
    if (!Rank(db, table, row, &r)) return;  // not a row of the table: the order stays
    ranked.emplace_back(r, row);
  }
  std::sort(ranked.begin(), ranked.end());
  for (size_t i = 0; i < ranked.size(); ++i) (*rows)[i] = ranked[i].second;
}

}  // namespace vexo::imdb::compiled
