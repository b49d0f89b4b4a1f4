/*
 * Shows the work papers as a tree of rows with columns and handles clicks, double-clicks and drags
 * on those rows. The model makes node handles from the work paper holder, and the widget manager
 * turns a node into a CPanelTreeRowLayout and then into frames, texts and pictures of a fixed set
 * of slot widgets. Input takes the opposite path: NodeOfRow leads from a widget back to the node
 * its row shows, and the handlers act on that node. Row widgets are used again for other nodes, so
 * a layout pass has to reset whatever the previous node left behind.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "indesign/document/tagged_document.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/registration.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/shell_state.h"
#include "indesign/ui/tree/panel_tree_node.h"
#include "indesign/ui/tree_row_handlers.h"
#include "platform/host/host_root.h"
#include "platform/host/host_services.h"

namespace vexo {
namespace {

// Slot i of a row has its separator at this base + 500 + i, its icon at + 520 + i, its text at +
// 540 + i and its button at + 560 + i. The steps of 20 keep the ranges of the ten slots apart.
constexpr uint32_t kSlotBase = 0xE4300;
// Slots are numbered from 1. Column 0 has no slot, as it holds the expander and the row icon, so a
// row shows at most 11 columns.
constexpr int32_t kSlots = 10;
constexpr uint32_t kExpander = 0x61E;
constexpr uint32_t kRowIcon = 0xE4367;
constexpr uint32_t kColumns = 0xE4366;

CWorkPaperHolder* PanelHolder() {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr : root->GetWorkspace()->FindAs<CWorkPaperHolder>(ids::kWorkPaperHolderInterface);
}

class CPanelTreeModel : public host::CTreeViewHierarchyAdapter {
 public:
  using host::CTreeViewHierarchyAdapter::CTreeViewHierarchyAdapter;

  // The root carries the current PanelTreeGeneration() and is made anew on each call. Without a
  // host root or holder there is no root node.
  [[nodiscard]] host::NodeID GetRoot() const override {
    CWorkPaperHolder* holder = PanelHolder();
    if (holder == nullptr) return nullptr;
    return CPanelTreeNode::MakeRoot(holder->GetAllWorkPapers(), PanelTreeGeneration());
  }
  [[nodiscard]] host::NodeID GetParentOf(const host::CNodeIDBase* node) const override {
    const CPanelTreeNode* panel = AsPanelTreeNode(node);
    return panel == nullptr ? nullptr : panel->GetParent();
  }
  [[nodiscard]] int32_t CountChildrenOf(const host::CNodeIDBase* node) const override {
    const CPanelTreeNode* panel = AsPanelTreeNode(node);
    return panel == nullptr ? 0 : panel->GetChildCount();
  }
  [[nodiscard]] host::NodeID GetChildOf(const host::CNodeIDBase* node, int32_t n) const override {
    const CPanelTreeNode* panel = AsPanelTreeNode(node);
    return panel == nullptr ? nullptr : panel->GetChild(n);
  }
  // The index comes from the child itself. The parent is only checked for being a panel node, not
  // for being the parent of this child.
  [[nodiscard]] int32_t IndexOfChild(const host::CNodeIDBase* parent, const host::CNodeIDBase* child) const override {
    const CPanelTreeNode* node = AsPanelTreeNode(child);
    if (AsPanelTreeNode(parent) == nullptr || node == nullptr) return -1;
    return node->GetIndex();
  }
  [[nodiscard]] host::NodeID GetGenericNode() const override { return CPanelTreeNode::MakeGeneric(); }
};

// Width in pixels by icon number, for example 11 for 105 and 16 for 205. FillLayout also uses it
// as the test for a known icon: 0, as for 112 or -1, means there is nothing to draw.
int32_t IconWidth(int32_t icon) {
  if (icon >= 100 && icon <= 111) return 11;
  if (icon >= 200 && icon <= 211) return 16;
  if (icon >= 300 && icon <= 311) return 7;
  return 0;
}

// Takes the codes that FillLayout stores: 7 is right, 6 is centre, and 5 falls through to left.
host::Alignment AlignmentOf(int32_t code) {
  if (code == 7) return host::Alignment::kRight;
  if (code == 6) return host::Alignment::kCenter;
  return host::Alignment::kLeft;
}

// The layout of one row while its node is applied to it.
struct CPanelTreeRowLayout {
  int32_t kind = 0;
  int32_t column_count = 0;
  // These five lists run in parallel, one entry for each column, and LayOut rejects the layout if
  // their lengths differ. Entry 0 describes the leading column, whose text stays empty and whose
  // button stays 0.
  std::vector<std::string> texts;
  std::vector<int32_t> icons;
  std::vector<int32_t> buttons;
  std::vector<int32_t> widths;
  std::vector<int32_t> alignments;
};

void Place(host::CWidget* widget, int32_t left, int32_t right) {
  if (widget == nullptr) return;
  widget->SetFrame(host::Frame{left, 0, right, host::CTreeViewMgr::kRowHeight});
  // A widget takes part exactly while it has a width, also when the row is
  // used again for another node.
  widget->Enable(right - left > 0);
}

// Expects a fresh layout, since the column branch appends to the lists. A node without columns
// becomes two columns: the leading one, and one wide column with its description.
void FillLayout(const CPanelTreeNode& node, CPanelTreeRowLayout& layout) {
  if (!node.HasColumns()) {
    layout.kind = 1;
    layout.column_count = 2;
    layout.texts = {std::string(), node.GetDescription()};
    layout.icons = {-1, -1};
    layout.buttons = {0, 0};
    layout.widths = {64, 607};
    layout.alignments = {5, 5};
    return;
  }
  layout.kind = 0;
  // The leading column plus one for each slot; further columns of the node are dropped.
  layout.column_count = std::min(node.GetColumnCount(), kSlots + 1);
  for (int32_t i = 0; i < layout.column_count; ++i) {
    layout.texts.push_back(i == 0 ? std::string() : node.GetColumnText(i));
    int32_t icon = node.HasColumnIcon(i) ? node.GetColumnIcon(i) : -1;
    // Unknown icons become -1 here, so LayOut can take a number above 0 as an icon with a real
    // width.
    if (IconWidth(icon) == 0) icon = -1;
    layout.icons.push_back(icon);
    layout.buttons.push_back(i > 0 && node.HasColumnButton(i) ? node.GetColumnButton(i) : 0);
    // The stored width includes 4 extra pixels, which LayOut leaves free to the right of the text.
    // A leading column without a width of its own gets 60 + 4 = 64, the same as in a row without
    // columns.
    const int32_t width = node.HasColumnWidth(i) ? node.GetColumnWidth(i) : (i == 0 ? 60 : 80);
    layout.widths.push_back(width + 4);
    const int32_t alignment = node.GetColumnAlignment(i);
    // Node alignment 1 becomes code 7 (right), 2 becomes 6 (centre) and anything else 5 (left), to
    // be read back by AlignmentOf.
    layout.alignments.push_back(alignment == 1 ? 7 : (alignment == 2 ? 6 : 5));
  }
}

class CPanelTreeWidgetMgr : public host::CTreeViewWidgetMgr {
 public:
  using host::CTreeViewWidgetMgr::CTreeViewWidgetMgr;

  [[nodiscard]] std::unique_ptr<host::CWidget> CreateWidgetForNode(const host::CNodeIDBase* node) override {
    (void)node;
    host::CHostRoot* root = Shell().root;
    return root == nullptr ? nullptr : root->CreateWidgetFromView(ids::kPanelTreeRowView);
  }
  [[nodiscard]] host::WidgetID GetWidgetTypeForNode(const host::CNodeIDBase* node) const override {
    (void)node;
    return ids::kPanelTreeRow;
  }
  // Five pixels for each level, so depth 3 gives 15. LayOut uses the same value to place the
  // expander.
  [[nodiscard]] double GetIndent(const host::CNodeIDBase* node) const override {
    const CPanelTreeNode* panel = AsPanelTreeNode(node);
    return panel == nullptr ? 10.0 : panel->GetDepth() * 5.0;
  }
  // The host's own handling comes first, and the panel's layout is then put over it. The result is
  // true even when the node is not a panel node and nothing was laid out.
  bool ApplyNodeIDToWidget(const host::CNodeIDBase* node, host::CWidget* widget, int32_t message) override {
    host::CTreeViewWidgetMgr::ApplyNodeIDToWidget(node, widget, message);
    const CPanelTreeNode* panel = AsPanelTreeNode(node);
    if (panel != nullptr && widget != nullptr) LayOut(*panel, *widget);
    return true;
  }

 private:
  // Works in three steps: sizes the row to the sum of the column widths, places expander and row
  // icon inside column 0, then fills the slots from left to right. If one of the three fixed
  // widgets is absent, the row is left as it was.
  void LayOut(const CPanelTreeNode& node, host::CWidget& row) const {
    const int32_t indent = static_cast<int32_t>(GetIndent(&node));
    host::CWidget* expander = row.FindWidget(host::WidgetID{kExpander});
    host::CWidget* row_icon = row.FindWidget(host::WidgetID{kRowIcon});
    host::CWidget* columns = row.FindWidget(host::WidgetID{kColumns});
    if (expander == nullptr || row_icon == nullptr || columns == nullptr) return;
    const int32_t child_count = node.GetChildCount();
    CPanelTreeRowLayout layout;
    FillLayout(node, layout);
    const size_t n = layout.texts.size();
    // A node that reports zero columns yields empty lists and ends here, before widths[0] is read.
    // The row then keeps its earlier frames and texts.
    if (layout.icons.size() != n || layout.buttons.size() != n || layout.widths.size() != n ||
        layout.alignments.size() != n || n == 0) {
      return;
    }
    int32_t total = 0;
    for (int32_t width : layout.widths) total += width;
    host::Frame frame = row.GetFrame();
    frame.right = total;
    row.SetFrame(frame);

    const int32_t w0 = layout.widths[0];
    const int32_t icon0 = layout.icons[0];
    columns->SetFrame(host::Frame{w0, 0, total, host::CTreeViewMgr::kRowHeight});
    expander->Show(child_count >= 1);
    row_icon->Show(icon0 >= 0);
    // With neither children nor an icon both widgets were just hidden, so their frames do not
    // matter.
    if (child_count > 0 || icon0 > 0) {
      // The icon ends at the right edge of column 0 and the 20 pixel expander gives way to it.
      // With w0 = 64 and a 16 pixel icon, the icon takes 48 to 64. Indent 10 leaves the expander
      // at 10 to 30; indent 50 is first cut to 44, then moved to 28, so that it ends where the
      // icon begins.
      int32_t expander_left = indent + 20 > w0 ? w0 - 20 : indent;
      const int32_t icon_left = w0 - IconWidth(icon0);
      if (icon_left < expander_left + 20) expander_left = icon_left - 20;
      if (expander_left < 0) expander_left = 0;
      Place(expander, expander_left, expander_left + 20);
      Place(row_icon, icon_left, w0);
    }
    if (icon0 > 0) row_icon->SetPicture(icon0);

    // Counted from the left edge of the columns widget, which itself starts at w0, so column 1
    // begins at 0.
    int32_t x = 0;
    const int32_t count = static_cast<int32_t>(n);
    for (int32_t i = 1; i <= kSlots; ++i) {
      host::CWidget* separator = columns->FindWidget(host::WidgetID{kSlotBase + 500 + static_cast<uint32_t>(i)});
      host::CWidget* icon = columns->FindWidget(host::WidgetID{kSlotBase + 520 + static_cast<uint32_t>(i)});
      host::CWidget* text = columns->FindWidget(host::WidgetID{kSlotBase + 540 + static_cast<uint32_t>(i)});
      host::CWidget* button = columns->FindWidget(host::WidgetID{kSlotBase + 560 + static_cast<uint32_t>(i)});
      if (separator == nullptr || icon == nullptr || text == nullptr || button == nullptr) continue;
      if (i >= count) {
        // Slots beyond the columns sit at the row's end without width.
        for (host::CWidget* unused : {separator, icon, text, button}) Place(unused, total, total);
        text->SetText("", false, host::Notify::kNo);
        icon->SetPicture(0);
        continue;
      }
      const size_t c = static_cast<size_t>(i);
      const int32_t w = layout.widths[c];
      Place(separator, x, x + 3);
      int32_t text_left = x + 5;
      // Icon and button are first folded to zero width, which also disables them. The branches
      // below open at most one again, so nothing remains from the node shown before.
      Place(icon, x + 3, x + 3);
      Place(button, x + 3, x + 3);
      icon->SetPicture(0);
      // A button takes precedence over an icon in the same column.
      if (layout.buttons[c] > 0) {
        Place(button, x + 3, x + 23);
        text_left += 20;
      } else if (layout.icons[c] > 0) {
        const int32_t width = IconWidth(layout.icons[c]);
        Place(icon, x + 3, x + 3 + width);
        icon->SetPicture(layout.icons[c]);
        text_left += width;
      }
      // With w = 84 the text runs from x + 5 to x + 80, or from x + 25 beside a button. In a
      // column too narrow for that, std::max gives the text zero width instead of a negative one,
      // and Place disables it.
      Place(text, text_left, std::max(text_left, x + w - 4));
      text->SetText(layout.texts[c], false, host::Notify::kNo);
      text->SetAlignment(AlignmentOf(layout.alignments[c]));
      x += w;
    }
  }
};

class CPanelTreeViewMgr : public host::CTreeViewMgr {
 public:
  using host::CTreeViewMgr::CTreeViewMgr;

  // The host expands first, then the node records the state. The host passes nodes as const, hence
  // the cast.
  void ExpandNode(const host::CNodeIDBase* node) override {
    host::CTreeViewMgr::ExpandNode(node);
    if (const CPanelTreeNode* panel = AsPanelTreeNode(node)) const_cast<CPanelTreeNode*>(panel)->SetExpanded();
  }
  void CollapseNode(const host::CNodeIDBase* node) override {
    host::CTreeViewMgr::CollapseNode(node);
    if (const CPanelTreeNode* panel = AsPanelTreeNode(node)) const_cast<CPanelTreeNode*>(panel)->SetCollapsed();
  }
};

using CPanelTreeViewObserver = CSilentTreeViewObserver;
using CPanelTreeNodeObserver = CSilentTreeNodeObserver;

// The node shown in the row that holds the widget, if any.
const host::CNodeIDBase* NodeOfRow(const host::CWidget* widget) {
  const host::CWidget* row = widget;
  while (row != nullptr && row->GetKind() != host::WidgetKind::kTreeRow) row = row->GetParent();
  for (const host::CWidget* tree = row; tree != nullptr; tree = tree->GetParent()) {
    if (tree->GetKind() != host::WidgetKind::kTreeView) continue;
    auto* manager = const_cast<host::CWidget*>(tree)->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface);
    if (manager == nullptr) return nullptr;
    for (const host::CTreeViewMgr::Row& shown : manager->GetRows()) {
      if (shown.widget == row) return shown.node.get();
    }
    return nullptr;
  }
  return nullptr;
}

// Selects the document element of a double-clicked row, then lets the
// host's stock handler have the click.
class CPanelTreeNodeEventHandler : public CTreeRowEventForwarder {
 public:
  using CTreeRowEventForwarder::CTreeRowEventForwarder;
  bool ButtonDblClk() override {
    if (const CPanelTreeNode* node = AsPanelTreeNode(NodeOfRow(dynamic_cast<host::CWidget*>(GetOwner())))) {
      SelectElement(RowElementID(*node));
    }
    return CTreeRowEventForwarder::ButtonDblClk();
  }

 private:
  // The row's own element, else the first of a flat data row's columns.
  static std::string RowElementID(const CPanelTreeNode& node) {
    std::string id = node.GetElementID();
    if (!id.empty()) return id;
    std::vector<std::string> columns;
    node.CollectColumnElementIDs(columns);
    return columns.empty() ? std::string() : columns.front();
  }

  // While the structure view has the focus the first element with the ID is
  // selected there; otherwise each placed one in turn is selected as text,
  // the walk ending at the first that is not placed.
  static void SelectElement(const std::string& id) {
    host::CHostRoot* root = Shell().root;
    host::CHostDocument* document = root == nullptr ? nullptr : root->GetDocuments().Front();
    // An empty ID must stop here, as it would match elements whose "ElementID" attribute reads as
    // empty.
    if (id.empty() || document == nullptr) return;
    std::vector<XMLReference> elements;
    CTaggedDocument(document).CollectTaggedElements(elements);
    for (const XMLReference& element : elements) {
      const host::CElementData* data = element.Instantiate();
      if (data == nullptr || document->ElementAttribute(data->uid, "ElementID") != id) continue;
      if (!document->text_focus) {
        // The earlier selection is cleared before the element is selected.
        document->Select({});
        document->Select({host::CSelection::Kind::kElement, data->story, 0, 0, data->uid});
        return;
      }
      if (!document->IsPlaced(data->story)) return;
      // A matching element that is not text is passed over without ending the walk, unlike one
      // that is not placed.
      if (data->kind != host::CElementData::Kind::kText || data->start() < 0) continue;
      // The element's text between its markers.
      root->GetActiveSelection().Text().SelectText(*document, data->story, data->start() + 1, data->end());
    }
  }
};

class CPanelTreeButtonEventHandler : public host::CEventHandler {
 public:
  using host::CEventHandler::CEventHandler;
  bool LButtonUp() override {
    auto* button = dynamic_cast<host::CWidget*>(GetOwner());
    if (button == nullptr) return host::CEventHandler::LButtonUp();
    // A button in the mixed state swallows the click: it counts as handled, but no action runs.
    if (button->GetTriState() == host::TriState::kMixed) return true;
    const CPanelTreeNode* node = AsPanelTreeNode(NodeOfRow(button));
    if (node == nullptr) return host::CEventHandler::LButtonUp();
    // Reverses the ID scheme of the slots: the button with ID kSlotBase + 563 belongs to column 3.
    // The handler therefore has to sit on a slot's button widget.
    const int32_t column = static_cast<int32_t>(button->GetID().value()) - static_cast<int32_t>(kSlotBase + 560);
    // The action may rebuild the tree: the handle keeps the node.
    const host::NodeID held = node->Clone();
    AsPanelTreeNode(held.get())->RunExecuteAction(column);
    return true;
  }
};

class CPanelTreeDragSource : public host::CDragDropSource {
 public:
  explicit CPanelTreeDragSource(host::CHostObject* owner)
      : host::CDragDropSource(owner), held_(CPanelTreeNode::MakeGeneric()) {}

  // Drops the node held from an earlier drag, and lets a drag begin only from a row that shows a
  // panel node.
  bool WillDrag() override {
    held_ = CPanelTreeNode::MakeRoot(nullptr, 0);
    return AsPanelTreeNode(NodeOfRow(dynamic_cast<host::CWidget*>(GetOwner()))) != nullptr;
  }
  // Looks the node up again and holds a clone, so the handle does not depend on the row still
  // showing that node later in the drag.
  bool DoAddDragContent(std::string& flavour, std::string& content) override {
    const CPanelTreeNode* node = AsPanelTreeNode(NodeOfRow(dynamic_cast<host::CWidget*>(GetOwner())));
    if (node == nullptr) return false;
    held_ = node->Clone();
    flavour = "kPMSysFileFlavor";
    content.clear();  // one empty file entry
    return true;
  }
  void DoEndDrag(bool dropped) override { (void)dropped; }

 private:
  // Never null after construction. The end of a drag does not release it; the clone stays until
  // the next drag replaces it or the source is destroyed.
  host::NodeID held_;
};

// Tree nodes are never stored.
void PersistNothing(host::CHostInterface* implementation, host::CHostStream* stream, host::ImplementationID id) {
  (void)implementation;
  (void)stream;
  (void)id;
}

}  // namespace

VEXO_REGISTER_IMPLEMENTATION(CPanelTreeModel, 0xE4310, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CPanelTreeViewObserver, 0xE4311, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CPanelTreeWidgetMgr, 0xE4312, nullptr);
// The view manager is the one class here registered with a persist function; the others pass null.
VEXO_REGISTER_IMPLEMENTATION(CPanelTreeViewMgr, 0xE4313, &PersistNothing);
VEXO_REGISTER_IMPLEMENTATION(CPanelTreeButtonEventHandler, 0xE4314, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CPanelTreeNodeEventHandler, 0xE430F, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CPanelTreeNodeObserver, 0xE430E, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CPanelTreeDragSource, 0xE430D, nullptr);

}  // namespace vexo
