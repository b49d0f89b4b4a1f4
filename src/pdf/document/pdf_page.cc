#include "pdf/document/pdf_page.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/task_pool.h"
#include "pdf/document/page_area.h"
#include "pdf/document/pdf_document.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/writer/page_writer.h"

namespace vexo::pdf {

namespace {

// A header or footer begins one empty line high; under a font that sets
// nothing that line takes no room.
int64_t EmptyLineHeight(const CPdfDocument& document) {
  return document.FontSetsNothing() ? 0 : std::max<int64_t>(0, document.GetLineHeight());
}

}  // namespace

const std::vector<PaperFormat>& PaperFormats() {
  static const std::vector<PaperFormat> formats = {
      {1, 12240, 15840},  {5, 12240, 20160}, {4, 24480, 15840}, {3, 15840, 24480}, {6, 7920, 12240},
      {7, 10440, 15120},  {8, 16837, 23811}, {9, 11905, 16837}, {11, 8390, 11905}, {12, 14173, 20069},
      {13, 10318, 14570}, {20, 6480, 13680}, {27, 6236, 12472}, {28, 9184, 12982}, {37, 5580, 10800},
  };
  return formats;
}

const PaperFormat* FindPaperFormat(int code) {
  for (const PaperFormat& format : PaperFormats()) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

ColumnLayout ComputeColumns(int width, int count, int gap) {
  if (count <= 0) count = 1;
  const int minimum = MillimetresToTwips(30);
  // Each column is a text area of its own on every page of the section.
  count = std::min(count, kMaxColumns);
  // In 64 bits: a count from the markup times a gap passes the range of int.
  const int64_t even = (int64_t{width} - int64_t{count - 1} * gap) / count;
  ColumnLayout layout{count, gap, static_cast<int>(std::clamp<int64_t>(even, INT_MIN, INT_MAX))};
  if (layout.width >= minimum) return layout;
  layout.width = minimum;
  if (minimum >= width) return {1, 0, width};
  // The fewest further columns that reach the width; no more than were
  // asked for, since the even width fell below the minimum.
  const int64_t step = int64_t{gap} + minimum;
  if (step <= 0) return {1, 0, width};
  const int64_t k = std::max<int64_t>(1, (width - minimum + step - 1) / step);
  const int64_t x = minimum + k * step;
  layout.count = static_cast<int>(k + 1);
  if (x == width) return layout;
  layout.gap = static_cast<int>((width - (k + 1) * minimum) / k);
  if (layout.gap < MillimetresToTwips(5)) {
    layout.count = static_cast<int>(k);
    if (k >= 2) {
      layout.gap = static_cast<int>((width - k * minimum) / (k - 1));
    } else {
      return {1, 0, width};
    }
  }
  return layout;
}

CPdfSection CPdfSection::CopyForNextSection() const {
  CPdfSection copy = *this;
  copy.first_page = last_page + 1;
  copy.last_page = -1;
  copy.propagation_enabled = 1;
  copy.header_from_before = true;
  copy.footer_from_before = true;
  return copy;
}

void CPdfSection::CopyToSectionPages(const CPdfPageArea& source, const std::function<int(CPdfPageArea&)>& operation) {
  if (document == nullptr || !propagation_enabled) return;
  propagation_enabled = 0;
  const int last = last_page == -1 ? document->GetPageCount() : last_page;
  CPdfPage::SharedResults results;
  for (int n = first_page; n <= last; ++n) {
    if (CPdfPage* page = document->GetPage(n)) page->TakeOperation(source, operation, results);
  }
  propagation_enabled = 1;
}

bool CPdfSection::ContainsPage(int number) const {
  return document != nullptr && first_page > 0 && number >= first_page && (last_page >= number || last_page == -1);
}

const CPdfPage* CPdfSection::GetTemplatePage() const { return document ? document->GetPage(first_page) : nullptr; }

CPdfPage::CPdfPage(CPdfDocument* document, int width, int height, int number, int rotation)
    : document(document), page_index(number - 1), rotation(rotation), media_box{0, height, 0, width} {
  const CPdfSection* section = Section();
  if (section == nullptr) {
    body_area = std::make_unique<CPdfTextArea>(document, number, 0, height, 0, width);
    return;
  }
  const CPdfPage* first = section->GetTemplatePage();
  // The first page of a new section shows the header and footer of the
  // page before it while the section has none of its own.
  const CPdfPage* before =
      section->first_page == number && document != nullptr ? document->GetPage(number - 1) : nullptr;
  for (const PageAreaSlot slot : {PageAreaSlot::kHeader, PageAreaSlot::kFooter}) {
    const bool from_before = slot == PageAreaSlot::kHeader ? section->header_from_before : section->footer_from_before;
    const CPdfPage* from = first != nullptr && first->ShownArea(slot) != nullptr ? first
                           : from_before                                         ? before
                                                                                 : nullptr;
    if (from != nullptr && from->ShownArea(slot) != nullptr) TakeArea(slot, *from);
  }
  // The first page of a section of another format shows the header and
  // footer of the section before it where they stand on its own page.
  MovedAreas moved;
  PlaceAreas(*section, moved);
  const PdfBox body = GetBodyRect();
  body_area = std::make_unique<CPdfTextArea>(document, number, body.left, body.top, body.bottom, body.right);
  LayoutColumns(body, true);
}

const CPdfPageArea* CPdfPage::ShownArea(PageAreaSlot slot) const {
  const auto index = static_cast<size_t>(slot);
  const CPdfPageArea* own = Own(slot);
  return own != nullptr ? own : shared_[index].get();
}

void CPdfPage::TakeArea(PageAreaSlot slot, const CPdfPage& from) {
  const auto index = static_cast<size_t>(slot);
  if (from.shared_[index] != nullptr) {
    shared_[index] = from.shared_[index];
    return;
  }
  CPdfPageArea::Taken taken = from.ShownArea(slot)->TakeForPage();
  shared_[index] = std::move(taken.shared);
  if (CPdfPageArea* own = SetOwn(slot, std::move(taken.own))) own->SetPageNumber(GetNumber());
}

CPdfPageArea* CPdfPage::MakeOwnArea(PageAreaSlot slot) {
  const auto index = static_cast<size_t>(slot);
  if (CPdfPageArea* own = Own(slot)) {
    own->ForgetSharedCopy();
    return own;
  }
  if (shared_[index] == nullptr) return nullptr;
  // Beyond the bound the page lets the shared copy go and is given a new
  // area, as a page that took none.
  CPdfPageArea* own = SetOwn(slot, shared_[index]->CopyForPage());
  shared_[index] = nullptr;
  if (own != nullptr) own->SetPageNumber(GetNumber());
  return own;
}

void CPdfPage::TakeOperation(const CPdfPageArea& source, const std::function<int(CPdfPageArea&)>& operation,
                             SharedResults& results) {
  const PageAreaSlot slot = source.IsHeader() ? PageAreaSlot::kHeader : PageAreaSlot::kFooter;
  const auto index = static_cast<size_t>(slot);
  const std::shared_ptr<const CPdfPageArea> before = Own(slot) == nullptr ? shared_[index] : nullptr;
  if (before != nullptr) {
    if (const auto done = results.find(before.get()); done != results.end()) {
      // Another page changed the same copy: this one shows the result, and
      // its body makes room for it as it would for a change of its own.
      shared_[index] = done->second.second;
      const PdfBox was = before->GetRect();
      const PdfBox now = shared_[index]->GetRect();
      if (was.top != now.top || was.bottom != now.bottom) {
        const CPdfSection* section = Section();
        if (Relayout() && section != nullptr) document->FlowPages(section->first_page);
      }
      return;
    }
  }
  CPdfPageArea* other = slot == PageAreaSlot::kHeader ? GetHeaderArea() : GetFooterArea();
  if (other == nullptr || other == &source) return;
  operation(*other);
  other->Relayout();
  if (before == nullptr || Own(slot) != other || other->HoldsBoundObjects()) return;
  // The changed copy is shared again, with the pages that showed the same one.
  std::unique_ptr<CPdfPageArea> own = TakeOwn(slot);
  own->SetPageNumber(0);
  own->ForgetSharedCopy();
  shared_[index] = std::shared_ptr<const CPdfPageArea>(std::move(own));
  results.emplace(before.get(), std::make_pair(before, shared_[index]));
}

CPdfPage::~CPdfPage() = default;

const CPdfPage::Extras CPdfPage::kNoExtras{};
const std::string CPdfPage::kNoText;

void CPdfPage::Hold(std::string HeldContent::*part, std::string text) {
  if (held_ == nullptr && text.empty()) return;
  if (held_ == nullptr) held_ = std::make_unique<HeldContent>();
  (*held_).*part = std::move(text);
  if (held_->body_ahead.empty() && held_->compressed_tail.empty()) held_.reset();
}

CPdfPage::Extras& CPdfPage::Kept() {
  if (extras_ == nullptr) extras_ = std::make_unique<Extras>();
  return *extras_;
}

CPdfPageArea* CPdfPage::SetOwn(PageAreaSlot slot, std::unique_ptr<CPdfPageArea> area) {
  if (area == nullptr && extras_ == nullptr) return nullptr;
  std::unique_ptr<CPdfPageArea>& own = Kept().own_areas[static_cast<size_t>(slot)];
  own = std::move(area);
  return own.get();
}

std::unique_ptr<CPdfPageArea> CPdfPage::TakeOwn(PageAreaSlot slot) {
  if (extras_ == nullptr) return nullptr;
  return std::move(extras_->own_areas[static_cast<size_t>(slot)]);
}

void CPdfPage::RenumberPage(int number) {
  page_index = number - 1;
  if (CPdfPageArea* own = OwnHeader()) own->SetPageNumber(number);
  if (CPdfPageArea* own = OwnFooter()) own->SetPageNumber(number);
  if (body_area) body_area->SetPageNumber(number);
  for (const auto& column : Seen().columns) column->SetPageNumber(number);
}

CPdfSection* CPdfPage::Section() const { return document ? document->FindSection(page_index + 1) : nullptr; }

PdfBox CPdfPage::GetBodyRect() const {
  const CPdfSection* section = Section();
  if (section == nullptr) return media_box;
  PdfBox body{HoldTwips(int64_t{media_box.left} + section->left_margin),
              HoldTwips(int64_t{media_box.top} - section->top_margin),
              HoldTwips(int64_t{media_box.bottom} + section->bottom_margin),
              HoldTwips(int64_t{media_box.right} - section->right_margin)};
  if (const CPdfPageArea* header = ShownHeader()) body.top = std::min(body.top, header->GetRect().bottom);
  if (const CPdfPageArea* footer = ShownFooter()) body.bottom = std::max(body.bottom, footer->GetRect().top);
  return body;
}

std::optional<PdfBox> CPdfPage::GetFilledExtent() const {
  std::optional<PdfBox> extent;
  const auto take = [&extent](const CPdfTextArea* area) {
    if (area == nullptr || area->IsEmpty()) return;
    const PdfBox rect = area->GetRect();
    if (!extent) {
      extent = rect;
      return;
    }
    extent->left = std::min(extent->left, rect.left);
    extent->top = std::max(extent->top, rect.top);
    extent->bottom = std::min(extent->bottom, rect.bottom);
    extent->right = std::max(extent->right, rect.right);
  };
  take(ShownHeader());
  take(ShownFooter());
  take(body_area.get());
  for (const auto& column : Seen().columns) take(column.get());
  return extent;
}

void CPdfPage::SetBoxesFromSection(const CPdfSection& section) {
  const auto [width, height] = document != nullptr ? document->PaperOf(GetNumber(), section)
                                                   : std::pair{section.PageWidth(), section.PageHeight()};
  media_box = {0, height, 0, width};
}

PdfBox CPdfPage::AreaRectFor(PageAreaSlot slot, const CPdfSection& section, const PdfBox& now) const {
  const int64_t height = std::max<int64_t>(0, int64_t{now.top} - now.bottom);
  const int limit = (media_box.top - media_box.bottom) * 2 / 5;
  const int right = HoldTwips(int64_t{GetWidth()} - section.right_margin);
  if (slot == PageAreaSlot::kHeader) {
    const int top = HoldTwips(int64_t{media_box.top} - media_box.bottom - section.header_distance);
    return {section.left_margin, top, std::max(HoldTwips(top - height), std::min(top, limit)), right};
  }
  const int bottom = section.footer_distance;
  return {section.left_margin, std::min(HoldTwips(bottom + height), std::max(bottom, limit)), bottom, right};
}

int CPdfPage::FitSectionPages(CPdfSection& section) {
  if (document == nullptr) return 0;
  const int last = section.last_page == -1 ? document->GetPageCount() : section.last_page;
  // The pages of a layer's section may lie on pages of several papers: an
  // area is moved once for each.
  std::map<std::pair<int, int>, MovedAreas> moved;
  int done = 1;
  for (int number = section.first_page; number <= last; ++number) {
    CPdfPage* page = document->GetPage(number);
    if (page != nullptr && !page->FitToSection(section, moved[document->PaperOf(number, section)])) done = 0;
  }
  return done;
}

int CPdfPage::FitSection() {
  CPdfSection* section = Section();
  return section != nullptr ? FitSectionPages(*section) : 0;
}

int CPdfPage::FollowPaper() {
  // A page of no section has no paper of its own to take.
  CPdfSection* section = Section();
  if (section == nullptr || document == nullptr) return 1;
  const auto [width, height] = document->PaperOf(GetNumber(), *section);
  if (media_box.left == 0 && media_box.bottom == 0 && media_box.right == width && media_box.top == height) return 1;
  MovedAreas moved;
  return FitToSection(*section, moved);
}

int CPdfPage::FitToSection(const CPdfSection& section, MovedAreas& moved) {
  SetBoxesFromSection(section);
  PlaceAreas(section, moved);
  return Relayout();
}

bool CPdfPage::PlaceAreas(const CPdfSection& section, MovedAreas& moved) {
  bool any = false;
  for (const PageAreaSlot slot : {PageAreaSlot::kHeader, PageAreaSlot::kFooter}) {
    const auto index = static_cast<size_t>(slot);
    if (CPdfPageArea* own = Own(slot)) {
      const PdfBox was = own->GetRect();
      const PdfBox rect = AreaRectFor(slot, section, was);
      if (rect.left == was.left && rect.top == was.top && rect.bottom == was.bottom && rect.right == was.right)
        continue;
      any = true;
      // Pages made later take the moved area, not a copy handed out before.
      own->ForgetSharedCopy();
      own->SetRect(rect.left, rect.top, rect.bottom, rect.right);
      own->ForgetSharedCopy();
      continue;
    }
    const std::shared_ptr<const CPdfPageArea> before = shared_[index];
    if (before == nullptr) continue;
    auto& entry = moved[before.get()];
    if (entry.second == nullptr) {
      const PdfBox was = before->GetRect();
      const PdfBox rect = AreaRectFor(slot, section, was);
      if (rect.left == was.left && rect.top == was.top && rect.bottom == was.bottom && rect.right == was.right) {
        entry = {before, before};
      } else {
        std::unique_ptr<CPdfPageArea> copy = before->Clone();
        copy->SetRect(rect.left, rect.top, rect.bottom, rect.right);
        // The one that was shared stays alive while it is a key.
        entry = {before, std::shared_ptr<const CPdfPageArea>(std::move(copy))};
      }
    }
    any = any || entry.second != before;
    shared_[index] = entry.second;
  }
  return any;
}

void CPdfPage::LayoutColumns(const PdfBox& body, bool rebuild) {
  const CPdfSection* section = Section();
  const ColumnLayout layout = section
                                  ? ComputeColumns(body.right - body.left, section->column_count, section->column_gap)
                                  : ColumnLayout{1, 0, body.right - body.left};
  rebuild = rebuild || layout.count != column_count;
  column_count = static_cast<int16_t>(layout.count), column_gap = layout.gap;
  body_area->SetRect(body.left, body.top, body.bottom, HoldTwips(int64_t{body.left} + layout.width));
  if (rebuild && HasExtras()) {
    // Content of columns that go away returns to the first one.
    std::vector<std::unique_ptr<CPdfTextArea>>& columns = Kept().columns;
    for (auto& column : columns) {
      // The tables that a column shows go with its content, so that none
      // keeps the column that goes away as its host.
      for (const TextParagraph& paragraph : column->GetParagraphs()) {
        for (const TextLine& line : paragraph.lines) {
          for (const TextRun& run : line.runs) {
            if (run.object_id < 0 || run.band || column->GetDocument() == nullptr) continue;
            CPdfTable* table = column->GetDocument()->FindTable(run.object_id);
            if (table != nullptr && table->GetHostArea() == column.get()) table->SetHostArea(body_area.get());
          }
        }
      }
      column->MoveAllContent(*body_area);
    }
    columns.clear();
  }
  if (rebuild) body_area->SetNext(nullptr);
  if (layout.count <= 1) columns_below = 0;
  // The later columns begin below what the first holds so far, and never
  // below the body's bottom.
  const int top = static_cast<int>(std::clamp<int64_t>(int64_t{body.top} - columns_below, body.bottom, body.top));
  CPdfTextArea* previous = body_area.get();
  for (int i = 1; i < layout.count; ++i) {
    const int left = HoldTwips(int64_t{previous->GetRect().right} + layout.gap);
    if (rebuild) {
      auto column = std::make_unique<CPdfTextArea>(document, page_index + 1, left, top, body.bottom,
                                                   HoldTwips(int64_t{left} + layout.width));
      column->CopyFormatFrom(*body_area);
      column->SetPrevious(previous);
      previous->SetNext(column.get());
      Kept().columns.push_back(std::move(column));
    } else {
      Seen().columns[i - 1]->SetRect(left, top, body.bottom, HoldTwips(int64_t{left} + layout.width));
    }
    previous = Seen().columns[i - 1].get();
    previous->SetBegunLow(top != body.top);
  }
}

int CPdfPage::Relayout() {
  const CPdfSection* section = Section();
  if (section != nullptr && body_released) return 1;
  if (section == nullptr || body_area == nullptr) return 0;
  LayoutColumns(GetBodyRect(), false);
  return 1;
}

void CPdfPage::ReleaseBodyArea() {
  if (!body_written_ahead || !Seen().columns.empty()) return;
  body_area.reset();
  body_released = true;
}

int CPdfPage::SetEditArea(EditArea area) {
  if (area == EditArea::kHeader) BeginOwnArea(PageAreaSlot::kHeader);
  if (area == EditArea::kFooter) BeginOwnArea(PageAreaSlot::kFooter);
  edit_area = area;
  return 1;
}

void CPdfPage::BeginOwnArea(PageAreaSlot slot) {
  CPdfSection* section = Section();
  if (section == nullptr || document == nullptr) return;
  bool& from_before = slot == PageAreaSlot::kHeader ? section->header_from_before : section->footer_from_before;
  if (!from_before) return;
  from_before = false;
  const auto index = static_cast<size_t>(slot);
  const int last = section->last_page == -1 ? document->GetPageCount() : section->last_page;
  bool changed = false;
  for (int number = section->first_page; number <= last; ++number) {
    CPdfPage* page = document->GetPage(number);
    if (page == nullptr || page->ShownArea(slot) == nullptr) continue;
    page->SetOwn(slot, nullptr);
    page->shared_[index].reset();
    page->Relayout();
    changed = true;
  }
  if (changed) document->FlowPages(section->first_page);
}

CPdfPageArea* CPdfPage::GetHeaderArea() {
  BeginOwnArea(PageAreaSlot::kHeader);
  if (CPdfPageArea* own = MakeOwnArea(PageAreaSlot::kHeader)) return own;
  const CPdfSection* section = Section();
  if (section == nullptr || body_area == nullptr || document == nullptr) return nullptr;
  const int top = HoldTwips(int64_t{media_box.top} - media_box.bottom - section->header_distance);
  int bottom = HoldTwips(top - EmptyLineHeight(*document));
  bottom = std::max(bottom, std::min(top, body_area->GetRect().top));
  CPdfPageArea* header =
      SetOwn(PageAreaSlot::kHeader,
             std::make_unique<CPdfPageArea>(PageAreaFlag::kHeader, document, section->left_margin, top, bottom,
                                            HoldTwips(int64_t{GetWidth()} - section->right_margin), page_index + 1));
  if (!Relayout()) return nullptr;
  document->FlowPages(section->first_page);
  return header;
}

CPdfPageArea* CPdfPage::GetFooterArea() {
  BeginOwnArea(PageAreaSlot::kFooter);
  if (CPdfPageArea* own = MakeOwnArea(PageAreaSlot::kFooter)) return own;
  const CPdfSection* section = Section();
  if (section == nullptr || body_area == nullptr || document == nullptr) return nullptr;
  const int bottom = section->footer_distance;
  const int top = HoldTwips(bottom + EmptyLineHeight(*document));
  CPdfPageArea* footer =
      SetOwn(PageAreaSlot::kFooter,
             std::make_unique<CPdfPageArea>(PageAreaFlag::kFooter, document, section->left_margin, top, bottom,
                                            HoldTwips(int64_t{GetWidth()} - section->right_margin), page_index + 1));
  if (!Relayout()) return nullptr;
  document->FlowPages(section->first_page);
  return footer;
}

CPdfTextArea* CPdfPage::GetEditTarget() {
  switch (edit_area) {
    case EditArea::kBody:
      return body_area.get();
    case EditArea::kHeader:
      return GetHeaderArea();
    case EditArea::kFooter:
      return GetFooterArea();
  }
  return nullptr;
}

CPdfTextArea* CPdfPage::LastColumnArea() {
  if (document == nullptr || !document->IsFlowEnabled()) return nullptr;
  CPdfTextArea* area = body_area.get();
  while (area != nullptr && area->GetNext() != nullptr) {
    if (!area->FlowInto(*area->GetNext(), 1, -1)) return area;
    area = area->GetNext();
  }
  return area;
}

int CPdfPage::WriteArea(PageAreaSlot slot) {
  const auto index = static_cast<size_t>(slot);
  CPdfPageArea* own = Own(slot);
  if (own != nullptr) return own->ResolveFields() && own->Write() ? 1 : 0;
  if (shared_[index] == nullptr) return 1;
  // The page's fields take its own numbers in a copy that lives only while
  // it is written.
  const std::unique_ptr<CPdfPageArea> copy = shared_[index]->CloneForWriting();
  copy->SetPageNumber(GetNumber());
  return copy->ResolveFields() && copy->Write() ? 1 : 0;
}

int CPdfPage::KeepBodyAhead(size_t start, const std::vector<int>& fonts_before, CTaskPool* deflater) {
  // Deflated in one piece, the body and its blocks keep their lengths in four bytes.
  if (start > content.size() || content.size() - start > kMostDeflatedAtOnce) return 0;
  // A page that held nothing before its body gives its content over whole.
  std::string body = start == 0 ? std::move(content) : content.substr(start);
  std::vector<int> named_fonts;
  for (const int font : fonts) {
    const CPdfFont* named = document != nullptr ? document->GetFont(font) : nullptr;
    if (named != nullptr && body.find(named->GetResourceName()) != std::string::npos) named_fonts.push_back(font);
  }
  std::vector<int> shown_fonts;
  for (const int font : fonts) {
    if (std::find(fonts_before.begin(), fonts_before.end(), font) == fonts_before.end()) shown_fonts.push_back(font);
  }
  // Without a document the page names no font of one.
  body_ahead_named = document != nullptr ? document->ShareFontList(named_fonts) : -1;
  body_ahead_fonts = document != nullptr ? document->ShareFontList(shown_fonts) : -1;
  body_ahead_length = static_cast<uint32_t>(body.size());
  content.resize(start);
  content.shrink_to_fit();
  fonts = fonts_before;
  body_written_ahead = true;
  if (deflater == nullptr) {
    DeflateBodyAhead(body);
    return body_ahead_lost ? 0 : 1;
  }
  // A body waiting for a thread is held whole: few may wait.
  constexpr size_t kMostBodiesWaiting = 16;
  deflater->SubmitOrRun(
      [this, text = std::move(body)]() mutable {
        try {
          DeflateBodyAhead(text);
        } catch (...) {
          body_ahead_lost = true;
          // Its turn passes, so that the bodies behind it are written.
          if (body_object.IsSet() && document != nullptr) {
            PdfWriterContext& context = document->GetWriterContext();
            const std::lock_guard lock(context.spill_lock);
            WriteBodiesInTurn(context, this, nullptr, false);
          }
        }
      },
      kMostBodiesWaiting);
  return 1;
}

void CPdfPage::DeflateBodyAhead(std::string& text) {
  // Deflated once, at the file's level: a compressed file joins these blocks
  // to the header and footer as they stand.
  std::string packed;
  body_ahead_lost = !AppendDeflatePiece(text, false, packed);
  body_ahead_check = static_cast<uint32_t>(
      adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  std::string().swap(text);
  if (document == nullptr) {
    packed.shrink_to_fit();
    SetBodyAhead(std::move(packed));
    return;
  }
  PdfWriterContext& context = document->GetWriterContext();
  const std::lock_guard lock(context.spill_lock);
  // A body numbered for the output file begun ahead goes in at its turn,
  // and stands where the file keeps it.
  if (body_object.IsSet() && context.body_file != nullptr) {
    WriteBodiesInTurn(context, this, body_ahead_lost ? nullptr : std::make_unique<std::string>(std::move(packed)),
                      false);
    return;
  }
  if (body_ahead_lost) {
    packed.shrink_to_fit();
    SetBodyAhead(std::move(packed));
    return;
  }
  // The blocks wait on disk: a long document keeps only their place.
  KeepBodyApart(context, *this, std::move(packed));
}

bool CPdfPage::LoadSpilledBody() {
  if (!body_ahead_spilled) return true;
  if (document == nullptr) return false;
  std::string blocks;
  blocks.reserve(static_cast<size_t>(body_spill_size));
  if (!ReadSpilledBlocks(document->GetWriterContext(), *this, blocks)) return false;
  SetBodyAhead(std::move(blocks));
  body_ahead_spilled = false;
  body_in_file = false;
  return true;
}

int CPdfPage::WriteAreas() {
  if (areas_written) return 1;
  if (!WriteArea(PageAreaSlot::kHeader) || !WriteArea(PageAreaSlot::kFooter)) return 0;
  if (body_written_ahead) {
    // The body follows its header and footer, as if written behind them: in
    // a compressed file it stays deflated until the page is compressed.
    body_written_ahead = false;
    if (body_ahead_lost) return 0;
    if (document != nullptr && document->GetWriterContext().compression) {
      // What deflates no more than a body does is no page's header.
      if (content.size() > kMostDeflatedAtOnce) return 0;
      body_ahead_at = static_cast<uint32_t>(content.size());
      body_ahead_placed = true;
    } else {
      const bool inflated = LoadSpilledBody() && AppendInflatedPiece(BodyAhead(), body_ahead_length, content);
      SetBodyAhead({});
      body_ahead_named = -1;
      if (!inflated) return 0;
    }
    if (document != nullptr) {
      for (const int font : document->SharedFontList(body_ahead_fonts)) {
        if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
      }
    }
    body_ahead_fonts = -1;
    if (body_ahead_failed) return 0;
  } else if (body_area != nullptr && (!body_area->ResolveFields() || !body_area->Write())) {
    return 0;
  }
  for (const auto& column : Seen().columns) {
    if (!column->ResolveFields() || !column->Write()) return 0;
  }
  areas_written = true;
  return 1;
}

int CPdfPage::SetPaperSize(int code, int width, int height) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  if (const PaperFormat* format = code > 0 ? FindPaperFormat(code) : nullptr) {
    width = RoundUnits(format->width);
    height = RoundUnits(format->height);
  }
  section->SetPaperSize(width, height);
  return FitSectionPages(*section);
}

int CPdfPage::SetOrientation(int code) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  section->orientation = code;
  return FitSectionPages(*section);
}

int CPdfPage::SetMargins(int left, int right, int top, int bottom) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  if (left >= 0) section->left_margin = HoldTwips(left);
  if (right >= 0) section->right_margin = HoldTwips(right);
  if (top >= 0) section->top_margin = HoldTwips(top);
  if (bottom >= 0) section->bottom_margin = HoldTwips(bottom);
  return Relayout();
}

