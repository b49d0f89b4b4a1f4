#include "pdf/layout/text_frame.h"

#include <cmath>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/drawing.h"
#include "pdf/writer/page_writer.h"

namespace vexo::pdf {

CPdfTextFrame::CPdfTextFrame(CPdfDocument* document, int page_number, int left, int top, int bottom, int right,
                             const char* name, int position_mode)
    : CPdfTextArea(document, page_number, left, top, bottom, right, AreaKind::kFrame),
      position_mode_(static_cast<FramePosition>(position_mode)),
      vertical_offset_(top) {
  if (name != nullptr && *name != '\0') name_ = name;
  SetBorderWidths(0.0f, 0.0f, 0.0f, 0.0f);
  SetMargins(20, 20, 20, 20);
  size_mode_ = FrameSizeMode::kFollowContent;
}

int CPdfTextFrame::SetColumns(int count, int width, int gap) {
  column_count_ = count, column_width_ = width, column_gap_ = gap;
  return 1;
}

int CPdfTextFrame::SetSizeMode(FrameSizeMode mode) {
  size_mode_ = mode;
  return Relayout();
}

int CPdfTextFrame::SetBorderColor(float red, float green, float blue) {
  const auto& current = border_color_.GetComponents();
  const bool set = border_color_.GetType() == ColorType::kRgb;
  border_color_.SetRGB(red >= 0 ? red : (set ? current[0] : 0), green >= 0 ? green : (set ? current[1] : 0),
                       blue >= 0 ? blue : (set ? current[2] : 0));
  return 1;
}

int CPdfTextFrame::Relayout() {
  if (!positioned_ || GetOrientation() != 1) return 1;
  if (size_mode_ == FrameSizeMode::kFixed) return 1;
  if (size_mode_ == FrameSizeMode::kMinimumHeight && GetNext() != nullptr) return 1;
  if (size_mode_ == FrameSizeMode::kFollowContent && content_width_ > GetTextWidth()) {
    rect_.right += content_width_ - GetTextWidth();
  }
  const int need = content_height_;
  if (size_mode_ == FrameSizeMode::kMinimumHeight && GetTextHeight() < need) rect_.bottom -= need - GetTextHeight();
  if (size_mode_ == FrameSizeMode::kFollowContent && GetTextHeight() != need) rect_.bottom -= need - GetTextHeight();
  return 1;
}

int CPdfTextFrame::ApplyPosition() {
  // Positioned once: a second move would count an offset from the frame's
  // own top twice.
  if (positioned_) return 1;
  positioned_ = 1;
  Relayout();
  const CPdfPage* page = document_ ? document_->GetPage(GetPageNumber()) : nullptr;
  const CPdfSection* section = document_ ? document_->FindSection(GetPageNumber()) : nullptr;
  if (page == nullptr || section == nullptr) return 0;
  int top = 0;
  switch (position_mode_) {
    case FramePosition::kFromPageTop:
      top = page->GetHeight() - vertical_offset_;
      break;
    case FramePosition::kFromTopMargin:
      top = page->GetHeight() - vertical_offset_ - section->top_margin;
      break;
    case FramePosition::kFromOwnTop:
      top = rect_.top - vertical_offset_;
      break;
    default:
      return 0;
  }
  return MoveTo(rect_.left, top);
}

PdfBox CPdfTextFrame::WidenedRect() const {
  const auto& w = border_widths_;  // left, top, bottom, right
  return {rect_.left - static_cast<int>(std::lround(w[0])), rect_.top - static_cast<int>(std::lround(w[1])),
          rect_.bottom + static_cast<int>(std::lround(w[3])), rect_.right + static_cast<int>(std::lround(w[2]))};
}

bool CPdfTextFrame::Overlaps(const CPdfTextFrame& other) const {
  const PdfBox a = WidenedRect();
  const PdfBox c = other.WidenedRect();
  const auto within = [](const PdfBox& inner, const PdfBox& outer) {
    return inner.left >= outer.left && outer.right >= inner.right && inner.bottom >= outer.bottom &&
           outer.top >= inner.top;
  };
  if (within(c, a) || within(a, c)) return true;
  if (c.left < a.right && a.left < c.right && a.bottom < c.top) return c.bottom < a.top;
  return false;
}

int CPdfTextFrame::Write() {
  if (IsWritten() || document_ == nullptr) return 0;
  if (!ApplyPosition()) return 0;
  PdfWriterContext& context = *Context();
  const bool rotated = rotation_ % 360 != 0;
  if (rotated) {
    if (!SelectContentPage(context, GetPageNumber())) return 0;
    SaveGraphicsState(context);
    Translate(context, static_cast<float>(rect_.left), static_cast<float>(rect_.bottom));
    Rotate(context, rotation_);
    Translate(context, static_cast<float>(-rect_.left), static_cast<float>(-rect_.bottom));
  }
  const int result = CPdfTextArea::Write();
  if (!SelectContentPage(context, GetPageNumber())) return 0;
  document_->AppendStrokeColor(border_color_);
  const float left = static_cast<float>(rect_.left), right = static_cast<float>(rect_.right);
  const float top = static_cast<float>(rect_.top), bottom = static_cast<float>(rect_.bottom);
  const auto& w = border_widths_;  // left, top, bottom, right
  if (w[1] > 0) {
    SetLineWidth(context, w[1]);
    PathMoveTo(context, left, top - w[1] / 2);
    LineToAndStroke(context, right, top - w[1] / 2);
  }
  if (w[0] > 0) {
    SetLineWidth(context, w[0]);
    PathMoveTo(context, left + w[0] / 2, top);
    LineToAndStroke(context, left + w[0] / 2, bottom);
  }
  if (w[3] > 0) {
    SetLineWidth(context, w[3]);
    PathMoveTo(context, right - w[3] / 2, top);
    LineToAndStroke(context, right - w[3] / 2, bottom);
  }
  if (w[2] > 0) {
    SetLineWidth(context, w[2]);
    PathMoveTo(context, left, bottom + w[2] / 2);
    LineToAndStroke(context, right, bottom + w[2] / 2);
  }
  if (rotated) RestoreGraphicsState(context);
  return result;
}

}  // namespace vexo::pdf
