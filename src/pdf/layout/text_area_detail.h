/*
 * Rounds and clamps measures to integers, tells whether a line holds a table, and puts layout
 * state back at the end of a scope. The two guards copy the state when constructed and write it
 * back in their destructors, so early returns restore it too. The area guard holds the document
 * guard as a member, so one object covers both.
 */
#pragma once

// Small helpers that the stages of the text area share.

#include <algorithm>
#include <cmath>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_layout.h"

namespace vexo::pdf {

// Half away from zero, as lround rounds, without a library call for the
// border widths and sizes met on every edge query. Below 2^23 the fraction
// left by truncation is exact.
inline int Nearest(float value) {
  constexpr float kExactFractions = 8388608.0f;
  // NaN fails both comparisons and, like large values, goes to lround.
  if (value > -kExactFractions && value < kExactFractions) {
    const int whole = static_cast<int>(value);
    const float fraction = value - static_cast<float>(whole);
    // 2.5 leaves 0.5 and gives 3; -2.5 leaves -0.5 and gives -3.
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
  // A copy would write the saved state back a second time, when its own life ends.
  SavedFontState(const SavedFontState&) = delete;
  SavedFontState& operator=(const SavedFontState&) = delete;

 private:
  CPdfDocument* document_;
  int index_;
  float size_;
  float word_spacing_;
};

// Paragraphs and content sizes are not saved, so changes to them outlast the guard.
class CPdfTextArea::SavedLayoutState {
 public:
  explicit SavedLayoutState(CPdfTextArea& area)
      : area_(area),
        font_(area.document_),
        format_(area.format_),
        alignment_(area.alignment_),
        extra_line_spacing_(area.extra_line_spacing_),
        tab_stops_(area.tab_stops_),
        tab_revision_(area.tab_revision_),
        default_tab_interval_(area.default_tab_interval_),
        decimal_character_(area.decimal_character_),
        text_color_(area.text_color_) {}
  ~SavedLayoutState() {
    area_.format_ = format_;
    area_.alignment_ = alignment_;
    area_.extra_line_spacing_ = extra_line_spacing_;
    area_.tab_stops_ = std::move(tab_stops_);
    area_.tab_revision_ = tab_revision_;
    area_.default_tab_interval_ = default_tab_interval_;
    area_.decimal_character_ = decimal_character_;
    area_.text_color_ = text_color_;
  }
  SavedLayoutState(const SavedLayoutState&) = delete;
  SavedLayoutState& operator=(const SavedLayoutState&) = delete;

 private:
  CPdfTextArea& area_;
  // Dereferences the area's document on construction, so that must not be null. It is destroyed
  // after the destructor body, so the document's font state goes back last.
  SavedFontState font_;
  ParagraphFormat format_;
  Alignment alignment_;
  int extra_line_spacing_;
  TabStops tab_stops_;
  uint64_t tab_revision_;
  int default_tab_interval_;
  char decimal_character_;
  CPdfColor text_color_;
};

inline int SaturatedTwips(double value) {
  // The negated test also catches NaN, which becomes 0. Limits are checked before the cast because
  // converting an out-of-range double to int is undefined.
  if (!(value > -kMaxLayoutTwips)) return value != value ? 0 : -kMaxLayoutTwips;
  return value < kMaxLayoutTwips ? static_cast<int>(value) : kMaxLayoutTwips;
}

inline bool ShowsTable(const TextLine& line) {
  // A negative object_id marks a run without a table; a line without runs gives false.
  return std::any_of(line.runs.begin(), line.runs.end(), [](const TextRun& run) { return run.object_id >= 0; });
}

}  // namespace vexo::pdf
