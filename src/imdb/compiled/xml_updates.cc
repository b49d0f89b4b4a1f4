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
  } else {
    const int32_t level = GetNodeLevel(parent);
    for (uint8_t* row = instance->NextRow(table, parent); row && InSubtree(row, level);
         row = instance->NextRow(table, row))
      if (GetNodeLevel(row) == level + 1 && !IsNodeAttribute(row)) SetPosition(row, ++seen[GetNodeToken(row)]);
  }
  instance->StoreOf(table).EndRenumber(table, parent);
}

namespace {

// The last row of t's subtree, or t itself (an attribute has none).
uint8_t* SubtreeEnd(CImdbEngine& e, CImdbTable* table, uint8_t* t) {
  const int32_t level = CImdbEngine::GetNodeLevel(t);
  uint8_t* end = t;
  if (CImdbEngine::IsNodeAttribute(t)) return end;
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

// Deletes t with its subtree, the nodes below first, and counts the
// children of `parent` again unless t is an attribute. The record of the
// deletion comes first, so that a repair finishes a cut one.
void DeleteNode(CImdbEngine& e, CImdbTable* table, uint8_t* t, uint8_t* parent) {
  const int32_t level = CImdbEngine::GetNodeLevel(t);
  const bool attribute = CImdbEngine::IsNodeAttribute(t) != 0;
  std::vector<uint8_t*> doomed{t};
  // The rows after an attribute are its element's, not its own.
  for (uint8_t* row = attribute ? nullptr : e.instance->NextRow(table, t); row && InSubtree(row, level);
       row = e.instance->NextRow(table, row))
    doomed.push_back(row);
  CImdbStoreBase& store = e.instance->StoreOf(table);
  if (doomed.size() > 1) store.BeginDeletingNode(table, t, false);
  if (!attribute) store.BeginRenumber(table, parent);
  for (auto row = doomed.rbegin(); row != doomed.rend(); ++row) e.instance->DeleteRow(table, *row);
  if (!attribute) e.RenumberChildren(table, parent);
}

// Links the nodes after `after` in order as one run (kRowNewNode), the
// first taking the place or the content of `old` when given. Top nodes get
// LEVEL `topLevel` and the PATH `prefix`.k (k alone for an empty prefix);
// deeper ones extend the PATH of the element above them. Answers the first
// row linked; when a node cannot be built, what was linked of them goes
// again, and the answer is null with `error`.
uint8_t* LinkNodes(CImdbEngine& e, CImdbTable* table, uint8_t* after, const std::string& prefix, int64_t topLevel,
                   const std::vector<ImdbNewNode>& nodes, const uint8_t* old = nullptr,
                   uint32_t takes = kRowNodesTakePlace) {
  CImdbStoreBase& store = e.instance->StoreOf(table);
  std::vector<uint8_t*> linked;
  std::vector<std::string> pathAt;
  for (const ImdbNewNode& spec : nodes) {
    const std::string k = std::to_string(spec.token);
    std::string path;
    if (!spec.path.empty()) {
      path = spec.path;
      if (!spec.attribute) {
        pathAt.resize(static_cast<size_t>(spec.depth) + 1);
        pathAt[static_cast<size_t>(spec.depth)] = path;
      }
    } else if (spec.attribute && spec.depth < static_cast<int32_t>(pathAt.size())) {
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
      for (auto gone = linked.rbegin(); gone != linked.rend(); ++gone) e.instance->DeleteRow(table, *gone);
      return nullptr;
    }
    store.BeginNewNode(table, row, linked.empty(), old, takes);
    e.instance->InsertRowAfter(table, after, row);
    linked.push_back(row);
    after = row;
  }
  return linked.empty() ? nullptr : linked.front();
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
  // Each row is built again, so that a longer PATH has room.
  const auto spec = [&](const uint8_t* row, uint32_t token, const std::string& path) {
    ImdbNewNode node;
    node.depth = GetNodeLevel(row) - level;
    node.token = token;
    node.attribute = IsNodeAttribute(row) != 0;
    node.position = GetNodePosition(row);
    node.nodeId = GetNodeId(row);
    node.path = path;
    TakeValue(row, &node);
    return node;
  };
  CImdbStoreBase& store = instance->StoreOf(table);
  if (IsNodeAttribute(t)) {
    const ImdbNewNode node = spec(t, tokenId, renamed);
    ImdbXmlNode row;
    row.level = level;
    row.token = tokenId;
    row.position = node.position;
    row.path = node.path.c_str();
    row.pathLength = static_cast<uint32_t>(node.path.size());
    if (node.hasValue && !node.value.empty()) {
      row.value = node.value.data();
      row.valueLength = static_cast<uint32_t>(node.value.size());
    }
    row.attribute = true;
    row.nodeId = node.nodeId;
    uint32_t code = 0;
    uint8_t* fresh = instance->NewXmlNode(table, row, &code);
    if (!fresh) {
      error = code ? code : kErrorOutOfMemory;
      return;
    }
    store.BeginReplacing(fresh, t);
    instance->InsertRowAfter(table, t, fresh);
    instance->DeleteRow(table, t);
    store.EndReplacing(fresh);
    return;
  }
  // The renamed copy of t's subtree goes in front of it as one run, and the
  // old rows go once all of it is in.
  std::vector<ImdbNewNode> nodes{spec(t, tokenId, renamed)};
  for (uint8_t* row = instance->NextRow(table, t); row && InSubtree(row, level); row = instance->NextRow(table, row))
    nodes.push_back(spec(row, static_cast<uint32_t>(GetNodeToken(row)),
                         renamed + PathOf(row).substr(std::min(old.size(), PathOf(row).size()))));
  uint8_t* parent = FindParentNode(table, t);
  uint8_t* head = LinkNodes(*this, table, instance->PrevRow(table, t), std::string(), level, nodes, t);
  if (!head) return;
  store.NodesIn(table, head);
  DeleteNode(*this, table, t, parent);
  store.EndNewNodes(head);
}

namespace {

enum class Place { kContent, kNode, kInto, kBefore, kAfter };

}  // namespace

// The shared body of the fragment and copy operations: removal, insertion
// point, PATH prefix and top LEVEL by the place, then the new rows, then the
// POSITIONs of the children of the parent that changed.
void CImdbEngine::PlaceNodes(CImdbTable* table, uint8_t* t, int place, std::vector<ImdbNewNode>& nodes) {
  const int32_t level = GetNodeLevel(t);
  const auto where = static_cast<Place>(place);
  const bool inside = where == Place::kContent || where == Place::kInto;
  const bool replaces = where == Place::kContent || where == Place::kNode;
  // The element whose children change, and where the new nodes go: before
  // t, or after its subtree.
  uint8_t* renumbered = inside ? t : FindParentNode(table, t);
  uint8_t* end = SubtreeEnd(*this, table, t);
  uint8_t* point = where == Place::kNode || where == Place::kBefore ? instance->PrevRow(table, t) : end;
  const std::string prefix = inside ? PathOf(t) : ParentPrefix(t);
  const int64_t topLevel = inside ? level + 1 : level;
  CImdbStoreBase& store = instance->StoreOf(table);
  if (nodes.empty()) {
    if (where == Place::kNode) {
      DeleteNode(*this, table, t, renumbered);
    } else if (where == Place::kContent && end != t) {
      store.BeginDeletingNode(table, t, true);
      DeleteContentUpTo(*this, table, t, end);
      store.EndDeletingContent(t);
      RenumberChildren(table, t);
    }
    return;
  }
  // The first new node of a replaced node keeps its identity.
  if (where == Place::kNode) nodes.front().nodeId = GetNodeId(t);
  // The new nodes go in as one run before anything goes, so that a lack of
  // room or a cut leaves t as it was; once all are in, what they replace
  // goes.
  uint8_t* head = LinkNodes(*this, table, point, prefix, topLevel, nodes, replaces ? t : nullptr,
                            where == Place::kContent ? kRowNodesTakeContent : kRowNodesTakePlace);
  if (!head) return;
  store.NodesIn(table, head);
  if (where == Place::kNode) {
    DeleteNode(*this, table, t, renumbered);
  } else {
    store.BeginRenumber(table, renumbered);
    if (where == Place::kContent) DeleteContentUpTo(*this, table, t, end);
    RenumberChildren(table, renumbered);
  }
  store.EndNewNodes(head);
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
