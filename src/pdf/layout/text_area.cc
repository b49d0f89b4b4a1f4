/*
 * Keeps an area's rectangle and insets, copies format and laid-out content between areas, and
 * measures how much of the text fits. Coordinates grow upward, so a height is top minus bottom,
 * and boxes and insets are stored as left, top, bottom, right. Setters change the rectangle or
 * insets first, then call Reflow to lay the paragraphs out again or the overridable Relayout when
 * the room for them changed. Measuring reads the line heights, paragraph spacing and marker flags
 * that the last layout left behind, so it has to come after those calls.
 */
#include "pdf/layout/text_area.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area_detail.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"

// Construction, geometry, copying and measuring.

namespace vexo::pdf {
// Page numbers count from 1 outside and from 0 in page_index_. The document may be null: tabs then
// stand 35 apart and the decimal character is a comma.
CPdfTextArea::CPdfTextArea(CPdfDocument* document, int page_number, int left, int top, int bottom, int right,
                           AreaKind kind)
    : document_(document),
      kind_(kind),
      page_index_(page_number - 1),
      rect_{left, top, bottom, right},
      default_tab_interval_(document ? document->GetDefaultTabInterval() : 35),
      decimal_character_(static_cast<char>(document ? document->GetDecimalCharacter() : ',')) {
  text_color_.SetRGB(0, 0, 0);
  background_color_.SetRGB(1, 1, 1);
  // Comes last because the new paragraph takes the area's format. It also makes paragraphs_
  // non-empty, which code calling paragraphs_.back() relies on.
  StartParagraph();
}

CPdfTextArea::~CPdfTextArea() = default;

// Null for an area without a document, so callers test the result before they use it.
PdfWriterContext* CPdfTextArea::Context() const { return document_ ? &document_->GetWriterContext() : nullptr; }

CPdfFont* CPdfTextArea::CurrentFont() const { return document_ ? document_->GetCurrentFont() : nullptr; }

// ---- Geometry ----

PdfBox CPdfTextArea::TextBox() const {
  if (orientation_ != 2 && orientation_ != 3) return rect_;
  // Both turns lay text out in the same turned box at the area's top-left
  // corner; writing maps it back onto the area.
  const PdfBox& r = rect_;
  // Width and height change places while the top-left corner stays. A box with left 100, top 700,
  // bottom 600, right 400 is 300 wide and 100 high; turned, its bottom is 100 + 700 - 400 = 400
  // and its right 700 + 100 - 600 = 200, so it is 100 wide and 300 high.
  return {r.left, r.top, HoldTwips(int64_t{r.left} + r.top - r.right), HoldTwips(int64_t{r.top} + r.left - r.bottom)};
}

// Each edge is held to the layout's bound, so that widths and heights
// between two edges stay within 32 bits whatever the margins and borders.
int CPdfTextArea::GetTextLeft() const {
  // The insets count from the turned box, not from rect_. With left 100, a margin of 20 and a
  // border of 5, text starts at 125.
  return HoldTwips(int64_t{TextBox().left} + margins_[0] + Nearest(border_widths_[0]));
}
int CPdfTextArea::GetTextRight() const {
  return HoldTwips(int64_t{TextBox().right} - margins_[3] - Nearest(border_widths_[3]));
}
int CPdfTextArea::GetTextTop() const {
  return HoldTwips(int64_t{TextBox().top} - margins_[1] - Nearest(border_widths_[1]));
}
int CPdfTextArea::GetTextBottom() const {
  return HoldTwips(int64_t{TextBox().bottom} + margins_[2] + Nearest(border_widths_[2]));
}

PdfBox CPdfTextArea::GetTextArea() const { return {GetTextLeft(), GetTextTop(), GetTextBottom(), GetTextRight()}; }

// Only 2 and 3 turn the text box; any other code lays text out upright. A change swaps or restores
// the line width, so the text is always laid out again.
int CPdfTextArea::SetOrientation(int code) {
  if (code == orientation_) return 1;
  orientation_ = code;
  return Reflow();
}

int CPdfTextArea::MoveTo(int left, int top) {
  // Places far off any page, as rows below many high rows reach, are held
  // to the layout's bound.
  left = HoldTwips(left);
  top = HoldTwips(top);
  // Both sizes must be read before rect_ is overwritten, since they are worked out from it.
  const int height = GetHeight();
  const int width = GetWidth();
  const int dx = HoldTwips(int64_t{left} - rect_.left);
  const int dy = HoldTwips(int64_t{top} - rect_.top);
  rect_ = {left, top, HoldTwips(int64_t{top} - height), HoldTwips(int64_t{left} + width)};
  if (dx != 0) EdgesMoved();
  // Held at the bound, the rectangle may come out narrower.
  if (GetWidth() != width) WidthChanged(int64_t{GetWidth()} - width);
  if (Placed().objects.empty() && Placed().anchored_frames.empty()) return 1;
  const PdfWriterContext* context = Context();
  // By now the rectangle has moved, so a 0 from here on does not mean that the area stayed where
  // it was.
  if (context == nullptr || !context->placement_callback) return 0;
  const auto shift = [dx, dy](PlacedObject& object) {
    object.left += dx;
    object.right += dx;
    object.top += dy;
    object.bottom += dy;
  };
  for (PlacedObject& object : placed_->objects) shift(object);
  int result = 1;
  for (PlacedObject& object : placed_->anchored_frames) {
    shift(object);
    // A frame anchored here moves down or up with the area, keeping its
    // own offset from the anchor.
    if (dy == 0) continue;
    // The frame's top is read from its own rectangle, so dy is added here, while object.left was
    // already moved by shift. A frame that fails to be placed turns the result to 0 but does not
    // stop the others.
    auto* frame = static_cast<CPdfTextArea*>(const_cast<void*>(object.object));
    if (Place(frame, PlacementKind::kTextArea, frame->GetRect().top + dy, object.left, 0) < 0) result = 0;
  }
  return result;
}

int CPdfTextArea::Place(void* object, PlacementKind kind, int y, int x, int split) {
  const PdfWriterContext* context = Context();
  if (context == nullptr || !context->placement_callback) return -1;
  return context->placement_callback(object, kind, GetPageNumber(), y, x, split, this);
}

int CPdfTextArea::SetHeight(int height) {
  rect_.bottom = HoldTwips(int64_t{rect_.top} - height);
  return Relayout();
}

int CPdfTextArea::SetTextHeight(int height) {
  const int64_t change = int64_t{height} - GetTextHeight();
  if (change == 0) return 1;
  // The insets stay the same, so the bottom edge moves by just the change in text height: 300 more
  // text height puts the bottom 300 lower.
  rect_.bottom = HoldTwips(rect_.bottom - change);
  return Relayout();
}

int CPdfTextArea::SetWidth(int width) {
  const int right = HoldTwips(int64_t{rect_.left} + width);
  // Compares the held edge, so a width past the bound that gives the same right edge costs no new
  // layout.
  if (rect_.right == right) return 1;
  const int64_t change = int64_t{right} - rect_.right;
  rect_.right = right;
  EdgesMoved();
  WidthChanged(change);
  return Reflow();
}

int CPdfTextArea::SetRect(int left, int top, int bottom, int right) {
  // Taken before rect_ changes. Comparing text widths rather than rectangle widths also catches a
  // turned area, whose line width comes from the rectangle's height.
  const int old_width = GetTextWidth();
  const PdfBox old = rect_;
  rect_ = {HoldTwips(left), HoldTwips(top), HoldTwips(bottom), HoldTwips(right)};
  if (rect_.left != old.left || rect_.right != old.right) EdgesMoved();
  const int64_t change = (int64_t{rect_.right} - rect_.left) - (int64_t{old.right} - old.left);
  if (change != 0) WidthChanged(change);
  if (GetTextWidth() != old_width && !Reflow()) return 0;
  return Relayout();
}

int CPdfTextArea::SetMargins(int left, int top, int right, int bottom) {
  left = HoldTwips(left), top = HoldTwips(top), right = HoldTwips(right), bottom = HoldTwips(bottom);
  const bool sideways = left != margins_[0] || right != margins_[3];
  const bool vertical = top != margins_[1] || bottom != margins_[2];
  // The parameters come as left, top, right, bottom, but storage puts bottom before right.
  margins_ = {left, top, bottom, right};
  if (sideways && !Reflow()) return 0;
  // A cell whose text lost height, or got more lines, asks for a higher row.
  return vertical || sideways ? Relayout() : 1;
}

int CPdfTextArea::SetBorderWidths(float left, float top, float right, float bottom) {
  const float old_left = border_widths_[0];
  const float old_right = border_widths_[3];
  constexpr auto kWidest = static_cast<float>(kMaxLayoutTwips);
  // A negative width leaves that side's border as it was, so a caller can set single sides.
  if (left >= 0) border_widths_[0] = std::min(left, kWidest);
  if (top >= 0) border_widths_[1] = std::min(top, kWidest);
  if (bottom >= 0) border_widths_[2] = std::min(bottom, kWidest);
  if (right >= 0) border_widths_[3] = std::min(right, kWidest);
  // Only the side borders change the line width; for the top and bottom ones alone no layout is
  // started.
  return border_widths_[0] != old_left || border_widths_[3] != old_right ? Reflow() : 1;
}

// ---- Copying ----

void CPdfTextArea::CopyAreaFrom(const CPdfTextArea& other) {
  // Document, rectangle, page, orientation and the chain to other areas are not copied: they
  // belong to the place of this area, not to its format.
  text_color_ = other.text_color_;
  background_color_ = other.background_color_;
  transparent_ = other.transparent_;
  background_image_ = other.background_image_;
  margins_ = other.margins_;
  format_ = other.format_;
  border_widths_ = other.border_widths_;
  alignment_ = other.alignment_;
  vertical_alignment_ = other.vertical_alignment_;
  extra_line_spacing_ = other.extra_line_spacing_;
  default_tab_interval_ = other.default_tab_interval_;
  decimal_character_ = other.decimal_character_;
  tab_stops_ = other.tab_stops_;
  tab_revision_ = other.tab_revision_;
}

void CPdfTextArea::CopyContentFrom(const CPdfTextArea& other) {
  CopyAreaFrom(other);
  paragraphs_ = other.paragraphs_;
  CopyLayoutStateFrom(other);
}

void CPdfTextArea::CopyLayoutStateFrom(const CPdfTextArea& other) {
  // The lists are copied, so later changes to one area's lists leave the other's alone, but the
  // object pointers in them still name the same frames.
  placed_ = other.placed_ ? std::make_unique<PlacedItems>(*other.placed_) : nullptr;
  content_width_ = other.content_width_;
  content_height_ = other.content_height_;
  field_flag_ = other.field_flag_;
  page_marker_flag_ = other.page_marker_flag_;
  frame_marker_flag_ = other.frame_marker_flag_;
  break_mark_flag_ = other.break_mark_flag_;
}

int CPdfTextArea::CopyFormatFrom(const CPdfTextArea& other) {
  // Read before the copy, because the margins and borders that come with the format change the
  // text width.
  const int old_width = GetTextWidth();
  CopyAreaFrom(other);
  // An empty area has no text to keep, so its one paragraph is made again to take the new format
  // at once.
  if (IsEmpty()) {
    RenewOnlyParagraph();
    return 1;
  }
  return GetTextWidth() != old_width ? Reflow() : 1;
}

// ---- Measuring ----

int CPdfTextArea::GetContentHeight() const {
  // The sum is kept in 64 bits and may pass what an int holds; it is clamped instead of wrapping
  // round.
  return static_cast<int>(std::clamp<int64_t>(content_height_, INT32_MIN, INT32_MAX));
}

int CPdfTextArea::GetContentSize(int* width, int* height) const {
  if (paragraphs_.empty()) return 0;
  if (width) *width = content_width_;
  if (height) *height = GetContentHeight();
  return 1;
}

// An area with no paragraph at all does not count as empty here; exactly one is expected.
bool CPdfTextArea::IsEmpty() const { return paragraphs_.size() == 1 && paragraphs_.front().IsEmpty(); }

bool CPdfTextArea::HasPendingBreaks() const {
  // A break counts while something follows it; one at the very end asks
  // for no empty page.
  if (page_marker_flag_) {
    bool after_break = false;
    for (const TextParagraph& paragraph : paragraphs_) {
      // Tested before the lines are read, so a following paragraph counts even when it has no
      // runs. An empty line in the same paragraph does not.
      if (after_break) return true;
      for (const TextLine& line : paragraph.lines) {
        if (after_break && !line.runs.empty()) return true;
        for (const TextRun& run : line.runs) {
          if (after_break) return true;
          after_break = run.page_break || run.fill_target >= 0;
        }
      }
    }
  }
  // Starts at 1 because a break before the first paragraph has no content of this area in front of
  // it.
  for (size_t i = 1; i < paragraphs_.size(); ++i) {
    if (paragraphs_[i].page_break_before) return true;
  }
  return false;
}

bool CPdfTextArea::HasPendingFrameBreak() const {
  if (!frame_marker_flag_) return false;
  bool after_break = false;
  // Unlike a page break, a frame break is pending only when another run follows it; an empty
  // paragraph behind it is not enough.
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (after_break) return true;
        after_break = run.frame_break;
      }
    }
  }
  return false;
}

