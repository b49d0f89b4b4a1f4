#pragma once

#include <cstdint>
#include <string>

#include "pdf/writer/outline.h"

namespace vexo::pdf {

class CPdfDocument;

// A bookmark of a document: the writer's tree entry (none when the entry was
// refused), and what it takes to point it at an anchor once text is placed.
class CPdfOutlineItem {
 public:
  CPdfOutlineItem(CPdfDocument* document, PdfOutlineItem* record, int view_type, float zoom)
      : record_(record), zoom_(zoom), view_type_(view_type), document_(document) {}

  void SetTopOfPage(int flag) { top_of_page_ = flag; }
  [[nodiscard]] int GetTopOfPage() const { return top_of_page_; }
  void SetAnchorName(const char* name);
  [[nodiscard]] const std::string& GetAnchorName() const { return anchor_name_; }
  // The turn in which the document indexed the bookmark under its anchor's
  // name, counted from 1; 0 while it is not indexed. An item indexed again
  // counts from its last indexing.
  [[nodiscard]] uint32_t GetIndexTurn() const { return index_turn_; }
  void SetIndexTurn(uint32_t turn) { index_turn_ = turn; }
  [[nodiscard]] float GetZoom() const { return zoom_; }
  [[nodiscard]] PdfOutlineItem* GetRecord() const { return record_; }
  // Lengths in twips; 1 when the destination could be built.
  int SetDestination(int page_number, int view_type, int left, int top, int right, int bottom, float zoom);

 private:
  PdfOutlineItem* record_;
  float zoom_;
  int view_type_;
  std::string anchor_name_;
  int top_of_page_ = 0;
  uint32_t index_turn_ = 0;
  CPdfDocument* document_;
};

}  // namespace vexo::pdf
