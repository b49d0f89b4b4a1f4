#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/host/host_object.h"
#include "platform/host/subject.h"
#include "platform/host/widget.h"

namespace vexo::host {

// A node of a tree view: a small value that the host copies and compares.
class CNodeIDBase {
 public:
  virtual ~CNodeIDBase() = default;
  [[nodiscard]] virtual uint32_t GetNodeType() const = 0;
  // 0 when both name the same node.
  [[nodiscard]] virtual int32_t Compare(const CNodeIDBase* other) const = 0;
  [[nodiscard]] virtual std::unique_ptr<CNodeIDBase> Clone() const = 0;
  [[nodiscard]] virtual std::string GetDescription() const = 0;
  // Equal for nodes that compare as the same; kinds of nodes that are kept in
  // large numbers give a finer value.
  [[nodiscard]] virtual size_t Hash() const { return GetNodeType(); }
};
using NodeID = std::unique_ptr<CNodeIDBase>;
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
  int32_t CountVisible(const CNodeIDBase* node) const;
  void Collect(const CNodeIDBase* node, int32_t depth, int32_t& index, int32_t last);
  // Whether an expanded node lies below the node.
  [[nodiscard]] bool HoldsExpanded(const CNodeIDBase* node) const;

  // Expanded nodes and the ancestors of expanded nodes, in one map.
  enum : uint8_t { kExpanded = 1, kHoldsExpanded = 2 };
  std::unordered_map<NodeID, uint8_t, NodeHash, NodeEqual> expanded_;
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
