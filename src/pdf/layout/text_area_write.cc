#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_area_detail.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"

// Fields, anchors, links and writing.

namespace vexo::pdf {

// ---- Writing ----

int CPdfTextArea::ResolveFields() {
  SettleFonts();
  if (!field_flag_ || document_ == nullptr) return 1;
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    TextParagraph& paragraph = paragraphs_[p];
    bool passes = false;
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      TextLine& line = paragraph.lines[l];
      bool holds_field = false;
      for (TextRun& run : line.runs) {
        if (run.field == PageField::kNone) continue;
        holds_field = true;
        const int value = run.field == PageField::kPageNumber ? GetPageNumber() : document_->GetFieldPageCount();
        run.text = PdfText(std::to_string(value));
        line.blank_runs = 0;
        const CPdfFont* font = document_->GetFont(run.font_index);
        const int width = font ? SaturatedTwips(font->GetTextWidth(run.text, run.font_size, 0, 0, 100)) : 0;
        line.width = SaturatedTwips(static_cast<double>(line.width) + width - run.width);
        run.width = width;
        paragraph.widest_line = std::max(paragraph.widest_line, line.width);
      }
      // The line was broken before its numbers were known: it may now pass its area's side.
      if (holds_field &&
          int64_t{paragraph.FirstLineIndent(l)} + VisibleLineEnd(paragraph, l) > int64_t{AvailableWidth(paragraph)}) {
        passes = true;
      }
    }
    if (passes && !RewrapResolvedParagraph(p)) {
      TextParagraph& kept = paragraphs_[p];
      for (size_t l = 0; l < kept.lines.size(); ++l) LeaveOutPastSide(kept, l);
    }
  }
  return 1;
}

