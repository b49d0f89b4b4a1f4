#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
class CPanelTreeNode : public host::CNodeIDBase {
 public:
  static constexpr uint32_t kNodeType = 0xE4308;
  enum class Kind { kGeneric, kRoot, kTemplate, kStone, kField };

  static std::unique_ptr<CPanelTreeNode> MakeRoot(CAllWorkPapers* collection, uint32_t generation);
  static std::unique_ptr<CPanelTreeNode> MakeGeneric();
  // A node for the wrapper; it writes its path into the wrapper.
  static std::unique_ptr<CPanelTreeNode> MakeFor(CFormatWorkerWrapper* wrapper, int32_t index, std::string path);

  CPanelTreeNode(const CPanelTreeNode& other);
  CPanelTreeNode& operator=(const CPanelTreeNode&) = delete;
  ~CPanelTreeNode() override = default;

  [[nodiscard]] uint32_t GetNodeType() const override { return kNodeType; }
  [[nodiscard]] int32_t Compare(const host::CNodeIDBase* other) const override;
  [[nodiscard]] std::unique_ptr<host::CNodeIDBase> Clone() const override;
  [[nodiscard]] std::string GetDescription() const override;
  [[nodiscard]] size_t Hash() const override;

  [[nodiscard]] const std::string& GetPath() const { return shared_->path; }
  [[nodiscard]] Kind GetKind() const { return kind_; }
  [[nodiscard]] int32_t GetIndex() const { return index_; }
  [[nodiscard]] int32_t GetDepth() const;
  [[nodiscard]] int32_t GetChildCount() const;
  // A copy of child n; null for an index outside the children.
  [[nodiscard]] std::unique_ptr<CPanelTreeNode> GetChild(int32_t n) const;
  // Child n as the node's copies share it, without a copy: it lives while a
  // copy of this node does. Null for an index outside the children.
  [[nodiscard]] const CPanelTreeNode* PeekChild(int32_t n) const;
  [[nodiscard]] std::unique_ptr<CPanelTreeNode> GetParent() const;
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
  bool RunExecuteAction(int32_t column);

 private:
  CPanelTreeNode(Kind kind, CFormatWorkerWrapper* wrapper, int32_t index, std::string path)
      : kind_(kind), wrapper_(wrapper), index_(index), shared_(MakeShared(std::move(path))) {}
  void BuildChildren() const;
  [[nodiscard]] bool IsHeaderRow() const { return kind_ == Kind::kTemplate && IsFlat(); }
  [[nodiscard]] bool IsDataRow() const { return kind_ == Kind::kStone && IsFlat(); }

  Kind kind_;
  CFormatWorkerWrapper* wrapper_ = nullptr;
  CAllWorkPapers* collection_ = nullptr;  // a root's only
  int32_t index_ = 0;
  // What every copy of the node shares, made once: the host copies nodes at
  // every step of a walk. The path and its hash, and the child list, built
  // on first use; the root's is shared by all roots of one tree generation
  // while the work papers keep their wrappers.
  struct Shared {
    std::string path;
    size_t hash = 0;
    bool built = false;
    std::vector<std::unique_ptr<CPanelTreeNode>> nodes;
  };
  static std::shared_ptr<Shared> MakeShared(std::string path);
  std::shared_ptr<Shared> shared_;
};

[[nodiscard]] const CPanelTreeNode* AsPanelTreeNode(const host::CNodeIDBase* node);

}  // namespace vexo
