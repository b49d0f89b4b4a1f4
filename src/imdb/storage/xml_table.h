#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "imdb/storage/image_layout.h"

namespace vexo::imdb {

class CImdbInstance;

// Makes an XML table of the seven node columns LEVEL, TOKEN, POSITION, PATH,
// VALUE, ATTRIB and NODEID and enters it into the catalog. It keeps no index
// trees: queries find nodes through the views below, whose PATH and VALUE
// lookup is made once per table state, so loading pays for no index. Null with `error` set (1000: the name has
// 65 characters or more).
CImdbTable* ImdbCreateXmlTable(CImdbInstance& db, bool shared, const char* name, uint32_t length, uint32_t* error);

// The indexes that XML tables of the compiled statements keep: TOKEN and
// PATH, and the composite of PATH and VALUE (the first composite), through
// which a node is found by its path and value.
inline constexpr uint32_t kXmlPathValueIndex = 0;
void ImdbSetXmlNodeIndexes(CImdbTable* table);

// Drops a table that a statement made for itself, with its catalog rows.
void ImdbDropOwnTable(CImdbInstance& db, CImdbTable* table);

// One node row as the XQuery steps read it.
struct ImdbXmlNodeRef {
  uint8_t* row = nullptr;
  int32_t level = 0;
  int32_t token = 0;
  int32_t position = 0;
  int32_t nodeId = 0;
  bool attribute = false;
  bool hasValue = false;
  std::string_view path;
  std::string_view value;
};

// Reads the node columns of an XML table row.
ImdbXmlNodeRef ImdbReadXmlNode(uint8_t* row);

// The node rows of one XML table in chain order, with what the walks need:
// where each node's subtree ends, its parent, and the token names. It is a
// snapshot: it holds views into the rows, so it lives only while the table
// is neither changed nor dropped.
class CImdbXmlView {
 public:
  CImdbXmlView(CImdbInstance& db, CImdbTable* table);

  [[nodiscard]] CImdbTable* Table() const { return table_; }
  [[nodiscard]] size_t size() const { return nodes_.size(); }
  [[nodiscard]] const ImdbXmlNodeRef& operator[](size_t n) const { return nodes_[n]; }
  // One past the last node of the subtree of n: its attributes and every
  // deeper node that follows.
  [[nodiscard]] uint32_t End(uint32_t n) const { return end_[n]; }
  // The element that n belongs to, or -1 for a top element.
  [[nodiscard]] int32_t Parent(uint32_t n) const { return parent_[n]; }
  // Top elements (LEVEL 1), in chain order.
  [[nodiscard]] const std::vector<uint32_t>& Tops() const { return tops_; }
  // The name of a token id; empty when unknown.
  [[nodiscard]] std::string_view Name(int32_t token) const;
  // The id of a name, 0 when the table has no such token.
  [[nodiscard]] int32_t Token(std::string_view name) const;

  // Nodes whose PATH is `path` and whose VALUE is `value`, in chain order;
  // the lookup table is made on first use.
  const std::vector<uint32_t>* Lookup(std::string_view path, std::string_view value);

 private:
  CImdbTable* table_;
  std::vector<ImdbXmlNodeRef> nodes_;
  std::vector<uint32_t> end_;
  std::vector<int32_t> parent_;
  std::vector<uint32_t> tops_;
  std::vector<std::string_view> names_;
  std::unordered_map<std::string_view, int32_t> ids_;
  bool indexed_ = false;
  std::unordered_map<std::string, std::vector<uint32_t>> byPathValue_;
};

}  // namespace vexo::imdb
