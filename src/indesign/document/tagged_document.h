#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/document.h"

namespace vexo {

class CAllWorkPapers;
class CWorkPaperHolder;

// An element of a document's structure: the document and the element's UID.
struct XMLReference {
  host::CHostDocument* database = nullptr;
  host::UID uid = host::kInvalidUID;
  [[nodiscard]] const host::CElementData* Instantiate() const {
    return database == nullptr ? nullptr : database->Element(uid);
  }
};

// One tagged element as a visit of the document reports it.
struct CTaggedElementInfo {
  CTaggedElementInfo() = default;
  CTaggedElementInfo(const CTaggedElementInfo&) = default;
  CTaggedElementInfo(CTaggedElementInfo&&) noexcept = default;
  CTaggedElementInfo& operator=(const CTaggedElementInfo&) = default;
  CTaggedElementInfo& operator=(CTaggedElementInfo&&) noexcept = default;
  virtual ~CTaggedElementInfo() = default;
  std::string tagName;
  host::UID tagUID = host::kInvalidUID;
  bool storyFlag = false;
  std::string elementID;
  std::string type;
  std::string spare;
  std::u16string text;
  int32_t textLength = 0;
  uint32_t checksum = 0;
};

// One tagged element as a walk of the document finds it: where its text
// lies, read in place, and whether its story is placed. Valid during the
// visit only; the document must not change meanwhile.
struct CTaggedElementSpan {
  const host::CElementData* element = nullptr;
  const std::string* elementID = nullptr;
  const std::string* type = nullptr;
  const host::CStoryData* story = nullptr;
  int32_t start = -1;  // the opening marker
  int32_t end = -1;    // the closing marker
  bool storyFlag = false;
  // The checksum of the element's text without markers, as ReadText gives
  // it; units tells how many units that text has. No text is copied.
  [[nodiscard]] uint32_t Checksum(int32_t& units) const;
  // The text without markers, its length and checksum; text and checksum
  // are left alone when the element covers no text.
  void ReadText(std::u16string& text, int32_t& length, uint32_t& checksum) const;
};

// The tagged elements of one document: XML elements carrying "ElementID" and
// a "Type" of "Field" or "Stone", each marking the text that a work-paper
// item of the panel produced. Their statuses and reference checksums live in
// the panel's work papers, keyed by element ID; this object keeps nothing but
// the document.
class CTaggedDocument {
 public:
  explicit CTaggedDocument(host::CHostDocument* database) : database_(database) {}

  // Re-evaluates the status of every tagged element.
  void WalkTaggedElements(bool clear_values, bool reset_tree);
  // Depth first, parent before children, children in document order.
  void CollectTaggedElements(std::vector<XMLReference>& elements) const;
  void VisitElements(std::vector<CTaggedElementInfo>& infos) const;
  // The same records one at a time, in the same order, of the elements of
  // one "Type" or, with an empty type, of all. The record handed over is
  // reused for the next element.
  void VisitElements(std::string_view type, const std::function<void(const CTaggedElementInfo&)>& visit) const;
  // The same elements in the same order, read in place: for callers that
  // need the text of few of them. Each story's markers are read in one walk
  // and its placement asked once.
  void VisitElementSpans(std::string_view type, const std::function<void(const CTaggedElementSpan&)>& visit) const;
  // Stops at the first tagged element.
  [[nodiscard]] bool HasTaggedElements() const;
  // CRC-32 of the text without its "<...>" runs; see TextChecksum.
  [[nodiscard]] static uint32_t TextChecksumSkippingTags(std::u16string_view text);
  // Clears the element values of the panel's work papers and the tree's
  // status display; false without the panel's work papers or controller.
  bool ResetDocumentElementState();

 private:
  host::CHostDocument* database_;
};

// CRC-32 of a text as the panel compares it: both UTF-16 units of each
// character, low byte first, leaving out tabs, line feeds, carriage returns,
// the tag and table markers and the anchor of an inline picture, none of
// which a user sees as a change.
[[nodiscard]] uint32_t TextChecksum(std::u16string_view text);

// The text that a work paper's output puts into the document, for the
// reference checksum: a stone's markup is stripped and its entities decoded;
// a field's text is taken as it stands. Line breaks and tabs are left out of
// both, and a stone's escaped ones ("\n", "\t") as well.
[[nodiscard]] std::u16string ReferenceTextOfOutput(const std::string& output, bool markup);

// The panel's work-paper holder in the host's workspace, and the work papers
// that it shows; null without the holder. Not counted: valid while the
// holder lives.
[[nodiscard]] CWorkPaperHolder* GetPanelWorkPaperHolder();
[[nodiscard]] CAllWorkPapers* GetPanelWorkPapers();

// The element's document text without markers, its length and checksum;
// answers the text-model flag (the element's story has a frame). Text and
// checksum are left alone when the element covers no text.
bool GetElementTextAndChecksum(const XMLReference& element, std::u16string& text, int32_t& length, uint32_t& checksum);
bool ComputeElementStatus(const XMLReference& element, const std::string& element_id, int32_t& status);
bool UpdateElementStatus(const XMLReference& element, const std::string& element_id);
bool ResetElementStatusInPanel(const XMLReference& element);

// The operations that the convert worker calls while it writes elements.
bool SetElementStatus(const std::string& element_id, int32_t status);
bool SetElementChecksum(const std::string& element_id, const std::u16string& text, uint32_t& checksum);
bool GetElementFieldInfo(const std::string& element_id, std::string& text, std::string& mask, std::string& value);

// While one lives, SetElementStatus only stores statuses; when the last one
// ends, the statuses are recomputed and the changed rows redrawn once, so an
// insertion costs the same for each element however many it writes.
class CElementStatusBatch {
 public:
  CElementStatusBatch();
  ~CElementStatusBatch();
  CElementStatusBatch(const CElementStatusBatch&) = delete;
  CElementStatusBatch& operator=(const CElementStatusBatch&) = delete;
};

}  // namespace vexo
