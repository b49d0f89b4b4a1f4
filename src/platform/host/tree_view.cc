#include "platform/host/tree_view.h"

#include <algorithm>
#include <functional>

namespace vexo::host {
namespace {

template <class List>
auto FindNode(List& list, const CNodeIDBase* node) {
  return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return SameNode(entry.get(), node); });
}

}  // namespace

bool SameNode(const CNodeIDBase* first, const CNodeIDBase* second) {
  if (first == nullptr || second == nullptr) return first == second;
  return first->GetNodeType() == second->GetNodeType() && first->Compare(second) == 0;
}

bool NodeOrder::operator()(const CNodeIDBase* first, const CNodeIDBase* second) const {
  if (first == nullptr || second == nullptr) return first == nullptr && second != nullptr;
  if (first->GetNodeType() != second->GetNodeType()) return first->GetNodeType() < second->GetNodeType();
  return first->Compare(second) < 0;
}

bool CTreeViewWidgetMgr::ApplyNodeIDToWidget(const CNodeIDBase* node, CWidget* widget, int32_t message) {
  (void)message;
  if (node == nullptr || widget == nullptr) return false;
  widget->SetText(node->GetDescription(), false, Notify::kNo);
  return true;
}

int32_t CTreeViewMgr::GetWindowSize() const {
  const CWidget* tree = GetTreeWidget();
  const int32_t height = tree == nullptr ? 0 : tree->GetFrame().Height();
  return std::max(1, height / kRowHeight);
}

void CTreeViewMgr::ExpandNode(const CNodeIDBase* node) {
  if (node == nullptr || node->GetStore() == nullptr || IsExpanded(node)) return;
  const auto found = expanded_.find(node);
  if (found == expanded_.end()) {
    expanded_.emplace(node->Clone(), kExpanded);
  } else {
    found->second |= kExpanded;
  }
  Layout();
}

void CTreeViewMgr::ExpandNodes(const std::vector<NodeID>& nodes) {
  bool added = false;
  for (const NodeID& node : nodes) {
    if (node == nullptr) continue;
    const auto found = expanded_.find(node.get());
    if (found == expanded_.end()) {
      expanded_.emplace(node, kExpanded);
      added = true;
    } else if ((found->second & kExpanded) == 0) {
      found->second |= kExpanded;
      added = true;
    }
  }
  if (added) Layout();
}

void CTreeViewMgr::CollapseNode(const CNodeIDBase* node) {
  const auto found = expanded_.find(node);
  if (found == expanded_.end() || (found->second & kExpanded) == 0) return;
  found->second &= ~kExpanded;
  Layout();
}

bool CTreeViewMgr::IsExpanded(const CNodeIDBase* node) const {
  if (node == nullptr) return false;
  const auto found = expanded_.find(node);
  return found != expanded_.end() && (found->second & kExpanded) != 0;
}

bool CTreeViewMgr::Search(const std::string& text) {
  const CNodeIDBase* node = FindRow(text);
  if (node == nullptr) return false;
  SelectNode(node);
  return true;
}

void CTreeViewMgr::SelectNode(const CNodeIDBase* node, bool add) {
  if (node == nullptr || node->GetStore() == nullptr) return;
  if (!add) selection_.clear();
  if (!IsSelected(node)) selection_.push_back(node->Clone());
  GetTreeWidget()->GetSubject().Change(MessageID{0x775}, ProtocolID{0x66A});
}

void CTreeViewMgr::DeselectAll() { selection_.clear(); }

bool CTreeViewMgr::IsSelected(const CNodeIDBase* node) const { return FindNode(selection_, node) != selection_.end(); }

void CTreeViewMgr::NodeChanged(const CNodeIDBase* node) {
  if (node == nullptr) return;
  const size_t hash = NodeHash{}(node);
  CTreeViewWidgetMgr* widget_mgr = nullptr;
  for (Row& row : rows_) {
    if (row.hash != hash || !SameNode(row.node.get(), node)) continue;
    ++row.changed;
    if (widget_mgr == nullptr) widget_mgr = GetOwner()->FindAs<CTreeViewWidgetMgr>(InterfaceID{0x672});
    if (widget_mgr != nullptr) widget_mgr->ApplyNodeIDToWidget(node, row.widget);
  }
}

int32_t CTreeViewMgr::GetNodeChangedCount(const CNodeIDBase* node) const {
  if (node == nullptr) return 0;
  const size_t hash = NodeHash{}(node);
  for (const Row& row : rows_) {
    if (row.hash == hash && SameNode(row.node.get(), node)) return row.changed;
  }
  return 0;
}

void CTreeViewMgr::ClearTree() {
  CWidget* tree = GetTreeWidget();
  rows_.clear();
  if (tree != nullptr) tree->RemoveChildren();
  pool_.clear();
  expanded_.clear();
  selection_.clear();
  first_row_ = 0;
  total_rows_ = 0;
}

void CTreeViewMgr::ChangeRoot() {
  ClearTree();
  Layout();
}

void CTreeViewMgr::ScrollTo(int32_t first_row) {
  first_row_ = std::max(0, first_row);
  Layout();
}

bool CTreeViewMgr::HoldsExpanded(const CNodeIDBase* node) const {
  if (node == nullptr) return false;
  const auto found = expanded_.find(node);
  return found != expanded_.end() && (found->second & kHoldsExpanded) != 0;
}

int32_t CTreeViewMgr::CountVisible(const CNodeIDBase* node) const {
  auto* adapter = GetOwner()->FindAs<CTreeViewHierarchyAdapter>(InterfaceID{0x673});
  const int32_t children = adapter->CountChildrenOf(node);
  if (!HoldsExpanded(node)) return children;
  int32_t count = 0;
  for (int32_t n = 0; n < children; ++n) {
    NodeID child = adapter->GetChildOf(node, n);
    count += 1;
    if (child != nullptr && IsExpanded(child.get())) count += CountVisible(child.get());
  }
  return count;
}

