#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/document.h"
#include "platform/host/subject.h"

namespace vexo::host {

// The document signals under kDocumentListProtocol, with the document as data.
namespace signal {
inline constexpr MessageID kNewDocument{0xE0C};
inline constexpr MessageID kOpenDocument{0xE0F};
inline constexpr MessageID kBeforeClose{0xE19};
inline constexpr MessageID kAfterClose{0xE1A};
inline constexpr MessageID kFrontChanged{0xE0A};
}  // namespace signal

// The open documents, the front one first.
class CDocumentList {
 public:
  explicit CDocumentList(CSubject& signals) : signals_(signals) {}

  // A new untitled document of the page size in points, in front.
  CHostDocument* New(double width = 595.25, double height = 841.85);
  // Null with the reason when the file cannot be read.
  CHostDocument* Open(const std::string& path, std::string& error);
  bool Close(CHostDocument* document);
  bool BringToFront(CHostDocument* document);
  [[nodiscard]] CHostDocument* Front() const { return documents_.empty() ? nullptr : documents_.front().get(); }
  [[nodiscard]] CHostDocument* Find(const std::string& name) const;
  [[nodiscard]] const std::vector<std::unique_ptr<CHostDocument>>& All() const { return documents_; }

  // Called after text was typed, pasted or replaced, with the story and the
  // range of the new text, inside the edit's command sequence.
  std::function<void(TextCommand command, CHostDocument& document, UID story, int32_t start, int32_t end)> post_process;
  // Told every document signal and, with the story, the signals of stories
  // made and deleted; before the signal's observers hear it.
  std::function<void(MessageID signal, CHostDocument* document, UID story)> respond;
  // Adds the plug-ins' implementations to a new document's story objects.
  std::function<void(CHostObject& object)> populate;

 private:
  CHostDocument* Add(std::unique_ptr<CHostDocument> document, MessageID signal);
  void Signal(MessageID signal, CHostDocument* document);
  CSubject& signals_;
  std::vector<std::unique_ptr<CHostDocument>> documents_;
  int32_t untitled_ = 0;
};

}  // namespace vexo::host
