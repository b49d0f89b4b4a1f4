#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/document/pdf_color.h"
#include "pdf/document/pdf_text.h"
#include "pdf/layout/sliding_vector.h"
#include "pdf/layout/tab_stops.h"

namespace vexo::pdf {

// A width or height of the layout is held at most this far from 0: far
// beyond any page, and a sum of a few of them stays within 32 bits.
inline constexpr int kMaxLayoutTwips = 1 << 28;

// A length or position worked out in 64 bits, held to the layout's bound.
[[nodiscard]] constexpr int HoldTwips(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, -kMaxLayoutTwips, kMaxLayoutTwips));
}

// Horizontal alignment of a paragraph.
enum class Alignment : int16_t { kLeft = 0, kCentre = 1, kRight = 2, kJustified = 3 };
// Vertical alignment of an area's content.
enum class VerticalAlignment : int16_t { kTop = 3, kMiddle = 4, kBottom = 5 };
// Fields that are resolved when the page is written.
enum class PageField : uint8_t { kNone = 0, kPageNumber = 1, kPageCount = 2 };

// The format that a paragraph takes from its area when it is made.
struct ParagraphFormat {
  int left_indent = 0;
  int space_before = 0;
  int space_after = 0;
  int right_indent = 0;
  int first_line_indent = 0;
  friend bool operator==(const ParagraphFormat&, const ParagraphFormat&) = default;
};

// A stretch of a line in one font, size and colour, or one marker or image.
struct TextRun {
  CPdfColor color;
  int font_index = -1;
  float font_size = 0;  // twips
  int width = 0;
  int height = 0;
  float exact_width = 0;  // before truncation, so that joining words adds up
  int image_index = -1;
  int object_id = -1;  // a table standing in the flow
  int table_part = 0;  // which of the table's pages this run shows
  bool band = false;   // space reserved across the area, which text stays below
  // Blank space that carries the text past an obstacle; laid out anew.
  bool gap = false;
  bool keep_mark = false;
  bool page_break = false;
  bool frame_break = false;
  PageField field = PageField::kNone;
  int link = -1;
  int fill_target = -1;
  int32_t tab_index = -1;  // a paragraph may hold more stops than 16 bits count
  PdfText text;

  // What few runs carry is kept apart, so that the many others stay small;
  // copies of a run share it until one of them changes it.
  struct Extras {
    std::string anchor;
    std::array<int, 4> gaps{};  // left, top, bottom, right
    // A frame anchored here: it follows this run when the text moves.
    class CPdfTextArea* anchored_frame = nullptr;
    int table_offset = 0;  // a table's left edge from the text left
  };
  std::shared_ptr<const Extras> extras;

  [[nodiscard]] const std::string& Anchor() const { return extras ? extras->anchor : NoExtras().anchor; }
  [[nodiscard]] const std::array<int, 4>& Gaps() const { return extras ? extras->gaps : NoExtras().gaps; }
  [[nodiscard]] CPdfTextArea* AnchoredFrame() const { return extras ? extras->anchored_frame : nullptr; }
  [[nodiscard]] int TableOffset() const { return extras ? extras->table_offset : 0; }
  void SetAnchoredFrame(CPdfTextArea* frame) {
    if (frame != AnchoredFrame()) OwnExtras().anchored_frame = frame;
  }
  void SetTableOffset(int offset) {
    if (offset != TableOffset()) OwnExtras().table_offset = offset;
  }
  void SetAnchor(const std::string& name) {
    if (name != Anchor()) OwnExtras().anchor = name;
  }
  void SetGaps(const std::array<int, 4>& gaps) {
    if (gaps != Gaps()) OwnExtras().gaps = gaps;
  }
  [[nodiscard]] static const Extras& NoExtras() {
    static const Extras kNone;
    return kNone;
  }
  Extras& OwnExtras() {
    auto own = extras ? std::make_shared<Extras>(*extras) : std::make_shared<Extras>();
    Extras& mine = *own;
    extras = std::move(own);
    return mine;
  }

