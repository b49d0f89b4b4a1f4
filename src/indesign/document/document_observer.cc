/*
 * Keeps the status of tagged elements in the panel in step with edits to the layout document. An
 * observer belongs to a story and listens to that story's text, to the document and to the
 * document's XML structure. Update is the entry for these notices: it filters them, handles the
 * start and end of bulk changes, and passes the rest on by protocol. The handlers then refresh
 * single elements, reset elements that are about to vanish, or walk the whole document when the
 * effect cannot be pinned to one element. A process-wide flag silences the handlers during a bulk
 * change.
 */
#include "indesign/document/document_observer.h"

#include <vector>

#include "indesign/document/selection_suite.h"
#include "indesign/document/tagged_document.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/registration.h"
#include "indesign/ui/panel_controller.h"
#include "platform/host/host_root.h"
#include "platform/host/implementation_registry.h"

namespace vexo {
namespace {

using host::CommandState;
using host::MessageID;
using host::ProtocolID;

constexpr const char* kElementIDAttribute = "ElementID";

// The protocols of the document and of its root element that the observer
// hears, besides its story's text.
constexpr ProtocolID kDocumentProtocols[] = {ProtocolID{0x2C2A}, ProtocolID{0x2C04}};
constexpr ProtocolID kElementProtocols[] = {ProtocolID{0xBF0C}, ProtocolID{0x1012}, ProtocolID{0xBF07}};

// The structure changes by the host's number.
namespace xml {
constexpr uint32_t kBulkBegin = 0xBF01;
constexpr uint32_t kBulkEnd = 0xBF7A;
constexpr uint32_t kIgnored = 0xBF71;
constexpr uint32_t kSelect = 0xBF31;
constexpr uint32_t kImport = 0xBF49;
constexpr uint32_t kStoryImport = 0xBF48;
constexpr uint32_t kUntag = 0xBF61;
constexpr uint32_t kDelete = 0xBF47;
constexpr uint32_t kMove = 0xBF3B;
constexpr uint32_t kAddAttribute = 0xBF14;
constexpr uint32_t kTag = 0xBF35;
constexpr uint32_t kRemoveAttribute = 0xBF15;
constexpr uint32_t kSetAttribute = 0xBF64;
constexpr uint32_t kRenameAttribute = 0xBF16;
// These end in the default branch of UpdateStructure and cause a full walk whatever the state of
// the command.
constexpr uint32_t kWalked[] = {0xBF8C, 0xBF95, 0xBF9A, 0xBFA3};
}  // namespace xml

constexpr host::InterfaceID kStoryDataInterface{0xBF08};
constexpr host::InterfaceID kElementListInterface{0xBF12};
constexpr host::InterfaceID kAttributeInterface{0xBF0D};
constexpr host::InterfaceID kTagCommandInterface{0xBF05};

// Which of the host's command interfaces a change carries.
bool Carries(uint32_t change, host::InterfaceID id, const host::DocumentChange& command) {
  if (id == kAttributeInterface) {
    return change == xml::kAddAttribute || change == xml::kRemoveAttribute || change == xml::kSetAttribute ||
           change == xml::kRenameAttribute;
  }
  if (id == kElementListInterface) {
    return (change == xml::kUntag || change == xml::kDelete || change == xml::kMove) && !command.items.empty();
  }
  if (id == kTagCommandInterface) return change == xml::kTag;
  if (id == kStoryDataInterface) return change == xml::kStoryImport && command.story != host::kInvalidUID;
  return false;
}

bool IsState(const host::DocumentChange& command, CommandState a, CommandState b) {
  return command.state == a || command.state == b;
}

// Presence is what counts: an attribute with an empty value still makes the element a tagged one.
// Null is accepted and answers false, so callers can pass the result of Instantiate directly.
bool HasElementID(const host::CElementData* element) {
  if (element == nullptr) return false;
  for (const auto& [name, value] : element->attributes) {
    if (name == kElementIDAttribute) return true;
  }
  return false;
}

}  // namespace

// One flag for the whole process, shared by the observers of all stories: a bulk change heard by
// one silences the others as well. The reference lets callers set it.
bool& XmlCommandInProgress() {
  static bool in_progress = false;
  return in_progress;
}

CDocumentObserver* DocumentObserverOf(host::CHostStory* story) {
  return story == nullptr ? nullptr : story->FindAs<CDocumentObserver>(ids::kDocumentObserverInterface);
}

// Null when the owner is not a story; the methods below test for that before they use the result.
host::CHostStory* CDocumentObserver::Story() const { return dynamic_cast<host::CHostStory*>(GetOwner()); }

host::CHostDocument* CDocumentObserver::Database() const {
  host::CHostStory* story = Story();
  return story == nullptr ? nullptr : story->GetDocument();
}

bool CDocumentObserver::IsAttachedToStory() const {
  host::CHostStory* story = Story();
  return story != nullptr && story->Subject().IsAttached(this, host::kTextProtocol);
}

void CDocumentObserver::AttachPluginObserver() {
  host::CHostStory* story = Story();
  // The test makes repeated calls harmless; a second attachment could bring each text change
  // twice.
  if (story != nullptr && !IsAttachedToStory()) story->Subject().AttachObserver(this, host::kTextProtocol);
}

void CDocumentObserver::DetachPluginObserver() {
  // Story() needs no null test of its own, because IsAttachedToStory answers false without a
  // story.
  if (IsAttachedToStory()) Story()->Subject().DetachObserver(this, host::kTextProtocol);
}

void CDocumentObserver::AttachXmlElementObserver(host::CHostDocument* document) {
  if (document != nullptr) {
    for (const ProtocolID protocol : kDocumentProtocols) {
      if (!document->Subject().IsAttached(this, protocol)) document->Subject().AttachObserver(this, protocol);
    }
  }
  // The argument serves the document protocols alone; the structure is taken from the story's own
  // document. Without a root element nothing is attached there, and a later call can make up for
  // it, since protocols already attached are passed over.
  host::CHostDocument* database = Database();
  if (database == nullptr || database->Element(database->RootElement()) == nullptr) return;
  host::CSubject& root = database->StructureSubject();
  for (const ProtocolID protocol : kElementProtocols) {
    if (!root.IsAttached(this, protocol)) root.AttachObserver(this, protocol);
  }
}

void CDocumentObserver::WalkTaggedElementsOfDocument(bool reset_tree) {
  CTaggedDocument(Database()).WalkTaggedElements(true, reset_tree);
}

void CDocumentObserver::UpdateTaggedElement(const XMLReference& element) {
  const host::CElementData* data = element.Instantiate();
  // Also covers an element that no longer exists: Instantiate gives null, and the update is
  // dropped.
  if (!HasElementID(data)) return;
  UpdateElementStatus(element, element.database->ElementAttribute(element.uid, kElementIDAttribute));
}

void CDocumentObserver::ResetElements(const host::DocumentChange& command) {
  // The attributes must still be readable here, which is why UpdateStructure calls this before the
  // host carries out the removal.
  for (const host::UID uid : command.items) {
    const XMLReference element{Database(), uid};
    if (HasElementID(element.Instantiate())) ResetElementStatusInPanel(element);
  }
}

void CDocumentObserver::Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol, void* data) {
  (void)subject;
  CPanelController* controller = FindPanelController();
  if (controller == nullptr || change.value() == xml::kIgnored) return;
  static const host::DocumentChange kNoCommand;
  // A notice without data gets an empty command, so the handlers can read its fields without
  // testing for null.
  const host::DocumentChange& command = data != nullptr ? *static_cast<const host::DocumentChange*>(data) : kNoCommand;
  // Both bulk notices are handled ahead of the flag test below. If the end came after it, the flag
  // would swallow that notice and stay set. Of fifty changes between begin and end none is handled
  // singly; one walk at the end makes up for them.
  if (change.value() == xml::kBulkBegin) {
    XmlCommandInProgress() = true;
    return;
  }
  if (change.value() == xml::kBulkEnd) {
    XmlCommandInProgress() = false;
    WalkTaggedElementsOfDocument(true);
    return;
  }
  if (XmlCommandInProgress()) return;
  if (protocol == host::kTextProtocol) {
    UpdateText(change, command);
  } else if (protocol == ProtocolID{0xBF07} || protocol == ProtocolID{0xBF0C}) {
    UpdateStructure(change, command);
  } else if (protocol == ProtocolID{0x2C2A} || protocol == ProtocolID{0x2C04}) {
    UpdateDocument(change, protocol, command);
  }
}

