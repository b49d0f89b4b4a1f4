#include "platform/host/document_list.h"

#include "platform/host/document_file.h"
#include "platform/host/host_ids.h"

namespace vexo::host {

CHostDocument* CDocumentList::Add(std::unique_ptr<CHostDocument> document, MessageID signal) {
  CHostDocument* added = document.get();
  documents_.insert(documents_.begin(), std::move(document));
  signals_.Change(signal, ids::kDocumentListProtocol, added);
  signals_.Change(signal::kFrontChanged, ids::kDocumentListProtocol, added);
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
    signals_.Change(signal::kBeforeClose, ids::kDocumentListProtocol, document);
    std::unique_ptr<CHostDocument> closing = std::move(*it);
    documents_.erase(it);
    signals_.Change(signal::kAfterClose, ids::kDocumentListProtocol, closing.get());
    if (was_front) signals_.Change(signal::kFrontChanged, ids::kDocumentListProtocol, Front());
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
    signals_.Change(signal::kFrontChanged, ids::kDocumentListProtocol, document);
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