void CPdfTextArea::LeaveOutPastSide(TextParagraph& paragraph, size_t line_index) {
  TextLine& line = paragraph.lines[line_index];
  const auto holds_field = [](const TextRun& run) { return run.field != PageField::kNone; };
  if (std::none_of(line.runs.begin(), line.runs.end(), holds_field)) return;
  const int64_t room = int64_t{AvailableWidth(paragraph)} - paragraph.FirstLineIndent(line_index);
  const auto fits = [&] { return int64_t{VisibleLineEnd(paragraph, line_index)} <= room; };
  bool cut = false;
  // A word may stand in several runs, its numbers in runs of their own: the
  // line is cut where one of its words ends.
  bool at_word_end = true;
  while (!fits() || !at_word_end) {
    // The words are taken from the end, the last run that shows text first.
    auto last = std::find_if(line.runs.rbegin(), line.runs.rend(),
                             [](const TextRun& run) { return run.HasText() && run.width > 0; });
    if (last == line.runs.rend()) break;
    TextRun& run = *last;
    cut = true;
    const PdfText whole = run.text;
    const CPdfFont* font = document_->GetFont(run.font_index);
    const auto keep = [&](size_t length) {
      PdfText head;
      whole.Substring(head, 0, length);
      const int width =
          font != nullptr && length > 0 ? SaturatedTwips(font->GetTextWidth(head, run.font_size, 0, 0, 100)) : 0;
      line.width = SaturatedTwips(static_cast<double>(line.width) + width - run.width);
      run.text = std::move(head);
      run.width = width;
      // A field left out stays out on the further pages that show the area.
      if (length == 0) run.field = PageField::kNone;
    };
    // The heads that end behind a space, shortest first: the longest that fits stays.
    std::vector<size_t> heads;
    for (size_t i = 1; i < whole.GetLength(); ++i) {
      if (whole.CodeAt(i - 1) == 32) heads.push_back(i);
    }
    size_t low = 0;
    size_t high = heads.size();
    while (low < high) {
      const size_t middle = (low + high) / 2;
      keep(heads[middle]);
      if (fits()) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    keep(low > 0 ? heads[low - 1] : 0);
    at_word_end = low > 0 || whole.CodeAt(0) == 32;
  }
  if (cut) document_->NoteLeftOutLine(GetPageNumber(), kind_ == AreaKind::kPageArea);
}

int CPdfTextArea::VisibleLineEnd(const TextParagraph& paragraph, size_t line_index, std::vector<int>* starts) const {
  const TextLine& line = paragraph.lines[line_index];
  int width = LineEnd(paragraph, line_index, starts);
  // Trailing spaces of the last text run do not count.
  for (auto run = line.runs.rbegin(); run != line.runs.rend(); ++run) {
    if (!run->HasText()) continue;
    if (const CPdfFont* font = document_->GetFont(run->font_index)) {
      width -= SaturatedTwips(font->GetTrailingSpaceWidth(run->text, run->font_size, 0, 0, 100));
    }
    break;
  }
  return width;
}

bool CPdfTextArea::RewrapResolvedParagraph(size_t index) {
  if (reflowing_ || index >= paragraphs_.size()) return false;
  // Tables and bands go down with their lines: they must stay in the area.
  bool holds_object = false;
  for (const TextLine& line : paragraphs_[index].lines) {
    for (const TextRun& run : line.runs) holds_object = holds_object || run.object_id >= 0 || run.band;
  }
  const int64_t old_height = content_height_;
  const int old_width = content_width_;
  const int64_t room = holds_object ? int64_t{GetTextHeight()} - content_height_ : RoomToGrow();
  // The paragraph and those after it are taken out, and it is set again where it stands.
  std::vector<TextParagraph> taken;
  while (paragraphs_.size() > index) {
    content_height_ -= paragraphs_.back().height;
    taken.push_back(std::move(paragraphs_.back()));
    paragraphs_.pop_back();
  }
  const TextParagraph& original = taken.back();
  {
    const SavedLayoutState saved(*this);
    reflowing_ = true;
    replaying_resolved_ = true;
    ReplayParagraph(original, true);
    replaying_resolved_ = false;
    reflowing_ = false;
  }
  int64_t after = content_height_;
  for (size_t i = 0; i + 1 < taken.size(); ++i) after += taken[i].height;
  // A line more that the area has no room for would be lost whole: the
  // paragraph then stays as it was, and what passes the side is left out.
  const bool kept = after <= old_height || after <= GetTextHeight() || after - old_height <= room;
  if (!kept) {
    while (paragraphs_.size() > index) {
      content_height_ -= paragraphs_.back().height;
      paragraphs_.pop_back();
    }
    content_height_ += original.height;
    paragraphs_.push_back(std::move(taken.back()));
    content_width_ = old_width;
  }
  taken.pop_back();
  for (auto paragraph = taken.rbegin(); paragraph != taken.rend(); ++paragraph) {
    content_height_ += paragraph->height;
    paragraphs_.push_back(std::move(*paragraph));
  }
  // A frame that follows its text, or a cell whose row may grow, takes the height.
  if (kept && after > GetTextHeight()) Relayout();
  return kept;
}

int64_t CPdfTextArea::RoomToGrow() const {
  return GrowsWithText() ? int64_t{kMaxLayoutTwips} : int64_t{GetTextHeight()} - content_height_;
}

void CPdfTextArea::PrepareTableFields() {
  if (kind_ != AreaKind::kText && kind_ != AreaKind::kFrame) return;
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.object_id < 0 || run.band) continue;
        CPdfTable* table = document_->FindTable(run.object_id);
        if (table == nullptr || table->HasParts() || table->GetHostArea() != this) continue;
        table->SetBoxPageNumber(GetPageNumber());
        table->PrepareFields(1);
      }
    }
  }
}

void CPdfTextArea::ResolveAnchors() {
  if (document_ == nullptr) return;
  // Far below the area the lines add up beyond 32 bits; a place is held at the layout's bound.
  int64_t y = GetTextTop();
  for (const TextParagraph& paragraph : paragraphs_) {
    y -= paragraph.SpaceBefore();
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      int64_t x = GetTextLeft() + paragraph.format.left_indent + paragraph.FirstLineIndent(l);
      for (const TextRun& run : line.runs) {
        x += run.width;
        if (!run.Anchor().empty()) {
          document_->ResolveAnchor(run.Anchor(), GetPageNumber(), SaturatedTwips(static_cast<double>(x)),
                                   SaturatedTwips(static_cast<double>(y)));
        }
      }
      y -= line.height;
    }
    y -= paragraph.format.space_after;
  }
}