  [[nodiscard]] bool HasText() const { return text.GetKind() != TextKind::kNone && !text.IsEmpty(); }
  [[nodiscard]] bool HasMarker() const {
    return keep_mark || page_break || frame_break || link >= 0 || fill_target >= 0 || !Anchor().empty() ||
           field != PageField::kNone;
  }
};

// An object that the text of an area flows around or carries along.
enum class PlacedKind : int { kImage = 0, kFrame = 1, kAnchoredFrame = 2, kTable = 3, kBand = 4 };
struct PlacedObject {
  int left = 0, top = 0, bottom = 0, right = 0;
  PlacedKind kind = PlacedKind::kFrame;
  const void* object = nullptr;  // the frame that it stands for
};

// A picture that floats at a place of its area; the rectangle holds the
// gaps (left, top, bottom, right) that keep text away from it.
struct PlacedImage {
  int left = 0, top = 0, bottom = 0, right = 0;
  std::array<int, 4> gaps{};
  int image_index = -1;
};

struct TextLine {
  int width = 0;
  int height = 0;
  int ascent = 0;
  int descent = 0;  // <= 0
  int32_t tab_index = -1;
  bool forced_break = false;
  SlidingVector<TextRun> runs;

  // A blank line takes each new font as a whole (CPdfTextArea::RefreshLastLine).
  // The font is kept here for the first `refreshed_runs` runs and written into
  // them when the line is read or changed, so that a line of many runs takes
  // many font changes at the cost of one.
  size_t refreshed_runs = 0;
  int refreshed_font = -1;
  float refreshed_size = 0;
  // The first `blank_runs` runs are known to be blank.
  size_t blank_runs = 0;

  [[nodiscard]] bool HasWidth() const { return width > 0; }
  // Only blank text so far: no image, no object and no visible character.
  [[nodiscard]] bool IsBlank() const;
  // As IsBlank, looking only at the runs that came since it last was true.
  [[nodiscard]] bool IsBlankSinceChecked();
  // The font of run `i`, a font that the line took as a whole included.
  [[nodiscard]] int FontIndexOf(size_t i) const { return i < refreshed_runs ? refreshed_font : runs[i].font_index; }
  [[nodiscard]] float FontSizeOf(size_t i) const { return i < refreshed_runs ? refreshed_size : runs[i].font_size; }
  // Writes a font that the line took as a whole into its runs.
  void SettleFont();
  // Holds visible text or a picture, which a reader misses when the line is lost.
  [[nodiscard]] bool ShowsSomething() const;
};

struct TextParagraph {
  int64_t height = 0;  // the lines of a long text may add up beyond 32 bits
  SlidingVector<TextLine> lines;
  TabStops tab_stops;
  uint64_t tab_revision = 0;  // travels with the stops: see CPdfTextArea::GetTabRevision
  ParagraphFormat format;
  int widest_line = 0;
  int extra_line_spacing = 0;
  int default_tab_interval = 0;
  Alignment alignment = Alignment::kLeft;
  char decimal_character = ',';
  bool keep_together = false;
  bool keep_with_next = false;
  bool widow_control = false;
  bool page_break_before = false;
  // The paragraph continues one that began in an earlier area: its first
  // line is not the paragraph's first line.
  bool continued = false;

  [[nodiscard]] int64_t LinesHeight() const;
  // The paragraph with its first `count` lines only.
  [[nodiscard]] TextParagraph Head(size_t count) const;
  [[nodiscard]] int SpaceBefore() const { return continued ? 0 : format.space_before; }
  [[nodiscard]] int FirstLineIndent(size_t line) const {
    return line == 0 && !continued ? format.first_line_indent : 0;
  }
  [[nodiscard]] bool IsEmpty() const { return lines.size() == 1 && (lines[0].runs.empty() || !lines[0].HasWidth()); }
  // Space before and after and the lines.
  void RecomputeHeight() { height = int64_t{SpaceBefore()} + format.space_after + LinesHeight(); }
  // Stop i: a defined stop, or a default stop behind the defined ones.
  [[nodiscard]] TabStop GetTabStop(int index) const;
  // A tab stands on one of its lines, so its stops shape the layout.
  [[nodiscard]] bool HoldsTab() const;
};

}  // namespace vexo::pdf
