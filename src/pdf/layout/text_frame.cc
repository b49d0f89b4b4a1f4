/*
 * Places a text area on a page by a vertical offset, sizes it to its content, splits it into
 * columns if asked, and draws it with border and rotation. Column settings, offset and rotation
 * are only recorded at first; ApplyPosition, which Write calls, turns them into columns, a size
 * and a place. Since y grows upwards, a frame gets taller by lowering rect_.bottom while its top
 * stays. Once columns_ is filled, content enters through the first column, DistributeOverflow
 * passes it along and on to the chained frame, and the overflow and obstacle methods ask the
 * columns instead of the base area.
 */
#include "pdf/layout/text_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/drawing.h"
#include "pdf/writer/page_writer.h"

namespace vexo::pdf {

// The top argument also serves as the vertical offset that ApplyPosition measures according to the
// position mode. A null or empty name leaves the frame unnamed.
CPdfTextFrame::CPdfTextFrame(CPdfDocument* document, int page_number, int left, int top, int bottom, int right,
                             const char* name, int position_mode)
    : CPdfTextArea(document, page_number, left, top, bottom, right, AreaKind::kFrame),
      position_mode_(static_cast<FramePosition>(position_mode)),
      vertical_offset_(top) {
  if (name != nullptr && *name != '\0') name_ = name;
  SetBorderWidths(0.0f, 0.0f, 0.0f, 0.0f);
  SetMargins(20, 20, 20, 20);
  // Takes the place of the member's default, kFixed, so a frame sizes itself until SetSizeMode
  // says otherwise.
  size_mode_ = FrameSizeMode::kFollowContent;
}

// Only records the wish: BuildColumns reads it when the frame is positioned, so a call after that
// changes nothing on the page. A count below 2 means no columns, and a negative gap asks for one
// worked out from the text width.
int CPdfTextFrame::SetColumns(int count, int width, int gap) {
  column_count_ = count, column_width_ = width, column_gap_ = gap;
  return 1;
}

// Before the frame is positioned, Relayout returns at once and the mode merely waits; afterwards
// the frame is resized right here.
int CPdfTextFrame::SetSizeMode(FrameSizeMode mode) {
  size_mode_ = mode;
  return Relayout();
}

// A negative component keeps the value the colour has, or becomes 0 while the colour is not yet
// RGB: (-1, 0.5, -1) on a fresh colour of another type gives (0, 0.5, 0).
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
  // A chained frame of minimum height does not grow, because the text beyond its height goes to
  // the next frame.
  if (size_mode_ == FrameSizeMode::kMinimumHeight && GetNext() != nullptr) return 1;
  // Only the right edge moves: with a text width of 3000 and content 3400 wide it shifts by 400.
  // The width is settled before the height is compared.
  if (size_mode_ == FrameSizeMode::kFollowContent && content_width_ > GetTextWidth()) {
    rect_.right = HoldTwips(int64_t{rect_.right} + content_width_ - GetTextWidth());
  }
  const int need = std::min(GetContentHeight(), kMaxLayoutTwips);
  const bool grows = size_mode_ == FrameSizeMode::kMinimumHeight && GetTextHeight() < need;
  if (grows || (size_mode_ == FrameSizeMode::kFollowContent && GetTextHeight() != need)) {
    // With a text height of 1000, a need of 1300 and a bottom at 5000, the new bottom is 5000 -
    // 1300 + 1000 = 4700. A need below the text height raises the bottom in the same way, which
    // only kFollowContent lets happen.
    rect_.bottom = HoldTwips(int64_t{rect_.bottom} - need + GetTextHeight());
  }
  return 1;
}

bool CPdfTextFrame::GrowsWithText() const {
  // Columns take the frame's text, and a frame in a chain passes it on.
  if (!positioned_ || GetOrientation() != 1 || !columns_.empty()) return false;
  // The same cases in which Relayout changes the height: following the content works inside a
  // chain too, a minimum height only at the chain's end.
  return size_mode_ == FrameSizeMode::kFollowContent ||
         (size_mode_ == FrameSizeMode::kMinimumHeight && GetNext() == nullptr);
}

