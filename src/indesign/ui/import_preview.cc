/*
 * Feeds the import dialog's preview list with the lines of the open text source, as a tree of two
 * levels: a root, and below it one node per line. The model turns line numbers into nodes and
 * back, the widget manager builds a row widget and lays out its field slots, and the node itself
 * fetches the cell texts. None of them keeps the reader: they ask ImportTextSource() again on each
 * call, since it is null while no import dialog exists. The registrations at the end tie the
 * classes to their implementation IDs.
 */
#include "indesign/ui/import_preview.h"

#include "foundation/delimited_text_reader.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/registration.h"
#include "indesign/ui/import_dialog.h"
#include "indesign/ui/shell_state.h"
#include "indesign/ui/tree_row_handlers.h"
#include "platform/host/host_root.h"

namespace vexo {
namespace {

// The cast gives null for a null node as well as for a node of another type, so callers need one
// test for both.
const CImportPreviewNode* AsPreviewNode(const host::CNodeIDBase* node) {
  return dynamic_cast<const CImportPreviewNode*>(node);
}

class CImportPreviewModel : public host::CTreeViewHierarchyAdapter {
 public:
  using host::CTreeViewHierarchyAdapter::CTreeViewHierarchyAdapter;

  [[nodiscard]] host::NodeID GetRoot() const override { return CImportPreviewNode::Root(); }
  [[nodiscard]] host::NodeID GetParentOf(const host::CNodeIDBase* node) const override {
    const CImportPreviewNode* preview = AsPreviewNode(node);
    if (preview == nullptr || preview->IsRoot()) return nullptr;
    return CImportPreviewNode::Root();
  }
  // Rows are leaves, and the root has children only while a reader exists and is open. Before a
  // file is chosen the list is therefore empty, not an error.
  [[nodiscard]] int32_t CountChildrenOf(const host::CNodeIDBase* node) const override {
    const CImportPreviewNode* preview = AsPreviewNode(node);
    CDelimitedTextReader* reader = ImportTextSource();
    if (preview == nullptr || !preview->IsRoot() || reader == nullptr || !reader->IsOpen()) {
      return 0;
    }
    return reader->GetLineCount();
  }
  [[nodiscard]] host::NodeID GetChildOf(const host::CNodeIDBase* node, int32_t n) const override {
    if (AsPreviewNode(node) == nullptr) return nullptr;
    return CImportPreviewNode::Row(n);
  }
  // The inverse of GetChildOf(): the row number is the index. A root passed as the child also
  // gives -1, because that is its row number.
  [[nodiscard]] int32_t IndexOfChild(const host::CNodeIDBase* parent, const host::CNodeIDBase* child) const override {
    const CImportPreviewNode* row = AsPreviewNode(child);
    if (AsPreviewNode(parent) == nullptr || row == nullptr) return -1;
    return row->GetRow();
  }
  [[nodiscard]] host::NodeID GetGenericNode() const override { return CImportPreviewNode::Root(); }
};

class CImportPreviewWidgetMgr : public host::CTreeViewWidgetMgr {
 public:
  using host::CTreeViewWidgetMgr::CTreeViewWidgetMgr;

