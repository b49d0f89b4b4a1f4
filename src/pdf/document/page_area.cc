/*
 * Implements headers and footers that repeat over a section. A setter runs its change through
 * Propagate, which drops the shared copy, changes this area, grows it by Relayout and then has the
 * section do the same on its other pages. Relayout ends in Resize, which moves the inner edge of
 * the area and lets the page and the text flow follow. Pages take an area through TakeForPage: a
 * shared copy while nothing changes, a copy of their own where frames stand in it, or none once
 * the document's budget for copies is used up.
 */
#include "pdf/document/page_area.h"

#include <algorithm>
#include <cstdint>

#include "pdf/document/pdf_document.h"
#include "pdf/layout/image_record.h"

namespace vexo::pdf {

CPdfPageArea::CPdfPageArea(PageAreaFlag flag, CPdfDocument* document, int left, int top, int bottom, int right,
                           int page_number)
    : CPdfTextArea(document, page_number, left, top, bottom, right, AreaKind::kPageArea), flag_(flag) {}

std::unique_ptr<CPdfPageArea> CPdfPageArea::Clone() const {
  auto copy = std::make_unique<CPdfPageArea>(flag_, document_, rect_.left, rect_.top, rect_.bottom, rect_.right, 0);
  copy->CopyContentFrom(*this);
  return copy;
}

std::unique_ptr<CPdfPageArea> CPdfPageArea::CloneForWriting() const {
  // The answer is kept even when it is empty: an empty part means that the whole area has to be
  // cloned.
  if (!written_part_known_) {
    written_part_known_ = true;
    written_part_ = FindWrittenPart();
  }
  if (!written_part_) return Clone();
  auto copy = std::make_unique<CPdfPageArea>(flag_, document_, rect_.left, rect_.top, rect_.bottom, rect_.right, 0);
  copy->CopyWrittenPartFrom(*this, *written_part_);
  // A part that looks empty would be written as an empty area.
  if (copy->IsEmpty() != IsEmpty()) {
    // With the part dropped but still marked as known, later calls go straight to the full clone.
    written_part_.reset();
    return Clone();
  }
  if (document_ != nullptr) {
    if (written_part_->rest_shows) document_->NoteLeftOutLine(GetPageNumber(), true);
    for (const int index : written_part_->rest_pictures) {
      if (const PdfImageRecord* image = document_->GetImage(index)) document_->NoteLeftOutPicture(image->path);
    }
    // A picture is named once, whatever the pages that leave it out.
    written_part_->rest_pictures.clear();
  }
  return copy;
}

CPdfPageArea::~CPdfPageArea() {
  // The counter is shared, so the bytes can be given back even when the document has already let
  // go of it.
  if (copies_ != nullptr) copies_->bytes -= copy_bytes_;
}

std::unique_ptr<CPdfPageArea> CPdfPageArea::CopyForPage() const {
  if (document_ == nullptr) return Clone();
  const std::shared_ptr<CPdfDocument::PageAreaCopies>& copies = document_->GetPageAreaCopies();
  // Take counts a refusal itself; it is not called again here, so this refusal is counted by hand.
  if (copy_refused_) {
    ++copies->refused;
    return nullptr;
  }
  const int64_t bytes = ContentBytes();
  if (!copies->Take(bytes)) {
    copy_refused_ = true;
    return nullptr;
  }
  std::unique_ptr<CPdfPageArea> copy = Clone();
  copy->copies_ = copies;
  copy->copy_bytes_ = bytes;
  return copy;
}

CPdfPageArea::Taken CPdfPageArea::TakeForPage() const {
  // A copy still handed out was looked at when it was made, and the area
  // has not changed since.
  if (std::shared_ptr<const CPdfPageArea> copy = shared_copy_.lock()) return {std::move(copy), nullptr};
  if (copy_refused_) return {nullptr, CopyForPage()};
  if (HoldsFrames()) return {nullptr, CopyForPage()};
  std::shared_ptr<const CPdfPageArea> copy = CopyForPage();
  shared_copy_ = copy;
  return {std::move(copy), nullptr};
}

int CPdfPageArea::Resize(int height, int current) {
  if (document_ == nullptr) return 0;
  ContentChanged();
  CPdfPage* page = document_->GetPage(GetPageNumber());
  if (page == nullptr) return 0;
  const int limit = (page->media_box.top - page->media_box.bottom) * 2 / 5;
  // The outer edge stays and the inner one moves by the difference. A footer whose text height
  // goes from 300 to 500 has its top raised by 200, at most to the limit, which is 6336 on a page
  // 15840 twips high.
  if (IsHeader()) {
    rect_.bottom = std::max(HoldTwips(int64_t{rect_.bottom} + current - height), limit);
  } else {
    rect_.top = std::min(HoldTwips(int64_t{rect_.top} + height - current), limit);
  }
  if (!page->Relayout()) return 0;
  const CPdfSection* section = document_->FindSection(GetPageNumber());
  return section ? document_->FlowPages(section->first_page) : 0;
}

int CPdfPageArea::SetHeight(int height) { return Resize(height, GetHeight()); }
int CPdfPageArea::SetTextHeight(int height) { return Resize(height, GetTextHeight()); }

int CPdfPageArea::Relayout() {
  int height = 0;
  if (!GetContentSize(nullptr, &height)) return 0;
  if (height <= GetTextHeight()) return 1;
  // The lines from the first one that passes the most the area can grow to
  // are left out when it is written: they take no room.
  const int most = MostTextHeight();
  if (height > most) {
    int64_t sum = 0;
    bool cut = false;
    // Lines are summed until one would pass the bound: with 1000 to fill and three lines of 400
    // without spacing, the sum stops at 800, and the area gets 800 and not 1000.
    for (const TextParagraph& paragraph : GetParagraphs()) {
      for (size_t l = 0; l < paragraph.lines.size() && !cut; ++l) {
        const int64_t before = l == 0 ? paragraph.SpaceBefore() : 0;
        if (sum + before + paragraph.lines[l].height > most) {
          cut = true;
          // A table keeps the rows, and the lines of a row, that fit.
          const int64_t part = TablePartWithin(paragraph.lines[l], most - sum - before, 0);
          if (part > 0) sum += before + part;
        } else {
          sum += before + paragraph.lines[l].height;
        }
      }
      if (cut) break;
      sum += paragraph.format.space_after;
    }
    height = static_cast<int>(std::min<int64_t>(sum, most));
    if (height <= GetTextHeight()) return 1;
  }
  return SetTextHeight(height);
}

int CPdfPageArea::MostTextHeight() const {
  const CPdfPage* page = document_ != nullptr ? document_->GetPage(GetPageNumber()) : nullptr;
  if (page == nullptr) return kMaxLayoutTwips;
  const int limit = (page->media_box.top - page->media_box.bottom) * 2 / 5;
  // The insets, the part of the height that text cannot use, are taken off: a footer with its
  // bottom at 720 and insets of 100 under a limit of 6336 can hold 5516 of text.
  const int64_t insets = int64_t{GetHeight()} - GetTextHeight();
  const int64_t most = IsHeader() ? int64_t{rect_.top} - limit - insets : int64_t{limit} - rect_.bottom - insets;
  return static_cast<int>(std::clamp<int64_t>(most, 0, kMaxLayoutTwips));
}

// An operation passed in must call the CPdfTextArea version by its qualified name, for the
// override would enter Propagate again without end. The other pages get the operation even if this
// area's relayout fails; the result alone tells of that.
int CPdfPageArea::Propagate(const std::function<int(CPdfPageArea&)>& operation) {
  if (document_ == nullptr) return 0;
  // The area may be reached without its page, through the table it shows.
  ContentChanged();
  const int result = operation(*this);
  if (!result) return 0;
  const int relaid = Relayout();
  if (CPdfSection* section = document_->FindSection(GetPageNumber())) section->CopyToSectionPages(*this, operation);
  return relaid;
}

int CPdfPageArea::AddText(const PdfText& text) {
  int result = 0;
  Propagate([&](CPdfPageArea& area) {
    const int added = area.CPdfTextArea::AddText(text);
    // The lambda also runs for the other pages, whose results must not replace this area's.
    if (&area == this) result = added;
    return 1;
  });
  return result;
}

int CPdfPageArea::NewLine() {
  // The comma drops what the base call returns and reports success, so that the relayout goes
  // ahead.
  return Propagate([](CPdfPageArea& area) { return area.CPdfTextArea::NewLine(), 1; });
}

int CPdfPageArea::InsertPageField(PageField field) {
  return Propagate([field](CPdfPageArea& area) { return area.CPdfTextArea::InsertPageField(field); });
}

int CPdfPageArea::SetAlignment(Alignment alignment) {
  return Propagate([alignment](CPdfPageArea& area) { return area.CPdfTextArea::SetAlignment(alignment); });
}

int CPdfPageArea::SetIndents(int left, int right, int first_line) {
  return Propagate([=](CPdfPageArea& area) { return area.CPdfTextArea::SetIndents(left, right, first_line); });
}

int CPdfPageArea::AddTabStop(TabKind kind, int position) {
  return Propagate([=](CPdfPageArea& area) { return area.CPdfTextArea::AddTabStop(kind, position); });
}

int CPdfPageArea::RemoveTabStop(TabKind kind, int position) {
  return Propagate([=](CPdfPageArea& area) { return area.CPdfTextArea::RemoveTabStop(kind, position); });
}

int CPdfPageArea::SetTextColor(float red, float green, float blue) {
  return Propagate([=](CPdfPageArea& area) { return area.CPdfTextArea::SetTextColor(red, green, blue); });
}

}  // namespace vexo::pdf
