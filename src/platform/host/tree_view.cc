/*
 * Shows a tree of nodes as a window of row widgets, with rows only for the nodes in view. A hash
 * table of flags records the expanded nodes and their ancestors. Expanding, collapsing, scrolling
 * or changing the root alters the state and then runs Layout, which marks the ancestors anew,
 * counts the visible rows, collects those in the window and fills widgets, taken from a pool where
 * possible. The hierarchy adapter supplies the nodes and the widget manager the widgets; both are
 * found through the owner. Selecting a node causes no layout.
 */
#include "platform/host/tree_view.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace vexo::host {
namespace {

template <class List>
auto FindNode(List& list, const CNodeIDBase* node) {
  return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return SameNode(entry.get(), node); });
}

}  // namespace

// Two nulls count as the same node. The types are compared first, so Compare is only asked about a
// node of the same type.
bool SameNode(const CNodeIDBase* first, const CNodeIDBase* second) {
  if (first == nullptr || second == nullptr) return first == second;
  return first->GetNodeType() == second->GetNodeType() && first->Compare(second) == 0;
}

// Sorts null before any node, then by type, then by Compare within a type. Two nulls are
// equivalent, as a strict weak ordering requires.
bool NodeOrder::operator()(const CNodeIDBase* first, const CNodeIDBase* second) const {
  if (first == nullptr || second == nullptr) return first == nullptr && second != nullptr;
  if (first->GetNodeType() != second->GetNodeType()) return first->GetNodeType() < second->GetNodeType();
  return first->Compare(second) < 0;
}

// Linear probing: returns the slot that holds the node, or the free slot where it belongs. The
// table size must be a power of two for the mask to work, and one slot must be free or the loop
// would not end. With 16 slots, hash 31 starts at slot 15 and, if that is taken, goes on at slot
// 0.
size_t CNodeFlags::Slot(const CNodeIDBase* node, size_t hash) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = hash & mask;
  const uint32_t tag = TagOf(hash);
  while (slots_[slot] != 0) {
    // Only an entry whose hash shares the slot's part of it is read.
    if (static_cast<uint32_t>(slots_[slot] >> 32) == tag) {
      // Slots store the entry's index plus one, since 0 marks a free slot.
      const Entry& entry = entries_[EntryOf(slots_[slot]) - 1];
      if (entry.hash == hash && SameNode(entry.node.get(), node)) break;
    }
    slot = (slot + 1) & mask;
  }
  return slot;
}

const CNodeFlags::Entry* CNodeFlags::Find(const CNodeIDBase* node) const {
  // Slot needs a table, and while there are no entries there may be none.
  if (node == nullptr || entries_.empty()) return nullptr;
  // A walk finds the entries in the order they were made: the record's own
  // hint saves the search among the slots.
  const uint32_t hint = node->flags_hint_;
  // The hint is an index plus one and may be out of date after DropEmpty, so it counts only if
  // that entry holds this very record.
  if (hint != 0 && hint <= entries_.size() && entries_[hint - 1].node.get() == node) return &entries_[hint - 1];
  const uint32_t index = EntryOf(slots_[Slot(node, NodeHash{}(node))]);
  if (index == 0) return nullptr;
  if (entries_[index - 1].node.get() == node) node->flags_hint_ = index;
  return &entries_[index - 1];
}

CNodeFlags::Entry* CNodeFlags::Find(const CNodeIDBase* node) {
  return const_cast<Entry*>(static_cast<const CNodeFlags*>(this)->Find(node));
}

