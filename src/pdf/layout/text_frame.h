#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/layout/text_area.h"

namespace vexo::pdf {

// How a frame's vertical offset is measured.
enum class FramePosition : int { kFromPageTop = 0, kFromTopMargin = 1, kFromOwnTop = 2 };
// 0: the frame follows its content; 1: its height is a minimum; 2: no sizing.
enum class FrameSizeMode : int { kFollowContent = 0, kMinimumHeight = 1, kFixed = 2 };

// A named text frame: a text area placed on a page by its vertical offset,
// with a border, automatic sizing, a rotation and a chain of frames that take
// its overflow.
class CPdfTextFrame : public CPdfTextArea {
 public:
  CPdfTextFrame(CPdfDocument* document, int page_number, int left, int top, int bottom, int right, const char* name,
                int position_mode);

  [[nodiscard]] const std::string& GetName() const { return name_; }
  [[nodiscard]] bool HasName() const { return !name_.empty(); }
  int SetColumns(int count, int width, int gap);
  // With columns, every column flows around the frame.
  int AddFrameObstacle(CPdfTextArea& frame, int with_border) override;
  int AddFrameObstacles(const std::vector<CPdfTextArea*>& frames) override;
  int SetSizeMode(FrameSizeMode mode);
  void SetWrap(int flag) { wrap_ = flag; }
  [[nodiscard]] int GetWrap() const { return wrap_; }
  void SetRotation(int degrees) { rotation_ = degrees; }
  int SetBorderColor(float red, float green, float blue);
  CPdfColor& GetBorderColor() { return border_color_; }
  // Sizes the frame to its content and moves it to its vertical offset.
  int ApplyPosition();
  // The overlap test used before frames are made to flow around one another.
  [[nodiscard]] bool Overlaps(const CPdfTextFrame& other) const;

  int Relayout() override;
  [[nodiscard]] bool GrowsWithText() const override;
  int Write() override;
  // With columns, the content runs from column to column and on into the
  // next frame of the chain; without, as any area.
  int DistributeOverflow();
  [[nodiscard]] bool IsOverflowing() const;
  [[nodiscard]] size_t GetColumnCount() const { return columns_.size(); }
  // Writes the written frame once more, onto another page: a header or a
  // footer that holds it stands on that page too.
  int WriteOnPage(int page_number);
  [[nodiscard]] CPdfTextArea* GetColumn(size_t index) const {
    return index < columns_.size() ? columns_[index].get() : nullptr;
  }

 private:
  [[nodiscard]] PdfBox WidenedRect() const;
  // Lays out the columns that SetColumns asked for and moves the content
  // into the first; 0 when they cannot fit, and the frame keeps one column.
  int BuildColumns();
  // The least text height at which the content of the first column fits
  // into the columns.
  [[nodiscard]] int GetColumnHeight() const;

  std::string name_;
  FramePosition position_mode_;
  int vertical_offset_;
  CPdfColor border_color_;
  FrameSizeMode size_mode_ = FrameSizeMode::kFixed;
  int wrap_ = 0;
  int positioned_ = 0;
  int column_gap_ = -1, column_count_ = -1, column_width_ = -1;
  int rotation_ = 0;
  std::vector<std::unique_ptr<CPdfTextArea>> columns_;
};

}  // namespace vexo::pdf
