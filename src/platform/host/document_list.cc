/*
 * Owns the open documents in a vector ordered front to back, and turns changes of that order into
 * signals. New, and Open after it has read a file, hand the document to Add, which wires its
 * callbacks, puts it first and announces it. Close and BringToFront look a document up by pointer
 * and return false when the list does not hold it. Signal tells respond first and the subject's
 * observers second.
 */
#include "platform/host/document_list.h"

#include "platform/host/document_file.h"
#include "platform/host/host_ids.h"

namespace vexo::host {

void CDocumentList::Signal(MessageID signal, CHostDocument* document) {
  if (respond) respond(signal, document, kInvalidUID);
  signals_.Change(signal, ids::kDocumentListProtocol, document);
}

CHostDocument* CDocumentList::Add(std::unique_ptr<CHostDocument> document, MessageID signal) {
  CHostDocument* added = document.get();
  added->populate = populate;
  // respond is looked up when a story signal arrives, so one set later still takes effect, while
  // populate is copied as it stands when the document is added.
  added->story_signal = [this, added](MessageID story_signal, UID story) {
    if (respond) respond(story_signal, added, story);
  };
  documents_.insert(documents_.begin(), std::move(document));
  Signal(signal, added);
  Signal(signal::kFrontChanged, added);
  return added;
}

CHostDocument* CDocumentList::New(double width, double height) {
  auto document = std::make_unique<CHostDocument>("Untitled-" + std::to_string(++untitled_));
  document->page = {0, 0, width, height};
  document->margins = {width * 0.05, height * 0.05, width * 0.05, height * 0.05};
  return Add(std::move(document), signal::kNewDocument);
}

CHostDocument* CDocumentList::Open(const std::string& path, std::string& error) {
  for (const auto& open : documents_) {
    if (open->path == path) {
      BringToFront(open.get());
      return open.get();
    }
  }
  std::unique_ptr<CHostDocument> document = OpenDocument(path, error);
  if (document == nullptr) return nullptr;
  return Add(std::move(document), signal::kOpenDocument);
}

bool CDocumentList::Close(CHostDocument* document) {
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    if (it->get() != document) continue;
    const bool was_front = it == documents_.begin();
    Signal(signal::kBeforeClose, document);
    // Out of the vector but alive until the function returns, so that kAfterClose can pass a valid
    // pointer to a document the list no longer holds.
    std::unique_ptr<CHostDocument> closing = std::move(*it);
    documents_.erase(it);
    Signal(signal::kAfterClose, closing.get());
    // Front() is null once the last document has gone, so kFrontChanged then carries a null
    // document.
    if (was_front) Signal(signal::kFrontChanged, Front());
    return true;
  }
  return false;
}

bool CDocumentList::BringToFront(CHostDocument* document) {
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    if (it->get() != document) continue;
    if (it == documents_.begin()) return true;
    std::unique_ptr<CHostDocument> moved = std::move(*it);
    documents_.erase(it);
    documents_.insert(documents_.begin(), std::move(moved));
    Signal(signal::kFrontChanged, document);
    return true;
  }
  return false;
}

CHostDocument* CDocumentList::Find(const std::string& name) const {
  for (const auto& document : documents_) {
    if (document->name == name || document->path == name) return document.get();
  }
  return nullptr;
}

}  // namespace vexo::host