// Returns the index of the node's entry, making the entry if there is none. An index outlasts
// further inserts, while a reference from At may not, since the entries can move.
size_t CNodeFlags::Insert(const NodeID& node) {
  const CNodeIDBase* record = node.get();
  // A node that has its entry, as a layout's walk up from every expanded
  // node finds it, is known by its hint.
  if (record != nullptr) {
    const uint32_t hint = record->flags_hint_;
    if (hint != 0 && hint <= entries_.size() && entries_[hint - 1].node.get() == record) return hint - 1;
  }
  // At most half of the slots are taken.
  if (2 * (entries_.size() + 1) > slots_.size()) Rehash(std::max<size_t>(16, 2 * slots_.size()));
  const size_t hash = NodeHash{}(node);
  const size_t slot = Slot(record, hash);
  if (const uint32_t found = EntryOf(slots_[slot]); found != 0) {
    if (record != nullptr && entries_[found - 1].node.get() == record) record->flags_hint_ = found;
    return found - 1;
  }
  entries_.push_back(Entry{node, hash, 0});
  slots_[slot] = SlotValue(entries_.size() - 1, hash);
  if (record != nullptr) record->flags_hint_ = static_cast<uint32_t>(entries_.size());
  return entries_.size() - 1;
}

// count is the total of entries expected, not the number to add. For 10 entries, 20 slots are
// rounded up to 32, which keeps the size a power of two.
void CNodeFlags::Reserve(size_t count) {
  entries_.reserve(count);
  if (2 * count > slots_.size()) Rehash(std::bit_ceil(std::max<size_t>(16, 2 * count)));
}

void CNodeFlags::DropEmpty() {
  const auto end =
      std::remove_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.flags == 0; });
  if (end == entries_.end()) return;
  entries_.erase(end, entries_.end());
  // The entries that stay keep their order but move to lower indices, so the slots that name them
  // must be rebuilt.
  Rehash(slots_.size());
}

void CNodeFlags::Clear() {
  entries_.clear();
  slots_.clear();
}

void CNodeFlags::Rehash(size_t slots) {
  slots_.assign(slots, 0);
  const size_t mask = slots - 1;
  for (size_t index = 0; index < entries_.size(); ++index) {
    // The entries are known to differ, so each takes the first free slot by its stored hash,
    // without comparing nodes.
    size_t slot = entries_[index].hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = SlotValue(index, entries_[index].hash);
  }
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
  // A row that fits only in part is not counted. The minimum of 1 keeps one row in the window when
  // the tree widget is missing or very low.
  return std::max(1, height / kRowHeight);
}

void CTreeViewMgr::ExpandNode(const CNodeIDBase* node) {
  if (node == nullptr || node->GetStore() == nullptr || IsExpanded(node)) return;
  // The table keeps a clone, so the caller's node need not outlive the call.
  expanded_.At(expanded_.Insert(node->Clone())).flags |= kExpanded;
  Layout();
}

// Opens many nodes with a single layout at the end. Nulls are skipped, and if all the nodes were
// open already there is no layout.
void CTreeViewMgr::ExpandNodes(const std::vector<NodeID>& nodes) {
  bool added = false;
  expanded_.Reserve(expanded_.Size() + nodes.size());
  for (const NodeID& node : nodes) {
    if (node == nullptr) continue;
    // This reference holds only until the next Insert, so it is taken anew for each node.
    uint8_t& flags = expanded_.At(expanded_.Insert(node)).flags;
    if ((flags & kExpanded) == 0) {
      flags |= kExpanded;
      added = true;
    }
  }
  if (added) Layout();
}

// Expanded nodes below this one keep their own flag, so they appear open again once it is
// expanded.
void CTreeViewMgr::CollapseNode(const CNodeIDBase* node) {
  CNodeFlags::Entry* entry = expanded_.Find(node);
  if (entry == nullptr || (entry->flags & kExpanded) == 0) return;
  entry->flags &= ~kExpanded;
  Layout();
}

bool CTreeViewMgr::IsExpanded(const CNodeIDBase* node) const {
  const CNodeFlags::Entry* entry = expanded_.Find(node);
  return entry != nullptr && (entry->flags & kExpanded) != 0;
}

// Looks only at the rows of the last layout: a node scrolled out of the window or under a closed
// parent is not found, and the selection then stays as it was.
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
  // Sent on every call, even if the node was selected already. DeselectAll sends nothing.
  GetTreeWidget()->GetSubject().Change(MessageID{0x775}, ProtocolID{0x66A});
}