namespace {

// Whether the rectangle from (left, bottom) to (right, top), turned by the
// area's turn, stands within the media box.
template <typename TurnT>
bool TurnedInside(const TurnT& turn, int64_t left, int64_t bottom, int64_t right, int64_t top, const PdfBox& media) {
  const double angle = turn.degrees * 3.14159265358979323846 / 180.0;
  const double cosine = std::cos(angle);
  const double sine = std::sin(angle);
  // Within a twip of the page's edge, as the turn's rounding leaves it.
  constexpr double kSlack = 1.0;
  for (const int64_t cx : {left, right}) {
    for (const int64_t cy : {bottom, top}) {
      const double dx = static_cast<double>(cx - turn.x);
      const double dy = static_cast<double>(cy - turn.y);
      const double px = turn.x + cosine * dx - sine * dy;
      const double py = turn.y + sine * dx + cosine * dy;
      if (px < media.left - kSlack || px > media.right + kSlack || py < media.bottom - kSlack ||
          py > media.top + kSlack) {
        return false;
      }
    }
  }
  return true;
}

// Places the rectangle of a link on a page; a link that already has one
// (it spans lines) gets a copy of its annotation for each further line.
void PlaceLinkRect(PdfWriterContext& context, int index, int left, int top, int bottom, int right, int page_index) {
  if (index < 0 || index >= static_cast<int>(context.annotations.size())) return;
  PdfAnnotation* annotation = context.annotations[index].get();
  const bool placed = annotation->rect != std::array<int, 4>{};
  if (placed) {
    ApplyRetargetTo(context, index);
    auto copy = std::make_unique<PdfAnnotation>();
    copy->kind = annotation->kind;
    copy->flags = annotation->flags;
    copy->border = annotation->border;
    copy->font_index = annotation->font_index;
    copy->name = annotation->name;
    if (annotation->action_text) copy->action_text = std::make_unique<std::string>(*annotation->action_text);
    if (annotation->destination_text) {
      copy->destination_text = std::make_unique<std::string>(*annotation->destination_text);
    }
    copy->zoom = annotation->zoom;
    copy->page_index = annotation->page_index;
    copy->action_uri = annotation->action_uri;
    copy->action_file = annotation->action_file;
    copy->action_page = annotation->action_page;
    context.annotations.push_back(std::move(copy));
    index = static_cast<int>(context.annotations.size()) - 1;
    annotation = context.annotations.back().get();
  }
  annotation->rect = {left, top, bottom, right};
  AddAnnotationToPage(context, index, page_index);
}

}  // namespace

