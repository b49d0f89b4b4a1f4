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
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_area_detail.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"

// Making paragraphs, lines and runs: words, tabs, markers, formatting and replay.

namespace vexo::pdf {
namespace {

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

TextParagraph TextParagraph::Head(size_t count) const {
  TextParagraph head;
  head.height = height;
  for (size_t i = 0; i < count && i < lines.size(); ++i) head.lines.push_back(lines[i]);
  head.tab_stops = tab_stops;
  head.tab_revision = tab_revision;
  head.format = format;
  head.widest_line = widest_line;
  head.extra_line_spacing = extra_line_spacing;
  head.default_tab_interval = default_tab_interval;
  head.alignment = alignment;
  head.decimal_character = decimal_character;
  head.keep_together = keep_together;
  head.keep_with_next = keep_with_next;
  head.widow_control = widow_control;
  head.page_break_before = page_break_before;
  head.continued = continued;
  return head;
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

// ---- Paragraphs, lines and runs ----

TextLine CPdfTextArea::MakeLine(int extra_spacing) const {
  TextLine line;
  if (document_ == nullptr) return line;
  // The current font is looked up once for the line's three measures; they
  // are what the document's line height, ascent and descent give.
  const CPdfFont* font = document_->GetCurrentFont();
  const float size = document_->GetFontSizeTwips();
  const long leading = font != nullptr ? font->GetLeading(size) : -1;
  // A font that sets nothing gives an empty line of no height.
  if (!std::isfinite(size) || leading > kMaxLayoutTwips) {
    line.height = std::max(0, extra_spacing);
    return line;
  }
  const double height = static_cast<double>(std::max(0L, leading));
  line.height = SaturatedTwips(SaturatedTwips(height) + static_cast<double>(extra_spacing));
  line.ascent = SaturatedTwips(static_cast<double>(std::max(0L, font != nullptr ? font->GetAscentAt(size) : -1L)));
  line.descent = SaturatedTwips(font != nullptr ? static_cast<double>(font->GetDescentAt(size)) : 0.0);
  return line;
}

TextParagraph CPdfTextArea::MakeParagraph(SlidingVector<TextLine> storage) const {
  TextParagraph paragraph;
  storage.clear();
  paragraph.lines = std::move(storage);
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

void CPdfTextArea::RenewOnlyParagraph() {
  TextParagraph& only = paragraphs_.front();
  content_height_ -= only.height;
  if (document_ != nullptr) {
    document_->SetCurrentFontIndex(document_->GetCurrentFontIndex());
    document_->SetFontSizeTwips(document_->GetFontSizeTwips());
  }
  only = MakeParagraph(std::move(only.lines));
  content_height_ += only.height;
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

// The sum that LineEnd makes of a line without tabs, before it is held to twips.
int64_t RunWidthSum(const TextLine& line) {
  int64_t sum = 0;
  for (const TextRun& run : line.runs) sum += run.width;
  return sum;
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
      // The word's own trailing spaces begin at its visible end: the word
      // is measured in place, without a copy of its tail.
      if (spaces == visible_end_) {
        trailing_ = font_.GetTrailingSpaceWidth(word_, size_, 0, 0, 100);
      } else {
        PdfText tail;
        word_.Substring(tail, spaces, word_.GetLength() - spaces);
        trailing_ = font_.GetTrailingSpaceWidth(tail, size_, 0, 0, 100);
      }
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
    // Without a tab the runs stand side by side: the line ends at the sum
    // of their widths, with or without the word.
    const bool tabbed = HoldsTabRun(line);
    const int64_t side_by_side = tabbed ? 0 : RunWidthSum(line);
    const auto end_with = [&](int extra) {
      return tabbed ? LineEnd(paragraph, line_index, nullptr, extra)
                    : SaturatedTwips(static_cast<double>(side_by_side + extra));
    };
    const int end = end_with(0);
    const bool only_spaces = meter.OnlySpacesFrom(from);
    // Without a tab on the line the word ends at the line's end plus its
    // width, so no more of it need be measured than the widest line holds.
    // Text behind a tab stop may grow to the left: it is measured whole.
    double limit = std::numeric_limits<double>::infinity();
    if (!only_spaces && !tabbed) {
      const double room = static_cast<double>(std::max(available, GetTextWidth())) - end;
      limit = (std::max(room, 0.0) + 2) * 1.000001 + 2;
    }
    const WordMeter::Width measured = meter.Measure(from, limit);
    // Wider than any right edge below: it fits nowhere on this line.
    const auto ends_within = [&](int right) {
      return only_spaces || (measured.known && end_with(SaturatedTwips(measured.visible)) <= right);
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
  if (document_->FontSetsNothing()) return 0;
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
  RelayoutAfterText();
  return static_cast<int>(std::max<size_t>(length, 1));
}

int CPdfTextArea::NewLine() {
  if (paragraphs_.empty()) return 0;
  TextParagraph& paragraph = LastParagraph();
  paragraph.lines.back().forced_break = true;
  StartLine(paragraph);
  RelayoutAfterText();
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

namespace {

// A marker behind a break or a keep mark stands where the text goes on: on a
// run of its own, which the flow moves with the text behind the break.
bool FollowsABreak(const TextLine& line) {
  return !line.runs.empty() &&
         (line.runs.back().page_break || line.runs.back().frame_break || line.runs.back().keep_mark);
}

}  // namespace

int CPdfTextArea::SetAnchor(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  const TextLine& line = LastParagraph().lines.back();
  const bool fresh = line.runs.empty() || !line.runs.back().Anchor().empty() || FollowsABreak(line);
  MarkerRun(fresh).SetAnchor(name);
  return 1;
}

TextRun& CPdfTextArea::LinkRun() {
  const TextLine& line = LastParagraph().lines.back();
  return MarkerRun(line.runs.empty() || line.runs.back().link >= 0 || FollowsABreak(line));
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
  LinkRun().link = index;
  return 1;
}

int CPdfTextArea::BeginUriLink(const char* name, const char* address) {
  PdfWriterContext* context = Context();
  if (context == nullptr) return 0;
  const int index = AddUriLink(*context, name, address);
  if (index < 0) return 0;
  current_link_ = index;
  LinkRun().link = index;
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
  LinkRun().link = index;
  return 1;
}

int CPdfTextArea::EndLink() {
  if (current_link_ < 0) return 0;
  LinkRun().link = current_link_;
  current_link_ = -1;
  return 1;
}

void CPdfTextArea::HandOverOpenLink(CPdfTextArea& next) {
  if (current_link_ < 0 || &next == this) return;
  next.current_link_ = current_link_;
  next.LinkRun().link = current_link_;
  current_link_ = -1;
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

void CPdfTextArea::RelayoutAfterText() {
  if (reflowing_) return;
  if (holding_relayout_) {
    relayout_owed_ = true;
    return;
  }
  Relayout();
}

void CPdfTextArea::ReplayLastParagraph() {
  SettleFonts();
  TextParagraph& paragraph = LastParagraph();
  if (paragraph.lines.front().runs.empty()) return;
  const TextParagraph stored = std::move(paragraph);
  content_height_ -= stored.height;
  paragraphs_.pop_back();
  SavedFontState saved(document_);
  // A cell's row takes the height of the paragraph set again, which is the
  // one that the row would end at after growing with each of its runs: a
  // row of many cells is not resized for every run.
  const bool hold = kind_ == AreaKind::kTableCell && !holding_relayout_;
  if (hold) holding_relayout_ = true;
  ReplayParagraph(stored, true);
  if (!hold) return;
  holding_relayout_ = false;
  if (relayout_owed_) {
    relayout_owed_ = false;
    Relayout();
  }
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
    // Fields are resolved as the page is written: a frame there keeps its place.
    if (!replaying_resolved_) Place(frame, PlacementKind::kTextArea, top, frame->GetRect().left, 0);
    return;
  }
  document_->SetCurrentFontIndex(run.font_index);
  document_->SetFontSizeTwips(run.font_size);
  text_color_ = run.color;
  if (run.image_index >= 0) {
    // Laid out again in another area, a picture may no longer fit: it is
    // left out, and the link, anchor or field that began on it goes on, on a
    // run of its own, as the markers of text do below.
    const TextParagraph& paragraph = LastParagraph();
    const int64_t room = int64_t{AvailableWidth(paragraph)} - paragraph.FirstLineIndent(paragraph.lines.size() - 1);
    if (PictureFits(run.image_index, run.width, run.height, room)) {
      TextRun copy = run;
      AppendRun(LastParagraph().lines.back(), std::move(copy));
      return;
    }
    if (!run.HasMarker()) return;
  } else if (run.object_id >= 0 || run.band) {
    TextRun copy = run;
    copy.width = GetTextWidth();
    // A band takes a line of its own, as when it was reserved.
    if (TextParagraph& paragraph = LastParagraph();
        run.band && (paragraph.lines.back().HasWidth() || !paragraph.lines.back().runs.empty())) {
      StartLine(paragraph);
    }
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
    // A resolved field is as wide as its number: what passes the line's end
    // goes to the next line, and the text after it follows.
    const bool resolved = replaying_resolved_ && run.field != PageField::kNone && run.HasText();
    if (resolved) {
      TextParagraph& paragraph = LastParagraph();
      const size_t line_index = paragraph.lines.size() - 1;
      if (paragraph.lines.back().HasWidth() &&
          int64_t{paragraph.FirstLineIndent(line_index)} + LineEnd(paragraph, line_index, nullptr, run.width) >
              AvailableWidth(paragraph)) {
        CarryWordBeforeField(paragraph);
      }
    }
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
    if (resolved) {
      target.text = run.text;
      target.width = run.width;
      TextParagraph& paragraph = LastParagraph();
      TextLine& line = paragraph.lines.back();
      line.blank_runs = 0;
      line.width = SaturatedTwips(static_cast<double>(line.width) + run.width);
      paragraph.widest_line = std::max(paragraph.widest_line, line.width);
      content_width_ = std::max(content_width_, line.width);
    }
  }
}

void CPdfTextArea::CarryWordBeforeField(TextParagraph& paragraph) {
  // The word that stands right before the field, in text runs and fields of
  // its own, goes with it, so that the line breaks between words.
  TextLine& line = paragraph.lines.back();
  const auto carried = [](const TextRun& run) {
    const bool text = run.HasText() && run.tab_index < 0 && run.image_index < 0 && run.object_id < 0 && !run.band;
    return text && (!run.HasMarker() || (run.field != PageField::kNone && !run.page_break && !run.frame_break &&
                                         !run.keep_mark && run.fill_target < 0 && run.Anchor().empty()));
  };
  size_t first = line.runs.size();
  size_t space = 0;  // in run first - 1: where the word begins
  bool found = false;
  bool split_needed = false;
  while (first > 0 && carried(line.runs[first - 1])) {
    const TextRun& run = line.runs[first - 1];
    size_t start = run.text.GetLength();
    while (start > 0 && run.text.CodeAt(start - 1) != 32) --start;
    if (start > 0) {
      found = true;
      split_needed = start < run.text.GetLength();
      space = start;
      break;
    }
    --first;
  }
  std::vector<TextRun> moved;
  if (split_needed) {
    // The word begins inside run first - 1, behind its last space.
    TextRun& split = line.runs[first - 1];
    const CPdfFont* font = document_->GetFont(split.font_index);
    if (font == nullptr) found = false;
    if (found) {
      TextRun tail = split;
      split.text.Substring(tail.text, space, split.text.GetLength() - space);
      PdfText head;
      split.text.Substring(head, 0, space);
      const int width = SaturatedTwips(font->GetTextWidth(head, split.font_size, 0, 0, 100));
      line.width = SaturatedTwips(static_cast<double>(line.width) - (split.width - width));
      split.text = std::move(head);
      split.width = width;
      moved.push_back(std::move(tail));
    }
  }
  if (found) {
    for (size_t i = first; i < line.runs.size(); ++i) {
      line.width = SaturatedTwips(static_cast<double>(line.width) - line.runs[i].width);
      moved.push_back(std::move(line.runs[i]));
    }
    while (line.runs.size() > first) line.runs.pop_back();
  }
  StartLine(paragraph);
  if (moved.empty()) return;
  const int font = document_->GetCurrentFontIndex();
  const float size = document_->GetFontSizeTwips();
  const CPdfColor color = text_color_;
  for (TextRun& run : moved) {
    if (run.field == PageField::kNone) {
      document_->SetCurrentFontIndex(run.font_index);
      document_->SetFontSizeTwips(run.font_size);
      text_color_ = run.color;
      CPdfTextArea::AddText(run.text);
      continue;
    }
    TextParagraph& last = LastParagraph();
    TextLine& target = last.lines.back();
    target.blank_runs = 0;
    target.width = SaturatedTwips(static_cast<double>(target.width) + run.width);
    target.runs.push_back(std::move(run));
    last.widest_line = std::max(last.widest_line, target.width);
    content_width_ = std::max(content_width_, target.width);
  }
  document_->SetCurrentFontIndex(font);
  document_->SetFontSizeTwips(size);
  text_color_ = color;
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
  // The pieces of a word that a narrow line broke stand in runs of their
  // own: they are set again as one word, so that a wider line breaks
  // between words.
  TextRun word;
  bool holds_word = false;
  const auto set_word = [&] {
    if (holds_word) ReplayRun(word);
    holds_word = false;
  };
  for (const TextLine& line : paragraph.lines) {
    for (const TextRun& run : line.runs) {
      const bool plain = run.HasText() && run.field == PageField::kNone && run.tab_index < 0 && !run.HasMarker() &&
                         run.image_index < 0 && run.object_id < 0 && !run.band && !run.gap &&
                         run.AnchoredFrame() == nullptr;
      if (plain && holds_word && !word.text.EndsWithSpace() && word.font_index == run.font_index &&
          word.font_size == run.font_size && word.color == run.color) {
        word.text.Append(run.text);
        continue;
      }
      set_word();
      if (plain) {
        word = run;
        holds_word = true;
      } else {
        ReplayRun(run);
      }
    }
    if (line.forced_break) {
      set_word();
      CPdfTextArea::NewLine();
    }
  }
  set_word();
}

int CPdfTextArea::Reflow() {
  SettleFonts();
  if (document_ == nullptr) return 0;
  if (IsEmpty() || reflowing_) return 1;
  reflowing_ = 1;
  {
    const SavedLayoutState saved(*this);
    SlidingVector<TextParagraph> stored = std::move(paragraphs_);
    paragraphs_.clear();
    content_height_ = 0;
    content_width_ = 0;
    for (const TextParagraph& paragraph : stored) ReplayParagraph(paragraph, true);
  }
  reflowing_ = 0;
  return 1;
}

}  // namespace vexo::pdf
