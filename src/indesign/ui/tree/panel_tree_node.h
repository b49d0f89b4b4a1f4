#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/tree_view.h"

namespace vexo {

class CAllWorkPapers;
class CFormatWorkerWrapper;

// The panel tree's generation: a rebuilt tree gets new node identities.
[[nodiscard]] uint32_t& PanelTreeGeneration();
// Whether the panel tree inserts into the text focus.
[[nodiscard]] bool& PanelInsertEnabled();

// The name of a wrapper's worker kind: "Plain" without worker, empty for an
// unknown code.
[[nodiscard]] std::string FormatKindName(const CFormatWorkerWrapper* wrapper);

// A node of the panel's work-paper tree: the root, or the row of one
// template, stone or field wrapper, named by a dotted path of six-digit
// indices whose first segment is the tree generation.
class CPanelTreeNode final : public host::CNodeIDBase {
 public:
  static constexpr uint32_t kNodeType = 0xE4308;
  enum class Kind { kGeneric, kRoot, kTemplate, kStone, kField };

  // Nodes live in a store of their tree generation: those the host walks
  // within one generation (while no wrapper is made, changed or deleted) are
  // made once and shared by handle.
  static host::NodeID MakeRoot(CAllWorkPapers* collection, uint32_t generation);
  static host::NodeID MakeGeneric();
  // A node for the wrapper, in a store of its own; it writes its path into
  // the wrapper.
  static host::NodeID MakeFor(CFormatWorkerWrapper* wrapper, int32_t index, std::string_view path);

  CPanelTreeNode(const CPanelTreeNode&) = delete;
  CPanelTreeNode& operator=(const CPanelTreeNode&) = delete;
  ~CPanelTreeNode() override = default;

  [[nodiscard]] uint32_t GetNodeType() const override { return kNodeType; }
  [[nodiscard]] int32_t Compare(const host::CNodeIDBase* other) const override;
  [[nodiscard]] std::string GetDescription() const override;
  [[nodiscard]] size_t Hash() const override;

  [[nodiscard]] std::string_view GetPath() const { return path_; }
  [[nodiscard]] Kind GetKind() const { return kind_; }
  [[nodiscard]] int32_t GetIndex() const { return index_; }
  [[nodiscard]] int32_t GetDepth() const;
  [[nodiscard]] int32_t GetChildCount() const;
  // A handle to child n; null for an index outside the children.
  [[nodiscard]] host::NodeID GetChild(int32_t n) const;
  // Child n without a handle: it lives while a handle to this node does.
  // Null for an index outside the children.
  [[nodiscard]] const CPanelTreeNode* PeekChild(int32_t n) const;
  [[nodiscard]] host::NodeID GetParent() const;
  // The wrapper the row stands for: template, else stone, else field.
  [[nodiscard]] CFormatWorkerWrapper* GetWrapper() const { return wrapper_; }
  [[nodiscard]] CAllWorkPapers* GetCollection() const;

  [[nodiscard]] bool IsExpanded() const;
  void SetExpanded();
  void SetCollapsed();
  // The arrangement of the node's nearest template.
  [[nodiscard]] bool IsFlat() const;
  [[nodiscard]] std::string GetElementID() const;
  void CollectColumnElementIDs(std::vector<std::string>& ids) const;

  [[nodiscard]] bool HasColumns() const;
  [[nodiscard]] int32_t GetColumnCount() const;
  [[nodiscard]] std::string GetColumnText(int32_t n) const;
  [[nodiscard]] bool HasColumnIcon(int32_t n) const;
  [[nodiscard]] int32_t GetColumnIcon(int32_t n) const;
  [[nodiscard]] bool HasColumnWidth(int32_t n) const;
  [[nodiscard]] int32_t GetColumnWidth(int32_t n) const;
  [[nodiscard]] bool HasColumnAlignment(int32_t n) const;
  [[nodiscard]] int32_t GetColumnAlignment(int32_t n) const;
  [[nodiscard]] bool HasColumnButton(int32_t n) const;
  [[nodiscard]] int32_t GetColumnButton(int32_t n) const;

  // Inserts the node's template, stone or field at the front document's
  // insertion point, as rows of the template's tag stone in the flat
  // arrangement; the root, the generic node and a flat field insert nothing.
  // The flag has no effect.
  void InsertIntoDocument(bool flag) const;
  // The same with the panel controller's inserting flag set, then the
  // changed rows are redrawn; nothing without the panel controller.
  void InsertIntoDocumentFromPanel(bool flag) const;

  // Runs the ExecuteAction of column n's button; true when it ran.
  bool RunExecuteAction(int32_t column) const;

 private:
  class Generation;
  CPanelTreeNode(Kind kind, CFormatWorkerWrapper* wrapper, int32_t index, std::string_view path);
  // A node of the store's, for the wrapper, as child of the parent (null
  // when made alone); it writes its path into the wrapper.
  static CPanelTreeNode* Add(Generation& store, CFormatWorkerWrapper* wrapper, int32_t index, std::string_view path,
                             const CPanelTreeNode* parent);
  [[nodiscard]] Generation& Store() const;
  void BuildChildren() const;
  [[nodiscard]] bool IsHeaderRow() const { return kind_ == Kind::kTemplate && IsFlat(); }
  [[nodiscard]] bool IsDataRow() const { return kind_ == Kind::kStone && IsFlat(); }

  Kind kind_;
  CFormatWorkerWrapper* wrapper_ = nullptr;
  // The wrapper's parent, which a wrapper keeps for life: read when the
  // node is made, so that walking up does not visit the wrapper again.
  CFormatWorkerWrapper* wrapper_parent_ = nullptr;
  CAllWorkPapers* collection_ = nullptr;  // a root's only
  int32_t index_ = 0;
  std::string_view path_;  // in the store
  size_t hash_ = 0;
  // The node whose children made this one, in the same store.
  const CPanelTreeNode* parent_ = nullptr;
  // The children, side by side in the store, made on first use.
  mutable const CPanelTreeNode* children_ = nullptr;
  mutable int32_t child_count_ = 0;
  mutable bool built_ = false;
};

[[nodiscard]] const CPanelTreeNode* AsPanelTreeNode(const host::CNodeIDBase* node);

}  // namespace vexo
