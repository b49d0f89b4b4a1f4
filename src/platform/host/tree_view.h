#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/host/host_object.h"
#include "platform/host/subject.h"
#include "platform/host/widget.h"

namespace vexo::host {

class CNodeStore;
class NodeID;

// A node of a tree view: a record that a node store keeps, named by value
// handles (NodeID) that the host copies and compares. A store's records live
// as long as a handle to any of them does.
class CNodeIDBase {
 public:
  CNodeIDBase() = default;
  // A copy is a record of no store until a store adopts it.
  CNodeIDBase(const CNodeIDBase& /*other*/) {}
  CNodeIDBase& operator=(const CNodeIDBase& /*other*/) { return *this; }
  virtual ~CNodeIDBase() = default;
  [[nodiscard]] virtual uint32_t GetNodeType() const = 0;
  // 0 when both name the same node.
  [[nodiscard]] virtual int32_t Compare(const CNodeIDBase* other) const = 0;
  [[nodiscard]] virtual std::string GetDescription() const = 0;
  // Equal for nodes that compare as the same; kinds of nodes that are kept in
  // large numbers give a finer value.
  [[nodiscard]] virtual size_t Hash() const { return GetNodeType(); }
  // A copy of the identity: one more handle to the same record.
  [[nodiscard]] NodeID Clone() const;
  [[nodiscard]] CNodeStore* GetStore() const { return store_; }

 private:
  friend class CNodeStore;
  friend class CNodeFlags;
  CNodeStore* store_ = nullptr;
  // Where this record's entry in a table of node flags was last found (its
  // index + 1): a table checks it before it searches. Copies start without.
  mutable uint32_t flags_hint_ = 0;
};

// What keeps node records: one node, or a whole generation of a tree whose
// nodes are made side by side and freed at once. It is counted by the
// handles to its records and deletes itself with the last; trees live on
// the host's one user-interface thread, so the count takes no lock.
class CNodeStore {
 public:
  CNodeStore() = default;
  CNodeStore(const CNodeStore&) = delete;
  CNodeStore& operator=(const CNodeStore&) = delete;
  virtual ~CNodeStore() = default;

 protected:
  // Makes the record one of this store's.
  void Adopt(CNodeIDBase& node) { node.store_ = this; }

 private:
  friend class NodeID;
  void Retain() { ++uses_; }
  void Release() {
    if (--uses_ == 0) delete this;
  }
  size_t uses_ = 0;
};

// A handle to a node record: copied by value, with no allocation.
class NodeID {
 public:
  NodeID() = default;
  NodeID(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): the invalid node
  // A handle to a record of a store; a record of no store gives the invalid
  // node.
  explicit NodeID(const CNodeIDBase* node)
      : node_(node == nullptr || node->GetStore() == nullptr ? nullptr : node),
        store_(node_ == nullptr ? nullptr : node_->GetStore()) {
    if (store_ != nullptr) store_->Retain();
  }
  NodeID(const NodeID& other) : node_(other.node_), store_(other.store_) {
    if (store_ != nullptr) store_->Retain();
  }
  NodeID(NodeID&& other) noexcept : node_(other.node_), store_(other.store_) {
    other.node_ = nullptr;
    other.store_ = nullptr;
  }
  NodeID& operator=(NodeID other) noexcept {
    std::swap(node_, other.node_);
    std::swap(store_, other.store_);
    return *this;
  }
  ~NodeID() {
    if (store_ != nullptr) store_->Release();
  }

  [[nodiscard]] const CNodeIDBase* get() const { return node_; }
  const CNodeIDBase* operator->() const { return node_; }
  const CNodeIDBase& operator*() const { return *node_; }
  explicit operator bool() const { return node_ != nullptr; }
  friend bool operator==(const NodeID& node, std::nullptr_t) { return node.node_ == nullptr; }

 private:
  const CNodeIDBase* node_ = nullptr;
  CNodeStore* store_ = nullptr;
};

inline NodeID CNodeIDBase::Clone() const { return NodeID(this); }

// A store of one node, for kinds of nodes that are made one at a time.
template <class Node>
class CSingleNodeStore final : public CNodeStore {
 public:
  template <class... Args>
  explicit CSingleNodeStore(Args&&... args) : node_(std::forward<Args>(args)...) {
    Adopt(node_);
  }
  [[nodiscard]] const Node& node() const { return node_; }

