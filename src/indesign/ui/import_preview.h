#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/tree_view.h"

namespace vexo {

// A node of the import preview: the root, or the row of one line.
class CImportPreviewNode : public host::CNodeIDBase {
 public:
  static constexpr uint32_t kNodeType = 0xE430D;

  static host::NodeID Root() { return host::MakeNode<CImportPreviewNode>(true, -1); }
  static host::NodeID Row(int32_t row) { return host::MakeNode<CImportPreviewNode>(false, row); }
  CImportPreviewNode(bool root, int32_t row) : root_(root), row_(row) {}

  [[nodiscard]] uint32_t GetNodeType() const override { return kNodeType; }
  // 0 for equal rows, 1 when this row comes first, -1 otherwise.
  [[nodiscard]] int32_t Compare(const host::CNodeIDBase* other) const override;
  [[nodiscard]] std::string GetDescription() const override;
  [[nodiscard]] std::string GetCellText(int32_t field) const;
  [[nodiscard]] bool IsRoot() const { return root_; }
  [[nodiscard]] int32_t GetRow() const { return row_; }

 private:
  bool root_;
  int32_t row_;
};

// Field slots of a row and their layout in pixels.
inline constexpr int32_t kPreviewSlots = 10;
inline constexpr int32_t kPreviewSeparatorWidth = 3;
inline constexpr int32_t kPreviewTextWidth = 150;

}  // namespace vexo
