/*
 * Turns the selection of whichever document is in front into one subject, so observers need not
 * know which document that is. A relay attached to each followed document receives its changes,
 * drops those of documents that are not in front, and has the active selection send a change of
 * its own. Queries ask the document list for the front document on each call, so no selection
 * state is cached here.
 */
#include "platform/host/selection.h"

#include <algorithm>

#include "platform/host/document_list.h"
#include "platform/host/host_root.h"

namespace vexo::host {

bool SelectionAttributeMessage::WasInterfaceChanged(InterfaceID id) const {
  return std::find(changed.begin(), changed.end(), id) != changed.end();
}

// target is written only on success, so the caller's value survives a false return. The story is
// looked up again because the selection stores its UID, not a pointer.
bool CTextSelection::GetTextTarget(Target& target) const {
  CHostDocument* document = documents_.Front();
  if (document == nullptr || document->Selection().kind != CSelection::Kind::kText) return false;
  const CSelection& selection = document->Selection();
  if (document->Story(selection.story) == nullptr) return false;
  target = {document, selection.story, selection.start, selection.end};
  return true;
}

bool CTextSelection::SelectText(CHostDocument& document, UID story, int32_t start, int32_t end) {
  const CStoryData* data = document.Story(story);
  if (data == nullptr) return false;
  const int32_t last = static_cast<int32_t>(data->text.size()) - 1;
  // Clipping start first and using it as the lower bound for end keeps start <= end. With 10 units
  // last is 9, so 3..20 becomes 3..9 and 12..4 becomes the caret 9..9.
  start = std::clamp(start, 0, last);
  end = std::clamp(end, start, last);
  document.Select({CSelection::Kind::kText, story, start, end, kInvalidUID});
  return true;
}

// Hears a document's selection and passes the front document's on.
class CActiveSelection::Relay : public CObserver {
 public:
  Relay(CActiveSelection* owner, CDocumentList& documents) : CObserver(owner), owner_(owner), documents_(documents) {}
  void Update(MessageID change, CSubject* subject, ProtocolID protocol, void* data) override {
    (void)change;
    (void)protocol;
    (void)data;
    // The subject's owner tells which document speaks, so a followed document must be set as the
    // owner of its selection subject.
    if (subject->GetOwner() == documents_.Front()) owner_->Changed();
  }

 private:
  CActiveSelection* owner_;
  CDocumentList& documents_;
};

CActiveSelection::CActiveSelection(CDocumentList& documents)
    : CHostObject(ClassID{0x1A4}),
      documents_(documents),
      text_(documents),
      relay_(std::make_unique<Relay>(this, documents)) {
  subject_.SetOwner(this);
}

// The call runs in the destructor body, while text_, subject_ and relay_ still exist.
CActiveSelection::~CActiveSelection() { DestroyImplementations(); }

// The pointers lead to members of this object and must not be deleted or outlive it. A selection
// that is not text gives an empty list, though HoldsAnything may be true.
std::vector<CHostObject*> CActiveSelection::GetConcreteSelections() {
  std::vector<CHostObject*> concrete;
  CTextSelection::Target target;
  if (text_.GetTextTarget(target)) concrete.push_back(&text_);
  return concrete;
}

bool CActiveSelection::HoldsAnything() const {
  const CHostDocument* document = documents_.Front();
  return document != nullptr && document->Selection().kind != CSelection::Kind::kNone;
}

void CActiveSelection::DeselectAll() {
  if (CHostDocument* document = documents_.Front()) document->Select({});
}

// Repeating a call with the same follow value changes nothing. The document's subject keeps a
// plain pointer to the relay, so a document that outlives this object must be unfollowed first.
void CActiveSelection::Follow(CHostDocument& document, bool follow) {
  CSubject& subject = document.SelectionSubject();
  if (follow && !subject.IsAttached(relay_.get(), kSelectionProtocol)) {
    subject.AttachObserver(relay_.get(), kSelectionProtocol);
  } else if (!follow && subject.IsAttached(relay_.get(), kSelectionProtocol)) {
    subject.DetachObserver(relay_.get(), kSelectionProtocol);
  }
}

void CActiveSelection::Changed() { subject_.Change(change::kSelection, kSelectionProtocol, nullptr); }

// Without a host root nothing is attached, and no later attempt is made from here.
void CActiveSelectionObserver::AutoAttach() {
  CHostRoot* root = GetHostRoot();
  if (root == nullptr) return;
  CSubject& subject = root->GetActiveSelection().Subject();
  if (!subject.IsAttached(this, kSelectionProtocol)) subject.AttachObserver(this, kSelectionProtocol);
}

void CActiveSelectionObserver::AutoDetach() {
  CHostRoot* root = GetHostRoot();
  if (root == nullptr) return;
  CSubject& subject = root->GetActiveSelection().Subject();
  if (subject.IsAttached(this, kSelectionProtocol)) subject.DetachObserver(this, kSelectionProtocol);
}

void CActiveSelectionObserver::Update(MessageID change, CSubject* subject, ProtocolID protocol, void* data) {
  (void)subject;
  (void)protocol;
  if (change == change::kSelection) {
    HandleSelectionChanged();
  } else if (change == kSelectionAttributeChanged) {
    // The cast is unchecked: whoever sends this message must pass a SelectionAttributeMessage or
    // null as data. The handler's result is not used.
    HandleSelectionAttributeChanged(static_cast<const SelectionAttributeMessage*>(data));
  }
}

}  // namespace vexo::host