 private:
  Node node_;
};

// A new node in a store of its own.
template <class Node, class... Args>
[[nodiscard]] NodeID MakeNode(Args&&... args) {
  auto* store = new CSingleNodeStore<Node>(std::forward<Args>(args)...);
  return NodeID(&store->node());
}

[[nodiscard]] bool SameNode(const CNodeIDBase* first, const CNodeIDBase* second);
// Orders nodes by type, then by their own comparison.
struct NodeOrder {
  using is_transparent = void;
  bool operator()(const CNodeIDBase* first, const CNodeIDBase* second) const;
  bool operator()(const NodeID& first, const NodeID& second) const { return (*this)(first.get(), second.get()); }
  bool operator()(const NodeID& first, const CNodeIDBase* second) const { return (*this)(first.get(), second); }
  bool operator()(const CNodeIDBase* first, const NodeID& second) const { return (*this)(first, second.get()); }
};
// Hashes and matches nodes as SameNode does, for unordered sets and maps.
struct NodeHash {
  using is_transparent = void;
  size_t operator()(const CNodeIDBase* node) const { return node == nullptr ? 0 : node->Hash(); }
  size_t operator()(const NodeID& node) const { return (*this)(node.get()); }
};
struct NodeEqual {
  using is_transparent = void;
  bool operator()(const CNodeIDBase* first, const CNodeIDBase* second) const { return SameNode(first, second); }
  bool operator()(const NodeID& first, const NodeID& second) const { return SameNode(first.get(), second.get()); }
  bool operator()(const NodeID& first, const CNodeIDBase* second) const { return SameNode(first.get(), second); }
  bool operator()(const CNodeIDBase* first, const NodeID& second) const { return SameNode(first, second.get()); }
};
using NodeSet = std::unordered_set<NodeID, NodeHash, NodeEqual>;

// Flags of nodes: entries side by side, found by their hash in an open table
// of slots, so an entry costs no allocation of its own.
class CNodeFlags {
 public:
  struct Entry {
    NodeID node;
    size_t hash = 0;
    uint8_t flags = 0;
    int32_t rows = -1;  // rows shown below the node, while one layout counts them
  };

  // The node's entry; null when it has none.
  [[nodiscard]] Entry* Find(const CNodeIDBase* node);
  [[nodiscard]] const Entry* Find(const CNodeIDBase* node) const;
  // The index of the node's entry, made with no flags when it has none.
  size_t Insert(const NodeID& node);
  // Room for count entries in all, so that inserting that many rehashes once.
  void Reserve(size_t count);
  [[nodiscard]] Entry& At(size_t index) { return entries_[index]; }
  [[nodiscard]] size_t Size() const { return entries_.size(); }
  // Drops the entries whose flags are 0.
  void DropEmpty();
  void Clear();

 private:
  [[nodiscard]] size_t Slot(const CNodeIDBase* node, size_t hash) const;
  void Rehash(size_t slots);
  // A slot holds the entry's index + 1 (0 is free) and the upper half of
  // its hash, so that a search passes other entries without reading them.
  static uint32_t TagOf(size_t hash) { return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32); }
  static uint64_t SlotValue(size_t index, size_t hash) {
    return (uint64_t{TagOf(hash)} << 32) | static_cast<uint32_t>(index + 1);
  }
  static uint32_t EntryOf(uint64_t slot) { return static_cast<uint32_t>(slot); }

  std::vector<Entry> entries_;
  std::vector<uint64_t> slots_;
};

// Interface 0x673.
class CTreeViewHierarchyAdapter : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  [[nodiscard]] virtual NodeID GetRoot() const = 0;
  // Null for the root.
  [[nodiscard]] virtual NodeID GetParentOf(const CNodeIDBase* node) const = 0;
  [[nodiscard]] virtual int32_t CountChildrenOf(const CNodeIDBase* node) const = 0;
  [[nodiscard]] virtual NodeID GetChildOf(const CNodeIDBase* node, int32_t n) const = 0;
  [[nodiscard]] virtual int32_t IndexOfChild(const CNodeIDBase* parent, const CNodeIDBase* child) const = 0;
  [[nodiscard]] virtual NodeID GetGenericNode() const = 0;
};

