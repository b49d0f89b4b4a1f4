// Reading ahead: pages flowed and written while the markup is still read.
//
// The save flows the pages one after the other: a page keeps what fits and
// hands the rest to the next. Where that cut lies depends only on the content
// up to it and on the paragraphs before it, so the last page can be cut as
// soon as the content behind the cut is complete: when a table that the
// caller can still add to stands behind it. Later content then goes on the
// new last page, where the save would have moved it.
//
// A flowed page whose tables are all closed and end on flowed pages is final:
// its body is written into its content at once and kept deflated, its text
// and the tables that end on it are let go. Its header and footer wait for
// the save, which knows the page count, and the body follows them there.
// When the caller has told the file that the save will build, the body goes
// into that file at once, as a content stream of its own that the page's
// list of contents names between its header and footer and what follows.
#include <algorithm>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/parallel_for.h"
#include "foundation/task_pool.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/writer/page_writer.h"
#include "platform/os/replace_file.h"

namespace vexo::pdf {

namespace {

// The index of the paragraph whose line passes the text height; the count
// of paragraphs when all fit. The sum is the one that the flow makes.
size_t OverflowingParagraph(const CPdfTextArea& area) {
  const auto& paragraphs = area.GetParagraphs();
  const int64_t limit = area.GetTextHeight();
  int64_t height = 0;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    height += paragraphs[p].SpaceBefore();
    for (const TextLine& line : paragraphs[p].lines) {
      height += line.height;
      if (height > limit) return p;
    }
    height += paragraphs[p].format.space_after;
  }
  return paragraphs.size();
}

bool ShowsTableFrom(const TextParagraph& paragraph, int first_id) {
  for (const TextLine& line : paragraph.lines) {
    for (const TextRun& run : line.runs) {
      if (run.object_id >= first_id) return true;
    }
  }
  return false;
}

bool HoldsTable(const CPdfTextArea& area, int id) {
  for (const TextParagraph& paragraph : area.GetParagraphs()) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        if (run.object_id == id) return true;
      }
    }
  }
  return false;
}

}  // namespace

int CPdfDocument::FlowAhead(int first_open_table) {
  if (!flow_ahead_ || flow_enabled_ || saved_) return 1;
  if (first_open_table < 0) first_open_table = INT_MAX;
  // The markup adds content at its own pace: one page at a time keeps up.
  const int number = GetPageCount();
  CPdfPage* page = GetPage(number);
  if (page == nullptr || page->GetBodyArea() == nullptr) return 1;
  // The markup fills the current page, whose overflow the last page holds.
  if (GetCurrentPageNumber() != (flowed_ahead_ == 0 ? number : flow_base_page_)) return 1;
  if (CanFlowLastPage(*page->GetBodyArea(), first_open_table) && !FlowLastPage()) return 0;
  return WriteFlowedPages(first_open_table);
}

bool CPdfDocument::CanFlowLastPage(const CPdfTextArea& area, int first_open_table) const {
  const int number = GetPageCount();
  const CPdfPage* page = GetPage(number);
  const CPdfSection* section = FindSection(number);
  // The last page of an open section, one column, nothing marked to break.
  if (page == nullptr || section == nullptr || page->column_count > 1 || section->last_page != -1) return false;
  // Each step looks at this page's content alone: the content behind it may be long.
  if (area.GetContentHeight() <= area.GetTextHeight() || area.HasBreakMark()) return false;
  const auto& paragraphs = area.GetParagraphs();
  const size_t over = OverflowingParagraph(area);
  // The paragraph that passes the page, and the one behind it, are complete.
  if (over + 2 >= paragraphs.size()) return false;
  // A table still open may grow, and its line with it: the cut lies before
  // it. Such a table stands on the last page, as no cut passed it.
  for (size_t p = 0; p <= over; ++p) {
    if (ShowsTableFrom(paragraphs[p], first_open_table)) return false;
  }
  return true;
}

int CPdfDocument::FlowLastPage() {
  const int number = GetPageCount();
  CPdfPage* page = GetPage(number);
  CPdfSection* section = FindSection(number);
  CPdfTextArea* area = page->GetBodyArea();
  // As the save's flow does it: the page is made with the flow off, filled with it on.
  const int current = GetCurrentPageNumber();
  CPdfPage* target = CreatePage(number + 1, section, 0);
  if (target == nullptr || target->GetBodyArea() == nullptr) return 0;
  // What the markup draws on its current page stays there.
  SelectContentPage(*context_, current);
  if (flowed_ahead_ == 0) flow_base_page_ = current;
  CPdfTextArea* body = target->GetBodyArea();
  flow_enabled_ = 1;
  const int flowed = body->CopyFormatFrom(*area) && area->FlowInto(*body, 0, -1);
  flow_enabled_ = 0;
  flowed_ahead_ = number;
  // The newest table grows where its line now stands.
  if (!tables_.empty() && tables_.back() != nullptr) {
    CPdfTable& table = *tables_.back();
    if (table.GetHostArea() == area && !table.HasParts() && HoldsTable(*body, table.GetId())) {
      table.SetHostArea(body);
      table.SetBoxPageNumber(body->GetPageNumber());
    }
  }
  return flowed;
}

