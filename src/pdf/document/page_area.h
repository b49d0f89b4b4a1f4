#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/text_area.h"

namespace vexo::pdf {

enum class PageAreaFlag : int { kHeader = 0, kFooter = 1 };

// The header or footer of a page. What is put into one is put into the same
// area of every page of its section, and the area grows with its content.
class CPdfPageArea : public CPdfTextArea {
 public:
  CPdfPageArea(PageAreaFlag flag, CPdfDocument* document, int left, int top, int bottom, int right, int page_number);
  ~CPdfPageArea() override;

  // The same area, content included, on no page yet.
  [[nodiscard]] std::unique_ptr<CPdfPageArea> Clone() const;
  // What a page that takes this area shows: an unchanging copy that it
  // shares with the other pages that take the area while it is unchanged,
  // or, when a frame stands in the area, a copy of its own, for a frame is
  // placed by the one area that holds it. Neither when the document's
  // copies of headers and footers would pass their bound.
  struct Taken {
    std::shared_ptr<const CPdfPageArea> shared;
    std::unique_ptr<CPdfPageArea> own;
  };
  [[nodiscard]] Taken TakeForPage() const;
  // A copy of an unchanging area that a page writes with its own numbers:
  // of the lines that writing reads only, for a header shows at most 2/5
  // of its page however long its text is.
  [[nodiscard]] std::unique_ptr<CPdfPageArea> CloneForWriting() const;
  // A copy for a page that needs its own; null when the document's copies
  // would pass their bound.
  [[nodiscard]] std::unique_ptr<CPdfPageArea> CopyForPage() const;
  // What is changed from now on must not reach the pages that share the
  // copy handed out before.
  void ForgetSharedCopy() const {
    shared_copy_.reset();
    copy_refused_ = false;
  }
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
  // The text height that the area can grow to: 2/5 of its page.
  [[nodiscard]] int MostTextHeight() const override;

 protected:
  void ContentChanged() override { ForgetSharedCopy(); }

 private:
  int Resize(int height, int current);
  // Runs an operation on this area, then on the same area of the section's other pages.
  int Propagate(const std::function<int(CPdfPageArea&)>& operation);

  PageAreaFlag flag_;
  mutable std::weak_ptr<const CPdfPageArea> shared_copy_;
  // The room that a copy made for a page took among the document's copies.
  std::shared_ptr<CPdfDocument::PageAreaCopies> copies_;
  int64_t copy_bytes_ = 0;
  // The area as it is now was refused a copy: later pages are refused too,
  // without measuring it again.
  mutable bool copy_refused_ = false;
  // What CloneForWriting copies, found once: the area does not change.
  mutable bool written_part_known_ = false;
  mutable std::optional<WrittenPart> written_part_;
};

}  // namespace vexo::pdf