bool CPdfTextArea::IsPageOverflowing() const {
  const int limit = GetTextHeight();
  int h = 0;
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    h += paragraph.SpaceBefore();
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      h += paragraph.lines[l].height;
      if (h <= limit) continue;
      // A lone first line that is too high would be too high again on the next page, so it counts
      // as overflow only if a filled line follows or it shows an object.
      if (paragraphs_.size() == 1 && l == 0) {
        if (paragraph.lines.size() > 1 && !paragraph.lines[1].runs.empty()) return true;
        // A table can go on on the next page; a line of text cannot.
        return !paragraph.lines[0].runs.empty() && paragraph.lines[0].runs.front().object_id >= 0;
      }
      return true;
    }
    // Added after the lines are tested, so spacing after the last paragraph never overflows the
    // page by itself.
    h += paragraph.format.space_after;
  }
  return HasPendingBreaks();
}

int CPdfTextArea::GetBreakHeight(int limit) const {
  // Every inset counts, so that a line taken to fit stands above the text
  // bottom, where it is written.
  // Lines of the layout's greatest height add up beyond 32 bits.
  int64_t sum = int64_t{GetHeight()} - GetTextHeight();
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    sum += paragraph.SpaceBefore();
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      const int64_t top = sum;
      sum += line.height;
      if (sum <= limit) continue;
      int64_t cut = limit;
      if (!ShowsTable(line)) {
        if (p == 0 && l == 0) return -1;
        // Ahead of a paragraph's first line the cut goes above its space before, so that the
        // spacing moves along with the line.
        cut = l == 0 ? top - paragraph.SpaceBefore() : top;
      }
      // With height 1000, insets of 100 in all, lines of 300 and limit 800, the sum runs 400, 700,
      // 1000. The third line passes the limit, the cut is 700 and the result 300. Were that line a
      // table, the cut would be 800 and the result 200.
      return cut <= 0 ? -1 : static_cast<int>(GetHeight() - cut);
    }
    sum += paragraph.format.space_after;
  }
  return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

// Adds up the heights stored in the paragraphs and takes their widest line, so it must run after
// those values are settled.
void CPdfTextArea::RecomputeContentSize() {
  content_height_ = 0;
  content_width_ = 0;
  for (const TextParagraph& paragraph : paragraphs_) {
    content_height_ += paragraph.height;
    content_width_ = std::max(content_width_, paragraph.widest_line);
  }
}

}  // namespace vexo::pdf
