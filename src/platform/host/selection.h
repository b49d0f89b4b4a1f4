#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/document.h"
#include "platform/host/host_object.h"
#include "platform/host/subject.h"

namespace vexo::host {

class CDocumentList;

inline constexpr MessageID kSelectionAttributeChanged{0x776};

// A selection-attribute message: the host interfaces whose values changed.
struct SelectionAttributeMessage {
  std::vector<InterfaceID> changed;
  [[nodiscard]] bool WasInterfaceChanged(InterfaceID id) const;
};

// The text selection (class 0x2C0): the front document's text range, which
// plug-ins reach through the suites they add to this class.
class CTextSelection : public CHostObject {
 public:
  explicit CTextSelection(CDocumentList& documents) : CHostObject(ClassID{0x2C0}), documents_(documents) {}
  ~CTextSelection() override { DestroyImplementations(); }

  // The text target (0x27E): a caret or a range of the front document.
  struct Target {
    CHostDocument* document = nullptr;
    UID story = kInvalidUID;
    int32_t start = 0;
    int32_t end = 0;
  };
  [[nodiscard]] bool GetTextTarget(Target& target) const;
  // The host's text selection suite (0x1D30F): selects a range of a story,
  // clipped to the story.
  bool SelectText(CHostDocument& document, UID story, int32_t start, int32_t end);

 private:
  CDocumentList& documents_;
};

// The abstract selection (class 0x1A4): it always exists, with no document
// too, and tells its observers when the front document's selection changes.
class CActiveSelection : public CHostObject {
 public:
  explicit CActiveSelection(CDocumentList& documents);
  ~CActiveSelection() override;

  CSubject& Subject() { return subject_; }
  [[nodiscard]] CTextSelection& Text() { return text_; }
  // The concrete selections that hold something, in the host's order.
  [[nodiscard]] std::vector<CHostObject*> GetConcreteSelections();
  [[nodiscard]] bool HoldsAnything() const;
  void DeselectAll();

  // The host follows each document's selection while it is open.
  void Follow(CHostDocument& document, bool follow);
  // Tells the observers that the selection changed.
  void Changed();

 private:
  class Relay;
  CDocumentList& documents_;
  CTextSelection text_;
  CSubject subject_;
  std::unique_ptr<Relay> relay_;
};

// The host base of an observer of the active selection: it attaches to the
// abstract selection with its object and hears each change.
class CActiveSelectionObserver : public CObserver {
 public:
  using CObserver::CObserver;
  void AutoAttach() override;
  void AutoDetach() override;
  void Update(MessageID change, CSubject* subject, ProtocolID protocol, void* data) override;

 protected:
  virtual void HandleSelectionChanged() = 0;
  // Whether the message is one that the observer follows; null for none.
  virtual bool HandleSelectionAttributeChanged(const SelectionAttributeMessage* message) = 0;
};

}  // namespace vexo::host