void CDocumentObserver::UpdateText(host::MessageID change, const host::DocumentChange& command) {
  // Undoing or redoing a deletion can bring back or remove tagged elements away from the caret, so
  // the selection is no guide and the whole document is walked.
  if (change == host::change::kDeleteText && IsState(command, CommandState::kRedone, CommandState::kUndone)) {
    WalkTaggedElementsOfDocument(true);
    return;
  }
  if (change != host::change::kInsertText && change != host::change::kDeleteText) return;
  CPanelController* controller = FindPanelController();
  // While the panel itself is inserting, text changes are not answered one by one.
  if (controller == nullptr || controller->IsInserting()) return;
  host::CHostRoot* root = host::GetHostRoot();
  CElementSelectionSuite* suite = ActiveSelectionSuite();
  XMLReference element;
  if (root == nullptr || suite == nullptr ||
      !suite->GetTaggedElementAtSelection(&root->GetActiveSelection(), element) || element.Instantiate() == nullptr) {
    return;
  }
  // The suite answers the outermost element; each tagged element from the
  // caret up holds the typed text, and each is evaluated on its own.
  host::CTextSelection::Target target;
  // Without a text target in the element's own document there is no caret to climb from, so the
  // single element found by the suite is refreshed.
  if (!root->GetActiveSelection().Text().GetTextTarget(target) || target.document != element.database) {
    UpdateTaggedElement(element);
    return;
  }
  std::vector<host::UID> tagged;
  // For a caret in a tagged cell inside a tagged row, both are collected and both refreshed.
  CollectTaggedAncestors(*target.document, target.document->ElementAt(target.story, target.start), tagged);
  for (const host::UID uid : tagged) UpdateTaggedElement({target.document, uid});
}