void CTreeViewMgr::DeselectAll() { selection_.clear(); }

bool CTreeViewMgr::IsSelected(const CNodeIDBase* node) const { return FindNode(selection_, node) != selection_.end(); }

// Refreshes the rows that show the node, without a layout. A node with no row is ignored. The hash
// is compared first to spare most rows the full comparison.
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

// Counts since the last layout, which builds the rows anew with them; 0 for a node without a row.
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
  // The rows hold plain pointers to the tree's widgets, so they go before the widgets do.
  rows_.clear();
  if (tree != nullptr) tree->RemoveChildren();
  pool_.clear();
  expanded_.Clear();
  selection_.clear();
  first_row_ = 0;
  total_rows_ = 0;
}

void CTreeViewMgr::ChangeRoot() {
  ClearTree();
  Layout();
}

void CTreeViewMgr::ScrollTo(int32_t first_row) {
  // Only the lower bound is applied here; the upper one depends on the row count, which Layout
  // works out.
  first_row_ = std::max(0, first_row);
  Layout();
}

bool CTreeViewMgr::HoldsExpanded(const CNodeIDBase* node) const {
  const CNodeFlags::Entry* entry = expanded_.Find(node);
  return entry != nullptr && (entry->flags & kHoldsExpanded) != 0;
}

// Counts the rows below a node as if it were open, without the node's own row. With three
// children, one of them expanded with four closed children, the result is 3 + 4 = 7. The count is
// stored in the entry, so a later call in the same layout does not walk the subtree again.
int32_t CTreeViewMgr::CountVisible(CTreeViewHierarchyAdapter& adapter, const CNodeIDBase* node,
                                   CNodeFlags::Entry* entry) {
  if (entry != nullptr && entry->rows >= 0) return entry->rows;
  const int32_t children = adapter.CountChildrenOf(node);
  // With nothing expanded below, the number of children is the answer and no child has to be
  // fetched.
  if (entry == nullptr || (entry->flags & kHoldsExpanded) == 0) return children;
  int32_t count = 0;
  for (int32_t n = 0; n < children; ++n) {
    NodeID child = adapter.GetChildOf(node, n);
    count += 1;
    CNodeFlags::Entry* below = child == nullptr ? nullptr : expanded_.Find(child.get());
    if (below != nullptr && (below->flags & kExpanded) != 0) count += CountVisible(adapter, child.get(), below);
  }
  // No entry is made while a layout counts: the entry stays where it is.
  entry->rows = count;
  return count;
}

// index is the place of the next row in the whole visible tree, shared by all levels of the
// recursion. Rows from first_row_ up to but not including last are stored; earlier ones are only
// counted.
void CTreeViewMgr::Collect(CTreeViewHierarchyAdapter& adapter, const CNodeIDBase* node, int32_t depth, int32_t& index,
                           int32_t last) {
  const int32_t children = adapter.CountChildrenOf(node);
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
    NodeID child = adapter.GetChildOf(node, n);
    if (child == nullptr) continue;
    CNodeFlags::Entry* entry = deep ? expanded_.Find(child.get()) : nullptr;
    const bool expanded = entry != nullptr && (entry->flags & kExpanded) != 0;
    if (in_window) rows_.push_back(Row{child, depth, nullptr, NodeHash{}(child.get())});
    ++index;
    if (expanded) {
      const int32_t below = CountVisible(adapter, child.get(), entry);
      // The whole subtree ends before the window. With index 3 and 5 rows below, rows 3 to 7 are
      // passed over if first_row_ is 8.
      if (index + below <= first_row_) {
        index += below;
      } else {
        Collect(adapter, child.get(), depth + 1, index, last);
      }
    }
  }
}

