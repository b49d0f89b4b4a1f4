#pragma once

#include <string>

#include "indesign/document/tagged_document.h"
#include "platform/host/document.h"
#include "platform/host/subject.h"

namespace vexo {

// Whether an XML command of the host is in progress: set by change 0xBF01,
// cleared by 0xBF7A and when a document closes. Process-wide.
[[nodiscard]] bool& XmlCommandInProgress();

// The observer that each story carries (implementation 0xE431C, interface
// 0xE4305). Attached to its story, to the story's document and to the
// document's root element, it re-evaluates the tagged elements that a text
// or structure change touches, or the whole document.
class CDocumentObserver : public host::CObserver {
 public:
  using host::CObserver::CObserver;

  void Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol, void* data) override;

  // To its story's text, unless it is attached there already.
  void AttachPluginObserver();
  void DetachPluginObserver();
  // To the document's changes, when a document is given, and to the changes
  // of the root element of its story's document. Nothing is detached.
  void AttachXmlElementObserver(host::CHostDocument* document);
  [[nodiscard]] bool IsAttachedToStory() const;

  void WalkTaggedElementsOfDocument(bool reset_tree);
  // The element's status, when it has an ElementID.
  void UpdateTaggedElement(const XMLReference& element);

 private:
  [[nodiscard]] host::CHostStory* Story() const;
  [[nodiscard]] host::CHostDocument* Database() const;
  void UpdateText(host::MessageID change, const host::DocumentChange& command);
  void UpdateStructure(host::MessageID change, const host::DocumentChange& command);
  void UpdateDocument(host::MessageID change, host::ProtocolID protocol, const host::DocumentChange& command);
  // Resets the status of each element of the command that has an ElementID.
  void ResetElements(const host::DocumentChange& command);
};

// The document observer of a story, when it carries one.
[[nodiscard]] CDocumentObserver* DocumentObserverOf(host::CHostStory* story);

}  // namespace vexo