bool CPdfDocument::CanWriteAhead(const CPdfPage& page, int first_open_table) const {
  const CPdfTextArea* body = page.GetBodyArea();
  if (body == nullptr || page.areas_written || page.body_written_ahead || !page.Seen().columns.empty()) return false;
  for (const TextParagraph& paragraph : body->GetParagraphs()) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        // The page count is known to the save alone.
        if (run.field == PageField::kPageCount || run.link >= 0 || run.image_index >= 0) return false;
        if (run.AnchoredFrame() != nullptr) return false;
        if (run.object_id < 0) continue;
        if (run.object_id >= first_open_table) return false;
        const CPdfTable* table = FindTable(run.object_id);
        if (table == nullptr) return false;
        // Every part is placed when the first is written: all stand on flowed pages.
        if (table->HasParts() && table->GetPageNumber() + table->GetPartCount() > flowed_ahead_) return false;
      }
    }
  }
  return true;
}

int CPdfDocument::WriteFlowedPages(int first_open_table) {
  while (written_ahead_ < flowed_ahead_) {
    CPdfPage* page = GetPage(written_ahead_ + 1);
    if (page == nullptr || !CanWriteAhead(*page, first_open_table)) break;
    // A body takes about the room of the one before it: made at once, the
    // content is not grown and copied step by step.
    if (const CPdfPage* before = GetPage(written_ahead_); before != nullptr && before->body_written_ahead) {
      page->content.reserve(page->content.size() + before->body_ahead_length + before->body_ahead_length / 8);
    }
    if (!WriteBodyAhead(*page)) return 0;
    ++written_ahead_;
  }
  ReleaseWrittenBodies();
  return 1;
}

int CPdfDocument::WriteBodyAhead(CPdfPage& page) {
  CPdfTextArea* body = page.GetBodyArea();
  const int current = context_->current_page_index;
  const std::vector<int> fonts_before = page.fonts;
  const size_t drawn = page.content.size();
  // The tables whose last part stands here are written with this page.
  std::vector<int> ending;
  for (const TextParagraph& paragraph : body->GetParagraphs()) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        const CPdfTable* table = run.object_id >= 0 ? FindTable(run.object_id) : nullptr;
        if (table != nullptr && run.table_part == table->GetPartCount()) ending.push_back(run.object_id);
      }
    }
  }
  const size_t anchors_before = Seen().anchors_met_ahead.size();
  writing_ahead_ = true;
  const bool written = body->ResolveFields() && body->Write();
  writing_ahead_ = false;
  if (!body_deflater_) body_deflater_ = std::make_unique<CTaskPool>(ParallelWorkerCount() - 1);
  // Numbered in the order let go, so that the file does not depend on the threads.
  if (AheadFile() != nullptr) page.body_object = {context_->next_ahead_number++};
  if (!page.KeepBodyAhead(drawn, fonts_before, body_deflater_.get())) {
    Kept().anchors_met_ahead.Truncate(anchors_before);
    return 0;
  }
  page.body_ahead_failed = !written;
  SelectContentPage(*context_, current + 1);
  body->ReleaseWrittenText();
  // A table is let go once it is written; its cells no longer take memory,
  // and no longer count against the document's bound.
  for (const int id : ending) tables_[static_cast<size_t>(id)].reset();
  return 1;
}

void CPdfDocument::ReleaseWrittenBodies() {
  if (bodies_released_ >= written_ahead_) return;
  while (first_live_table_ < tables_.size() && tables_[first_live_table_] == nullptr) ++first_live_table_;
  // A table that lives reaches the body that hosts it and the pages of its
  // cells. One that stands on the markup's current page reaches that page alone.
  int floor = written_ahead_ + 1;
  for (size_t t = first_live_table_; t < tables_.size(); ++t) {
    const CPdfTable* table = tables_[t].get();
    if (table == nullptr) continue;
    const CPdfTextArea* host = table->GetHostArea();
    for (const int number : {table->GetPageNumber(), host != nullptr ? host->GetPageNumber() : floor}) {
      if (number != flow_base_page_) floor = std::min(floor, number);
    }
  }
  for (; bodies_released_ + 1 < floor; ++bodies_released_) {
    CPdfPage* page = GetPage(bodies_released_ + 1);
    if (page != nullptr && bodies_released_ + 1 != flow_base_page_) page->ReleaseBodyArea();
  }
}

ReplacementFile* CPdfDocument::AheadFile() {
  if (ahead_path_.empty() || !context_->compression || IsEncrypted() || HasPdfFiles()) return nullptr;
  const std::lock_guard lock(context_->spill_lock);
  if (ahead_file_ == nullptr) {
    auto file = std::make_unique<ReplacementFile>(ahead_path_);
    const std::string header = PdfHeader(*context_);
    if (!file->Ok() || !file->Write(header)) {
      // The save makes the file anew and tells what fails.
      ahead_path_.clear();
      return nullptr;
    }
    context_->header_text = header;
    context_->body_file = file.get();
    ahead_file_ = std::move(file);
  }
  return ahead_file_->Ok() ? ahead_file_.get() : nullptr;
}

CPdfTextArea* CPdfDocument::PreparedHost(CPdfTextArea* host) const {
  if (host == nullptr || flowed_ahead_ == 0 || host->GetKind() != AreaKind::kText) return host;
  const int number = host->GetPageNumber();
  const CPdfPage* page = GetPage(number);
  if (page == nullptr || page->GetBodyArea() != host || number > flowed_ahead_) return host;
  const CPdfPage* last = GetPage(flowed_ahead_ + 1);
  return last != nullptr ? last->GetBodyArea() : host;
}

}  // namespace vexo::pdf
