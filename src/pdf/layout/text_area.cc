#include "pdf/layout/text_area.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "pdf/document/pdf_document.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/table.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"

namespace vexo::pdf {
namespace {

// Half away from zero, as lround rounds, without a library call for the
// border widths and sizes met on every edge query. Below 2^23 the fraction
// left by truncation is exact.
int Nearest(float value) {
  constexpr float kExactFractions = 8388608.0f;
  if (value > -kExactFractions && value < kExactFractions) {
    const int whole = static_cast<int>(value);
    const float fraction = value - static_cast<float>(whole);
    if (fraction >= 0.5f) return whole + 1;
    if (fraction <= -0.5f) return whole - 1;
    return whole;
  }
  return static_cast<int>(std::lround(value));
}

// The document state that replaying runs changes, put back when it ends.
class SavedFontState {
 public:
  explicit SavedFontState(CPdfDocument* document)
      : document_(document),
        index_(document->GetCurrentFontIndex()),
        size_(document->GetFontSizeTwips()),
        word_spacing_(document->GetWriterContext().word_spacing) {}
  ~SavedFontState() {
    document_->SetCurrentFontIndex(index_);
    document_->SetFontSizeTwips(size_);
    document_->GetWriterContext().word_spacing = word_spacing_;
  }
  SavedFontState(const SavedFontState&) = delete;
  SavedFontState& operator=(const SavedFontState&) = delete;

 private:
  CPdfDocument* document_;
  int index_;
  float size_;
  float word_spacing_;
};

int SaturatedTwips(double value) {
  if (!(value > -kMaxLayoutTwips)) return value != value ? 0 : -kMaxLayoutTwips;
  return value < kMaxLayoutTwips ? static_cast<int>(value) : kMaxLayoutTwips;
}

uint64_t NewTabRevision() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

bool TextLine::ShowsSomething() const {
  return std::any_of(runs.begin(), runs.end(), [](const TextRun& run) {
    return run.image_index >= 0 || (run.HasText() && !run.text.IsAllSpaces());
  });
}

namespace {

bool IsBlankRun(const TextRun& run) {
  return run.image_index < 0 && run.object_id < 0 && !run.band && (!run.HasText() || run.text.IsAllSpaces());
}

}  // namespace

bool TextLine::IsBlank() const { return std::all_of(runs.begin(), runs.end(), IsBlankRun); }

bool TextLine::IsBlankSinceChecked() {
  if (blank_runs > runs.size()) blank_runs = 0;
  const auto from = runs.begin() + static_cast<std::ptrdiff_t>(blank_runs);
  if (!std::all_of(from, runs.end(), IsBlankRun)) return false;
  blank_runs = runs.size();
  return true;
}

void TextLine::SettleFont() {
  const size_t count = std::min(refreshed_runs, runs.size());
  for (size_t i = 0; i < count; ++i) {
    runs[i].font_index = refreshed_font;
    runs[i].font_size = refreshed_size;
  }
  refreshed_runs = 0;
}

int64_t TextParagraph::LinesHeight() const {
  int64_t sum = 0;
  for (const TextLine& line : lines) sum += line.height;
  return sum;
}

bool TextParagraph::HoldsTab() const {
  return std::any_of(lines.begin(), lines.end(), [](const TextLine& line) { return line.tab_index >= 0; });
}

TabStop TextParagraph::GetTabStop(int index) const {
  if (index < 0) return {TabKind::kLeft, -1};
  const int count = static_cast<int>(tab_stops.size());
  if (index < count) return tab_stops[index];
  // An interval of 0 would put every default stop at one place.
  const int interval = default_tab_interval > 0 ? default_tab_interval : 1;
  const int64_t q = count > 0 ? tab_stops.back().position / interval : 0;
  const int64_t position = interval * (q + (index - count + 1));
  return {TabKind::kLeft, static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX))};
}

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
  StartParagraph();
}

CPdfTextArea::~CPdfTextArea() = default;

PdfWriterContext* CPdfTextArea::Context() const { return document_ ? &document_->GetWriterContext() : nullptr; }

CPdfFont* CPdfTextArea::CurrentFont() const { return document_ ? document_->GetCurrentFont() : nullptr; }

// ---- Geometry ----

PdfBox CPdfTextArea::TextBox() const {
  if (orientation_ != 2 && orientation_ != 3) return rect_;
  // Both turns lay text out in the same turned box at the area's top-left
  // corner; writing maps it back onto the area.
  const PdfBox& r = rect_;
  return {r.left, r.top, HoldTwips(int64_t{r.left} + r.top - r.right), HoldTwips(int64_t{r.top} + r.left - r.bottom)};
}

// Each edge is held to the layout's bound, so that widths and heights
// between two edges stay within 32 bits whatever the margins and borders.
int CPdfTextArea::GetTextLeft() const {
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
  const int height = GetHeight();
  const int width = GetWidth();
  const int dx = HoldTwips(int64_t{left} - rect_.left);
  const int dy = HoldTwips(int64_t{top} - rect_.top);
  rect_ = {left, top, HoldTwips(int64_t{top} - height), HoldTwips(int64_t{left} + width)};
  if (Placed().objects.empty() && Placed().anchored_frames.empty()) return 1;
  const PdfWriterContext* context = Context();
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
  rect_.bottom = HoldTwips(rect_.bottom - change);
  return Relayout();
}

int CPdfTextArea::SetWidth(int width) {
  const int right = HoldTwips(int64_t{rect_.left} + width);
  if (rect_.right == right) return 1;
  rect_.right = right;
  return Reflow();
}

int CPdfTextArea::SetRect(int left, int top, int bottom, int right) {
  const int old_width = GetTextWidth();
  rect_ = {HoldTwips(left), HoldTwips(top), HoldTwips(bottom), HoldTwips(right)};
  if (GetTextWidth() != old_width && !Reflow()) return 0;
  return Relayout();
}

int CPdfTextArea::SetMargins(int left, int top, int right, int bottom) {
  left = HoldTwips(left), top = HoldTwips(top), right = HoldTwips(right), bottom = HoldTwips(bottom);
  const bool sideways = left != margins_[0] || right != margins_[3];
  const bool vertical = top != margins_[1] || bottom != margins_[2];
  margins_ = {left, top, bottom, right};
  if (sideways && !Reflow()) return 0;
  // A cell whose text lost height, or got more lines, asks for a higher row.
  return vertical || sideways ? Relayout() : 1;
}

int CPdfTextArea::SetBorderWidths(float left, float top, float right, float bottom) {
  const float old_left = border_widths_[0];
  const float old_right = border_widths_[3];
  constexpr auto kWidest = static_cast<float>(kMaxLayoutTwips);
  if (left >= 0) border_widths_[0] = std::min(left, kWidest);
  if (top >= 0) border_widths_[1] = std::min(top, kWidest);
  if (bottom >= 0) border_widths_[2] = std::min(bottom, kWidest);
  if (right >= 0) border_widths_[3] = std::min(right, kWidest);
  return border_widths_[0] != old_left || border_widths_[3] != old_right ? Reflow() : 1;
}

// ---- Paragraphs, lines and runs ----

TextLine CPdfTextArea::MakeLine(int extra_spacing) const {
  TextLine line;
  if (document_ != nullptr) {
    const double height = static_cast<double>(std::max(0L, document_->GetLineHeight()));
    line.height = SaturatedTwips(SaturatedTwips(height) + static_cast<double>(extra_spacing));
    line.ascent = SaturatedTwips(static_cast<double>(std::max(0L, document_->GetAscentAtSize())));
    line.descent =
        SaturatedTwips(document_->GetCurrentFont() ? static_cast<double>(document_->GetDescentAtSize()) : 0.0);
  }
  return line;
}

TextParagraph CPdfTextArea::MakeParagraph() const {
  TextParagraph paragraph;
  paragraph.format = format_;
  paragraph.alignment = alignment_;
  paragraph.extra_line_spacing = extra_line_spacing_;
  paragraph.default_tab_interval = default_tab_interval_;
  paragraph.decimal_character = decimal_character_;
  paragraph.tab_stops = tab_stops_;
  paragraph.tab_revision = tab_revision_;
  paragraph.lines.push_back(MakeLine(extra_line_spacing_));
  paragraph.RecomputeHeight();
  return paragraph;
}

void CPdfTextArea::SettleFonts() {
  if (!paragraphs_.empty()) paragraphs_.back().lines.back().SettleFont();
}

void CPdfTextArea::StartParagraph() {
  SettleFonts();
  if (document_ != nullptr) {
    document_->SetCurrentFontIndex(document_->GetCurrentFontIndex());
    document_->SetFontSizeTwips(document_->GetFontSizeTwips());
  }
  paragraphs_.push_back(MakeParagraph());
  content_height_ += paragraphs_.back().height;
}

void CPdfTextArea::StartLine(TextParagraph& paragraph) {
  if (!paragraph.lines.empty()) paragraph.lines.back().SettleFont();
  paragraph.lines.push_back(MakeLine(paragraph.extra_line_spacing));
  paragraph.height += paragraph.lines.back().height;
  content_height_ += paragraph.lines.back().height;
}

