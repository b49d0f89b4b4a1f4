// Node updates of XML tables: rename, replace and insert. Every operation
// deletes rows, links new ones at a point of the chain, and leaves LEVEL,
// TOKEN, POSITION and PATH as the node model wants them: the POSITIONs of
// the children of the parent it touched are counted again.

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/storage/instance.h"

namespace vexo::imdb::compiled {

namespace {

std::string PathOf(const uint8_t* node) {
  uint32_t length = 0;
  const char* text = CImdbEngine::GetNodePath(node, &length);
  return std::string(text, length);
}

bool InSubtree(const uint8_t* row, int32_t level) {
  const int32_t l = CImdbEngine::GetNodeLevel(row);
  return CImdbEngine::IsNodeAttribute(row) ? l >= level : l > level;
}

// t's PATH without its last component; empty for a top element.
std::string ParentPrefix(const uint8_t* t) {
  const std::string path = PathOf(t);
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(0, dot);
}

void SetPosition(uint8_t* row, int64_t position) { std::memcpy(row + kNodePositionSlot, &position, sizeof position); }

// Reads a node's VALUE into a spec.
void TakeValue(const uint8_t* node, ImdbNewNode* spec) {
  uint32_t length = 0;
  if (const char* value = CImdbEngine::GetNodeValue(node, &length)) {
    spec->value.assign(value, length);
    spec->hasValue = true;
  }
}

}  // namespace

// The byte size of a node row: its fixed part and its two text areas.
uint32_t ImdbNodeRowBytes(const uint8_t* row) {
  uint32_t end = kNodeIdSlot + 8;
  for (const uint32_t slot : {kNodePathSlot, kNodeValueSlot}) {
    const int64_t at = CImdbEngine::GetRowInt64(row, slot);
    if (at <= 0) continue;
    uint32_t length = 0;
    std::memcpy(&length, row + at, sizeof length);
    end = std::max(end, static_cast<uint32_t>(at) + CharacterAreaSize(length));
  }
  return end;
}

uint8_t* CImdbEngine::CopyRowToList(ImdbList* list, const uint8_t* row) {
  const uint32_t bytes = ImdbNodeRowBytes(row);
  auto* copy = static_cast<uint8_t*>(instance->AllocLocal(kTupleLinkBytes + bytes));
  if (!copy) {
    error = kErrorOutOfMemory;
    return nullptr;
  }
  std::memcpy(copy + kTupleLinkBytes, row, bytes);
  ImdbListInsert(list, copy, nullptr);
  return copy;
}

void CImdbEngine::FreeNodeList(ImdbList* list) {
  for (void* entry = list->first; entry;) {
    void* next = static_cast<void**>(entry)[0];
    instance->FreeLocal(entry);
    entry = next;
  }
  *list = {nullptr, nullptr, 0};
}

uint8_t* CImdbEngine::FindParentNode(CImdbTable* table, uint8_t* node) {
  const int32_t level = GetNodeLevel(node);
  if (level <= 1) return nullptr;
  for (uint8_t* row = instance->PrevRow(table, node); row; row = instance->PrevRow(table, row))
    if (!IsNodeAttribute(row) && GetNodeLevel(row) == level - 1) return row;
  return nullptr;
}

void CImdbEngine::RenumberChildren(CImdbTable* table, uint8_t* parent) {
  if (deferRenumber) {
    renumberLater.emplace_back(table, parent);
    return;
  }
  std::unordered_map<int32_t, int64_t> seen;
  if (!parent) {
    for (uint8_t* row = instance->FirstRow(table); row; row = instance->NextRow(table, row))
      if (GetNodeLevel(row) == 1 && !IsNodeAttribute(row)) SetPosition(row, ++seen[GetNodeToken(row)]);
    return;
  }
  const int32_t level = GetNodeLevel(parent);
  for (uint8_t* row = instance->NextRow(table, parent); row && InSubtree(row, level);
       row = instance->NextRow(table, row))
    if (GetNodeLevel(row) == level + 1 && !IsNodeAttribute(row)) SetPosition(row, ++seen[GetNodeToken(row)]);
}

namespace {

// The last row of t's subtree, or t itself.
uint8_t* SubtreeEnd(CImdbEngine& e, CImdbTable* table, uint8_t* t) {
  const int32_t level = CImdbEngine::GetNodeLevel(t);
  uint8_t* end = t;
  for (uint8_t* row = e.instance->NextRow(table, t); row && InSubtree(row, level);
       row = e.instance->NextRow(table, row))
    end = row;
  return end;
}

// Deletes t's content up to and with `end`, leaving its attributes.
void DeleteContentUpTo(CImdbEngine& e, CImdbTable* table, uint8_t* t, uint8_t* end) {
  const int32_t level = CImdbEngine::GetNodeLevel(t);
  std::vector<uint8_t*> doomed;
  if (end != t) {
    for (uint8_t* row = e.instance->NextRow(table, t); row; row = e.instance->NextRow(table, row)) {
      if (!(CImdbEngine::IsNodeAttribute(row) && CImdbEngine::GetNodeLevel(row) == level)) doomed.push_back(row);
      if (row == end) break;
    }
  }
  for (auto row = doomed.rbegin(); row != doomed.rend(); ++row) e.instance->DeleteRow(table, *row);
}

// Deletes t with its subtree and answers the row before it.
uint8_t* DeleteNode(CImdbEngine& e, CImdbTable* table, uint8_t* t) {
  uint8_t* before = e.instance->PrevRow(table, t);
  const int32_t level = CImdbEngine::GetNodeLevel(t);
  std::vector<uint8_t*> doomed{t};
  for (uint8_t* row = e.instance->NextRow(table, t); row && InSubtree(row, level);
       row = e.instance->NextRow(table, row))
    doomed.push_back(row);
  // The node itself goes last: a cut in between leaves it heading what is
  // left of its subtree.
  for (auto row = doomed.rbegin(); row != doomed.rend(); ++row) e.instance->DeleteRow(table, *row);
  return before;
}

// Links the nodes after `after` in order. Top nodes get LEVEL `topLevel` and
// the PATH `prefix`.k (k alone for an empty prefix); deeper ones extend the
// PATH of the element above them. The last row linked, or null with `error`.
uint8_t* LinkNodes(CImdbEngine& e, CImdbTable* table, uint8_t* after, const std::string& prefix, int64_t topLevel,
                   const std::vector<ImdbNewNode>& nodes, const uint8_t* replaces = nullptr) {
  std::vector<std::string> pathAt;
  for (const ImdbNewNode& spec : nodes) {
    const std::string k = std::to_string(spec.token);
    std::string path;
    if (spec.attribute && spec.depth < static_cast<int32_t>(pathAt.size())) {
      path = pathAt[static_cast<size_t>(spec.depth)] + ".@" + k;
    } else {
      const std::string& base = spec.depth == 0 ? prefix : pathAt[static_cast<size_t>(spec.depth - 1)];
      path = base.empty() ? k : base + "." + k;
      pathAt.resize(static_cast<size_t>(spec.depth) + 1);
      pathAt[static_cast<size_t>(spec.depth)] = path;
    }
    ImdbXmlNode node;
    node.level = topLevel + spec.depth;
    node.token = spec.token;
    node.position = spec.attribute ? 0 : spec.position;
    node.path = path.c_str();
    node.pathLength = static_cast<uint32_t>(path.size());
    if (spec.hasValue && !spec.value.empty()) {
      node.value = spec.value.data();
      node.valueLength = static_cast<uint32_t>(spec.value.size());
    }
    node.attribute = spec.attribute;
    node.nodeId = spec.nodeId;
    uint32_t code = 0;
    uint8_t* row = e.instance->NewXmlNode(table, node, &code);
    if (!row) {
      e.error = code ? code : kErrorOutOfMemory;
      return nullptr;
    }
    if (replaces) {
      // A cut before `replaces` has gone is finished by the repair.
      e.instance->StoreOf(table).BeginReplacingSubtree(row, replaces);
      replaces = nullptr;
    }
    e.instance->InsertRowAfter(table, after, row);
    after = row;
  }
  return after;
}

// The nodes of a fragment list, in T's own ids already.
std::vector<ImdbNewNode> FragmentNodes(const ImdbList* list) {
  std::vector<ImdbNewNode> nodes;
  for (void* entry = list->first; entry; entry = static_cast<void**>(entry)[0]) {
    const uint8_t* row = static_cast<const uint8_t*>(entry) + kTupleLinkBytes;
    ImdbNewNode spec;
    spec.depth = CImdbEngine::GetNodeLevel(row) - 1;
    spec.token = static_cast<uint32_t>(CImdbEngine::GetNodeToken(row));
    spec.attribute = CImdbEngine::IsNodeAttribute(row) != 0;
    spec.position = CImdbEngine::GetNodePosition(row);
    TakeValue(row, &spec);
    nodes.push_back(std::move(spec));
  }
  return nodes;
}

}  // namespace

// Copies top source nodes of S with their subtrees, their names carried
// over by text into T's dictionary. Every listed node is copied, also when
// it is S's last row. False with `error`.
bool CImdbEngine::CopySourceNodes(CImdbTable* target, CImdbTable* source, const std::vector<uint8_t*>& tops,
                                  std::vector<ImdbNewNode>* out, uint32_t* lastToken) {
  const char** names = GetTokenArray(source);
  if (!names) return false;
  const int32_t highest = GetNodeToken(instance->FirstRow(source));
  auto tokenIn = [&](int32_t id) -> uint32_t {
    const char* name = id >= 1 && id <= highest && names[id - 1] ? names[id - 1] : "";
    return instance->AddToken(target, name);
  };
  for (uint8_t* s : tops) {
    const int32_t ls = GetNodeLevel(s);
    ImdbNewNode top;
    top.depth = 0;
    top.token = tokenIn(GetNodeToken(s));
    if (top.token == 0) {
      error = instance->error ? instance->error : kErrorOutOfMemory;
      return false;
    }
    // A top source node that is an attribute becomes an element.
    top.attribute = false;
    TakeValue(s, &top);
    *lastToken = top.token;
    out->push_back(std::move(top));
    if (IsNodeAttribute(s)) continue;
    for (uint8_t* row = instance->NextRow(source, s); row && InSubtree(row, ls); row = instance->NextRow(source, row)) {
      ImdbNewNode spec;
      spec.depth = GetNodeLevel(row) - ls;
      spec.token = tokenIn(GetNodeToken(row));
      if (spec.token == 0) {
        error = instance->error ? instance->error : kErrorOutOfMemory;
        return false;
      }
      spec.attribute = IsNodeAttribute(row) != 0;
      spec.position = GetNodePosition(row);
      TakeValue(row, &spec);
      out->push_back(std::move(spec));
    }
  }
  return true;
}

void CImdbEngine::RenameNode(CImdbTable* table, uint8_t* t, uint32_t tokenId) {
  const std::string old = PathOf(t);
  size_t cut = old.find_last_of(".@");
  cut = cut == std::string::npos ? 0 : cut + 1;
  const std::string renamed = old.substr(0, cut) + std::to_string(tokenId);
  const int32_t level = GetNodeLevel(t);
  const bool attribute = IsNodeAttribute(t) != 0;
  // Each row is built again, so that a longer PATH has room.
  auto rebuild = [&](uint8_t* row, int64_t token, const std::string& path) -> uint8_t* {
    ImdbXmlNode node;
    node.level = GetNodeLevel(row);
    node.token = token;
    node.position = GetNodePosition(row);
    node.path = path.c_str();
    node.pathLength = static_cast<uint32_t>(path.size());
    uint32_t length = 0;
    node.value = GetNodeValue(row, &length);
    node.valueLength = length;
    node.attribute = IsNodeAttribute(row) != 0;
    node.nodeId = GetNodeId(row);
    uint32_t code = 0;
    uint8_t* fresh = instance->NewXmlNode(table, node, &code);
    if (!fresh) {
      error = code ? code : kErrorOutOfMemory;
      return nullptr;
    }
    instance->InsertRowAfter(table, row, fresh);
    instance->DeleteRow(table, row);
    return fresh;
  };
  std::vector<uint8_t*> below;
  if (!attribute)
    for (uint8_t* row = instance->NextRow(table, t); row && InSubtree(row, level); row = instance->NextRow(table, row))
      below.push_back(row);
  uint8_t* renamedRow = rebuild(t, tokenId, renamed);
  if (!renamedRow) return;
  for (uint8_t* row : below) {
    const std::string path = PathOf(row);
    if (!rebuild(row, GetNodeToken(row), renamed + path.substr(old.size()))) return;
  }
  if (!attribute) RenumberChildren(table, FindParentNode(table, renamedRow));
}

namespace {

enum class Place { kContent, kNode, kInto, kBefore, kAfter };

}  // namespace

// The shared body of the fragment and copy operations: removal, insertion
// point, PATH prefix and top LEVEL by the place, then the new rows, then the
// POSITIONs of the children of the parent that changed.
void CImdbEngine::PlaceNodes(CImdbTable* table, uint8_t* t, int place, std::vector<ImdbNewNode>& nodes) {
  const int32_t level = GetNodeLevel(t);
  const std::string path = PathOf(t);
  const std::string parentPrefix = ParentPrefix(t);
  uint8_t* parent = FindParentNode(table, t);
  uint8_t* point = nullptr;
  std::string prefix;
  int64_t topLevel = level;
  switch (static_cast<Place>(place)) {
    case Place::kContent: {
      // The new content goes in after the old, which goes once it is all in,
      // so that a lack of room leaves the old content: what was linked of
      // the new goes again.
      uint8_t* end = SubtreeEnd(*this, table, t);
      if (!nodes.empty() && !LinkNodes(*this, table, end, path, level + 1, nodes)) {
        for (uint8_t* row = instance->NextRow(table, end); row && InSubtree(row, level);) {
          uint8_t* next = instance->NextRow(table, row);
          instance->DeleteRow(table, row);
          row = next;
        }
        return;
      }
      DeleteContentUpTo(*this, table, t, end);
      RenumberChildren(table, t);
      return;
    }
    case Place::kNode: {
      // The first new node keeps t's identity. The new nodes go in before
      // t goes, so that a lack of room leaves t as it was: what was linked
      // of them goes again.
      if (!nodes.empty()) nodes.front().nodeId = GetNodeId(t);
      point = instance->PrevRow(table, t);
      if (!nodes.empty() && !LinkNodes(*this, table, point, parentPrefix, topLevel, nodes, t)) {
        for (uint8_t* row = point ? instance->NextRow(table, point) : instance->FirstRow(table); row && row != t;) {
          uint8_t* next = instance->NextRow(table, row);
          instance->DeleteRow(table, row);
          row = next;
        }
        return;
      }
      uint8_t* first = point ? instance->NextRow(table, point) : instance->FirstRow(table);
      DeleteNode(*this, table, t);
      if (!nodes.empty()) instance->StoreOf(table).EndReplacing(first);
      RenumberChildren(table, parent);
      return;
    }
    case Place::kInto:
      point = SubtreeEnd(*this, table, t);
      prefix = path;
      topLevel = level + 1;
      parent = t;
      break;
    case Place::kBefore:
      point = instance->PrevRow(table, t);
      prefix = parentPrefix;
      break;
    case Place::kAfter:
      point = SubtreeEnd(*this, table, t);
      prefix = parentPrefix;
      break;
  }
  if (!nodes.empty() && !LinkNodes(*this, table, point, prefix, topLevel, nodes)) return;
  RenumberChildren(table, parent);
}

void CImdbEngine::ReplaceContentWithFragment(ImdbList* list, CImdbTable* table, uint8_t* t) {
  std::vector<ImdbNewNode> nodes = FragmentNodes(list);
  PlaceNodes(table, t, static_cast<int>(Place::kContent), nodes);
}
void CImdbEngine::ReplaceNodeWithFragment(ImdbList* list, CImdbTable* table, uint8_t* t) {
  std::vector<ImdbNewNode> nodes = FragmentNodes(list);
  PlaceNodes(table, t, static_cast<int>(Place::kNode), nodes);
}
void CImdbEngine::InsertFragmentInto(ImdbList* list, CImdbTable* table, uint8_t* t) {
  std::vector<ImdbNewNode> nodes = FragmentNodes(list);
  PlaceNodes(table, t, static_cast<int>(Place::kInto), nodes);
}
void CImdbEngine::InsertFragmentBefore(ImdbList* list, CImdbTable* table, uint8_t* t) {
  std::vector<ImdbNewNode> nodes = FragmentNodes(list);
  PlaceNodes(table, t, static_cast<int>(Place::kBefore), nodes);
}
void CImdbEngine::InsertFragmentAfter(ImdbList* list, CImdbTable* table, uint8_t* t) {
  std::vector<ImdbNewNode> nodes = FragmentNodes(list);
  PlaceNodes(table, t, static_cast<int>(Place::kAfter), nodes);
}

namespace {

std::vector<uint8_t*> LevelBufferNodes(const CImdbEngine& e) {
  std::vector<uint8_t*> nodes;
  const ImdbLevelBuffer& level = e.levels[1];
  for (uint32_t i = 0; i < level.count; ++i) nodes.push_back(reinterpret_cast<uint8_t*>(level.items[i]));
  return nodes;
}

// The top source nodes that the rows of R refer to, from `firstRef` on,
// up to the end of R or a reference 0.
std::vector<uint8_t*> ReferencedNodes(CImdbEngine& e, CImdbTable* refs, uint8_t* firstRef) {
  std::vector<uint8_t*> nodes;
  const uint32_t slot = refs->slotOffset[0];
  for (uint8_t* row = firstRef; row; row = e.instance->NextRow(refs, row)) {
    const auto reference = static_cast<uintptr_t>(CImdbEngine::GetRowInt64(row, slot));
    if (reference == 0) break;
    auto* node = reinterpret_cast<uint8_t*>(reference);
    if (!CImdbEngine::IsTableTop(node)) nodes.push_back(node);  // a table's top is no node
  }
  return nodes;
}

}  // namespace

void CImdbEngine::CopyNodes(CImdbTable* target, CImdbTable* source, uint8_t* t, int place,
                            const std::vector<uint8_t*>& tops, uint32_t* tokenOut) {
  if (tops.empty()) {
    // Nothing to insert; a replacement still removes.
    if (place == static_cast<int>(Place::kInto) || place == static_cast<int>(Place::kBefore) ||
        place == static_cast<int>(Place::kAfter))
      return;
  }
  std::vector<ImdbNewNode> nodes;
  uint32_t last = 0;
  if (!tops.empty() && !CopySourceNodes(target, source, tops, &nodes, &last)) return;
  PlaceNodes(target, t, place, nodes);
  if (tokenOut && last) *tokenOut = last;
}

void CImdbEngine::ReplaceNodeContent(CImdbTable* target, CImdbTable* source, uint8_t* t) {
  CopyNodes(target, source, t, static_cast<int>(Place::kContent), LevelBufferNodes(*this), nullptr);
}
void CImdbEngine::ReplaceNode(CImdbTable* target, CImdbTable* source, uint8_t* t, uint32_t* tokenOut) {
  CopyNodes(target, source, t, static_cast<int>(Place::kNode), LevelBufferNodes(*this), tokenOut);
}
void CImdbEngine::InsertNodesInto(CImdbTable* target, CImdbTable* source, uint8_t* t) {
  CopyNodes(target, source, t, static_cast<int>(Place::kInto), LevelBufferNodes(*this), nullptr);
}
void CImdbEngine::InsertNodesBefore(CImdbTable* target, CImdbTable* source, uint8_t* t, uint32_t* tokenOut) {
  CopyNodes(target, source, t, static_cast<int>(Place::kBefore), LevelBufferNodes(*this), tokenOut);
}
void CImdbEngine::InsertNodesAfter(CImdbTable* target, CImdbTable* source, uint8_t* t, uint32_t* tokenOut) {
  CopyNodes(target, source, t, static_cast<int>(Place::kAfter), LevelBufferNodes(*this), tokenOut);
}
void CImdbEngine::ReplaceNodeContentFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t,
                                             uint8_t* firstRef) {
  CopyNodes(target, source, t, static_cast<int>(Place::kContent), ReferencedNodes(*this, refs, firstRef), nullptr);
}
void CImdbEngine::ReplaceNodeFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t,
                                      uint8_t* firstRef, uint32_t* tokenOut) {
  CopyNodes(target, source, t, static_cast<int>(Place::kNode), ReferencedNodes(*this, refs, firstRef), tokenOut);
}
void CImdbEngine::InsertNodesIntoFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t,
                                          uint8_t* firstRef) {
  CopyNodes(target, source, t, static_cast<int>(Place::kInto), ReferencedNodes(*this, refs, firstRef), nullptr);
}
void CImdbEngine::InsertNodesBeforeFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t,
                                            uint8_t* firstRef, uint32_t* tokenOut) {
  CopyNodes(target, source, t, static_cast<int>(Place::kBefore), ReferencedNodes(*this, refs, firstRef), tokenOut);
}
void CImdbEngine::InsertNodesAfterFromRefs(CImdbTable* target, CImdbTable* refs, CImdbTable* source, uint8_t* t,
                                           uint8_t* firstRef, uint32_t* tokenOut) {
  CopyNodes(target, source, t, static_cast<int>(Place::kAfter), ReferencedNodes(*this, refs, firstRef), tokenOut);
}

}  // namespace vexo::imdb::compiled