// Without the tree, the adapter or the widget manager nothing is touched, and changed flags take
// effect at the next layout that finds all three.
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
  for (size_t n = 0; n < expanded_.Size(); ++n) {
    expanded_.At(n).flags &= ~kHoldsExpanded;
    // CountVisible takes any value from 0 up as final, so the counts of the last layout must be
    // wiped.
    expanded_.At(n).rows = -1;
  }
  expanded_.DropEmpty();
  // The loop below appends ancestors to the table. They need no turn of their own, because the
  // walk that adds them goes on up from them.
  const size_t open = expanded_.Size();
  for (size_t n = 0; n < open; ++n) {
    // Ancestors already held were reached from an earlier node with theirs.
    if ((expanded_.At(n).flags & kHoldsExpanded) != 0) continue;
    for (NodeID parent = adapter->GetParentOf(expanded_.At(n).node.get()); parent != nullptr;) {
      const size_t held = expanded_.Insert(parent);
      // Another walk has already marked this ancestor and those above it, so going further would
      // only repeat it.
      if ((expanded_.At(held).flags & kHoldsExpanded) != 0) break;
      expanded_.At(held).flags |= kHoldsExpanded;
      // The entry is fetched by index again because Insert may have moved the entries.
      parent = adapter->GetParentOf(expanded_.At(held).node.get());
    }
  }
  NodeID root = adapter->GetRoot();
  if (root == nullptr) return;
  total_rows_ = CountVisible(*adapter, root.get(), expanded_.Find(root.get()));
  // Collapsing can leave the window past the end. With 100 rows and a window of 20 the last
  // possible first row is 80; a tree shorter than the window starts at 0.
  first_row_ = std::clamp(first_row_, 0, std::max(0, total_rows_ - GetWindowSize()));
  int32_t index = 0;
  // The root has no row of its own: its children are collected at depth 0, whether or not it is
  // marked expanded.
  Collect(*adapter, root.get(), 0, index, first_row_ + GetWindowSize());

  int32_t top = 0;
  for (Row& row : rows_) {
    const WidgetID type = widget_mgr->GetWidgetTypeForNode(row.node.get());
    std::unique_ptr<CWidget> widget;
    const auto reusable =
        std::find_if(pool_.begin(), pool_.end(), [&](const auto& pooled) { return pooled->GetID() == type; });
    // Any pooled widget of the right type will do, since ApplyNodeIDToWidget fills it for its new
    // node. Widgets not taken stay in the pool for later layouts.
    if (reusable != pool_.end()) {
      widget = std::move(*reusable);
      pool_.erase(reusable);
    } else {
      widget = widget_mgr->CreateWidgetForNode(row.node.get());
      // The row stays in rows_ with a null widget and takes up no height.
      if (widget == nullptr) continue;
      ++widgets_made_;
    }
    widget->SetFrame(Frame{0, top, tree->GetFrame().Width(), top + kRowHeight});
    top += kRowHeight;
    // The tree owns the widget from here on; the row keeps a plain pointer, good until the
    // children are taken or removed.
    row.widget = tree->AddChild(std::move(widget));
    widget_mgr->ApplyNodeIDToWidget(row.node.get(), row.widget);
  }
}

// Matches the text as shown or the node's description, and the first row from the top wins. The
// pointer belongs to the row, so the next layout may invalidate it.
const CNodeIDBase* CTreeViewMgr::FindRow(const std::string& text) const {
  for (const Row& row : rows_) {
    if (RowText(row) == text || row.node->GetDescription() == text) return row.node.get();
  }
  return nullptr;
}

// Builds one line from the widgets of a row, in child order: static texts "a" and "b" and a button
// "Go" give "a | b [Go]", and a picture button with picture 7 adds "[7]".
std::string RowText(const CTreeViewMgr::Row& row) {
  std::string text;
  // A std::function rather than a plain lambda, because it calls itself for nested containers.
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
    // A row widget with no usable children gives its own text; if that is empty too, or there is
    // no widget, the node's description stands in.
    if (text.empty()) text = row.widget->GetText();
  }
  return text.empty() ? row.node->GetDescription() : text;
}

}  // namespace vexo::host