void CPdfTextArea::AppendRun(TextLine& line, TextRun run) {
  TextParagraph& paragraph = LastParagraph();
  const bool blank_text =
      run.image_index < 0 && run.object_id < 0 && !run.band && (!run.HasText() || run.text.IsAllSpaces());
  const int old_height = line.height;
  if (!blank_text) {
    int descent = 0;
    int ascent = run.height;
    if (run.image_index < 0 && run.object_id < 0 && !run.band) {
      const CPdfFont* font = document_->GetFont(run.font_index);
      descent = font ? SaturatedTwips(static_cast<double>(font->GetDescentAt(run.font_size))) : 0;
      ascent = run.height + descent;
    }
    if (line.HasWidth()) {
      if (line.IsBlank()) {
        line.height += (ascent - line.ascent) + (line.descent - descent);
        line.ascent = ascent;
        line.descent = descent;
      } else {
        const int new_ascent = std::max(line.ascent, ascent);
        const int new_descent = std::min(line.descent, descent);
        line.height += (new_ascent - line.ascent) + (line.descent - new_descent);
        line.ascent = new_ascent;
        line.descent = new_descent;
      }
    } else {
      line.height = SaturatedTwips(static_cast<double>(run.height) + paragraph.extra_line_spacing);
      line.ascent = ascent;
      line.descent = descent;
    }
  }
  line.width = SaturatedTwips(static_cast<double>(line.width) + run.width);
  line.runs.push_back(std::move(run));
  paragraph.height += line.height - old_height;
  content_height_ += line.height - old_height;
  paragraph.widest_line = std::max(paragraph.widest_line, line.width);
  content_width_ = std::max(content_width_, line.width);
}

int CPdfTextArea::AvailableWidth(const TextParagraph& paragraph) const {
  return GetTextWidth() - paragraph.format.left_indent - paragraph.format.right_indent;
}

int CPdfTextArea::LineRight() const { return AvailableWidth(paragraphs_.back()); }

// Where the runs of a line end, measured from the line's start, with every
// tab stop measured from that start as well.
int CPdfTextArea::LineEnd(const TextParagraph& paragraph, size_t line_index, std::vector<int>* starts,
                          int extra) const {
  const TextLine& line = paragraph.lines[line_index];
  // In 64 bits: a stop from the markup may lie anywhere an int reaches.
  const int64_t limit = AvailableWidth(paragraph) - paragraph.FirstLineIndent(line_index);
  int64_t x = 0;
  const size_t count = line.runs.size();
  // `extra` is the width of text about to join the last run.
  const auto width_of = [&](size_t j) -> int64_t { return line.runs[j].width + (j + 1 == count ? extra : 0); };
  if (count == 0) return extra;
  for (size_t i = 0; i < count; ++i) {
    const TextRun& run = line.runs[i];
    if (run.tab_index >= 0) {
      int64_t segment = 0;
      for (size_t j = i; j < count; ++j) {
        if (j > i && line.runs[j].tab_index >= 0) break;
        segment += width_of(j);
      }
      const TabStop stop = paragraph.GetTabStop(run.tab_index);
      const int64_t position = stop.position;
      int64_t start = position;
      switch (stop.kind) {
        case TabKind::kLeft:
          break;
        case TabKind::kRight:
          start = std::max(position - segment, x);
          break;
        case TabKind::kCentre:
          start = position - segment / 2;
          start = start + segment > limit ? limit - segment : std::max(start, x);
          break;
        case TabKind::kDecimal: {
          int64_t before = 0;
          const CPdfFont* font = document_->GetFont(line.FontIndexOf(i));
          bool found = false;
          for (size_t j = i; j < count && !found; ++j) {
            if (j > i && line.runs[j].tab_index >= 0) break;
            const TextRun& part = line.runs[j];
            if (!part.HasText() || font == nullptr) continue;
            size_t n = 0;
            const size_t length = part.text.GetLength();
            while (n < length && part.text.CodeAt(n) != static_cast<unsigned char>(paragraph.decimal_character)) ++n;
            found = n < length;
            PdfText head;
            if (n > 0) part.text.Substring(head, 0, n);
            before += n > 0 ? SaturatedTwips(font->GetTextWidth(head, line.FontSizeOf(j), 0, 0, 100)) : 0;
          }
          start = position - before;
          start = start + segment > limit ? limit - segment : std::max(start, x);
          break;
        }
      }
      x = start;
    }
    if (starts != nullptr) starts->push_back(SaturatedTwips(static_cast<double>(x)));
    x += width_of(i);
  }
  return SaturatedTwips(static_cast<double>(x));
}

int CPdfTextArea::NextTabStop() {
  TextParagraph& paragraph = LastParagraph();
  const size_t line_index = paragraph.lines.size() - 1;
  const int end = LineEnd(paragraph, line_index);
  const int limit = AvailableWidth(paragraph) - paragraph.FirstLineIndent(line_index);
  // The first stop beyond the end, found by index arithmetic for the default stops.
  const int defined = static_cast<int>(paragraph.tab_stops.size());
  int index = static_cast<int>(paragraph.tab_stops.IndexAfter(end));
  if (index == defined) {
    const int interval = paragraph.default_tab_interval > 0 ? paragraph.default_tab_interval : 1;
    const int q = defined > 0 ? paragraph.tab_stops.back().position / interval : 0;
    const int k = std::max(1, end / interval - q + 1);
    index = defined - 1 + k;
    while (paragraph.GetTabStop(index).position <= end) ++index;
  }
  if (paragraph.lines[line_index].tab_index >= 0 && paragraph.GetTabStop(index).position > limit) {
    StartLine(paragraph);
    index = 0;
  }
  return index;
}

int CPdfTextArea::RegisterTab() {
  const int index = NextTabStop();
  TextLine& line = LastParagraph().lines.back();
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.tab_index = index;
  line.tab_index = index;
  AppendRun(line, std::move(run));
  return 1;
}

// The zones of the last line: each placed object except tables whose
// height overlaps the line's band, cut to the text width and merged.
int CPdfTextArea::LineZones(const TextParagraph& paragraph, size_t line_index,
                            std::vector<ExclusionZone>& zones) const {
  const TextLine& line = paragraph.lines[line_index];
  const PdfBox text = GetTextArea();
  const int line_top = text.top - content_height_ + paragraph.format.space_after + line.height;
  const int band_bottom = line_top - std::max(line.height, 1);
  const int start = text.left + paragraph.format.left_indent + paragraph.FirstLineIndent(line_index);
  const int text_left = text.left;
  const int text_right = text.right;
  int block_bottom = band_bottom;
  bool first = true;
  for (const PlacedObject& object : Placed().objects) {
    if (object.kind == PlacedKind::kTable) continue;
    if (!(object.bottom < line_top && object.top > band_bottom)) continue;
    const int left = std::max(object.left, text_left) - start;
    const int right = std::min(object.right, text_right) - start;
    if (right <= left) continue;
    block_bottom = first ? object.bottom : std::max(block_bottom, object.bottom);
    first = false;
    if (!zones.empty() && left <= zones.back().right) {
      zones.back().right = std::max(zones.back().right, right);
    } else {
      zones.push_back({left, right});
    }
  }
  return block_bottom;
}

void CPdfTextArea::AppendGap(TextLine& line, int width) {
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.gap = true;
  run.width = width;
  run.exact_width = static_cast<float>(width);
  AppendRun(line, std::move(run));
}

namespace {

// What GetTextWidth makes of the advances of a text summed in order.
float AsTextWidth(double sum) { return static_cast<float>(sum * 100.0 / 100.0); }

bool HoldsTabRun(const TextLine& line) {
  return std::any_of(line.runs.begin(), line.runs.end(), [](const TextRun& run) { return run.tab_index >= 0; });
}

// A word measured from a place on: each character once for each line that
// it is tried on, however long the word is.
class WordMeter {
 public:
  WordMeter(const PdfText& word, const CPdfFont& font, float size)
      : word_(word), font_(font), size_(size), wide_(word.GetKind() == TextKind::kWide) {
    visible_end_ = word.GetLength();
    while (visible_end_ > 0 && word.CodeAt(visible_end_ - 1) == 32) --visible_end_;
  }

  [[nodiscard]] double Advance(size_t i) const { return font_.GetWidthUnits(word_.CodeAt(i), wide_) * size_ / 1000.0; }
  [[nodiscard]] bool OnlySpacesFrom(size_t from) const { return from >= visible_end_; }

  struct Width {
    bool known = false;  // false: wider than the limit asked for
    float full = 0;      // as GetTextWidth measures the rest
    float visible = 0;   // without its trailing spaces
  };
  // The rest of the word from `from`, when its visible part is not wider
  // than `limit`.
  [[nodiscard]] Width Measure(size_t from, double limit) const {
    double sum = 0;
    size_t i = from;
    for (; i < visible_end_; ++i) {
      sum += Advance(i);
      if (sum > limit) return {};
    }
    for (; i < word_.GetLength(); ++i) sum += Advance(i);
    Width width{true, AsTextWidth(sum), 0};
    width.visible = width.full - TrailingWidth(from);
    return width;
  }

 private:
  [[nodiscard]] float TrailingWidth(size_t from) const {
    const size_t spaces = std::max(from, visible_end_);
    if (spaces >= word_.GetLength()) return 0;
    if (trailing_from_ != spaces) {
      PdfText tail;
      word_.Substring(tail, spaces, word_.GetLength() - spaces);
      trailing_ = font_.GetTrailingSpaceWidth(tail, size_, 0, 0, 100);
      trailing_from_ = spaces;
    }
    return trailing_;
  }

  const PdfText& word_;
  const CPdfFont& font_;
  float size_;
  bool wide_;
  size_t visible_end_;
  mutable size_t trailing_from_ = static_cast<size_t>(-1);
  mutable float trailing_ = 0;
};

}  // namespace