void CPdfTextArea::WriteLine(PdfWriterContext& context, const TextParagraph& paragraph, size_t line_index,
                             const std::vector<int>& starts, int x0, int baseline) {
  const TextLine& line = paragraph.lines[line_index];
  const int rect_bottom = baseline + line.descent;
  const int rect_top = rect_bottom + line.height;
  if (link_state_.index >= 0) link_state_.start_x = x0;
  const float spacing = context.word_spacing;
  int x = 0;
  int shift = 0;
  const size_t count = line.runs.size();
  for (size_t i = 0; i < count; ++i) {
    const TextRun& run = line.runs[i];
    // Tab stops as laid out; justification shifts what follows each run.
    x = starts[i] + shift;
    CPdfFont* font = document_->GetFont(run.font_index);
    const int run_x = x0 + x;
    int advance = run.width;
    if (run.image_index >= 0) {
      const PdfImageRecord* image = document_->GetImage(run.image_index);
      if (image == nullptr) return;
      UseImageOnPage(context, run.image_index, page_index_);
      EndText(context);
      SaveGraphicsState(context);
      Translate(context, static_cast<float>(run_x + run.Gaps()[0]), static_cast<float>(baseline + run.Gaps()[2]));
      ConcatMatrix(context, static_cast<float>(Nearest((run.width - run.Gaps()[0] - run.Gaps()[3]) * 0.05f)), 0, 0,
                   static_cast<float>(Nearest((run.height - run.Gaps()[1] - run.Gaps()[2]) * 0.05f)), 0, 0);
      AppendPageContent(context, "/" + image->name + " Do\n");
      RestoreGraphicsState(context);
      BeginText(context);
    }
    if (run.HasText() && font != nullptr) {
      SetTextFont(context, run.font_index, run.font_size * 0.05f);
      document_->AppendFillColor(run.color);
      SetTextMatrix(context, 1, 0, 0, 1, static_cast<float>(run_x), static_cast<float>(baseline));
      if (spacing > 0 && font->GetFontKind() == FontKind::kTrueType) {
        // Composite fonts show two-byte codes, to which word spacing does not
        // apply: the space goes between the words as adjustments instead.
        std::string operand = "[";
        const float adjust = -spacing * 1000.0f / run.font_size;
        size_t start = 0;
        const size_t length = run.text.GetLength();
        for (size_t k = 0; k < length; ++k) {
          if (run.text.CodeAt(k) != 32 && k + 1 < length) continue;
          PdfText piece;
          run.text.Substring(piece, start, k + 1 - start);
          font->AppendEncodedText(piece, operand);
          if (run.text.CodeAt(k) == 32 && k + 1 < length) AppendPdfFormat(operand, " %.3f ", adjust);
          start = k + 1;
        }
        operand += "] TJ\n";
        AppendPageContent(context, operand);
      } else {
        ShowText(context, run.text, font);
      }
      if (spacing > 0) advance = SaturatedTwips(font->GetTextWidth(run.text, run.font_size, 0, spacing, 100));
      const int style = font->GetStyleFlags();
      if (run.width >= 1 && (style & (kStyleUnderline | kStyleDoubleUnderline | kStyleStrikeThrough))) {
        const float size = run.font_size;
        const float t = std::fabs(font->GetUnderlineThickness() * size / 1000.0f);
        const float u = baseline + size * font->GetUnderlinePosition() / 1000.0f;
        const auto stroke = [&](float width, float y) {
          EndText(context);
          SaveGraphicsState(context);
          document_->AppendStrokeColor(run.color);
          SetLineWidth(context, width);
          PathMoveTo(context, static_cast<float>(run_x), y);
          LineToAndStroke(context, static_cast<float>(run_x + advance), y);
          RestoreGraphicsState(context);
          BeginText(context);
        };
        if (style & kStyleUnderline) stroke(t, u - t);
        if (style & kStyleDoubleUnderline) {
          stroke(t / 2, u - t);
          stroke(t / 2, u + t / 2);
        }
        if (style & kStyleStrikeThrough) {
          const auto box = font->GetBBox();
          stroke(t, u + size * static_cast<float>(box[1] - box[2]) / 1000.0f * 0.25f);
        }
      }
    }
    x += advance;
    shift += advance - run.width;
    if (run.link >= 0) {
      if (link_state_.index != run.link) {
        link_state_.index = run.link;
        link_state_.start_x = x0 + x;
      } else {
        PlaceLinkRect(context, run.link, link_state_.start_x, rect_top, rect_bottom, x0 + x, page_index_);
        link_state_.index = -1;
      }
    }
  }
  if (link_state_.index >= 0 && x0 + x > link_state_.start_x) {
    PlaceLinkRect(context, link_state_.index, link_state_.start_x, rect_top, rect_bottom, x0 + x, page_index_);
  }
}

namespace {

// The room for where the runs of a line start, which the areas written on a
// thread take in turn, so that writing a line allocates nothing. An area
// written inside the writing of another finds it taken and makes its own.
std::vector<int>& LineStartsRoom() {
  thread_local std::vector<int> room;
  return room;
}

class BorrowedLineStarts {
 public:
  BorrowedLineStarts() : starts_(std::move(LineStartsRoom())) { LineStartsRoom().clear(); }
  ~BorrowedLineStarts() {
    if (starts_.capacity() >= LineStartsRoom().capacity()) LineStartsRoom() = std::move(starts_);
  }
  BorrowedLineStarts(const BorrowedLineStarts&) = delete;
  BorrowedLineStarts& operator=(const BorrowedLineStarts&) = delete;
  std::vector<int>& get() { return starts_; }

 private:
  std::vector<int> starts_;
};

}  // namespace