int CPdfPage::SetHeaderDistance(int distance) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  section->header_distance = HoldTwips(distance);
  return Relayout();
}

int CPdfPage::SetFooterDistance(int distance) {
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  section->footer_distance = HoldTwips(distance);
  return Relayout();
}

int CPdfPage::SetColumns(int count, int gap) {
  if (count == column_count && gap == column_gap) return 1;
  CPdfSection* section = Section();
  if (section == nullptr) return 0;
  section->column_count = count <= 0 ? 1 : count;
  section->column_gap = gap;
  if (body_area == nullptr) return 0;
  // Columns set after text or a table on this page begin below it, as the
  // first column holds it once narrowed. A body that holds more than its
  // page, as one whose text flows on later does, is set in columns from
  // its top.
  columns_below = 0;
  LayoutColumns(GetBodyRect(), true);
  const int64_t held = body_area->GetContentHeight();
  if (column_count > 1 && !body_area->IsEmpty() && held < body_area->GetTextHeight()) {
    columns_below = static_cast<int>(std::max<int64_t>(0, held));
    LayoutColumns(GetBodyRect(), false);
  }
  if (column_count > 1 && columns_below == 0) NarrowTablesToColumns();
  return 1;
}

void CPdfPage::NarrowTablesToColumns() {
  if (document == nullptr) return;
  // Each table with the width that the area holding it has for it.
  std::vector<TableRoom> tables;
  const auto collect = [&](const CPdfTextArea& area) {
    for (CPdfTable* table : TablesHeldBy(area, *document)) {
      tables.push_back({table, -1, int64_t{area.GetRect().right} - table->GetLeft()});
    }
  };
  collect(*body_area);
  for (const auto& column : Seen().columns) collect(*column);
  NarrowTables(std::move(tables));
}

}  // namespace vexo::pdf