int CPdfTextArea::AddWord(PdfText word) {
  CPdfFont* font = CurrentFont();
  const float size = document_->GetFontSizeTwips();
  const size_t length = word.GetLength();
  const WordMeter meter(word, *font, size);
  size_t from = 0;  // what the lines before took of the word
  std::vector<ExclusionZone> zones;
  while (from < length) {
    TextParagraph& paragraph = LastParagraph();
    const size_t line_index = paragraph.lines.size() - 1;
    TextLine& line = paragraph.lines.back();
    int available = AvailableWidth(paragraph) - paragraph.FirstLineIndent(line_index);
    const int end = LineEnd(paragraph, line_index);
    const bool only_spaces = meter.OnlySpacesFrom(from);
    // Without a tab on the line the word ends at the line's end plus its
    // width, so no more of it need be measured than the widest line holds.
    // Text behind a tab stop may grow to the left: it is measured whole.
    double limit = std::numeric_limits<double>::infinity();
    if (!only_spaces && !HoldsTabRun(line)) {
      const double room = static_cast<double>(std::max(available, GetTextWidth())) - end;
      limit = (std::max(room, 0.0) + 2) * 1.000001 + 2;
    }
    const WordMeter::Width measured = meter.Measure(from, limit);
    // Wider than any right edge below: it fits nowhere on this line.
    const auto ends_within = [&](int right) {
      return only_spaces ||
             (measured.known && LineEnd(paragraph, line_index, nullptr, SaturatedTwips(measured.visible)) <= right);
    };
    if (!Placed().objects.empty()) {
      zones.clear();
      const int block_bottom = LineZones(paragraph, line_index, zones);
      if (!zones.empty()) {
        // Text goes segment by segment from left to right and never starts
        // inside a zone.
        const auto inside = std::find_if(zones.begin(), zones.end(), [&](const ExclusionZone& zone) {
          return zone.left <= end && end < zone.right;
        });
        if (inside != zones.end()) {
          AppendGap(line, inside->right - end);
          continue;
        }
        const auto next =
            std::find_if(zones.begin(), zones.end(), [&](const ExclusionZone& zone) { return zone.left >= end; });
        const int segment_right = next != zones.end() ? next->left : available;
        if (!ends_within(segment_right)) {
          if (next != zones.end() && next->right < available) {
            AppendGap(line, next->right - end);
          } else if (!line.IsBlank()) {
            StartLine(paragraph);
          } else {
            // Nothing of the word fits beside the obstacles: a spacer line
            // takes the text down to the first obstacle's bottom.
            const int line_top = GetTextTop() - content_height_ + paragraph.format.space_after + line.height;
            const int height = std::max({line_top - block_bottom + paragraph.extra_line_spacing, line.height, 1});
            paragraph.height += height - line.height;
            content_height_ += height - line.height;
            line.height = height;
            StartLine(paragraph);
          }
          continue;
        }
        available = segment_right;
      }
    }
    const bool fits = ends_within(available);
    PdfText piece;
    float width = 0;
    if (fits) {
      if (from == 0) {
        piece = std::move(word);
      } else {
        word.Substring(piece, from, length - from);
      }
      from = length;
      width = measured.full;
    } else if (line.HasWidth() || !line.IsBlank()) {
      StartLine(paragraph);
      continue;
    } else {
      // The word alone is wider than the line: take the longest leading
      // part that fits. A part that measures nothing is none, and the line
      // then takes a single character, as it does when nothing fits, so
      // that the text goes on.
      size_t n = 0;
      double sum = end;
      while (from + n < length) {
        const double w = AsTextWidth(meter.Advance(from + n));
        if (sum + w > available) break;
        sum += w;
        ++n;
      }
      if (static_cast<int64_t>(sum - end) == 0) n = 0;
      n = std::max<size_t>(n, 1);
      double exact = 0;
      for (size_t i = from; i < from + n; ++i) exact += meter.Advance(i);
      width = AsTextWidth(exact);
      word.Substring(piece, from, n);
      from += n;
    }
    AddTextRun(line, std::move(piece), width, font);
    if (from < length) StartLine(LastParagraph());
  }
  return 1;
}

void CPdfTextArea::AddTextRun(TextLine& line, PdfText&& piece, float width, CPdfFont* font) {
  TextParagraph& paragraph = LastParagraph();
  const float size = document_->GetFontSizeTwips();
  TextRun* last = line.runs.empty() ? nullptr : &line.runs.back();
  const size_t last_index = line.runs.empty() ? 0 : line.runs.size() - 1;
  const bool joins = last != nullptr && last->HasText() && !last->HasMarker() && last->tab_index < 0 &&
                     last->image_index < 0 && line.FontIndexOf(last_index) == document_->GetCurrentFontIndex() &&
                     line.FontSizeOf(last_index) == size && last->color == text_color_ &&
                     last->text.GetKind() == piece.GetKind();
  if (joins) {
    // The run may become visible.
    line.blank_runs = std::min(line.blank_runs, last_index);
    last->text.Append(piece);
    last->exact_width += width;
    const int new_width = SaturatedTwips(last->exact_width);
    const int grow = new_width - last->width;
    last->width = new_width;
    line.width = SaturatedTwips(static_cast<double>(line.width) + grow);
    paragraph.widest_line = std::max(paragraph.widest_line, line.width);
    content_width_ = std::max(content_width_, line.width);
    return;
  }
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = size;
  run.exact_width = width;
  run.width = SaturatedTwips(width);
  run.height = SaturatedTwips(static_cast<double>(font->GetLeading(size)));
  run.text = std::move(piece);
  AppendRun(line, std::move(run));
}

int CPdfTextArea::AddText(const PdfText& text) {
  if (document_ == nullptr || paragraphs_.empty()) return 0;
  // An area narrower than its margins and indents still sets its text, a
  // character a line, as every line takes at least one.
  if (CurrentFont() == nullptr) return 0;
  // A font whose lines no page can hold sets nothing.
  if (!std::isfinite(document_->GetFontSizeTwips()) || document_->GetLineHeight() > kMaxLayoutTwips) return 0;
  // Words are taken from the text as stretches, not character by character.
  PdfText word;
  size_t from = 0;  // the stretch of the text that the word has not taken yet
  const auto take = [&](size_t to) {
    if (to > from) word.AppendRange(text, from, to - from);
    from = to;
  };
  const auto flush = [&] {
    if (word.IsEmpty()) return;
    AddWord(std::move(word));
    word = PdfText();
  };
  const size_t length = text.GetLength();
  for (size_t i = 0; i < length; ++i) {
    const uint32_t code = text.CodeAt(i);
    if (code == 10 || code == 13) {
      take(i);
      flush();
      StartParagraph();
      from = i + 1;
    } else if (code == 9) {
      take(i);
      flush();
      RegisterTab();
      from = i + 1;
    } else if (code == 0) {
      take(i);
      from = i + 1;
    } else if (code != 32) {
      const bool after_space = i > from ? text.CodeAt(i - 1) == 32 : word.EndsWithSpace();
      if (after_space) {
        take(i);
        flush();
      }
    }
  }
  take(length);
  flush();
  if (!reflowing_) Relayout();
  return static_cast<int>(std::max<size_t>(length, 1));
}

int CPdfTextArea::NewLine() {
  if (paragraphs_.empty()) return 0;
  TextParagraph& paragraph = LastParagraph();
  paragraph.lines.back().forced_break = true;
  StartLine(paragraph);
  if (!reflowing_) Relayout();
  return 1;
}

// ---- Markers ----

TextRun& CPdfTextArea::MarkerRun(bool always_new) {
  TextParagraph& paragraph = LastParagraph();
  TextLine& line = paragraph.lines.back();
  if (!always_new && !line.runs.empty()) return line.runs.back();
  TextRun run;
  run.color = text_color_;
  run.font_index = document_ ? document_->GetCurrentFontIndex() : -1;
  run.font_size = document_ ? document_->GetFontSizeTwips() : 0;
  line.runs.push_back(std::move(run));
  return line.runs.back();
}

int CPdfTextArea::InsertPageField(PageField field) {
  MarkerRun(true).field = field;
  field_flag_ = 1;
  return 1;
}

int CPdfTextArea::SetAnchor(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  const TextLine& line = LastParagraph().lines.back();
  const bool fresh = line.runs.empty() || !line.runs.back().Anchor().empty() || line.runs.back().page_break ||
                     line.runs.back().frame_break || line.runs.back().keep_mark;
  MarkerRun(fresh).SetAnchor(name);
  return 1;
}

int CPdfTextArea::SetBreakMark() {
  MarkerRun(true).keep_mark = true;
  break_mark_flag_ = 1;
  return 1;
}

int CPdfTextArea::ClearBreakMark(int clear) {
  if (clear == 0) return SetBreakMark();
  for (auto paragraph = paragraphs_.rbegin(); paragraph != paragraphs_.rend(); ++paragraph) {
    for (auto line = paragraph->lines.rbegin(); line != paragraph->lines.rend(); ++line) {
      for (auto run = line->runs.rbegin(); run != line->runs.rend(); ++run) {
        if (run->keep_mark) {
          run->keep_mark = false;
          break_mark_flag_ = 0;
          return 1;
        }
      }
    }
  }
  break_mark_flag_ = 0;
  return 1;
}

int CPdfTextArea::InsertFrameBreak() {
  MarkerRun(true).frame_break = true;
  frame_marker_flag_ = 1;
  return 1;
}

int CPdfTextArea::InsertPageBreak() {
  MarkerRun(true).page_break = true;
  page_marker_flag_ = 1;
  return 1;
}

int CPdfTextArea::InsertFillMarker(int page_count) {
  MarkerRun(false).fill_target = page_count;
  page_marker_flag_ = 1;
  return 1;
}

int CPdfTextArea::BeginPageLink(const char* name, int page_number, int view_type, int left, int top, int right,
                                int bottom, float zoom) {
  PdfWriterContext* context = Context();
  if (context == nullptr) return 0;
  const int index = AddPageLink(*context, name, page_number, view_type, left, top, right, bottom, zoom * 0.01f);
  if (index < 0) return 0;
  current_link_ = index;
  const TextLine& line = LastParagraph().lines.back();
  MarkerRun(line.runs.empty() || line.runs.back().link >= 0).link = index;
  return 1;
}

