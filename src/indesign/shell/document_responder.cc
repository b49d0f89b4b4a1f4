// Documents and stories get their document observers as they come, and lose
// them as they go.
#include "indesign/shell/document_responder.h"

#include "indesign/document/document_observer.h"
#include "indesign/document/tagged_document.h"
#include "indesign/shell/registration.h"
#include "platform/host/host_services.h"
#include "platform/host/implementation_registry.h"

namespace vexo {
namespace {

using host::MessageID;

// These numbers are compared with the service field of each signal. GetServiceIDs must list a
// signal before a branch in Respond can see it.
constexpr MessageID kNewDocument{0xE0C};
constexpr MessageID kOpenDocument{0xE0F};
constexpr MessageID kBeforeClose{0xE19};
constexpr MessageID kAfterClose{0xE1A};
constexpr MessageID kStoryMade{0x203};
constexpr MessageID kStoryDeleted{0x21B};

// The observer that follows the document's structure: the one of its first
// story that carries one.
CDocumentObserver* StructureObserver(host::CHostDocument& document) {
  // Takes the first match in the order of Stories(), so the choice stays the same as long as the
  // set of stories does. The result is null when no story carries an observer.
  for (const auto& [uid, story] : document.Stories()) {
    if (CDocumentObserver* observer = DocumentObserverOf(document.StoryObject(uid))) return observer;
  }
  return nullptr;
}

// Copies the story IDs first, so that the loops in Respond hold no iterator into Stories() while
// observers run and might change it.
std::vector<host::UID> StoryList(const host::CHostDocument& document) {
  std::vector<host::UID> stories;
  stories.reserve(document.Stories().size());
  for (const auto& [uid, story] : document.Stories()) stories.push_back(uid);
  return stories;
}

}  // namespace

std::string CResponderServiceProvider::GetName() const { return "XML Database Connector Service"; }

// The default is also a member of the list that GetServiceIDs returns.
MessageID CResponderServiceProvider::GetDefaultServiceID() const { return kNewDocument; }

std::vector<MessageID> CResponderServiceProvider::GetServiceIDs() const {
  return {kNewDocument, kOpenDocument, kBeforeClose, kAfterClose, kStoryMade, kStoryDeleted};
}

// Structure and stories are handled apart: one observer per document follows the XML structure,
// while each story's own observer attaches for itself. A signal without a document is ignored, and
// so is a story without an observer. An after-close signal matches no branch and changes nothing.
void CDocumentResponder::Respond(const host::CSignalData& signal) {
  {
    host::CHostDocument* document = signal.document;
    if (document == nullptr) return;
    if (signal.service == kNewDocument || signal.service == kOpenDocument) {
      if (CDocumentObserver* observer = StructureObserver(*document)) observer->AttachXmlElementObserver(document);
      for (const host::UID story : StoryList(*document)) {
        if (CDocumentObserver* observer = DocumentObserverOf(document->StoryObject(story))) {
          observer->AttachPluginObserver();
        }
      }
    } else if (signal.service == kBeforeClose) {
      // A closing document ends any XML command it was in.
      XmlCommandInProgress() = false;
      if (CDocumentObserver* observer = StructureObserver(*document)) observer->AttachXmlElementObserver(document);
      // The walk covers the whole document, so it runs once, from the first story that has an
      // observer. With stories A, B and C where A has none, B detaches and walks, and C just
      // detaches.
      bool first = true;
      for (const host::UID story : StoryList(*document)) {
        CDocumentObserver* observer = DocumentObserverOf(document->StoryObject(story));
        if (observer == nullptr) continue;
        observer->DetachPluginObserver();
        if (first) observer->WalkTaggedElementsOfDocument(true);
        first = false;
      }
      // Comes after the loop, since the walk above still works on the document's elements.
      CTaggedDocument(document).ResetDocumentElementState();
    } else if (signal.service == kStoryMade) {
      if (CDocumentObserver* observer = DocumentObserverOf(document->StoryObject(signal.story))) {
        observer->AttachPluginObserver();
        // A document that came without stories gets its one structure
        // observer with its first story.
        if (document->StructureSubject().GetObserverCount() == 0) observer->AttachXmlElementObserver(document);
      }
    } else if (signal.service == kStoryDeleted) {
      // Asks for the observer while the story object can still be found; a null result needs no
      // clean-up.
      if (CDocumentObserver* observer = DocumentObserverOf(document->StoryObject(signal.story))) {
        observer->DetachPluginObserver();
      }
    }
  }
}

// Both numbers have to equal those in kResponder, which is how class 0xE430F finds this code.
VEXO_REGISTER_IMPLEMENTATION(CResponderServiceProvider, 0xE431E, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CDocumentResponder, 0xE431D, nullptr);

}  // namespace vexo
