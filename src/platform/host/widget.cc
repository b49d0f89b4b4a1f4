/*
 * Keeps a widget's state, sends its change messages and maintains the tree of parents and
 * children. A change with a user origin is tested against the widget and its parents first and
 * returns false if one is hidden or disabled; a program change skips that test. New state is
 * stored before the subject is told, so an observer that reads the widget sees the new value.
 * Parents own their children, while the link upwards is a plain pointer.
 */
#include "platform/host/widget.h"

namespace vexo::host {

const char* WidgetKindName(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::kPanel:
      return "panel";
    case WidgetKind::kDialog:
      return "dialog";
    case WidgetKind::kPage:
      return "page";
    case WidgetKind::kGroup:
      return "group";
    case WidgetKind::kStaticText:
      return "text";
    case WidgetKind::kEditBox:
      return "edit";
    case WidgetKind::kPasswordBox:
      return "password";
    case WidgetKind::kButton:
      return "button";
    case WidgetKind::kPictureButton:
      return "picture button";
    case WidgetKind::kCheckBox:
      return "check box";
    case WidgetKind::kDropDown:
      return "drop-down";
    case WidgetKind::kTreeView:
      return "tree";
    case WidgetKind::kTreeRow:
      return "row";
    case WidgetKind::kContainer:
      return "container";
  }
  return "widget";
}

CWidget::CWidget(WidgetID id, WidgetKind kind, ClassID class_id) : CHostObject(class_id), id_(id), kind_(kind) {
  subject_.SetOwner(this);
}

CWidget::~CWidget() {
  // Implementations may still reach their widget's children while they go.
  DestroyImplementations();
  // Frees the children while subject_ still exists: it is declared after children_, so member
  // destruction alone would end it first.
  children_.clear();
}

bool CWidget::TakesUserInput() const {
  for (const CWidget* widget = this; widget != nullptr; widget = widget->parent_) {
    if (!widget->visible_ || !widget->enabled_) return false;
  }
  return true;
}

bool CWidget::SetText(const std::string& text, bool translate, Notify notify, Origin origin) {
  if (origin == Origin::kUser && !TakesUserInput()) return false;
  // Setting the same text and flag again succeeds without a message; a new translate flag alone
  // counts as a change.
  const bool changed = text != text_ || translate != translate_;
  text_ = text;
  translate_ = translate;
  if (changed && notify == Notify::kYes) subject_.Change(MessageID{0x775}, ProtocolID{0x637});
  return true;
}

// Reports even when the state stays the same, unlike SetText. kMixed is sent as 0x767, as
// kUnselected is.
bool CWidget::SetTriState(TriState state, Notify notify, Origin origin) {
  if (origin == Origin::kUser && !TakesUserInput()) return false;
  tri_state_ = state;
  if (notify == Notify::kYes) {
    subject_.Change(state == TriState::kSelected ? MessageID{0x768} : MessageID{0x767}, ProtocolID{0x62B});
  }
  return true;
}

bool CWidget::Click(Origin origin) {
  if (origin == Origin::kUser && !TakesUserInput()) return false;
  if (kind_ == WidgetKind::kCheckBox) {
    // A mixed box turns to kSelected. SetTriState sends the message, so a press reports once.
    return SetTriState(IsSelected() ? TriState::kUnselected : TriState::kSelected, Notify::kYes, origin);
  }
  subject_.Change(MessageID{0x768}, ProtocolID{0x62B});
  return true;
}

void CWidget::SetEntries(std::vector<std::string> entries, bool translate) {
  entries_ = std::move(entries);
  translate_ = translate;
  // An index into the old list means nothing in the new one; the selection is dropped without a
  // message.
  selection_ = -1;
}

void CWidget::AddEntry(const std::string& entry) { entries_.push_back(entry); }

void CWidget::RemoveEntry(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
  entries_.erase(entries_.begin() + index);
  if (selection_ == index) {
    selection_ = -1;
  } else if (selection_ > index) {
    // Keeps the same entry selected: with 3 selected, removing entry 1 leaves 2.
    --selection_;
  }
}

void CWidget::ClearEntries() {
  entries_.clear();
  selection_ = -1;
}

std::string CWidget::GetSelectedEntry() const {
  if (selection_ < 0 || static_cast<size_t>(selection_) >= entries_.size()) return {};
  return entries_[static_cast<size_t>(selection_)];
}

bool CWidget::Select(int32_t index, Notify notify, Origin origin) {
  if (origin == Origin::kUser && !TakesUserInput()) return false;
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (index < -1 || (index >= 0 && static_cast<size_t>(index) >= entries_.size())) return false;
  selection_ = index;
  if (notify == Notify::kYes) subject_.Change(MessageID{0x775}, ProtocolID{0x637});
  return true;
}

// The child must not be null. The returned pointer is borrowed; it stays good when the list grows,
// because only the owning pointers move.
CWidget* CWidget::AddChild(std::unique_ptr<CWidget> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

void CWidget::RemoveChildren() { children_.clear(); }

std::vector<std::unique_ptr<CWidget>> CWidget::TakeChildren() {
  // Without this, a taken child would still look to its old parent in TakesUserInput and GetRoot.
  for (auto& child : children_) child->parent_ = nullptr;
  auto taken = std::move(children_);
  children_.clear();
  return taken;
}

CWidget* CWidget::FindWidget(WidgetID id) {
  if (id_ == id) return this;
  for (const auto& child : children_) {
    if (CWidget* found = child->FindWidget(id)) return found;
  }
  return nullptr;
}

CWidget* CWidget::FindByText(const std::string& text, const std::function<std::string(const CWidget&)>& shown) {
  // A hidden widget ends the search for its whole subtree, even where a child's own flag is
  // visible.
  if (!visible_) return nullptr;
  if (shown(*this) == text) return this;
  for (const auto& child : children_) {
    if (CWidget* found = child->FindByText(text, shown)) return found;
  }
  return nullptr;
}

CWidget* CWidget::GetRoot() {
  CWidget* widget = this;
  while (widget->parent_ != nullptr) widget = widget->parent_;
  return widget;
}

}  // namespace vexo::host