int CPdfTextArea::BeginUriLink(const char* name, const char* address) {
  PdfWriterContext* context = Context();
  if (context == nullptr) return 0;
  const int index = AddUriLink(*context, name, address);
  if (index < 0) return 0;
  current_link_ = index;
  const TextLine& line = LastParagraph().lines.back();
  MarkerRun(line.runs.empty() || line.runs.back().link >= 0).link = index;
  return 1;
}

int CPdfTextArea::BeginRemoteLink(const char* name, int page_number, int view_type, int left, int top, int right,
                                  int bottom, float zoom, const char* file_name) {
  PdfWriterContext* context = Context();
  if (context == nullptr) return 0;
  const int index =
      AddRemoteLink(*context, name, page_number, view_type, left, top, right, bottom, zoom * 0.01f, file_name);
  if (index < 0) return 0;
  current_link_ = index;
  const TextLine& line = LastParagraph().lines.back();
  MarkerRun(line.runs.empty() || line.runs.back().link >= 0).link = index;
  return 1;
}

int CPdfTextArea::EndLink() {
  if (current_link_ < 0) return 0;
  const TextLine& line = LastParagraph().lines.back();
  MarkerRun(line.runs.empty() || line.runs.back().link >= 0).link = current_link_;
  current_link_ = -1;
  return 1;
}

// ---- Formatting ----

int CPdfTextArea::SetAlignment(Alignment alignment) {
  alignment_ = alignment;
  LastParagraph().alignment = alignment;
  return 1;
}

int CPdfTextArea::SetParagraphFormat(int left_indent, int space_before, int right_indent, int space_after,
                                     int first_line_indent) {
  SettleFonts();
  left_indent = HoldTwips(left_indent), space_before = HoldTwips(space_before);
  right_indent = HoldTwips(right_indent), space_after = HoldTwips(space_after);
  first_line_indent = HoldTwips(first_line_indent);
  const ParagraphFormat format{left_indent, space_before, space_after, right_indent, first_line_indent};
  format_ = format;
  TextParagraph& paragraph = LastParagraph();
  if (paragraph.format == format) return 1;
  const bool sideways = paragraph.format.left_indent != left_indent || paragraph.format.right_indent != right_indent ||
                        paragraph.format.first_line_indent != first_line_indent;
  const int64_t old_height = paragraph.height;
  paragraph.format = format;
  paragraph.RecomputeHeight();
  content_height_ += paragraph.height - old_height;
  if (sideways && !paragraph.lines.front().runs.empty()) {
    const TextParagraph stored = std::move(paragraph);
    content_height_ -= stored.height;
    paragraphs_.pop_back();
    SavedFontState saved(document_);
    ReplayParagraph(stored, true);
  }
  return 1;
}

void CPdfTextArea::GetParagraphFormat(int* left_indent, int* space_before, int* right_indent, int* space_after,
                                      int* first_line_indent) const {
  if (left_indent) *left_indent = format_.left_indent;
  if (space_before) *space_before = format_.space_before;
  if (right_indent) *right_indent = format_.right_indent;
  if (space_after) *space_after = format_.space_after;
  if (first_line_indent) *first_line_indent = format_.first_line_indent;
}

int CPdfTextArea::SetIndents(int left, int right, int first_line) {
  return SetParagraphFormat(left, format_.space_before, right, format_.space_after, first_line);
}

int CPdfTextArea::SetSpacing(int before, int after) {
  return SetParagraphFormat(format_.left_indent, before, format_.right_indent, after, format_.first_line_indent);
}

int CPdfTextArea::SetLineSpacing(int extra) {
  SettleFonts();
  extra = HoldTwips(extra);
  extra_line_spacing_ = extra;
  TextParagraph& paragraph = LastParagraph();
  if (paragraph.extra_line_spacing == extra) return 1;
  const TextParagraph stored = std::move(paragraph);
  content_height_ -= stored.height;
  paragraphs_.pop_back();
  SavedFontState saved(document_);
  TextParagraph copy = stored;
  copy.extra_line_spacing = extra;
  ReplayParagraph(copy, true);
  return 1;
}

void CPdfTextArea::TakeTabStops(TextParagraph& paragraph) {
  paragraph.tab_stops = tab_stops_;
  paragraph.tab_revision = tab_revision_;
}

void CPdfTextArea::ReplayLastParagraph() {
  SettleFonts();
  TextParagraph& paragraph = LastParagraph();
  if (paragraph.lines.front().runs.empty()) return;
  const TextParagraph stored = std::move(paragraph);
  content_height_ -= stored.height;
  paragraphs_.pop_back();
  SavedFontState saved(document_);
  ReplayParagraph(stored, true);
}

// One stop goes to the area and to a last paragraph that holds the same
// stops, without copying either's.
int CPdfTextArea::AddTabStop(TabKind kind, int position) {
  if (position < 0) return 0;
  const TabStop stop{kind, position};
  TextParagraph& paragraph = LastParagraph();
  const bool in_step = paragraph.tab_revision == tab_revision_;
  tab_stops_.Insert(stop);
  tab_revision_ = NewTabRevision();
  if (in_step) {
    paragraph.tab_stops.Insert(stop);
    paragraph.tab_revision = tab_revision_;
  } else {
    TakeTabStops(paragraph);
  }
  if (paragraph.HoldsTab()) ReplayLastParagraph();
  return 1;
}

int CPdfTextArea::RemoveTabStop(TabKind kind, int position) {
  TextParagraph& paragraph = LastParagraph();
  const bool in_step = paragraph.tab_revision == tab_revision_;
  if (!tab_stops_.RemoveLast(kind, position)) return 0;
  tab_revision_ = NewTabRevision();
  if (in_step) {
    paragraph.tab_stops.RemoveLast(kind, position);
    paragraph.tab_revision = tab_revision_;
  } else {
    TakeTabStops(paragraph);
  }
  if (paragraph.HoldsTab()) ReplayLastParagraph();
  return 1;
}

int CPdfTextArea::SetTabStops(const TabStop* stops, int count) {
  std::vector<TabStop> given;
  if (stops != nullptr && count > 0) given.assign(stops, stops + count);
  tab_stops_ = TabStops(std::move(given));
  tab_revision_ = tab_stops_.empty() ? 0 : NewTabRevision();
  TextParagraph& paragraph = LastParagraph();
  TakeTabStops(paragraph);
  if (paragraph.HoldsTab()) ReplayLastParagraph();
  return 1;
}

int CPdfTextArea::SetDefaultTabs(int interval, char decimal_character) {
  default_tab_interval_ = interval;
  decimal_character_ = decimal_character;
  TextParagraph& paragraph = LastParagraph();
  if (paragraph.default_tab_interval == interval && paragraph.decimal_character == decimal_character) return 1;
  paragraph.default_tab_interval = interval;
  paragraph.decimal_character = decimal_character;
  if (paragraph.HoldsTab()) ReplayLastParagraph();
  return 1;
}

int CPdfTextArea::SetTextColor(float red, float green, float blue) {
  text_color_.SetRGB(red, green, blue);
  return 1;
}

int CPdfTextArea::SetVerticalAlignment(VerticalAlignment alignment) {
  vertical_alignment_ = alignment;
  return 1;
}

int CPdfTextArea::SetKeepTogether(bool flag) { return LastParagraph().keep_together = flag, 1; }
int CPdfTextArea::SetKeepWithNext(bool flag) { return LastParagraph().keep_with_next = flag, 1; }
int CPdfTextArea::SetWidowControl(bool flag) { return LastParagraph().widow_control = flag, 1; }
int CPdfTextArea::SetPageBreakBefore(bool flag) { return LastParagraph().page_break_before = flag, 1; }

int CPdfTextArea::RefreshLastLine() {
  if (document_ == nullptr || document_->GetCurrentFont() == nullptr) return 0;
  TextParagraph& paragraph = LastParagraph();
  TextLine& line = paragraph.lines.back();
  // The runs are looked at last: a line that keeps its height changes in no case.
  if (line.HasWidth()) return 1;
  const TextLine fresh = MakeLine(paragraph.extra_line_spacing);
  if (fresh.height == line.height || !line.IsBlankSinceChecked()) return 1;
  paragraph.height += fresh.height - line.height;
  content_height_ += fresh.height - line.height;
  line.height = fresh.height;
  line.ascent = fresh.ascent;
  line.descent = fresh.descent;
  // Every run of the line takes the font; a later change covers the same runs.
  line.refreshed_runs = line.runs.size();
  line.refreshed_font = document_->GetCurrentFontIndex();
  line.refreshed_size = document_->GetFontSizeTwips();
  return 1;
}

void CPdfTextArea::CopyAreaFrom(const CPdfTextArea& other) {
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
  placed_ = other.placed_ ? std::make_unique<PlacedItems>(*other.placed_) : nullptr;
  content_width_ = other.content_width_;
  content_height_ = other.content_height_;
  field_flag_ = other.field_flag_;
  page_marker_flag_ = other.page_marker_flag_;
  frame_marker_flag_ = other.frame_marker_flag_;
  break_mark_flag_ = other.break_mark_flag_;
}

int CPdfTextArea::CopyFormatFrom(const CPdfTextArea& other) {
  const int old_width = GetTextWidth();
  CopyAreaFrom(other);
  if (IsEmpty()) {
    content_height_ -= paragraphs_.front().height;
    paragraphs_.clear();
    StartParagraph();
    return 1;
  }
  return GetTextWidth() != old_width ? Reflow() : 1;
}

// ---- Pictures ----

namespace {

// Natural size in twips: whole points at the picture's resolution.
std::pair<int, int> NaturalSize(const PdfImageRecord& image, float scale_x, float scale_y) {
  const double x_dpi = image.x_resolution > 0 ? image.x_resolution : 72;
  const double y_dpi = image.y_resolution > 0 ? image.y_resolution : 72;
  const double width = std::round(image.width / (x_dpi / 72.0) * scale_x);
  const double height = std::round(image.height / (y_dpi / 72.0) * scale_y);
  return {SaturatedTwips(width * 20), SaturatedTwips(height * 20)};
}

}  // namespace