int CPdfTextFrame::ApplyPosition() {
  // Positioned once: a second move would count an offset from the frame's
  // own top twice.
  if (positioned_) return 1;
  // Must be set before Relayout, which does nothing while it is 0. The columns are built before
  // the move so that they can travel with the frame.
  positioned_ = 1;
  BuildColumns();
  Relayout();
  const CPdfPage* page = document_ ? document_->GetPage(GetPageNumber()) : nullptr;
  const CPdfSection* section = document_ ? document_->FindSection(GetPageNumber()) : nullptr;
  if (page == nullptr || section == nullptr) return 0;
  int top = 0;
  // The offset counts downwards. On a page 16000 high, an offset of 1000 puts the top at 15000
  // from the page top, and at 13500 below a top margin of 1500.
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
  // Columns have page coordinates of their own, so they shift by the same distance as the frame;
  // it is taken before MoveTo changes rect_.top.
  const int dy = top - rect_.top;
  for (const auto& column : columns_) column->MoveTo(column->GetRect().left, column->GetRect().top + dy);
  return MoveTo(rect_.left, top);
}

int CPdfTextFrame::BuildColumns() {
  if (column_count_ < 2 || !columns_.empty() || document_ == nullptr) return 1;
  // In 64 bits: a count from the markup times a width passes the range of
  // int. Each column is a text area of its own: a page's most, at most.
  const int64_t n = std::min(column_count_, kMaxColumns);
  const int64_t w = GetTextWidth();
  int64_t c = column_width_;
  int64_t g = column_gap_;
  // Without a gap, the width left over is shared out: three columns of 2000 in 9000 leave gaps of
  // (9000 - 6000) / 2 = 1500. Columns of 4000 do not fit, so the gap becomes 100 and the width
  // (9000 - 200) / 3 = 2933. Below a width of 500, columns exactly 500 wide are tried, but only if
  // a width was asked for.
  if (g < 0) {
    if (c <= 0) c = 500;
    g = (w - c * n) / (n - 1);
    if (g < 0) {
      c = (w - 100 * (n - 1)) / n;
      g = 100;
      if (c < 500) {
        if (column_width_ <= 0) return 0;
        g = (w - 500 * n) / (n - 1);
        if (g < 0) return 0;
        c = 500;
      }
    }
  } else {
    // A given gap decides the width, and column_width_ counts only when the result is under 500.
    // In 9000 with three columns, a gap of 300 gives a width of 2800; a gap of 4000 would leave
    // 333, so without a width of its own each column takes 500 and the gap drops to 3750.
    c = (w - g * (n - 1)) / n;
    if (c < 500) {
      c = column_width_ > 0 ? column_width_ : 500;
      g = (w - n * c) / (n - 1);
      if (g < 0) {
        if (column_width_ <= 0) return 0;
        g = (w - 500 * n) / (n - 1);
        if (g < 0) return 0;
        c = 500;
      }
    }
  }
  // The columns fit into the text width, so each edge is a length in twips.
  int left = GetTextLeft();
  const int width = static_cast<int>(c);
  for (int64_t i = 0; i < n; ++i) {
    auto column =
        std::make_unique<CPdfTextArea>(document_, GetPageNumber(), left, GetTextTop(), GetTextBottom(), left + width);
    column->CopyFormatFrom(*this);
    // Follows CopyFormatFrom so that these settings have the last word: the frame draws the
    // border, and the column's rectangle already is the frame's text area, which a second margin
    // would narrow.
    column->SetTransparent(1);
    column->SetBorderWidths(0, 0, 0, 0);
    column->SetMargins(0, 0, 0, 0);
    column->SetRect(left, GetTextTop(), GetTextBottom(), left + width);
    // The columns form a chain like that of linked frames, and the flow in DistributeOverflow goes
    // along it.
    if (!columns_.empty()) {
      columns_.back()->SetNext(column.get());
      column->SetPrevious(columns_.back().get());
    }
    columns_.push_back(std::move(column));
    left += static_cast<int>(c + g);
  }
  // Everything goes into the first column, where GetColumnHeight measures it; DistributeOverflow
  // spreads it later.
  MoveAllContent(*columns_.front());
  // Sizing: a frame that follows its content takes the columns' height; one
  // with a minimum height grows to it, unless a chained frame takes the rest.
  const bool sized = size_mode_ == FrameSizeMode::kFollowContent ||
                     (size_mode_ == FrameSizeMode::kMinimumHeight && GetNext() == nullptr);
  if (sized) {
    const int need = GetColumnHeight();
    if (size_mode_ == FrameSizeMode::kFollowContent || need > GetTextHeight()) {
      rect_.bottom = HoldTwips(int64_t{rect_.bottom} - need + GetTextHeight());
      // The columns were made with the old bottom edge, so they take over the new one.
      for (const auto& column : columns_)
        column->SetRect(column->GetRect().left, GetTextTop(), GetTextBottom(), column->GetRect().right);
    }
  }
  return 1;
}

