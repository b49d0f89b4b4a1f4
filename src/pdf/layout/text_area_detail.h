#pragma once

// Small helpers that the stages of the text area share.

#include <algorithm>
#include <cmath>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/text_layout.h"

namespace vexo::pdf {

// Half away from zero, as lround rounds, without a library call for the
// border widths and sizes met on every edge query. Below 2^23 the fraction
// left by truncation is exact.
inline int Nearest(float value) {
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

inline int SaturatedTwips(double value) {
  if (!(value > -kMaxLayoutTwips)) return value != value ? 0 : -kMaxLayoutTwips;
  return value < kMaxLayoutTwips ? static_cast<int>(value) : kMaxLayoutTwips;
}

inline bool ShowsTable(const TextLine& line) {
  return std::any_of(line.runs.begin(), line.runs.end(), [](const TextRun& run) { return run.object_id >= 0; });
}

}  // namespace vexo::pdf