int CPdfTextArea::InsertImage(const char* name, int x, int y, int width, int height, int gap_left, int gap_right,
                              int gap_top, int gap_bottom, int inline_flag) {
  if (document_ == nullptr || name == nullptr || *name == '\0') return 0;
  const PdfImageRecord* image = document_->AddImage(name);
  if (image == nullptr) return 0;
  const auto [natural_width, natural_height] = NaturalSize(*image, 1, 1);
  if (width <= 0 && height <= 0) {
    width = natural_width, height = natural_height;
  } else if (width <= 0) {
    width = natural_height > 0
                ? SaturatedTwips(std::round(static_cast<double>(height) * natural_width / natural_height))
                : 0;
  } else if (height <= 0) {
    height =
        natural_width > 0 ? SaturatedTwips(std::round(static_cast<double>(width) * natural_height / natural_width)) : 0;
  }
  return PlaceImage(image->index, x, y, width, height, {gap_left, gap_top, gap_bottom, gap_right}, inline_flag);
}

int CPdfTextArea::InsertImageScaled(const char* name, int x, int y, float scale_x, float scale_y, int gap_left,
                                    int gap_right, int gap_top, int gap_bottom, int inline_flag) {
  if (document_ == nullptr || name == nullptr || *name == '\0') return 0;
  const PdfImageRecord* image = document_->AddImage(name);
  if (image == nullptr) return 0;
  const auto [width, height] = NaturalSize(*image, scale_x * 0.01f, scale_y * 0.01f);
  return PlaceImage(image->index, x, y, width, height, {gap_left, gap_top, gap_bottom, gap_right}, inline_flag);
}

int CPdfTextArea::PlaceImage(int index, int x, int y, int width, int height, const std::array<int, 4>& given_gaps,
                             int inline_flag) {
  // Sizes and gaps, from 0 to the layout's bound, are summed in 64 bits.
  const auto held = [](int length) { return std::max(HoldTwips(length), 0); };
  width = held(width);
  height = held(height);
  std::array<int, 4> gaps{};
  std::transform(given_gaps.begin(), given_gaps.end(), gaps.begin(), held);
  const int total_width = HoldTwips(int64_t{gaps[0]} + width + gaps[3]);
  const int total_height = HoldTwips(int64_t{height} + gaps[1] + gaps[2]);
  if (!inline_flag) {
    const int left = HoldTwips(int64_t{GetTextLeft()} + x);
    const int top = HoldTwips(int64_t{GetTextTop()} - y);
    const PlacedImage image{left, top,  HoldTwips(int64_t{top} - total_height), HoldTwips(int64_t{left} + total_width),
                            gaps, index};
    std::vector<PlacedImage>& images = MakePlaced().images;
    const auto after =
        std::upper_bound(images.begin(), images.end(), image, [](const PlacedImage& a, const PlacedImage& b) {
          return int64_t{a.left} - a.gaps[0] < int64_t{b.left} - b.gaps[0];
        });
    images.insert(after, image);
    // The text flows around the picture and its gaps.
    return PlaceObject(HoldTwips(int64_t{image.left} - gaps[0]), HoldTwips(int64_t{image.top} + gaps[1]),
                       HoldTwips(int64_t{image.bottom} - gaps[2]), HoldTwips(int64_t{image.right} + gaps[3]), nullptr,
                       PlacedKind::kImage);
  }
  TextParagraph& paragraph = LastParagraph();
  const size_t line_index = paragraph.lines.size() - 1;
  if (paragraph.lines.back().HasWidth() && LineEnd(paragraph, line_index, nullptr, total_width) >
                                               AvailableWidth(paragraph) - paragraph.FirstLineIndent(line_index)) {
    StartLine(paragraph);
  }
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.width = total_width;
  run.height = total_height;
  run.image_index = index;
  run.SetGaps(gaps);
  AppendRun(LastParagraph().lines.back(), std::move(run));
  if (!reflowing_) Relayout();
  return 1;
}

// ---- Bands and tables ----

int CPdfTextArea::ReserveTopBand(int height) {
  if (document_ == nullptr || height < 0) return 0;
  TextParagraph& paragraph = LastParagraph();
  if (paragraph.lines.back().HasWidth() || !paragraph.lines.back().runs.empty()) StartLine(paragraph);
  TextRun run;
  run.band = true;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.width = GetTextWidth();
  run.height = height;
  AppendRun(LastParagraph().lines.back(), std::move(run));
  StartLine(LastParagraph());
  return 1;
}

const CPdfTextArea::PlacedItems& CPdfTextArea::Placed() const {
  static const PlacedItems kNone;
  return placed_ ? *placed_ : kNone;
}

CPdfTextArea::PlacedItems& CPdfTextArea::MakePlaced() {
  if (placed_ == nullptr) placed_ = std::make_unique<PlacedItems>();
  return *placed_;
}

bool CPdfTextArea::UnplaceObject(const void* object) {
  if (object == nullptr || placed_ == nullptr || placed_->all.erase(object) == 0) return false;
  for (std::vector<PlacedObject>* list : {&placed_->objects, &placed_->anchored_frames}) {
    const auto same =
        std::find_if(list->begin(), list->end(), [&](const PlacedObject& placed) { return placed.object == object; });
    if (same != list->end()) {
      list->erase(same);
      return true;
    }
  }
  return true;
}

namespace {

// Sorted by left, equal lefts in the order they came.
void InsertByLeft(std::vector<PlacedObject>& objects, const PlacedObject& placed) {
  const auto at = std::upper_bound(objects.begin(), objects.end(), placed.left,
                                   [](int x, const PlacedObject& other) { return x < other.left; });
  objects.insert(at, placed);
}

}  // namespace

int CPdfTextArea::PlaceObject(int left, int top, int bottom, int right, const void* object, PlacedKind kind) {
  UnplaceObject(object);
  PlacedItems& items = MakePlaced();
  if (object != nullptr) items.all.insert(object);
  const PlacedObject placed{left, top, bottom, right, kind, object};
  if (kind == PlacedKind::kAnchoredFrame) {
    items.anchored_frames.push_back(placed);
    return 1;
  }
  InsertByLeft(items.objects, placed);
  return Reflow();
}

namespace {

// A frame's rectangle widened by its borders.
PdfBox WithBorders(const CPdfTextArea& frame) {
  const PdfBox box = frame.GetRect();
  const auto& w = frame.GetBorderWidths();  // left, top, bottom, right
  const auto near = [](float value) { return static_cast<int>(std::lround(value)); };
  return {box.left - near(w[0]), box.top - near(w[1]), box.bottom + near(w[3]), box.right + near(w[2])};
}

}  // namespace

int CPdfTextArea::AddFrameObstacles(const std::vector<CPdfTextArea*>& frames) {
  if (frames.empty()) return 1;
  if (document_ == nullptr || paragraphs_.empty()) return 0;
  bool placed = false;
  for (CPdfTextArea* frame : frames) {
    if (frame == nullptr || frame == this) continue;
    const PdfBox box = WithBorders(*frame);
    UnplaceObject(frame);
    MakePlaced().all.insert(frame);
    placed_->objects.push_back({box.left, box.top, box.bottom, box.right, PlacedKind::kFrame, frame});
    placed = true;
  }
  if (!placed) return 0;
  // Equal lefts stay in the order they came, as one at a time they would.
  std::stable_sort(placed_->objects.begin(), placed_->objects.end(),
                   [](const PlacedObject& a, const PlacedObject& b) { return a.left < b.left; });
  return Reflow();
}

int CPdfTextArea::AddFrameObstacle(CPdfTextArea& frame, int with_border) {
  if (document_ == nullptr || paragraphs_.empty() || &frame == this) return 0;
  const PdfBox box = frame.GetRect();
  if (with_border != 0) {
    const PdfBox widened = WithBorders(frame);
    return PlaceObject(widened.left, widened.top, widened.bottom, widened.right, &frame, PlacedKind::kFrame);
  }
  // Anchored at the top of the last line; the frame moves there now and
  // whenever the flow moves that line.
  const TextParagraph& paragraph = LastParagraph();
  const int top = GetTextTop() - content_height_ + paragraph.format.space_after + paragraph.lines.back().height;
  if (!PlaceObject(box.left, top, top, box.left, &frame, PlacedKind::kAnchoredFrame)) return 0;
  // On a line that shows a table the run stands behind the table's, so that
  // the frame goes where the table's line goes.
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.SetAnchoredFrame(&frame);
  AppendRun(LastParagraph().lines.back(), std::move(run));
  return Place(&frame, PlacementKind::kTextArea, top, box.left, 0) >= 0 ? 1 : 0;
}

int CPdfTextArea::RepositionObjects() {
  int result = 1;
  int64_t y = GetTextTop();
  for (const TextParagraph& paragraph : paragraphs_) {
    y -= paragraph.SpaceBefore();
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.AnchoredFrame() == nullptr) continue;
        CPdfTextArea* frame = run.AnchoredFrame();
        const int top = SaturatedTwips(static_cast<double>(y));
        if (Place(frame, PlacementKind::kTextArea, top, frame->GetRect().left, 0) < 0) result = 0;
      }
      y -= line.height;
    }
    y -= paragraph.format.space_after;
  }
  return result;
}

