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
  // An unchanging copy for the pages that take this area: the same copy
  // while the area is unchanged and some page still shows it. Null when a
  // frame stands in the area, for a frame is placed by the one area that
  // holds it.
  [[nodiscard]] std::shared_ptr<const CPdfPageArea> SharedCopy() const;
  // What is changed from now on must not reach the pages that share the
  // copy handed out before.
  void ForgetSharedCopy() const { shared_copy_.reset(); }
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

 protected:
  void ContentChanged() override { ForgetSharedCopy(); }

 private:
  int Resize(int height, int current);
  // Runs an operation on this area, then on the same area of the section's other pages.
  int Propagate(const std::function<int(CPdfPageArea&)>& operation);

  PageAreaFlag flag_;
  mutable std::weak_ptr<const CPdfPageArea> shared_copy_;
};

}  // namespace vexo::pdf