// Interface 0x672: makes and fills the row widgets.
class CTreeViewWidgetMgr : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  [[nodiscard]] virtual std::unique_ptr<CWidget> CreateWidgetForNode(const CNodeIDBase* node) = 0;
  [[nodiscard]] virtual WidgetID GetWidgetTypeForNode(const CNodeIDBase* node) const = 0;
  // The base gives the row its node's description as text.
  virtual bool ApplyNodeIDToWidget(const CNodeIDBase* node, CWidget* widget, int32_t message = 0);
  [[nodiscard]] virtual double GetIndent(const CNodeIDBase* node) const {
    (void)node;
    return 0.0;
  }
};

// Interface 0x66B: the host's tree machinery. Rows are laid out from the top
// in a window of the tree's height; row widgets are reused as the window
// moves, and only the nodes in the window are asked of the adapter.
class CTreeViewMgr : public CHostInterface {
 public:
  static constexpr int32_t kRowHeight = 20;

  using CHostInterface::CHostInterface;

  virtual void ExpandNode(const CNodeIDBase* node);
  virtual void CollapseNode(const CNodeIDBase* node);
  // Expands every node and lays out once.
  void ExpandNodes(const std::vector<NodeID>& nodes);
  [[nodiscard]] bool IsExpanded(const CNodeIDBase* node) const;
  virtual bool Search(const std::string& text);
  void SelectNode(const CNodeIDBase* node, bool add = false);
  void DeselectAll();
  [[nodiscard]] bool IsSelected(const CNodeIDBase* node) const;
  [[nodiscard]] const std::vector<NodeID>& GetSelection() const { return selection_; }
  // Refills the node's row, when it is in the window; counted with the row,
  // from its layout on.
  virtual void NodeChanged(const CNodeIDBase* node);
  // How often the node's row was refilled; 0 when it is out of the window.
  [[nodiscard]] int32_t GetNodeChangedCount(const CNodeIDBase* node) const;
  // Drops rows, expansion and selection and lays out again from the root.
  virtual void ChangeRoot();
  // Drops rows, expansion and selection without asking the adapter.
  virtual void ClearTree();
  void ScrollTo(int32_t first_row);

  struct Row {
    NodeID node;
    int32_t depth = 0;
    CWidget* widget = nullptr;
    size_t hash = 0;      // of the node, so a changed node is matched to its row at once
    int32_t changed = 0;  // refills since the row was laid out
  };
  [[nodiscard]] const std::vector<Row>& GetRows() const { return rows_; }
  [[nodiscard]] int32_t GetTotalRowCount() const { return total_rows_; }
  [[nodiscard]] int32_t GetFirstRow() const { return first_row_; }
  [[nodiscard]] int32_t GetWindowSize() const;
  [[nodiscard]] int32_t GetWidgetsMade() const { return widgets_made_; }
  [[nodiscard]] CWidget* GetTreeWidget() const { return dynamic_cast<CWidget*>(GetOwner()); }
  // The node of the row under the text, or null.
  [[nodiscard]] const CNodeIDBase* FindRow(const std::string& text) const;

 private:
  void Layout();
  // The rows shown below the node, whose entry is given (null without one);
  // counted once for each node with an entry in one layout.
  int32_t CountVisible(CTreeViewHierarchyAdapter& adapter, const CNodeIDBase* node, CNodeFlags::Entry* entry);
  void Collect(CTreeViewHierarchyAdapter& adapter, const CNodeIDBase* node, int32_t depth, int32_t& index,
               int32_t last);
  // Whether an expanded node lies below the node.
  [[nodiscard]] bool HoldsExpanded(const CNodeIDBase* node) const;

  // Expanded nodes and the ancestors of expanded nodes, in one table.
  enum : uint8_t { kExpanded = 1, kHoldsExpanded = 2 };
  CNodeFlags expanded_;
  std::vector<NodeID> selection_;
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<CWidget>> pool_;  // row widgets out of the window
  int32_t first_row_ = 0;
  int32_t total_rows_ = 0;
  int32_t widgets_made_ = 0;
};

// The shown text of a row: its visible text cells, or its node's description.
[[nodiscard]] std::string RowText(const CTreeViewMgr::Row& row);

}  // namespace vexo::host