void CPdfTextArea::WriteText(PdfWriterContext& context, std::vector<TablePlace>& tables) {
  BorrowedLineStarts borrowed;
  std::vector<int>& line_starts = borrowed.get();
  const int text_height = GetTextHeight();
  int offset = 0;
  if (vertical_alignment_ == VerticalAlignment::kMiddle) {
    offset = static_cast<int>(std::max<int64_t>(0, (text_height - content_height_) / 2));
  }
  if (vertical_alignment_ == VerticalAlignment::kBottom) {
    offset = static_cast<int>(std::max<int64_t>(0, text_height - content_height_));
  }
  // Lines far below the area add up beyond 32 bits; none of them is written.
  int64_t y = GetTextTop();
  const CPdfPage* page = document_->GetPage(GetPageNumber());
  const PdfBox media = page != nullptr ? page->GetMediaBox() : PdfBox{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
  BeginText(context);
  for (const TextParagraph& paragraph : paragraphs_) {
    y -= paragraph.SpaceBefore();
    const int available = AvailableWidth(paragraph);
    bool spaced = false;
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      const int64_t baseline = y - line.descent - line.height;
      for (const TextRun& run : line.runs) {
        if (run.object_id >= 0) {
          tables.push_back({run.object_id, run.table_part, static_cast<int>(std::max<int64_t>(y, -kMaxLayoutTwips)),
                            run.TableOffset()});
        }
      }
      const int indent = paragraph.FirstLineIndent(l);
      line_starts.clear();
      const int width = VisibleLineEnd(paragraph, l, &line_starts);
      int x = GetTextLeft() + paragraph.format.left_indent + indent;
      float spacing = 0;
      switch (paragraph.alignment) {
        case Alignment::kLeft:
          break;
        case Alignment::kCentre:
          x = GetTextLeft() + paragraph.format.left_indent + (available - width) / 2 + indent / 2;
          break;
        case Alignment::kRight:
          x = GetTextLeft() + paragraph.format.left_indent + available - width;
          break;
        case Alignment::kJustified: {
          const bool last = l + 1 >= paragraph.lines.size() || !paragraph.lines[l + 1].HasWidth();
          if (last) break;
          int spaces = 0;
          const TextRun* last_text = nullptr;
          for (const TextRun& run : line.runs) {
            if (!run.HasText()) continue;
            spaces += static_cast<int>(run.text.CountSpaces());
            last_text = &run;
          }
          if (last_text != nullptr && last_text->text.EndsWithSpace()) {
            // The trailing spaces are not stretched.
            size_t n = last_text->text.GetLength();
            while (n > 0 && last_text->text.CodeAt(n - 1) == 32) --n, --spaces;
          }
          if (spaces >= 1) spacing = std::max(0.0f, static_cast<float>(available - width - indent) / spaces);
          break;
        }
      }
      if (paragraph.alignment == Alignment::kJustified) {
        const CPdfFont* first_font = nullptr;
        for (const TextRun& run : line.runs) {
          if (run.HasText()) first_font = document_->GetFont(run.font_index);
          if (first_font) break;
        }
        const bool standard = first_font == nullptr || first_font->GetFontKind() != FontKind::kTrueType;
        if (spacing > 0 || spaced) {
          if (standard) {
            SetWordSpacing(context, spacing);
          } else {
            context.word_spacing = spacing;
          }
          spaced = spacing > 0;
        }
      }
      // An area always keeps its first line, however high: it is drawn, and
      // the page clips what reaches past it. A header or footer grows only
      // so far and keeps no line beyond that.
      const bool kept_first_line =
          l == 0 && &paragraph == &paragraphs_.front() && kind_ != AreaKind::kPageArea && !clipped_;
      // A cell's line higher than the page is left out wherever it stands,
      // and takes no room in its row: the lines after it move up.
      if (kind_ == AreaKind::kTableCell && !rotated_on_page_ && orientation_ == 1 &&
          int64_t{line.height} > int64_t{media.top} - media.bottom && line.ShowsSomething()) {
        NoteLeftOut(line);
        continue;
      }
      if (baseline >= GetTextBottom() || kept_first_line) {
        const int64_t written = std::clamp<int64_t>(baseline - offset, -kMaxLayoutTwips, kMaxLayoutTwips);
        // Lines set wholly off the page are as lost as those left out.
        const int64_t line_bottom = written + line.descent;
        const int64_t line_top = line_bottom + line.height;
        const bool off_page = !rotated_on_page_ && orientation_ == 1 &&
                              (line_top <= media.bottom || line_bottom >= media.top || x >= media.right ||
                               int64_t{x} + width <= media.left);
        // A line of a turned frame is drawn where the turn puts it; what of
        // it stands beside the page is lost, and named.
        if (rotated_on_page_ && orientation_ == 1 && line.ShowsSomething() &&
            !TurnedInside(turn_, x, line_bottom, int64_t{x} + width, line_top, media)) {
          NoteLeftOut(line);
        }
        // A cell or a frame grows for a line higher than the page: the line
        // would be drawn past the page's edge, so it is left out, takes no
        // room, and what follows it moves up.
        const bool past_page = !rotated_on_page_ && orientation_ == 1 &&
                               (kind_ == AreaKind::kTableCell || kind_ == AreaKind::kFrame) &&
                               (line_bottom < media.bottom || line_top > media.top) && line.ShowsSomething();
        if (past_page) {
          NoteLeftOut(line);
          continue;
        }
        // A line that runs past the page's side, as in a frame placed partly
        // beside the page, loses what stands there: it is drawn, and named.
        // A line higher than the page is cut off by it, and told so already.
        const bool past_side = !rotated_on_page_ && orientation_ == 1 && !off_page &&
                               line_top - line_bottom <= int64_t{media.top} - media.bottom &&
                               (x < media.left || int64_t{x} + width > media.right);
        if (off_page || past_side) NoteLeftOut(line);
        WriteLine(context, paragraph, l, line_starts, x, static_cast<int>(written));
      } else {
        NoteLeftOut(line);
      }
      y = baseline + line.descent;
    }
    if (spaced || context.word_spacing != 0) SetWordSpacing(context, 0);
    y -= paragraph.format.space_after;
  }
  EndText(context);
}

