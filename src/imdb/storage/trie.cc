// The ternary search trie of a store. Key bytes compare as signed; the first
// byte picks one of 127 roots, and from the second byte on a node sends a
// smaller byte to `lower`, a larger one to `higher` and an equal one down
// `equal`. A terminator (split byte 0) holds the key's value in `equal`; a
// longer key that meets it goes `lower` for bytes below 64, else `higher`.

#include <atomic>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "imdb/storage/store_base.h"

namespace vexo::imdb {
namespace {

constexpr uint32_t kNodesPerBlock = kNodeBlockBytes / sizeof(ImdbTrieNode);
constexpr uint32_t kEntriesPerBlock = kEntryBlockBytes / sizeof(ImdbIndexEntry);

// Which side of a node a key byte continues on, when it is not the node's own.
bool GoesLower(int8_t split, int8_t key) { return split != 0 ? key < split : key < 64; }

}  // namespace

bool ImdbUpperName(const char* name, uint32_t length, char* out) {
  if (!name) return false;
  if (length == 0) length = static_cast<uint32_t>(std::strlen(name));
  if (length == 0 || length >= kNameSize) return false;
  for (uint32_t i = 0; i < length; ++i) {
    const char c = name[i];
    if (c == 0) return false;
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  out[length] = 0;
  return true;
}

int CImdbStoreBase::GrowNodePool() {
  ImdbTrieRoots* roots = Roots();
  void* block = Alloc(kNodeBlockBytes);
  void* record = block ? Alloc(8) : nullptr;
  if (!record) {
    Free(block);
    return outOfMemoryCode_;
  }
  roots = Roots();
  std::memset(block, 0, kNodeBlockBytes);
  auto* nodes = static_cast<ImdbTrieNode*>(block);
  const uint32_t first = ToOffset(nodes);
  for (uint32_t i = 0; i + 1 < kNodesPerBlock; ++i) nodes[i].equal = first + (i + 1) * sizeof(ImdbTrieNode);
  nodes[kNodesPerBlock - 1].equal = roots->freeNodes;
  // The block is one of the pool's before any of its nodes can be taken, so
  // that a repair never meets a node outside the pool.
  auto* words = static_cast<uint32_t*>(record);
  words[0] = first;
  words[1] = roots->nodeBlocks;
  roots->nodeBlocks = ToOffset(record);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  roots->freeNodes = first;
  return 0;
}

int CImdbStoreBase::GrowEntryPool() {
  void* block = Alloc(kEntryBlockBytes);
  void* record = block ? Alloc(8) : nullptr;
  if (!record) {
    Free(block);
    return outOfMemoryCode_;
  }
  ImdbTrieRoots* roots = Roots();
  std::memset(block, 0, kEntryBlockBytes);
  auto* entries = static_cast<ImdbIndexEntry*>(block);
  const uint32_t first = ToOffset(entries);
  for (uint32_t i = 0; i + 1 < kEntriesPerBlock; ++i) entries[i].next = first + (i + 1) * sizeof(ImdbIndexEntry);
  entries[kEntriesPerBlock - 1].next = roots->freeEntries;
  auto* words = static_cast<uint32_t*>(record);
  words[0] = first;
  words[1] = roots->entryBlocks;
  roots->entryBlocks = ToOffset(record);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  roots->freeEntries = first;
  return 0;
}

bool CImdbStoreBase::EnsureFreeNodes(uint32_t needed) {
  uint32_t node = Roots()->freeNodes;
  for (uint32_t found = 0; found < needed; ++found) {
    if (!node) return GrowNodePool() == 0;
    node = Node(node)->equal;
  }
  return true;
}

uint32_t CImdbStoreBase::TakeNode() {
  ImdbTrieRoots* roots = Roots();
  if (!roots->freeNodes && GrowNodePool() != 0) return 0;
  roots = Roots();
  const uint32_t node = roots->freeNodes;
  ImdbTrieNode* n = Node(node);
  roots->freeNodes = n->equal;
  *n = ImdbTrieNode{};
  return node;
}

void CImdbStoreBase::ReleaseNode(uint32_t node) {
  ImdbTrieRoots* roots = Roots();
  ImdbTrieNode* n = Node(node);
  *n = ImdbTrieNode{};
  n->equal = roots->freeNodes;
  roots->freeNodes = node;
}

uint32_t CImdbStoreBase::TakeEntry() {
  if (!Roots()->freeEntries && GrowEntryPool() != 0) return 0;
  ImdbTrieRoots* roots = Roots();
  const uint32_t entry = roots->freeEntries;
  roots->freeEntries = Entry(entry)->next;
  *Entry(entry) = ImdbIndexEntry{};
  return entry;
}

void CImdbStoreBase::ReleaseEntry(uint32_t entry) {
  ImdbTrieRoots* roots = Roots();
  *Entry(entry) = ImdbIndexEntry{0, 0, roots->freeEntries};
  roots->freeEntries = entry;
}

int CImdbStoreBase::TrieInsert(const char* key, uint32_t value, uint32_t* terminator) {
  const auto first = static_cast<int8_t>(key[0]);
  if (first < 0 || first >= static_cast<int8_t>(kTrieRoots)) return 16;
  const size_t length = std::strlen(key);
  if (!EnsureFreeNodes(static_cast<uint32_t>(length) + 1)) return outOfMemoryCode_;
  uint32_t* link = &Roots()->roots[first];
  const char* s = key + 1;
  while (*link) {
    ImdbTrieNode* node = Node(*link);
    const auto k = static_cast<int8_t>(*s);
    if (k == node->splitChar) {
      if (k == 0) {
        if (terminator) *terminator = *link;
        return 10;
      }
      link = &node->equal;
      ++s;
    } else {
      link = GoesLower(node->splitChar, k) ? &node->lower : &node->higher;
    }
  }
  // Hang the rest of the key as a chain through `equal`.
  for (;;) {
    const uint32_t fresh = TakeNode();
    *link = fresh;
    ImdbTrieNode* node = Node(fresh);
    node->splitChar = static_cast<int8_t>(*s);
    if (*s == 0) {
      node->equal = value;
      if (terminator) *terminator = fresh;
      return 0;
    }
    link = &node->equal;
    ++s;
  }
}

uint32_t CImdbStoreBase::TrieFindNode(const char* key, uint32_t* terminator) const {
  const auto first = static_cast<int8_t>(key[0]);
  if (first < 0 || first >= static_cast<int8_t>(kTrieRoots) || !base_) return 0;
  uint32_t offset = Roots()->roots[first];
  const char* s = key + 1;
  while (offset) {
    const ImdbTrieNode* node = Node(offset);
    const auto k = static_cast<int8_t>(*s);
    if (k == node->splitChar) {
      if (k == 0) {
        if (terminator) *terminator = offset;
        return node->equal;
      }
      offset = node->equal;
      ++s;
    } else {
      offset = GoesLower(node->splitChar, k) ? node->lower : node->higher;
    }
  }
  return 0;
}

uint32_t CImdbStoreBase::TrieFind(const char* key) const { return TrieFindNode(key, nullptr); }

uint32_t CImdbStoreBase::TrieDelete(const char* key) {
  const auto first = static_cast<int8_t>(key[0]);
  if (first < 0 || first >= static_cast<int8_t>(kTrieRoots)) return 0;
  uint32_t* rootSlot = &Roots()->roots[first];
  uint32_t* link = rootSlot;
  uint32_t* branchLink = nullptr;  // the link that leads to the last branch node
  bool viaSide = false;
  const char* s = key + 1;
  uint32_t offset = *link;
  while (offset) {
    ImdbTrieNode* node = Node(offset);
    if (viaSide || node->lower || node->higher) branchLink = link;
    const auto k = static_cast<int8_t>(*s);
    if (k == node->splitChar) {
      if (k == 0) break;
      link = &node->equal;
      viaSide = false;
      ++s;
    } else {
      link = GoesLower(node->splitChar, k) ? &node->lower : &node->higher;
      viaSide = true;
    }
    offset = *link;
  }
  if (!offset) return 0;
  const uint32_t value = Node(offset)->equal;
  if (!branchLink) branchLink = rootSlot;
  const uint32_t branch = *branchLink;
  ImdbTrieNode* b = Node(branch);
  uint32_t replacement = 0;
  if (b->lower && b->higher) {
    uint32_t leftmost = b->higher;
    while (Node(leftmost)->lower) leftmost = Node(leftmost)->lower;
    Node(leftmost)->lower = b->lower;
    replacement = b->higher;
  } else {
    replacement = b->lower ? b->lower : b->higher;
  }
  *branchLink = replacement;
  // The chain from the branch node down to the terminator was this key's own.
  uint32_t chain = branch;
  for (;;) {
    ImdbTrieNode* node = Node(chain);
    const bool last = node->splitChar == 0;
    const uint32_t next = node->equal;
    ReleaseNode(chain);
    if (last) break;
    chain = next;
  }
  return value;
}

void CImdbStoreBase::FreeSubtree(uint32_t top, bool multiValue) {
  std::vector<uint32_t> pending{top};
  // A deletion cut off between its two link changes leaves a node reachable
  // twice; while the image is made whole each node goes once, and only nodes
  // inside the image are followed.
  std::unordered_set<uint32_t> seen;
  while (!pending.empty()) {
    const uint32_t offset = pending.back();
    pending.pop_back();
    if (!offset) continue;
    if (repairing_ && (!InRepairPool(offset, false) || !seen.insert(offset).second)) continue;
    ImdbTrieNode* node = Node(offset);
    pending.push_back(node->lower);
    pending.push_back(node->higher);
    if (node->splitChar != 0) {
      pending.push_back(node->equal);
    } else if (multiValue) {
      for (uint32_t entry = node->equal; entry;) {
        if (repairing_ && (!InRepairPool(entry, true) || !seen.insert(entry).second)) break;
        const uint32_t next = Entry(entry)->next;
        ReleaseEntry(entry);
        entry = next;
      }
    }
    ReleaseNode(offset);
  }
}

void CImdbStoreBase::TrieDeletePrefix(const char* prefix, bool multiValue) {
  const auto first = static_cast<int8_t>(prefix[0]);
  if (first < 0 || first >= static_cast<int8_t>(kTrieRoots) || prefix[1] == 0) return;
  uint32_t* rootSlot = &Roots()->roots[first];
  uint32_t* link = rootSlot;
  uint32_t* branchLink = nullptr;
  bool viaSide = false;
  const char* s = prefix + 1;
  uint32_t offset = *link;
  while (offset) {
    ImdbTrieNode* node = Node(offset);
    if (viaSide || node->lower || node->higher) branchLink = link;
    const auto k = static_cast<int8_t>(*s);
    if (k == node->splitChar) {
      if (s[1] == 0) break;  // the node of the prefix's last byte
      link = &node->equal;
      viaSide = false;
      ++s;
    } else {
      link = GoesLower(node->splitChar, k) ? &node->lower : &node->higher;
      viaSide = true;
    }
    offset = *link;
  }
  if (!offset) return;
  // The prefix's chain and the subtree below it leave the trie before their
  // nodes go back to the pool, so a deletion cut off anywhere leaves no link
  // to a node of the pool; what it had not given back yet, the repair's
  // sweep finds unreached.
  const uint32_t subtree = Node(offset)->equal;
  if (!branchLink) branchLink = rootSlot;
  const uint32_t branch = *branchLink;
  ImdbTrieNode* b = Node(branch);
  uint32_t replacement = 0;
  if (b->lower && b->higher) {
    uint32_t leftmost = b->higher;
    while (Node(leftmost)->lower) leftmost = Node(leftmost)->lower;
    Node(leftmost)->lower = b->lower;
    replacement = b->higher;
  } else {
    replacement = b->lower ? b->lower : b->higher;
  }
  *branchLink = replacement;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  FreeSubtree(subtree, multiValue);
  for (uint32_t chain = branch;;) {
    const bool end = chain == offset;
    const uint32_t next = Node(chain)->equal;
    ReleaseNode(chain);
    if (end) break;
    chain = next;
  }
}

void CImdbStoreBase::CollectValues(uint32_t top, std::vector<uint32_t>& values) const {
  // In order: lower, then the value or the equal subtree, then higher.
  struct Step {
    uint32_t node;
    bool expanded;
  };
  std::vector<Step> pending{{top, false}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    if (!step.node) continue;
    const ImdbTrieNode* node = Node(step.node);
    if (step.expanded) {
      if (node->splitChar == 0) {
        values.push_back(node->equal);
      }
      continue;
    }
    pending.push_back({node->higher, false});
    if (node->splitChar != 0) pending.push_back({node->equal, false});
    pending.push_back({step.node, true});
    pending.push_back({node->lower, false});
  }
}

uint32_t CImdbStoreBase::WalkPrefix(const char* prefix) const {
  const auto first = static_cast<int8_t>(prefix[0]);
  if (first < 0 || first >= static_cast<int8_t>(kTrieRoots)) return 0;
  uint32_t offset = Roots()->roots[first];
  const char* s = prefix + 1;
  while (offset && *s) {
    const ImdbTrieNode* node = Node(offset);
    const auto k = static_cast<int8_t>(*s);
    if (k == node->splitChar) {
      if (s[1] == 0) return node->equal;  // the subtree after the prefix
      offset = node->equal;
      ++s;
    } else {
      offset = GoesLower(node->splitChar, k) ? node->lower : node->higher;
    }
  }
  return 0;
}

CImdbTable* CImdbStoreBase::FindTableRecord(const char* upperName) const {
  return base_ ? At<CImdbTable>(TrieFind(upperName)) : nullptr;
}

int CImdbStoreBase::AddKey(const char* upperName, CImdbTable* table) { return TrieInsert(upperName, ToOffset(table)); }

void CImdbStoreBase::RemoveKey(const char* upperName) { TrieDelete(upperName); }

}  // namespace vexo::imdb
