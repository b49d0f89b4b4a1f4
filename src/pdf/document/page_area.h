#pragma once

#include <functional>
#include <memory>

#include "pdf/layout/text_area.h"

namespace vexo::pdf {

enum class PageAreaFlag : int { kHeader = 0, kFooter = 1 };

// The header or footer of a page. What is put into one is put into the same
// area of every page of its section, and the area grows with its content.
class CPdfPageArea : public CPdfTextArea {
 public:
  CPdfPageArea(PageAreaFlag flag, CPdfDocument* document, int left, int top, int bottom, int right, int page_number);

  // The same area, content included, on no page yet.
  [[nodiscard]] std::unique_ptr<CPdfPageArea> Clone() const;
  [[nodiscard]] bool IsHeader() const { return flag_ == PageAreaFlag::kHeader; }

  int SetHeight(int height) override;
  int SetTextHeight(int height) override;
  using CPdfTextArea::AddText;
  int AddText(const PdfText& text) override;
  int NewLine() override;
  int InsertPageField(PageField field) override;
  int SetAlignment(Alignment alignment) override;
  int SetIndents(int left, int right, int first_line) override;
  int AddTabStop(TabKind kind, int position) override;
  int RemoveTabStop(TabKind kind, int position) override;
  int SetTextColor(float red, float green, float blue) override;
  int Relayout() override;

 private:
  int Resize(int height, int current);
  // Runs an operation on this area, then on the same area of the section's other pages.
  int Propagate(const std::function<int(CPdfPageArea&)>& operation);

  PageAreaFlag flag_;
};

}  // namespace vexo::pdf
