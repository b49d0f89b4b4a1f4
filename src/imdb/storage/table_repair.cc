// Making a table whole again after the process that was changing it died:
// its chain keeps the rows whose blocks are in use, and its keys are entered
// anew from those rows.

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <vector>

#include "imdb/storage/store_base.h"

namespace vexo::imdb {

bool CImdbStoreBase::RepairTable(CImdbTable* table, const std::vector<uint32_t>& inUse, bool rebuildKeys) {
  // A row's node is its block's payload; the block must be in use and hold
  // the links and the row's fixed part.
  const auto wholeNode = [&](uint32_t node) {
    if (node < 8 || node % 8 != 0 || node == table->sideBlock) return false;
    const uint32_t block = node - 8;
    return std::binary_search(inUse.begin(), inUse.end(), block) && SizeOf(block) >= 8 + kLinkSize + kRowHeader;
  };
  bool changed = false;
  std::unordered_set<uint32_t> seen;
  uint32_t previous = 0;
  uint32_t count = 0;
  uint32_t* link = &table->first;
  for (uint32_t node = table->first; node != 0;) {
    if (!wholeNode(node) || !seen.insert(node).second) {
      *link = 0;
      changed = true;
      break;
    }
    uint32_t* links = At<uint32_t>(node);
    if (links[1] != previous) {
      links[1] = previous;
      changed = true;
    }
    previous = node;
    ++count;
    link = &links[0];
    node = links[0];
  }
  if (table->last != previous || table->count != count) changed = true;
  table->last = previous;
  table->count = count;
  if (!changed && !rebuildKeys) return false;
  ++table->changeCount;
  ForgetEntries(table);
  repairing_ = true;
  DropIndexes(table);
  repairing_ = false;
  const bool xml = (table->flags & kTableXml) != 0;
  for (uint8_t* row = FirstRow(table); row;) {
    uint8_t* next = NextRow(row);
    int64_t level = 1;
    if (xml) std::memcpy(&level, row + kRowHeader, sizeof level);
    // The token rows of an XML table are not indexed.
    int code = 0;
    if (level != 0 && !IndexRow(row, table, &code)) {
      // Half of a cut-off change that the keys refuse, a second row under a
      // unique key among them, does not stay.
      UnlinkRow(table, row);
      FreeRow(row);
    }
    row = next;
  }
  return true;
}

bool CImdbStoreBase::DropTableInFlux(uint32_t deadMark, const std::vector<uint32_t>& inUse,
                                     const std::function<bool(const CImdbTable*)>& catalogued) {
  const uint32_t offset = Header()->tableInFlux;
  if (offset < 8 || offset % 8 != 0) return false;
  if (!std::binary_search(inUse.begin(), inUse.end(), offset - 8) || SizeOf(offset - 8) < sizeof(CImdbTable) + 8)
    return false;
  CImdbTable* table = At<CImdbTable>(offset);
  if (table->changeMark != deadMark || catalogued(table)) return false;
  char upper[kNameSize];
  table->name[kNameSize - 1] = 0;
  if (!ImdbUpperName(table->name, 0, upper) || FindTableRecord(upper) != table) {
    // Its name leads elsewhere or nowhere: nothing reaches the record.
    Header()->tableInFlux = 0;
    return false;
  }
  RepairTable(table, inUse, false);
  repairing_ = true;
  DropTableRecord(upper);
  repairing_ = false;
  Header()->tableInFlux = 0;
  return true;
}

}  // namespace vexo::imdb