int CPdfTextArea::InsertTable(CPdfTable* table) {
  if (table == nullptr || document_ == nullptr) return 0;
  if (!LastParagraph().IsEmpty() || !LastParagraph().lines.back().runs.empty()) StartParagraph();
  // The table stands at the top of the new line.
  const TextParagraph& paragraph = LastParagraph();
  const int top = GetTextTop() - content_height_ + paragraph.format.space_after + paragraph.lines.back().height;
  if (Place(table, PlacementKind::kTable, top, GetTextLeft(), 0) < 0) return 0;
  TextRun run;
  run.color = text_color_;
  run.font_index = document_->GetCurrentFontIndex();
  run.font_size = document_->GetFontSizeTwips();
  run.object_id = table->GetId();
  run.width = GetTextWidth();
  run.height = table->GetHeight(table->GetRowCount());
  AppendRun(LastParagraph().lines.back(), std::move(run));
  return 1;
}

CPdfTextArea::TableRun CPdfTextArea::FindTableRun(int id) {
  for (auto paragraph = paragraphs_.rbegin(); paragraph != paragraphs_.rend(); ++paragraph) {
    for (auto line = paragraph->lines.rbegin(); line != paragraph->lines.rend(); ++line) {
      for (TextRun& run : line->runs) {
        if (run.object_id == id) return {&*paragraph, &*line, &run};
      }
    }
  }
  return {};
}

int CPdfTextArea::GetTableOffset(int id) {
  const TableRun found = FindTableRun(id);
  return found.run != nullptr ? found.run->TableOffset() : 0;
}

int CPdfTextArea::UpdateTableHeight(int id, int height) {
  const TableRun found = FindTableRun(id);
  if (found.run == nullptr) return 0;
  // A table may be higher than the layout's bound; its line is held to it.
  const int held = HoldTwips(height);
  const int old_height = found.line->height;
  found.run->height = held;
  found.line->height = HoldTwips(int64_t{held} + found.paragraph->extra_line_spacing);
  const int change = found.line->height - old_height;
  found.line->ascent = HoldTwips(int64_t{found.line->ascent} + change);
  found.paragraph->height += change;
  content_height_ += change;
  ContentChanged();
  return 1;
}

int CPdfTextArea::UpdateTableWidth(const CPdfTable& table) {
  const TableRun found = FindTableRun(table.GetId());
  if (found.run == nullptr) return 0;
  found.run->SetTableOffset(table.GetLeft() - GetTextLeft());
  ContentChanged();
  return 1;
}

namespace {

bool ShowsTable(const TextLine& line) {
  return std::any_of(line.runs.begin(), line.runs.end(), [](const TextRun& run) { return run.object_id >= 0; });
}

// Nothing on the line would be written or acted on: no width, and no run
// with a picture, an object, a band, an anchored frame or a marker.
bool IsVoid(const TextLine& line) {
  return !line.HasWidth() && std::all_of(line.runs.begin(), line.runs.end(), [](const TextRun& run) {
    return !run.HasText() && run.image_index < 0 && run.object_id < 0 && !run.band && run.AnchoredFrame() == nullptr &&
           !run.HasMarker();
  });
}

}  // namespace

int CPdfTextArea::RemoveEmptyLineAfterTable() {
  TextParagraph& last = LastParagraph();
  if (last.lines.size() > 1) {
    const TextLine& end = last.lines.back();
    if (!IsVoid(end) || !ShowsTable(last.lines[last.lines.size() - 2])) return 1;
    last.height -= end.height;
    content_height_ -= end.height;
    last.lines.pop_back();
    ContentChanged();
    return 1;
  }
  if (paragraphs_.size() < 2 || !IsVoid(last.lines.back()) ||
      !ShowsTable(paragraphs_[paragraphs_.size() - 2].lines.back()))
    return 1;
  content_height_ -= last.height;
  paragraphs_.pop_back();
  ContentChanged();
  return 1;
}

bool CPdfTextArea::LastRunIsObject() const {
  // Frames anchored behind the object stand on its line without taking room.
  const TextLine& line = paragraphs_.back().lines.back();
  const auto last = std::find_if(line.runs.rbegin(), line.runs.rend(),
                                 [](const TextRun& run) { return run.AnchoredFrame() == nullptr; });
  return last != line.runs.rend() && last->object_id >= 0;
}

bool CPdfTextArea::HoldsOnlyTable() const {
  if (paragraphs_.size() != 1) return false;
  const TextLine& line = paragraphs_.front().lines.front();
  return line.runs.size() == 1 && line.runs.front().object_id >= 0;
}

bool CPdfTextArea::StartsWithTable(int id) const {
  const TextLine& line = paragraphs_.front().lines.front();
  return !line.runs.empty() && line.runs.front().object_id == id;
}

bool CPdfTextArea::HoldsBoundObjects() const {
  if (HoldsFrames()) return true;
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.object_id >= 0) return true;
      }
    }
  }
  return false;
}

bool CPdfTextArea::HoldsFrames() const {
  if (placed_ != nullptr && !placed_->all.empty()) return true;
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.AnchoredFrame() != nullptr) return true;
      }
    }
  }
  return false;
}

int64_t CPdfTextArea::ContentBytes() const {
  auto bytes = static_cast<int64_t>(sizeof(*this));
  for (const TextParagraph& paragraph : paragraphs_) {
    bytes += static_cast<int64_t>(sizeof(TextParagraph));
    for (const TextLine& line : paragraph.lines) {
      bytes += static_cast<int64_t>(sizeof(TextLine));
      for (const TextRun& run : line.runs) {
        const int64_t unit = run.text.GetKind() == TextKind::kWide ? 2 : 1;
        bytes += static_cast<int64_t>(sizeof(TextRun)) + unit * static_cast<int64_t>(run.text.GetLength());
      }
    }
  }
  if (placed_ != nullptr) {
    bytes += static_cast<int64_t>(placed_->images.size() * sizeof(PlacedImage) +
                                  (placed_->objects.size() + placed_->anchored_frames.size()) * sizeof(PlacedObject));
  }
  return bytes;
}

// ---- Measuring ----

int CPdfTextArea::GetContentHeight() const {
  return static_cast<int>(std::clamp<int64_t>(content_height_, INT32_MIN, INT32_MAX));
}

int CPdfTextArea::GetContentSize(int* width, int* height) const {
  if (paragraphs_.empty()) return 0;
  if (width) *width = content_width_;
  if (height) *height = GetContentHeight();
  return 1;
}

bool CPdfTextArea::IsEmpty() const { return paragraphs_.size() == 1 && paragraphs_.front().IsEmpty(); }

bool CPdfTextArea::HasPendingBreaks() const {
  // A break counts while something follows it; one at the very end asks
  // for no empty page.
  if (page_marker_flag_) {
    bool after_break = false;
    for (const TextParagraph& paragraph : paragraphs_) {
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
  for (size_t i = 1; i < paragraphs_.size(); ++i) {
    if (paragraphs_[i].page_break_before) return true;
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
      if (paragraphs_.size() == 1 && l == 0) {
        if (paragraph.lines.size() > 1 && !paragraph.lines[1].runs.empty()) return true;
        // A table can go on on the next page; a line of text cannot.
        return !paragraph.lines[0].runs.empty() && paragraph.lines[0].runs.front().object_id >= 0;
      }
      return true;
    }
    h += paragraph.format.space_after;
  }
  return HasPendingBreaks();
}

int CPdfTextArea::GetBreakHeight(int limit) const {
  // Every inset counts, so that a line taken to fit stands above the text
  // bottom, where it is written.
  int sum = GetHeight() - GetTextHeight();
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    sum += paragraph.SpaceBefore();
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      const int top = sum;
      sum += line.height;
      if (sum <= limit) continue;
      int cut = limit;
      if (!ShowsTable(line)) {
        if (p == 0 && l == 0) return -1;
        cut = l == 0 ? top - paragraph.SpaceBefore() : top;
      }
      return cut <= 0 ? -1 : GetHeight() - cut;
    }
    sum += paragraph.format.space_after;
  }
  return sum;
}

void CPdfTextArea::RecomputeContentSize() {
  content_height_ = 0;
  content_width_ = 0;
  for (const TextParagraph& paragraph : paragraphs_) {
    content_height_ += paragraph.height;
    content_width_ = std::max(content_width_, paragraph.widest_line);
  }
}

// ---- Replay ----

void CPdfTextArea::ReplayRun(const TextRun& run) {
  // Gaps beside obstacles are made again by the layout.
  if (run.gap && !run.HasMarker()) return;
  if (run.AnchoredFrame() != nullptr) {
    // The frame goes to where its anchor lands now.
    const TextParagraph& paragraph = LastParagraph();
    const int top = GetTextTop() - content_height_ + paragraph.format.space_after + paragraph.lines.back().height;
    CPdfTextArea* frame = run.AnchoredFrame();
    TextRun copy = run;
    AppendRun(LastParagraph().lines.back(), std::move(copy));
    Place(frame, PlacementKind::kTextArea, top, frame->GetRect().left, 0);
    return;
  }
  document_->SetCurrentFontIndex(run.font_index);
  document_->SetFontSizeTwips(run.font_size);
  text_color_ = run.color;
  if (run.object_id >= 0 || run.band || run.image_index >= 0) {
    TextRun copy = run;
    if (run.image_index >= 0) {
      AppendRun(LastParagraph().lines.back(), std::move(copy));
      return;
    }
    copy.width = GetTextWidth();
    AppendRun(LastParagraph().lines.back(), std::move(copy));
    if (run.band) StartLine(LastParagraph());
    return;
  }
  // Laying out again is this area's own business: a header or footer that
  // passes its content on to the other pages of its section must not pass
  // on what it merely sets again.
  if (run.tab_index >= 0) {
    RegisterTab();
  } else if (run.HasText() && run.field == PageField::kNone) {
    CPdfTextArea::AddText(run.text);
  }
  if (run.HasMarker()) {
    const bool on_text = run.HasText() && run.field == PageField::kNone;
    TextRun& target = MarkerRun(!on_text);
    target.keep_mark = run.keep_mark;
    target.page_break = run.page_break;
    target.frame_break = run.frame_break;
    target.link = run.link;
    target.fill_target = run.fill_target;
    target.SetAnchor(run.Anchor());
    target.field = run.field;
    if (run.keep_mark) break_mark_flag_ = 1;
    if (run.page_break || run.fill_target >= 0) page_marker_flag_ = 1;
    if (run.frame_break) frame_marker_flag_ = 1;
    if (run.field != PageField::kNone) field_flag_ = 1;
  }
}