void CPdfTextArea::NoteLeftOut(const TextLine& line) const {
  // A picture is named by its file; text counts by its lines.
  bool text = false;
  for (const TextRun& run : line.runs) {
    if (run.image_index >= 0) {
      if (const PdfImageRecord* image = document_->GetImage(run.image_index))
        document_->NoteLeftOutPicture(image->path);
    } else if (run.HasText() && !run.text.IsAllSpaces()) {
      text = true;
    }
  }
  if (text) document_->NoteLeftOutLine(GetPageNumber(), kind_ == AreaKind::kPageArea || clipped_);
}

int64_t CPdfTextArea::HeightWithin(int64_t room, int depth) const {
  // As writing places the lines: every inset counts, so that a line taken
  // stands above the text bottom.
  int64_t sum = int64_t{GetHeight()} - GetTextHeight();
  bool any = false;
  for (const TextParagraph& paragraph : paragraphs_) {
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      const int64_t before = l == 0 ? paragraph.SpaceBefore() : 0;
      if (sum + before + line.height <= room) {
        sum += before + line.height;
        any = true;
        continue;
      }
      const int64_t part = TablePartWithin(line, room - sum - before, depth);
      if (part > 0) return sum + before + part;
      return any ? sum : 0;
    }
    sum += paragraph.format.space_after;
  }
  return any ? std::min(sum, room) : 0;
}

int64_t CPdfTextArea::TablePartWithin(const TextLine& line, int64_t room, int depth) const {
  // Deeper tables than the markup makes are taken whole or not at all.
  constexpr int kDeepestCut = 100;
  if (document_ == nullptr || depth >= kDeepestCut) return 0;
  int64_t part = 0;
  for (const TextRun& run : line.runs) {
    if (run.object_id < 0 || run.band) continue;
    const CPdfTable* table = document_->FindTable(run.object_id);
    if (table != nullptr && !table->HasParts()) part = std::max(part, table->HeightWithin(room, depth + 1));
  }
  return std::min<int64_t>(part, line.height);
}

PdfBox CPdfTextArea::ClipBottomTo(int floor) {
  const PdfBox rect = rect_;
  rect_.bottom = std::clamp(floor, rect_.bottom, std::max(rect_.bottom, rect_.top));
  clipped_ = true;
  return rect;
}

void CPdfTextArea::EndClip(const PdfBox& rect) {
  rect_ = rect;
  clipped_ = false;
}