// Simulates filling the columns line by line and raises the height until at most n - 1 breaks are
// needed. Three lines of 200 in two columns start at 300 and break twice, each time 100 over; the
// height becomes 401, two lines fit, one break remains and 401 is returned. Without columns the
// result is -1.
int CPdfTextFrame::GetColumnHeight() const {
  if (columns_.empty()) return -1;
  const auto& paragraphs = columns_.front()->GetParagraphs();
  int total = 0;
  int tallest = 0;
  for (const TextParagraph& paragraph : paragraphs) {
    for (const TextLine& line : paragraph.lines) {
      total += line.height;
      tallest = std::max(tallest, line.height);
    }
  }
  const int n = static_cast<int>(columns_.size());
  // Start from an even share, so that a frame that follows its content
  // shrinks to the columns; grow by the least overflow until they hold all.
  int height = std::max(tallest, total / n);
  // With a minimum height, the frame's present text height is the floor of the search.
  if (size_mode_ != FrameSizeMode::kFollowContent) height = std::max(height, GetTextHeight());
  for (;;) {
    int breaks = 0;
    int used = 0;
    int least = -1;
    for (const TextParagraph& paragraph : paragraphs) {
      for (const TextLine& line : paragraph.lines) {
        // The test for used > 0 lets a line start an empty column whatever its height, so a break
        // always follows at least one line with height.
        if (used + line.height > height && used > 0) {
          const int over = used + line.height - height;
          if (least < 0 || over < least) least = over;
          ++breaks;
          used = 0;
        }
        used += line.height;
      }
    }
    if (breaks < n || least < 0) return height;
    height += least + 1;
  }
}

int CPdfTextFrame::DistributeOverflow() {
  if (columns_.empty()) return CPdfTextArea::DistributeOverflow();
  // Text that a chained frame passed on lands in the frame; it goes on in the columns.
  MoveAllContent(*columns_.front());
  CPdfTextArea* last = columns_.back().get();
  CPdfTextArea* next = GetNext();
  // A chained frame with columns of its own takes the text in its first column.
  if (auto* frame = dynamic_cast<CPdfTextFrame*>(next); frame != nullptr && frame->GetColumnCount() > 0) {
    next = frame->GetColumn(0);
  }
  last->SetNext(next);
  // Front to back, because each column may receive lines that it has to pass on itself. Fields are
  // resolved after the flow, when the column has given away what it cannot hold.
  for (size_t i = 0; i + 1 < columns_.size(); ++i) {
    columns_[i]->FlowInto(*columns_[i + 1], 1, -1);
    columns_[i]->ResolveFields();
  }
  if (next != nullptr) {
    last->FlowInto(*next, 0, -1);
    next->Relayout();
  }
  last->ResolveFields();
  return 1;
}