void CPdfTextArea::ReplayParagraph(const TextParagraph& paragraph, bool start_new) {
  format_ = paragraph.format;
  alignment_ = paragraph.alignment;
  extra_line_spacing_ = paragraph.extra_line_spacing;
  default_tab_interval_ = paragraph.default_tab_interval;
  decimal_character_ = paragraph.decimal_character;
  tab_stops_ = paragraph.tab_stops;
  tab_revision_ = paragraph.tab_revision;
  if (start_new || paragraphs_.empty()) {
    StartParagraph();
  } else {
    TextParagraph& last = LastParagraph();
    const int64_t old_height = last.height;
    last.format = paragraph.format;
    last.alignment = paragraph.alignment;
    last.tab_stops = paragraph.tab_stops;
    last.tab_revision = paragraph.tab_revision;
    last.RecomputeHeight();
    content_height_ += last.height - old_height;
  }
  TextParagraph& target = LastParagraph();
  target.keep_together = paragraph.keep_together;
  target.keep_with_next = paragraph.keep_with_next;
  target.widow_control = paragraph.widow_control;
  target.page_break_before = paragraph.page_break_before;
  if (paragraph.continued && !target.continued) {
    const int64_t old_height = target.height;
    target.continued = true;
    target.RecomputeHeight();
    content_height_ += target.height - old_height;
  }
  for (const TextLine& line : paragraph.lines) {
    for (const TextRun& run : line.runs) ReplayRun(run);
    if (line.forced_break) CPdfTextArea::NewLine();
  }
}

int CPdfTextArea::Reflow() {
  SettleFonts();
  if (document_ == nullptr) return 0;
  if (IsEmpty() || reflowing_) return 1;
  reflowing_ = 1;
  SavedFontState saved(document_);
  const ParagraphFormat format = format_;
  const Alignment alignment = alignment_;
  const int extra = extra_line_spacing_;
  const TabStops stops = tab_stops_;
  const uint64_t tab_revision = tab_revision_;
  const CPdfColor color = text_color_;
  SlidingVector<TextParagraph> stored = std::move(paragraphs_);
  paragraphs_.clear();
  content_height_ = 0;
  content_width_ = 0;
  for (const TextParagraph& paragraph : stored) ReplayParagraph(paragraph, true);
  format_ = format;
  alignment_ = alignment;
  extra_line_spacing_ = extra;
  tab_stops_ = stops;
  tab_revision_ = tab_revision;
  text_color_ = color;
  reflowing_ = 0;
  return 1;
}

// ---- Flow ----

void CPdfTextArea::MoveTail(CPdfTextArea& next, size_t paragraph_index, size_t line_index, size_t run_index) {
  SettleFonts();
  next.SettleFonts();
  // Normalise a cut behind the last run of a line to the next line, and
  // one behind the last line to the next paragraph.
  if (paragraph_index < paragraphs_.size()) {
    const TextParagraph& at = paragraphs_[paragraph_index];
    if (line_index < at.lines.size() && run_index > 0 && run_index >= at.lines[line_index].runs.size()) {
      ++line_index;
      run_index = 0;
    }
    if (line_index >= at.lines.size()) {
      ++paragraph_index;
      line_index = 0;
      run_index = 0;
    }
  }
  if (paragraph_index >= paragraphs_.size()) return;

  // Take everything, then give back what stays: the cost is that of the
  // part that stays, however long the rest is.
  SlidingVector<TextParagraph> moved = std::move(paragraphs_);
  paragraphs_.clear();
  const int64_t old_content = content_height_;
  int64_t staying = 0;
  for (size_t i = 0; i < paragraph_index; ++i) {
    staying += moved.front().height;
    paragraphs_.push_back(std::move(moved.front()));
    moved.pop_front();
  }
  TextParagraph& split = moved.front();
  const int64_t split_old_height = split.height;
  int64_t split_new_height = split_old_height;
  if (line_index > 0 || run_index > 0) {
    TextParagraph head;
    head.format = split.format;
    head.alignment = split.alignment;
    head.extra_line_spacing = split.extra_line_spacing;
    head.tab_stops = split.tab_stops;
    head.tab_revision = split.tab_revision;
    head.default_tab_interval = split.default_tab_interval;
    head.decimal_character = split.decimal_character;
    head.continued = split.continued;
    head.page_break_before = split.page_break_before;
    head.keep_together = split.keep_together;
    head.widow_control = split.widow_control;
    const int old_space_before = split.SpaceBefore();
    int64_t head_lines_height = 0;
    for (size_t i = 0; i < line_index; ++i) {
      head_lines_height += split.lines.front().height;
      head.lines.push_back(std::move(split.lines.front()));
      split.lines.pop_front();
    }
    if (run_index > 0) {
      TextLine& line = split.lines.front();
      TextLine first;
      first.height = line.height;
      first.ascent = line.ascent;
      first.descent = line.descent;
      for (size_t i = 0; i < run_index; ++i) {
        first.width += line.runs[i].width;
        first.runs.push_back(std::move(line.runs[i]));
      }
      line.runs.erase(line.runs.begin(), line.runs.begin() + static_cast<long>(run_index));
      line.blank_runs = 0;
      line.width -= first.width;
      head.lines.push_back(std::move(first));
    }
    for (const TextLine& line : head.lines) head.widest_line = std::max(head.widest_line, line.width);
    head.RecomputeHeight();
    split.continued = run_index == 0;
    split.page_break_before = false;
    // The rest of a long paragraph is not walked again: its height follows
    // from the lines that left it.
    split.height = split_old_height - head_lines_height - old_space_before + split.SpaceBefore();
    split_new_height = split.height;
    staying += head.height;
    paragraphs_.push_back(std::move(head));
  }
  content_height_ = staying;
  content_width_ = 0;
  for (const TextParagraph& paragraph : paragraphs_) content_width_ = std::max(content_width_, paragraph.widest_line);
  // What the next area held already follows the moved content.
  SlidingVector<TextParagraph> set_aside;
  if (!next.IsEmpty()) set_aside = std::move(next.paragraphs_);
  const int64_t set_aside_height = set_aside.empty() ? 0 : next.content_height_;
  const int moved_width = next.content_width_;
  next.paragraphs_ = std::move(moved);
  for (TextParagraph& paragraph : set_aside) next.paragraphs_.push_back(std::move(paragraph));
  // Heights of the moved part, known without walking it.
  const int64_t head_height = line_index > 0 || run_index > 0 ? paragraphs_.back().height : 0;
  const int64_t whole_before = staying - head_height;
  next.content_height_ = old_content - whole_before - split_old_height + split_new_height + set_aside_height;
  next.content_width_ = std::max(content_width_, moved_width);
  next.page_marker_flag_ |= page_marker_flag_;
  next.frame_marker_flag_ |= frame_marker_flag_;
  next.break_mark_flag_ |= break_mark_flag_;
  next.field_flag_ |= field_flag_;
  if (paragraphs_.empty()) StartParagraph();
  HandOverAnchoredFrames(next);
  if (next.GetTextWidth() != GetTextWidth()) next.Reflow();
}

void CPdfTextArea::HandOverAnchoredFrames(CPdfTextArea& next) {
  if (Placed().anchored_frames.empty()) return;
  // The frames whose anchors stayed; only the part that stays is walked.
  std::vector<const void*> staying;
  for (const TextParagraph& paragraph : paragraphs_) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.AnchoredFrame() != nullptr) staying.push_back(run.AnchoredFrame());
      }
    }
  }
  std::sort(staying.begin(), staying.end());
  bool moved = false;
  std::vector<PlacedObject> kept;
  for (const PlacedObject& object : placed_->anchored_frames) {
    if (std::binary_search(staying.begin(), staying.end(), object.object)) {
      kept.push_back(object);
      continue;
    }
    placed_->all.erase(object.object);
    next.UnplaceObject(object.object);
    PlacedItems& taker = next.MakePlaced();
    taker.all.insert(object.object);
    taker.anchored_frames.push_back(object);
    moved = true;
  }
  placed_->anchored_frames = std::move(kept);
  // A cell is small: its frames go to their anchors' lines at once.
  if (moved && next.kind_ == AreaKind::kTableCell) next.RepositionObjects();
}

int CPdfTextArea::MoveContentAfterBreak(CPdfTextArea& next) {
  SettleFonts();
  if (!break_mark_flag_ && !page_marker_flag_ && !frame_marker_flag_) {
    page_marker_flag_ = 1;
    return 1;
  }
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const auto& runs = paragraph.lines[l].runs;
      for (size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].page_break || runs[r].frame_break) {
          MoveTail(next, p, l, r + 1);
          page_marker_flag_ = 1;
          return 1;
        }
      }
    }
  }
  page_marker_flag_ = 1;
  return 1;
}

void CPdfTextArea::ExpandFillMarker(size_t paragraph, size_t line, size_t run) {
  SettleFonts();
  // The content behind the marker starts behind the pages of the attached
  // files: one page break for every page from here to the last of them.
  auto& runs = paragraphs_[paragraph].lines[line].runs;
  const int pages = document_ != nullptr ? document_->GetPageCount() : 0;
  const int breaks = std::max(1, runs[run].fill_target - pages + 1);
  TextRun marker;
  marker.page_break = true;
  runs[run].fill_target = -1;
  runs[run].page_break = true;
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(run) + 1, static_cast<size_t>(breaks - 1), marker);
  paragraphs_[paragraph].lines[line].blank_runs = 0;
  page_marker_flag_ = 1;
}