void CDocumentObserver::UpdateStructure(host::MessageID change, const host::DocumentChange& command) {
  const uint32_t id = change.value();
  const XMLReference element{Database(), command.element};
  const bool element_id_changed = command.attribute == kElementIDAttribute;
  switch (id) {
    case xml::kSelect:
      return;
    case xml::kImport:
      if (command.state == CommandState::kDone) WalkTaggedElementsOfDocument(true);
      return;
    case xml::kStoryImport:
      if (Carries(id, kStoryDataInterface, command) && command.state == CommandState::kDone) {
        WalkTaggedElementsOfDocument(true);
      }
      return;
    case xml::kUntag:
    case xml::kDelete:
      // The host reports a command before and after it runs. Before, the elements can still be
      // read, so their panel status is reset; afterwards they are gone, and a walk brings the rest
      // up to date.
      if (command.state == CommandState::kNotDone) {
        ResetElements(command);
      } else if (command.state == CommandState::kDone) {
        WalkTaggedElementsOfDocument(true);
      }
      return;
    case xml::kMove:
      if (!IsState(command, CommandState::kDone, CommandState::kUndone) ||
          !Carries(id, kElementListInterface, command)) {
        return;
      }
      // Undoing a move refreshes the first moved element, whereas a finished move leads to a walk
      // of the whole document.
      if (command.state == CommandState::kUndone) {
        const XMLReference moved{Database(), command.items.front()};
        if (HasElementID(moved.Instantiate())) UpdateTaggedElement(moved);
      } else {
        WalkTaggedElementsOfDocument(true);
      }
      return;
    case xml::kAddAttribute:
      if (Carries(id, kAttributeInterface, command) && IsState(command, CommandState::kDone, CommandState::kUndone) &&
          element_id_changed) {
        UpdateTaggedElement(element);
      }
      return;
    case xml::kTag:
      if (Carries(id, kTagCommandInterface, command) && IsState(command, CommandState::kDone, CommandState::kRedone)) {
        // No test for the ID is needed here, as UpdateTaggedElement passes over an element without
        // one.
        UpdateTaggedElement(element);
      }
      return;
    case xml::kRemoveAttribute:
      // Acts before the removal: once the attribute is gone, the element can no longer be matched
      // to its entry in the panel.
      if (Carries(id, kAttributeInterface, command) && command.state == CommandState::kNotDone && element_id_changed &&
          element.Instantiate() != nullptr) {
        ResetElementStatusInPanel(element);
      }
      return;
    case xml::kSetAttribute:
      // Unlike the cases above, this one does not look at the command's state, so done, undone and
      // redone changes of the ID all refresh the element.
      if (Carries(id, kAttributeInterface, command) && element_id_changed) UpdateTaggedElement(element);
      return;
    case xml::kRenameAttribute:
      // A rename can give an element its ID or take it away. UpdateTaggedElement would skip an
      // element that lost it, so the document is walked instead.
      if (Carries(id, kAttributeInterface, command) && element_id_changed) WalkTaggedElementsOfDocument(true);
      return;
    default:
      for (const uint32_t walked : xml::kWalked) {
        // The listed numbers differ from one another, so a change matches at most one of them and
        // causes a single walk.
        if (id == walked) WalkTaggedElementsOfDocument(true);
      }
      return;
  }
}

void CDocumentObserver::UpdateDocument(host::MessageID change, host::ProtocolID protocol,
                                       const host::DocumentChange& command) {
  const uint32_t id = change.value();
  // On this protocol the two changes matter when undone; in other states they end here.
  if (protocol == ProtocolID{0x2C04} && (id == 0x2C1A || id == 0x2C19)) {
    if (command.state == CommandState::kUndone) WalkTaggedElementsOfDocument(true);
    return;
  }
  if (protocol == ProtocolID{0x2C2A} && id == 0x2C1A) return;
  // These three changes count on either document protocol, but only when finished and with at
  // least one item, so an empty command does not cost a walk.
  if ((id == 0xF03 || id == 0x3708 || id == 0x370F) && !command.items.empty() && command.state == CommandState::kDone) {
    WalkTaggedElementsOfDocument(true);
  }
}

VEXO_REGISTER_IMPLEMENTATION(CDocumentObserver, 0xE431C, nullptr);

}  // namespace vexo