std::vector<int> CPdfTextArea::LeaveOutAll() {
  std::vector<int> tables;
  written_ = true;
  if (document_ == nullptr) return tables;
  const bool clipped = std::exchange(clipped_, true);
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      NoteLeftOut(line);
      for (const TextRun& run : line.runs) {
        if (run.object_id >= 0 && !run.band) tables.push_back(run.object_id);
      }
    }
  }
  for (const PlacedImage& placed : Placed().images) {
    if (const PdfImageRecord* image = document_->GetImage(placed.image_index))
      document_->NoteLeftOutPicture(image->path);
  }
  clipped_ = clipped;
  return tables;
}

std::optional<CPdfTextArea::WrittenPart> CPdfTextArea::FindWrittenPart() const {
  // The places of WriteText, which writes a line of a header or footer
  // when its baseline stands above the area's bottom.
  int64_t y = GetTextTop();
  size_t paragraph_of_last = 0;
  size_t line_of_last = 0;
  bool any_written = false;
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    y -= paragraph.SpaceBefore();
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      const int64_t baseline = y - line.descent - line.height;
      if (baseline >= GetTextBottom()) {
        paragraph_of_last = p;
        line_of_last = l;
        any_written = true;
      }
      y = baseline + line.descent;
    }
    y -= paragraph.format.space_after;
  }
  // The first line left out behind the last one shown is still read.
  WrittenPart part;
  part.paragraphs = paragraph_of_last;
  part.lines = any_written ? line_of_last + 2 : 1;
  while (part.paragraphs < paragraphs_.size() && part.lines > paragraphs_[part.paragraphs].lines.size()) {
    part.lines -= paragraphs_[part.paragraphs].lines.size();
    ++part.paragraphs;
  }
  if (part.paragraphs >= paragraphs_.size()) return std::nullopt;
  for (size_t p = part.paragraphs; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    const size_t first = p == part.paragraphs ? part.lines : 0;
    if (first < paragraph.lines.size() && paragraph.alignment == Alignment::kJustified) return std::nullopt;
    for (size_t l = first; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      for (const TextRun& run : line.runs) {
        if (run.object_id >= 0 || !run.Anchor().empty() || run.AnchoredFrame() != nullptr) return std::nullopt;
        if (run.field != PageField::kNone) part.rest_shows = true;
        if (run.image_index >= 0) part.rest_pictures.push_back(run.image_index);
        if (run.HasText() && !run.text.IsAllSpaces()) part.rest_shows = true;
      }
    }
  }
  return part;
}

void CPdfTextArea::CopyWrittenPartFrom(const CPdfTextArea& other, const WrittenPart& part) {
  CopyAreaFrom(other);
  paragraphs_.clear();
  for (size_t p = 0; p < part.paragraphs; ++p) paragraphs_.push_back(other.paragraphs_[p]);
  if (part.lines > 0) paragraphs_.push_back(other.paragraphs_[part.paragraphs].Head(part.lines));
  // The measures stay those of the whole text, as writing places it.
  CopyLayoutStateFrom(other);
}

int CPdfTextArea::SetBackgroundImage(const char* name) {
  if (document_ == nullptr || name == nullptr || *name == '\0') return 0;
  const PdfImageRecord* image = document_->AddImage(name);
  if (image == nullptr) return 0;
  background_image_ = image->index;
  return 1;
}

void CPdfTextArea::ReleaseWrittenText() {
  paragraphs_ = SlidingVector<TextParagraph>();
  paragraphs_.push_back(MakeParagraph());
  content_height_ = paragraphs_.back().height;
  content_width_ = 0;
}