int CPdfTextArea::MoveAllContent(CPdfTextArea& next) {
  SettleFonts();
  if (IsEmpty()) return 1;
  MoveTail(next, 0, 0, 0);
  return 1;
}

int CPdfTextArea::FlowInto(CPdfTextArea& next, int strict, int limit) {
  SettleFonts();
  if (limit == -1) limit = GetTextHeight();
  if (limit >= content_height_ && !HasPendingBreaks() && !frame_marker_flag_) return 1;
  // The earliest paragraph of the keep-with-next chain directly before p; p itself when none.
  const auto chain_start = [&](size_t p) {
    size_t start = p;
    while (start > 0 && paragraphs_[start - 1].keep_with_next) --start;
    return start == 0 ? p : start;
  };
  int h = 0;
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const TextParagraph& paragraph = paragraphs_[p];
    if (p > 0 && paragraph.page_break_before) {
      MoveTail(next, p, 0, 0);
      return 1;
    }
    h += paragraph.SpaceBefore();
    for (size_t l = 0; l < paragraph.lines.size(); ++l) {
      const TextLine& line = paragraph.lines[l];
      h += line.height;
      if (h > limit) {
        if (SplitTableLine(next, p, l, limit - (h - line.height))) return 1;
        if (break_mark_flag_) {
          // The nearest keep mark above the overflowing line decides the cut.
          for (size_t kp = p + 1; kp-- > 0;) {
            const TextParagraph& above = paragraphs_[kp];
            const size_t last_line = kp == p ? l : above.lines.size();
            for (size_t kl = last_line; kl-- > 0;) {
              const auto& runs = above.lines[kl].runs;
              for (size_t kr = runs.size(); kr-- > 0;) {
                if (!runs[kr].keep_mark) continue;
                if (strict) return 0;
                MoveTail(next, kp, kl, kr + 1);
                page_marker_flag_ = 1;
                return 1;
              }
            }
          }
        }
        size_t cut_p = p;
        size_t cut_l = l;
        // The last line with content, looked for from the end: a long
        // paragraph is not walked for it on every page.
        size_t last_content = paragraph.lines.size() - 1;
        while (last_content > 0 && !paragraph.lines[last_content].HasWidth()) --last_content;
        if (paragraph.keep_together && p > 0) {
          cut_p = chain_start(p), cut_l = 0;
        } else if (l == 0) {
          cut_p = chain_start(p), cut_l = 0;
        } else if (paragraph.widow_control && l == 1) {
          cut_p = chain_start(p), cut_l = 0;
        } else if (paragraph.widow_control && l >= 2 && l == last_content) {
          cut_l = l - 1;
        }
        // An area always keeps its first line, so that the flow goes on.
        if (cut_p == 0 && cut_l == 0) cut_l = 1;
        MoveTail(next, cut_p, cut_l, 0);
        return 1;
      }
      for (size_t r = 0; r < line.runs.size(); ++r) {
        if (line.runs[r].fill_target > 0) ExpandFillMarker(p, l, r);
        const TextRun& run = line.runs[r];
        if (run.page_break || run.frame_break) {
          if (strict && run.page_break) return 0;
          MoveTail(next, p, l, r + 1);
          page_marker_flag_ = 1;
          return 1;
        }
      }
    }
    h += paragraph.format.space_after;
  }
  return 1;
}

int CPdfTextArea::SplitTableLine(CPdfTextArea& next, size_t paragraph_index, size_t line_index, int available) {
  SettleFonts();
  TextParagraph& paragraph = paragraphs_[paragraph_index];
  TextLine& line = paragraph.lines[line_index];
  // The table's run, and behind it the frames anchored at the table's top, which stay with its first part.
  if (line.runs.empty() || line.runs.front().object_id < 0 || document_ == nullptr) return 0;
  if (std::any_of(line.runs.begin() + 1, line.runs.end(),
                  [](const TextRun& run) { return run.AnchoredFrame() == nullptr; }))
    return 0;
  CPdfTable* table = document_->FindTable(line.runs.front().object_id);
  if (table == nullptr) return 0;
  const int part = line.runs.front().table_part;
  if (part != table->GetPartCount()) return 0;
  // The table is asked to split at the top that leaves `available` above the
  // limit. Behind other lines it may instead go to the next area whole.
  const int split = paragraph_index == 0 && line_index == 0 ? 1 : 2;
  const int rest = Place(table, PlacementKind::kTable, GetTextBottom() + std::max(0, available),
                         GetTextLeft() + line.runs.front().TableOffset(), split);
  if (rest <= 0) return 0;
  // This line keeps the rows of its part; a line of the rest opens the next area.
  const int kept = std::max(0, available);
  const int change = kept + paragraph.extra_line_spacing - line.height;
  line.runs.front().height = kept;
  line.height += change;
  line.ascent += change;
  paragraph.height += change;
  content_height_ += change;
  TextRun run = line.runs.front();
  run.height = rest;
  run.table_part = part + 1;
  const ParagraphFormat format = paragraph.format;
  const int extra = paragraph.extra_line_spacing;
  MoveTail(next, paragraph_index, line_index + 1, 0);
  TextParagraph continued = next.MakeParagraph();
  continued.format = format;
  continued.continued = true;
  continued.extra_line_spacing = extra;
  continued.lines.front() = TextLine();
  continued.lines.front().height = rest + extra;
  continued.lines.front().ascent = rest;
  continued.lines.front().width = next.GetTextWidth();
  run.width = next.GetTextWidth();
  continued.lines.front().runs.push_back(std::move(run));
  continued.widest_line = continued.lines.front().width;
  continued.RecomputeHeight();
  if (next.IsEmpty()) {
    next.paragraphs_.clear();
    next.content_height_ = 0;
  }
  next.content_height_ += continued.height;
  next.paragraphs_.push_front(std::move(continued));
  table->SetHostArea(&next);
  return 1;
}

int CPdfTextArea::DistributeOverflow() {
  for (CPdfTextArea* area = this; area != nullptr && area->next_ != nullptr; area = area->next_) {
    area->FlowInto(*area->next_, 0, -1);
    area->next_->Relayout();
  }
  return 1;
}

// ---- Writing ----

int CPdfTextArea::ResolveFields() {
  SettleFonts();
  if (!field_flag_ || document_ == nullptr) return 1;
  for (TextParagraph& paragraph : paragraphs_) {
    for (TextLine& line : paragraph.lines) {
      for (TextRun& run : line.runs) {
        if (run.field == PageField::kNone) continue;
        const int value = run.field == PageField::kPageNumber ? GetPageNumber() : document_->GetPageCount();
        run.text = PdfText(std::to_string(value));
        line.blank_runs = 0;
        const CPdfFont* font = document_->GetFont(run.font_index);
        const int width = font ? SaturatedTwips(font->GetTextWidth(run.text, run.font_size, 0, 0, 100)) : 0;
        line.width = SaturatedTwips(static_cast<double>(line.width) + width - run.width);
        run.width = width;
        paragraph.widest_line = std::max(paragraph.widest_line, line.width);
      }
    }
  }
  return 1;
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

void CPdfTextArea::WriteLine(PdfWriterContext& context, const TextParagraph& paragraph, size_t line_index, int x0,
                             int baseline) {
  const TextLine& line = paragraph.lines[line_index];
  const int rect_bottom = baseline + line.descent;
  const int rect_top = rect_bottom + line.height;
  if (link_state_.index >= 0) link_state_.start_x = x0;
  const float spacing = context.word_spacing;
  int x = 0;
  int shift = 0;
  std::vector<int> starts;
  LineEnd(paragraph, line_index, &starts);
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

void CPdfTextArea::WriteText(PdfWriterContext& context, std::vector<TablePlace>& tables) {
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
      int width = LineEnd(paragraph, l);
      // Trailing spaces of the last text run do not count.
      for (auto run = line.runs.rbegin(); run != line.runs.rend(); ++run) {
        if (!run->HasText()) continue;
        if (const CPdfFont* font = document_->GetFont(run->font_index)) {
          width -= SaturatedTwips(font->GetTrailingSpaceWidth(run->text, run->font_size, 0, 0, 100));
        }
        break;
      }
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
      const bool kept_first_line = l == 0 && &paragraph == &paragraphs_.front() && kind_ != AreaKind::kPageArea;
      if (baseline >= GetTextBottom() || kept_first_line) {
        const int64_t written = std::clamp<int64_t>(baseline - offset, -kMaxLayoutTwips, kMaxLayoutTwips);
        // Lines set wholly off the page are as lost as those left out.
        const int64_t line_bottom = written + line.descent;
        const int64_t line_top = line_bottom + line.height;
        const bool off_page = !rotated_on_page_ && orientation_ == 1 &&
                              (line_top <= media.bottom || line_bottom >= media.top || x >= media.right ||
                               int64_t{x} + width <= media.left);
        if (off_page && line.ShowsSomething())
          document_->NoteLeftOutLine(GetPageNumber(), kind_ == AreaKind::kPageArea);
        WriteLine(context, paragraph, l, x, static_cast<int>(written));
      } else if (line.ShowsSomething()) {
        document_->NoteLeftOutLine(GetPageNumber(), kind_ == AreaKind::kPageArea);
      }
      y = baseline + line.descent;
    }
    if (spaced || context.word_spacing != 0) SetWordSpacing(context, 0);
    y -= paragraph.format.space_after;
  }
  EndText(context);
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
  ResolveAnchors();
  PdfWriterContext& context = *Context();
  if (IsEmpty() && transparent_ && Placed().images.empty()) {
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
  if (!IsEmpty()) WriteText(context, tables);
  int result = 1;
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
  SelectContentPage(context, GetPageNumber());
  RestoreGraphicsState(context);
  written_ = 1;
  return result;
}

}  // namespace vexo::pdf