bool CPdfTextFrame::IsOverflowing() const {
  if (columns_.empty()) return CPdfTextArea::IsOverflowing();
  const CPdfTextArea& last = *columns_.back();
  // Inner columns hand their surplus on, so only the last one can tell that text is left over.
  return last.GetTextHeight() < last.GetContentHeight();
}

int CPdfTextFrame::AddFrameObstacle(CPdfTextArea& frame, int with_border) {
  if (columns_.empty()) return CPdfTextArea::AddFrameObstacle(frame, with_border);
  // A failure in one column does not stop the loop: the others still learn of the obstacle, and
  // the result is 0.
  int result = 1;
  for (const auto& column : columns_) {
    if (!column->AddFrameObstacle(frame, with_border)) result = 0;
  }
  return result;
}

int CPdfTextFrame::AddFrameObstacles(const std::vector<CPdfTextArea*>& frames) {
  if (columns_.empty()) return CPdfTextArea::AddFrameObstacles(frames);
  int result = 1;
  for (const auto& column : columns_) {
    if (!column->AddFrameObstacles(frames)) result = 0;
  }
  return result;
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
  // Containment counts even when edges coincide. Otherwise the comparisons below are strict, so
  // two frames side by side that share the edge at 2000 do not overlap.
  if (within(c, a) || within(a, c)) return true;
  if (c.left < a.right && a.left < c.right && a.bottom < c.top) return c.bottom < a.top;
  return false;
}

// Write refuses an area already marked as written, so the marks of the frame and its columns are
// cleared first. The page number is switched for both and put back at the end, whatever Write
// returned. A frame positioned earlier keeps its coordinates, since ApplyPosition acts only once.
int CPdfTextFrame::WriteOnPage(int page_number) {
  const int home = GetPageNumber();
  const auto move = [&](int number) {
    SetPageNumber(number);
    for (const auto& column : columns_) column->SetPageNumber(number);
  };
  move(page_number);
  ForgetWritten();
  for (const auto& column : columns_) column->ForgetWritten();
  const int result = Write();
  move(home);
  return result;
}

int CPdfTextFrame::Write() {
  if (IsWritten() || document_ == nullptr) return 0;
  if (!ApplyPosition()) return 0;
  PdfWriterContext& context = *Context();
  // Full turns such as 360 or -720 count as unrotated and need no saved graphics state.
  const bool rotated = rotation_ % 360 != 0;
  SetRotatedOnPage(rotation_, rect_.left, rect_.bottom);
  for (const auto& column : columns_) column->SetRotatedOnPage(rotation_, rect_.left, rect_.bottom);
  if (rotated) {
    if (!SelectContentPage(context, GetPageNumber())) return 0;
    SaveGraphicsState(context);
    // Turns about the lower left corner: the later operators act on the coordinates first, so the
    // corner is moved to the origin, rotated there and moved back.
    Translate(context, static_cast<float>(rect_.left), static_cast<float>(rect_.bottom));
    Rotate(context, rotation_);
    Translate(context, static_cast<float>(-rect_.left), static_cast<float>(-rect_.bottom));
  }
  // The frame's own area is written before the columns and the border last, so that later painting
  // lies on top.
  int result = CPdfTextArea::Write();
  for (const auto& column : columns_) {
    if (!column->Write()) result = 0;
  }
  if (!SelectContentPage(context, GetPageNumber())) return 0;
  document_->AppendStrokeColor(border_color_);
  const float left = static_cast<float>(rect_.left), right = static_cast<float>(rect_.right);
  const float top = static_cast<float>(rect_.top), bottom = static_cast<float>(rect_.bottom);
  const auto& w = border_widths_;  // left, top, bottom, right
  // A stroke extends half its width to either side of its path, so the path is set inwards by that
  // half: a width of 20 at a top of 10000 runs at 9990 and covers 9980 to 10000. A width of 0 is
  // skipped because PDF would draw it as the thinnest line the device can show.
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