void CTreeViewMgr::Collect(const CNodeIDBase* node, int32_t depth, int32_t& index, int32_t last) {
  auto* adapter = GetOwner()->FindAs<CTreeViewHierarchyAdapter>(InterfaceID{0x673});
  const int32_t children = adapter->CountChildrenOf(node);
  const bool deep = HoldsExpanded(node);
  int32_t n = 0;
  if (!deep && index < first_row_) {
    // Nothing below is open: skip straight to the window.
    const int32_t skip = std::min(children, first_row_ - index);
    index += skip;
    n = skip;
  }
  for (; n < children && index < last; ++n) {
    const bool in_window = index >= first_row_;
    NodeID child = adapter->GetChildOf(node, n);
    if (child == nullptr) continue;
    const bool expanded = deep && IsExpanded(child.get());
    if (in_window) rows_.push_back(Row{child, depth, nullptr, NodeHash{}(child.get())});
    ++index;
    if (expanded) {
      const int32_t below = CountVisible(child.get());
      if (index + below <= first_row_) {
        index += below;
      } else {
        Collect(child.get(), depth + 1, index, last);
      }
    }
  }
}

void CTreeViewMgr::Layout() {
  CWidget* tree = GetTreeWidget();
  auto* adapter = GetOwner()->FindAs<CTreeViewHierarchyAdapter>(InterfaceID{0x673});
  auto* widget_mgr = GetOwner()->FindAs<CTreeViewWidgetMgr>(InterfaceID{0x672});
  if (tree == nullptr || adapter == nullptr || widget_mgr == nullptr) return;
  // Row widgets go back to the pool, to be taken again by their type.
  rows_.clear();
  for (auto& child : tree->TakeChildren()) pool_.push_back(std::move(child));

  // Marks again the nodes that hold an expanded one below them: the
  // ancestors of the expanded nodes. Entries that are neither any more go.
  // An expanded node without one below has only closed children, so its rows
  // are counted and skipped without asking for them.
  std::vector<const std::pair<const NodeID, uint8_t>*> open;
  for (auto entry = expanded_.begin(); entry != expanded_.end();) {
    entry->second &= ~kHoldsExpanded;
    if (entry->second == 0) {
      entry = expanded_.erase(entry);
      continue;
    }
    open.push_back(&*entry);  // entries stay put while the map grows
    ++entry;
  }
  for (const auto* entry : open) {
    // Ancestors already held were reached from an earlier node with theirs.
    if ((entry->second & kHoldsExpanded) != 0) continue;
    for (NodeID parent = adapter->GetParentOf(entry->first.get()); parent != nullptr;) {
      const auto held = expanded_.try_emplace(std::move(parent), uint8_t{0}).first;
      if ((held->second & kHoldsExpanded) != 0) break;
      held->second |= kHoldsExpanded;
      parent = adapter->GetParentOf(held->first.get());
    }
  }
  NodeID root = adapter->GetRoot();
  if (root == nullptr) return;
  total_rows_ = CountVisible(root.get());
  first_row_ = std::clamp(first_row_, 0, std::max(0, total_rows_ - GetWindowSize()));
  int32_t index = 0;
  Collect(root.get(), 0, index, first_row_ + GetWindowSize());

  int32_t top = 0;
  for (Row& row : rows_) {
    const WidgetID type = widget_mgr->GetWidgetTypeForNode(row.node.get());
    std::unique_ptr<CWidget> widget;
    const auto reusable =
        std::find_if(pool_.begin(), pool_.end(), [&](const auto& pooled) { return pooled->GetID() == type; });
    if (reusable != pool_.end()) {
      widget = std::move(*reusable);
      pool_.erase(reusable);
    } else {
      widget = widget_mgr->CreateWidgetForNode(row.node.get());
      if (widget == nullptr) continue;
      ++widgets_made_;
    }
    widget->SetFrame(Frame{0, top, tree->GetFrame().Width(), top + kRowHeight});
    top += kRowHeight;
    row.widget = tree->AddChild(std::move(widget));
    widget_mgr->ApplyNodeIDToWidget(row.node.get(), row.widget);
  }
}

const CNodeIDBase* CTreeViewMgr::FindRow(const std::string& text) const {
  for (const Row& row : rows_) {
    if (RowText(row) == text || row.node->GetDescription() == text) return row.node.get();
  }
  return nullptr;
}

std::string RowText(const CTreeViewMgr::Row& row) {
  std::string text;
  std::function<void(const CWidget&)> collect = [&](const CWidget& widget) {
    for (const auto& child : widget.GetChildren()) {
      if (child->GetKind() == WidgetKind::kContainer) collect(*child);
      if (!child->IsVisible() || child->GetFrame().Width() <= 0) continue;
      if (child->GetKind() == WidgetKind::kPictureButton && child->GetPicture() > 0) {
        if (!text.empty()) text += " ";
        text += "[" + std::to_string(child->GetPicture()) + "]";
        continue;
      }
      if (child->GetKind() == WidgetKind::kButton) {
        if (!text.empty()) text += " ";
        text += "[" + child->GetText() + "]";
        continue;
      }
      if (child->GetKind() != WidgetKind::kStaticText) continue;
      if (!text.empty()) text += " | ";
      text += child->GetText();
    }
  };
  if (row.widget != nullptr) {
    collect(*row.widget);
    if (text.empty()) text = row.widget->GetText();
  }
  return text.empty() ? row.node->GetDescription() : text;
}

}  // namespace vexo::host
