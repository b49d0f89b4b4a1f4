/*
 * Stores XML as table rows, one per node, and turns such rows back into a tree. Creation fills in
 * a fixed set of columns and enters the table into the catalog. A view reads each row once, takes
 * the token names from the LEVEL 0 rows and rebuilds the nesting from level numbers and row order
 * alone. Slot offsets and column ordinals are written out in several functions, so a change to the
 * columns must reach all of them.
 */
#include "imdb/storage/xml_table.h"

#include <cstring>
#include <string>

#include "imdb/storage/instance.h"

namespace vexo::imdb {
namespace {

constexpr uint32_t kLongestName = 64;

struct NodeColumn {
  const char* name;
  int32_t type;
  ImdbStorageClass storage;
  uint32_t slot;
};

// The order gives the column ordinals: ImdbReadXmlNode tests null bit 4 for VALUE and boolean bit
// 5 for ATTRIB, whose value sits in the row head and not in a slot.
constexpr NodeColumn kNodeColumns[] = {
    {"LEVEL", kTypeInt, ImdbStorageClass::kInteger, 72},
    {"TOKEN", kTypeInt, ImdbStorageClass::kInteger, 80},
    {"POSITION", kTypeInt, ImdbStorageClass::kInteger, 88},
    {"PATH", kTypeVarchar, ImdbStorageClass::kCharacter, 96},
    {"VALUE", kTypeVarchar, ImdbStorageClass::kCharacter, 104},
    {"ATTRIB", kTypeBool, ImdbStorageClass::kBoolean, 0},
    {"NODEID", kTypeInt, ImdbStorageClass::kInteger, 112},
};

int64_t Slot(const uint8_t* row, uint32_t offset) {
  int64_t value;
  std::memcpy(&value, row + offset, 8);
  return value;
}

// The slot holds the distance from the row's start to a 4-byte length with the text behind it.
// Zero or less gives an empty view; otherwise the view points into the row itself.
std::string_view Area(const uint8_t* row, uint32_t slot) {
  const int64_t at = Slot(row, slot);
  if (at <= 0) return {};
  uint32_t length;
  std::memcpy(&length, row + at, 4);
  return {reinterpret_cast<const char*>(row + at + 4), length};
}

}  // namespace

void ImdbSetXmlNodeIndexes(CImdbTable* table) {
  constexpr uint32_t kToken = 1;
  constexpr uint32_t kPath = 3;
  constexpr uint32_t kValue = 4;
  SetBit(table->multiColumns, kToken);
  SetBit(table->multiColumns, kPath);
  table->compositeMulti[kXmlPathValueIndex] = (uint64_t{1} << kPath) | (uint64_t{1} << kValue);
}

CImdbTable* ImdbCreateXmlTable(CImdbInstance& db, bool shared, const char* name, uint32_t length, uint32_t* error) {
  if (name && length == 0) length = static_cast<uint32_t>(std::strlen(name));
  if (length > kLongestName) {
    *error = 1000;
    return nullptr;
  }
  CImdbTable* table = db.CreateTable(shared, name, length, error);
  if (!table) return nullptr;
  table->flags = kTableXml | kTableXmlTouched;
  uint32_t c = 0;
  for (const NodeColumn& column : kNodeColumns) {
    std::strcpy(table->columnNames[c], column.name);
    table->typeToken[c] = column.type;
    table->storageClass[c] = static_cast<uint32_t>(column.storage);
    table->slotOffset[c] = column.slot;
    table->maxLength[c] = 0;
    ++c;
  }
  table->columnCount = c;
  if (!db.AddToCatalog(table)) {
    // The drop reports into a throwaway variable, so the caller sees 74 whatever the drop says.
    uint32_t ignored = 0;
    db.DropTableByName(name, length, &ignored);
    *error = 74;
    return nullptr;
  }
  return table;
}

void ImdbDropOwnTable(CImdbInstance& db, CImdbTable* table) {
  // The name is copied first because it belongs to the table that is about to go.
  const std::string name = table->name;
  uint32_t ignored = 0;
  db.DropTableByName(name.c_str(), static_cast<uint32_t>(name.size()), &ignored);
}

ImdbXmlNodeRef ImdbReadXmlNode(uint8_t* row) {
  ImdbXmlNodeRef node;
  node.row = row;
  node.level = static_cast<int32_t>(Slot(row, 72));
  node.token = static_cast<int32_t>(Slot(row, 80));
  node.position = static_cast<int32_t>(Slot(row, 88));
  node.nodeId = static_cast<int32_t>(Slot(row, 112));
  const auto* head = reinterpret_cast<const ImdbRowHead*>(row);
  node.attribute = TestBit(head->boolBits, 5);
  node.path = Area(row, 96);
  node.hasValue = !TestBit(head->nullBits, 4) && Slot(row, 104) > 0;
  if (node.hasValue) node.value = Area(row, 104);
  // An empty text counts as no value, so Lookup never indexes such a node.
  if (node.hasValue && node.value.empty()) node.hasValue = false;
  return node;
}

CImdbXmlView::CImdbXmlView(CImdbInstance& db, CImdbTable* table) : table_(table) {
  nodes_.reserve(table->count);
  for (uint8_t* row = db.FirstRow(table); row; row = db.NextRow(table, row)) {
    ImdbXmlNodeRef node = ImdbReadXmlNode(row);
    if (node.level == 0) {
      if (node.token > 0) {
        if (names_.size() < static_cast<size_t>(node.token)) names_.resize(static_cast<size_t>(node.token));
        names_[static_cast<size_t>(node.token - 1)] = node.value;
        // When two ids share a name, emplace keeps the first of them.
        ids_.emplace(node.value, node.token);
      }
      continue;
    }
    nodes_.push_back(node);
  }
  const uint32_t n = static_cast<uint32_t>(nodes_.size());
  // Each end starts at n, so elements still open after the loop need no closing step. Levels 1, 2,
  // 2 give the ends 3, 2, 3 and the parents -1, 0, 0.
  end_.assign(n, n);
  parent_.assign(n, -1);
  // Open elements, innermost last; a node closes those that it does not
  // belong to.
  std::vector<uint32_t> open;
  for (uint32_t i = 0; i < n; ++i) {
    const ImdbXmlNodeRef& node = nodes_[i];
    while (!open.empty()) {
      const ImdbXmlNodeRef& top = nodes_[open.back()];
      // An attribute carries the level of its own element, so an equal level still belongs to it,
      // while an element of equal level is a sibling.
      const bool inside = node.attribute ? node.level >= top.level : node.level > top.level;
      if (inside) break;
      end_[open.back()] = i;
      open.pop_back();
    }
    if (!open.empty()) parent_[i] = static_cast<int32_t>(open.back());
    if (node.attribute) {
      end_[i] = i + 1;
    } else {
      if (open.empty()) tops_.push_back(i);
      open.push_back(i);
    }
  }
}

std::string_view CImdbXmlView::Name(int32_t token) const {
  if (token < 1 || static_cast<size_t>(token) > names_.size()) return {};
  return names_[static_cast<size_t>(token - 1)];
}

int32_t CImdbXmlView::Token(std::string_view name) const {
  const auto found = ids_.find(name);
  return found == ids_.end() ? 0 : found->second;
}

const std::vector<uint32_t>* CImdbXmlView::Lookup(std::string_view path, std::string_view value) {
  if (!indexed_) {
    indexed_ = true;
    for (uint32_t i = 0; i < nodes_.size(); ++i) {
      if (!nodes_[i].hasValue) continue;
      std::string key(nodes_[i].path);
      // The zero byte keeps path "a" with value "bc" apart from path "ab" with value "c".
      key.push_back('\0');
      key.append(nodes_[i].value);
      byPathValue_[key].push_back(i);
    }
  }
  std::string key(path);
  key.push_back('\0');
  key.append(value);
  const auto found = byPathValue_.find(key);
  return found == byPathValue_.end() ? nullptr : &found->second;
}

}  // namespace vexo::imdb
