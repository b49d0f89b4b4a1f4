#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host_object.h"
#include "platform/host/subject.h"

namespace vexo::host {

enum class WidgetKind : int32_t {
  kPanel,
  kDialog,
  kPage,
  kGroup,
  kStaticText,
  kEditBox,
  kPasswordBox,
  kButton,
  kPictureButton,
  kCheckBox,
  kDropDown,
  kTreeView,
  kTreeRow,
  kContainer,
};
[[nodiscard]] const char* WidgetKindName(WidgetKind kind);

enum class Alignment : int32_t { kLeft, kCenter, kRight };

// Tri-state values of buttons and check boxes.
enum class TriState : int32_t { kUnselected = 0, kMixed = 1, kSelected = 2 };

struct Frame {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  [[nodiscard]] int32_t Width() const { return right - left; }
  [[nodiscard]] int32_t Height() const { return bottom - top; }
  bool operator==(const Frame&) const = default;
};

// How a change reaches the widget: a user's command is refused by a hidden or
// disabled widget; the program's own changes are not.
enum class Origin : int32_t { kProgram, kUser };
enum class Notify : int32_t { kNo, kYes };

class CEventHandler : public CHostInterface {
 public:
  using CHostInterface::CHostInterface;
  virtual bool LButtonDn() { return false; }
  virtual bool LButtonUp() { return false; }
  virtual bool ButtonDblClk() { return false; }
  virtual bool KeyDown(int32_t key) {
    (void)key;
    return false;
  }
};

// One widget of a panel, dialog or tree row. Its state changes tell the
// widget's subject synchronously: a list selection 0x775 under 0x637, a
// tri-state 0x768 (on) or 0x767 (off) under 0x62B, a text 0x775 under 0x637.
class CWidget : public CHostObject {
 public:
  CWidget(WidgetID id, WidgetKind kind, ClassID class_id = ClassID{});
  ~CWidget() override;

  [[nodiscard]] WidgetID GetID() const { return id_; }
  [[nodiscard]] WidgetKind GetKind() const { return kind_; }
  [[nodiscard]] const Frame& GetFrame() const { return frame_; }
  void SetFrame(const Frame& frame) { frame_ = frame; }

  [[nodiscard]] bool IsVisible() const { return visible_; }
  void Show(bool visible) { visible_ = visible; }
  [[nodiscard]] bool IsEnabled() const { return enabled_; }
  void Enable(bool enabled) { enabled_ = enabled; }
  // Visible and enabled, with every parent.
  [[nodiscard]] bool TakesUserInput() const;

  // The text as set; with the translate flag it is a string key that the
  // host shows translated.
  [[nodiscard]] const std::string& GetText() const { return text_; }
  [[nodiscard]] bool GetTranslate() const { return translate_; }
  bool SetText(const std::string& text, bool translate = false, Notify notify = Notify::kYes,
               Origin origin = Origin::kProgram);
  [[nodiscard]] bool IsMasked() const { return kind_ == WidgetKind::kPasswordBox; }

  [[nodiscard]] TriState GetTriState() const { return tri_state_; }
  [[nodiscard]] bool IsSelected() const { return tri_state_ == TriState::kSelected; }
  bool SetTriState(TriState state, Notify notify = Notify::kYes, Origin origin = Origin::kProgram);
  // A press: a check box turns over, a button reports 0x768.
  bool Click(Origin origin = Origin::kUser);

  [[nodiscard]] const std::vector<std::string>& GetEntries() const { return entries_; }
  void SetEntries(std::vector<std::string> entries, bool translate = false);
  void AddEntry(const std::string& entry);
  // Removes the entry; a selection behind it moves up with it.
  void RemoveEntry(int32_t index);
  void ClearEntries();
  [[nodiscard]] int32_t GetSelection() const { return selection_; }
  [[nodiscard]] std::string GetSelectedEntry() const;
  // -1 selects nothing; an index outside the list is refused.
  bool Select(int32_t index, Notify notify = Notify::kYes, Origin origin = Origin::kProgram);

  [[nodiscard]] int32_t GetPicture() const { return picture_; }
  void SetPicture(int32_t picture) { picture_ = picture; }
  [[nodiscard]] Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment alignment) { alignment_ = alignment; }
  [[nodiscard]] const std::string& GetTip() const { return tip_; }
  void SetTip(const std::string& tip) { tip_ = tip; }

  CWidget* AddChild(std::unique_ptr<CWidget> child);
  [[nodiscard]] const std::vector<std::unique_ptr<CWidget>>& GetChildren() const { return children_; }
  void RemoveChildren();
  // Hands the children over, unlinked.
  std::vector<std::unique_ptr<CWidget>> TakeChildren();
  [[nodiscard]] CWidget* GetParent() const { return parent_; }
  // This widget or the first descendant with the ID, depth first.
  [[nodiscard]] CWidget* FindWidget(WidgetID id);
  // The first visible descendant whose shown text is the text.
  [[nodiscard]] CWidget* FindByText(const std::string& text, const std::function<std::string(const CWidget&)>& shown);
  [[nodiscard]] CWidget* GetRoot();

  [[nodiscard]] CSubject& GetSubject() { return subject_; }
  [[nodiscard]] CEventHandler* GetEventHandler() const { return FindAs<CEventHandler>(InterfaceID{0x108}); }

 private:
  WidgetID id_;
  WidgetKind kind_;
  Frame frame_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  bool translate_ = false;
  TriState tri_state_ = TriState::kUnselected;
  std::vector<std::string> entries_;
  int32_t selection_ = -1;
  int32_t picture_ = 0;
  Alignment alignment_ = Alignment::kLeft;
  std::string tip_;
  std::vector<std::unique_ptr<CWidget>> children_;
  CWidget* parent_ = nullptr;
  CSubject subject_;
};

}  // namespace vexo::host
