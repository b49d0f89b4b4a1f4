/*
 * Points a bookmark either at a fixed place, set in the writer's record at once, or at a named
 * anchor, which the document indexes so that its place can be filled in later.
 */
#include "pdf/document/outline_item.h"

#include "pdf/document/pdf_document.h"
#include "pdf/writer/annotation.h"

namespace vexo::pdf {

void CPdfOutlineItem::SetAnchorName(const char* name) {
  anchor_name_ = name != nullptr ? name : "";
  if (document_ != nullptr && !anchor_name_.empty()) document_->IndexOutlineAnchor(this);
}

int CPdfOutlineItem::SetDestination(int page_number, int view_type, int left, int top, int right, int bottom,
                                    float zoom) {
  zoom_ = zoom;
  view_type_ = view_type;
  if (record_ == nullptr) return 0;
  // Twips of an int are points of an int.
  const auto points = [](int twips) { return static_cast<int32_t>(TwipsToPointsRounded(twips)); };
  // The record counts pages from 0, so page number 1 becomes index 0.
  record_->target_page_index = page_number - 1;
  record_->destination = {view_type, points(left), points(top), points(right), points(bottom), zoom};
  return 1;
}

}  // namespace vexo::pdf