  // The same view serves all nodes; what tells one row from another is filled in by
  // ApplyNodeIDToWidget(). Without a host root there is no widget.
  [[nodiscard]] std::unique_ptr<host::CWidget> CreateWidgetForNode(const host::CNodeIDBase* node) override {
    (void)node;
    host::CHostRoot* root = Shell().root;
    return root == nullptr ? nullptr : root->CreateWidgetFromView(ids::kImportPreviewRowView);
  }
  [[nodiscard]] host::WidgetID GetWidgetTypeForNode(const host::CNodeIDBase* node) const override {
    (void)node;
    return ids::kImportPreviewRow;
  }
  [[nodiscard]] double GetIndent(const host::CNodeIDBase* node) const override {
    (void)node;
    return 0.0;
  }
  // Lays the fields out from left to right and collapses the slots that the source has no field
  // for. Fields beyond kPreviewSlots are not shown. A node of another type gives false; a row
  // without its container still counts as applied.
  bool ApplyNodeIDToWidget(const host::CNodeIDBase* node, host::CWidget* widget, int32_t message) override {
    host::CTreeViewWidgetMgr::ApplyNodeIDToWidget(node, widget, message);
    const CImportPreviewNode* preview = AsPreviewNode(node);
    if (preview == nullptr) return false;
    host::CWidget* container = widget == nullptr ? nullptr : widget->FindWidget(ids::kImportPreviewContainer);
    if (container == nullptr) return true;
    CDelimitedTextReader* reader = ImportTextSource();
    const int32_t fields = reader == nullptr ? 0 : reader->GetFieldCount();
    // x is the left edge of the next text, and the separator takes the 3 pixels before it. Slot 0
    // gets its separator at 0 to 3 and its text at 3 to 153; x then moves to 156, so slot 1 has
    // 153 to 156 and 156 to 306.
    int32_t x = kPreviewSeparatorWidth;
    for (int32_t q = 0; q < kPreviewSlots; ++q) {
      // Slot widgets are found by counting up from the ID of slot 0, so the separator IDs and the
      // text IDs must each stay consecutive for all slots.
      host::CWidget* separator = container->FindWidget(host::WidgetID{ids::kImportPreviewSeparator0.value() + q});
      host::CWidget* text = container->FindWidget(host::WidgetID{ids::kImportPreviewText0.value() + q});
      if (separator == nullptr || text == nullptr) continue;
      if (q < fields) {
        separator->SetFrame(host::Frame{x - kPreviewSeparatorWidth, 0, x, host::CTreeViewMgr::kRowHeight});
        text->SetFrame(host::Frame{x, 0, x + kPreviewTextWidth, host::CTreeViewMgr::kRowHeight});
        text->SetText(preview->GetCellText(q), false, host::Notify::kNo);
        x += kPreviewSeparatorWidth + kPreviewTextWidth;
      } else {
        // Zero width and an empty text keep a widget that showed more fields before from still
        // displaying them. With two fields the unused slots all collapse at x = 309.
        separator->SetFrame(host::Frame{x, 0, x, host::CTreeViewMgr::kRowHeight});
        text->SetFrame(host::Frame{x, 0, x, host::CTreeViewMgr::kRowHeight});
        text->SetText("", false, host::Notify::kNo);
      }
    }
    return true;
  }
};

class CImportPreviewViewMgr : public host::CTreeViewMgr {
 public:
  using host::CTreeViewMgr::CTreeViewMgr;
};

using CImportPreviewViewObserver = CSilentTreeViewObserver;
using CImportPreviewNodeObserver = CSilentTreeNodeObserver;
using CImportPreviewNodeEventHandler = CTreeRowEventForwarder;

}  // namespace

// The sign is the reverse of the usual three-way comparison: row 2 against row 5 gives 1. Only row
// numbers are compared; the root's -1 makes two roots equal and puts the root ahead of the rows.
int32_t CImportPreviewNode::Compare(const host::CNodeIDBase* other) const {
  const CImportPreviewNode* preview = AsPreviewNode(other);
  if (preview == nullptr) return -1;
  if (row_ == preview->row_) return 0;
  return row_ < preview->row_ ? 1 : -1;
}

std::string CImportPreviewNode::GetCellText(int32_t field) const {
  CDelimitedTextReader* reader = ImportTextSource();
  if (reader == nullptr || field < 0 || field >= reader->GetFieldCount()) return {};
  return reader->GetField(row_, field);
}

// Joins the fields of the line, for example "a / b / c". Without a reader the row number has to
// do, as in "row 4".
std::string CImportPreviewNode::GetDescription() const {
  CDelimitedTextReader* reader = ImportTextSource();
  if (reader == nullptr) return "row " + std::to_string(row_);
  std::string text;
  for (int32_t field = 0; field < reader->GetFieldCount(); ++field) {
    if (field > 0) text += " / ";
    text += reader->GetField(row_, field);
  }
  return text;
}

VEXO_REGISTER_IMPLEMENTATION(CImportPreviewViewMgr, 0xE4316, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CImportPreviewWidgetMgr, 0xE4317, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CImportPreviewViewObserver, 0xE4318, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CImportPreviewModel, 0xE4319, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CImportPreviewNodeEventHandler, 0xE431A, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CImportPreviewNodeObserver, 0xE431B, nullptr);

}  // namespace vexo