int CPdfTextArea::Write() {
  SettleFonts();
  if (written_ || document_ == nullptr) return 0;
  // Every area prints the numbers of the page it is written on: cells,
  // boxes and frames as well as the page's own areas.
  ResolveFields();
  PrepareTableFields();
  // A frame that follows its text grows for rows that grew.
  if (GetContentHeight() > GetTextHeight() && GrowsWithText()) Relayout();
  ResolveAnchors();
  PdfWriterContext& context = *Context();
  // A table in an area narrower than its margins takes no width, and is written all the same.
  const bool empty = IsEmpty() && !ShowsTable(paragraphs_.front().lines.front());
  if (empty && transparent_ && Placed().images.empty()) {
    written_ = 1;
    return 1;
  }
  if (!SelectContentPage(context, GetPageNumber())) return 0;
  SaveGraphicsState(context);
  if (!transparent_ && background_image_ >= 0) {
    if (const PdfImageRecord* image = document_->GetImage(background_image_)) {
      UseImageOnPage(context, background_image_, page_index_);
      SaveGraphicsState(context);
      Translate(context, static_cast<float>(rect_.left), static_cast<float>(rect_.bottom));
      ConcatMatrix(context, static_cast<float>(Nearest((rect_.right - rect_.left) * 0.05f)), 0, 0,
                   static_cast<float>(Nearest((rect_.top - rect_.bottom) * 0.05f)), 0, 0);
      AppendPageContent(context, "/" + image->name + " Do\n");
      RestoreGraphicsState(context);
    }
  } else if (!transparent_) {
    SetLineWidth(context, 0);
    document_->AppendFillColor(background_color_);
    document_->AppendStrokeColor(background_color_);
    DrawRectangle(context, static_cast<float>(rect_.left), static_cast<float>(rect_.top),
                  static_cast<float>(rect_.bottom), static_cast<float>(rect_.right), 1);
  }
  const PdfBox& r = rect_;
  if (orientation_ == 2) {
    Rotate(context, 90);
    Translate(context, static_cast<float>(r.bottom - r.left), static_cast<float>(-r.left - r.top));
  } else if (orientation_ == 3) {
    Rotate(context, -90);
    Translate(context, static_cast<float>(-r.top - r.left), static_cast<float>(r.right - r.top));
  }
  for (const PlacedImage& placed : Placed().images) {
    const PdfImageRecord* image = document_->GetImage(placed.image_index);
    if (image == nullptr) continue;
    UseImageOnPage(context, placed.image_index, page_index_);
    SaveGraphicsState(context);
    // The gaps are room around the picture, which keeps its own shape.
    const auto [gap_left, gap_top, gap_bottom, gap_right] = placed.gaps;
    const int64_t width = std::max<int64_t>(0, int64_t{placed.right} - placed.left - gap_left - gap_right);
    const int64_t height = std::max<int64_t>(0, int64_t{placed.top} - placed.bottom - gap_top - gap_bottom);
    Translate(context, static_cast<float>(int64_t{placed.left} + gap_left),
              static_cast<float>(int64_t{placed.bottom} + gap_bottom));
    ConcatMatrix(context, static_cast<float>(Nearest(static_cast<float>(width) * 0.05f)), 0, 0,
                 static_cast<float>(Nearest(static_cast<float>(height) * 0.05f)), 0, 0);
    AppendPageContent(context, "/" + image->name + " Do\n");
    RestoreGraphicsState(context);
  }
  std::vector<TablePlace> tables;
  if (!empty) WriteText(context, tables);
  int result = 1;
  // A header or footer holds its tables to its room, as it holds its lines:
  // below its text bottom nothing of them is drawn.
  const std::optional<int> floor_before = document_->GetTableFloor();
  if (kind_ == AreaKind::kPageArea && GetContentHeight() > GetTextHeight()) document_->SetTableFloor(GetTextBottom());
  // Tables write themselves behind the text, where their lines stand.
  for (const TablePlace& place : tables) {
    CPdfTable* table = document_->FindTable(place.id);
    if (table == nullptr) continue;
    if (table->HasParts()) {
      // The area of the first part places every part before any is written.
      if (place.part == 0 && !table->DistributeParts(GetTextLeft() + place.offset, place.top)) result = 0;
      if (!table->WritePart(place.part, GetPageNumber(), GetTextLeft() + place.offset, place.top)) result = 0;
      continue;
    }
    // A header or footer shows its tables on every page that shows it.
    if (kind_ == AreaKind::kPageArea && table->IsWritten() && !table->PrepareRepeat()) {
      document_->NoteLeftOutHeaderTable();
      continue;
    }
    table->SetBoxPageNumber(GetPageNumber());
    table->MoveBoxTo(HoldTwips(int64_t{GetTextLeft()} + place.offset),
                     HoldTwips(int64_t{place.top} - table->GetTopBorderExtent(0)));
    if (!table->WriteBox()) result = 0;
  }
  document_->SetTableFloor(floor_before);
  SelectContentPage(context, GetPageNumber());
  RestoreGraphicsState(context);
  written_ = 1;
  return result;
}

}  // namespace vexo::pdf
