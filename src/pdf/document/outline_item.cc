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
  std::string text;
  if (!FormatDestination(text, view_type, static_cast<double>(TwipsToPointsRounded(left)),
                         static_cast<double>(TwipsToPointsRounded(top)),
                         static_cast<double>(TwipsToPointsRounded(right)),
                         static_cast<double>(TwipsToPointsRounded(bottom)), zoom)) {
    return 0;
  }
  record_->target_page_index = page_number - 1;
  record_->destination_text = std::move(text);
  return 1;
}

}  // namespace vexo::pdf
