// Set-up, page formats, breaks, document information and output of the PDF
// output, and the rule that picks where content goes.
#include "convert/pdf/pdf_convert_worker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "convert/tag/markup_values.h"
#include "convert/tag/tag_attributes.h"
#include "pdf/document/pdf_color.h"
#include "pdf/document/pdf_page.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_frame.h"

namespace vexo {

namespace {

constexpr double kColourFactor = 0.00392156862745098;  // 1/255

struct InformationKey {
  const char* key;
  pdf::InfoCode code;
};

// The keys of the information tag, in the order in which they are read.
constexpr InformationKey kInformationKeys[] = {
    {"title=", pdf::InfoCode::kTitle},     {"author=", pdf::InfoCode::kAuthor},
    {"subject=", pdf::InfoCode::kSubject}, {"keywords=", pdf::InfoCode::kKeywords},
    {"creator=", pdf::InfoCode::kCreator}, {"created=", pdf::InfoCode::kCreationDate},
    {"moddate=", pdf::InfoCode::kModDate},
};

}  // namespace

bool ToPdfColor(const CColorValue& value, pdf::CPdfColor& color) {
  const auto part = [&value](int i) { return static_cast<float>(value.components[i] * kColourFactor); };
  switch (value.space) {
    case ColorSpace::kNone:
      color = pdf::CPdfColor();
      return true;
    case ColorSpace::kCmyk:
      color.SetCMYK(part(0), part(1), part(2), part(3));
      return true;
    case ColorSpace::kRgb:
      color.SetRGB(part(0), part(1), part(2));
      return true;
  }
  return false;
}

CPdfConvertWorker::CPdfConvertWorker(CPdfConvertAddOn* add_on)
    : CConvertWorkerTo(kTypeCode),
      add_on_(add_on),
      default_code_page_(code_page),
      default_font_name_(font_name),
      default_font_size_(font_size) {
  document_ = registry_.CreateDocument(kDocumentName);
  if (document_ == nullptr) return;
  document_->SetCompression(1);
  // The converter reads nothing back once it has handed out the file.
  document_->SetReleaseTablesOnSave(true);
  document_->SetFontWithSize(default_font_name_.c_str(), static_cast<float>(default_font_size_), DefaultCodePage());
  int width = page_width;
  int height = page_height;
  if (pdf::CPdfSection* section = document_->FindSection(1)) {
    section->left_margin = pdf::RoundUnits(left_margin);
    section->right_margin = pdf::RoundUnits(right_margin);
    section->top_margin = pdf::RoundUnits(top_margin);
    section->bottom_margin = pdf::RoundUnits(bottom_margin);
    section->SetPaperSize(page_width, page_height);
    section->orientation = orientation;
    section->header_distance = header_distance;
    section->footer_distance = footer_distance;
    width = section->paper_width;
    height = section->paper_height;
  }
  document_->SetDefaultCellMargins(inner_margin, inner_margin, inner_margin, inner_margin);
  document_->SetDecimalTab(decimal_tab_position, decimal_character.empty() ? ',' : decimal_character[0]);
  document_->CreatePage(1, width, height, 0);
}

CPdfConvertWorker::~CPdfConvertWorker() = default;

CConvertWorkerTo* CPdfConvertWorker::Duplicate() {
  auto copy = std::make_unique<CPdfConvertWorker>(add_on_);
  return copy.release();
}

int32_t CPdfConvertWorker::DefaultCodePage() const { return ParseInteger(default_code_page_); }

pdf::CPdfDocument* CPdfConvertWorker::ActiveTarget() const {
  return document_ != nullptr ? document_->GetActiveLayer(1) : nullptr;
}

pdf::CPdfPage* CPdfConvertWorker::CurrentPage() const {
  pdf::CPdfDocument* target = ActiveTarget();
  return target != nullptr ? target->GetPage(target->GetTextPageNumber()) : nullptr;
}

int32_t CPdfConvertWorker::GetTargetMode() const {
  if (targets_.empty()) return area_mode_;
  return targets_.back().frame >= 0 ? 3 : 4;
}

void CPdfConvertWorker::PushTarget(TargetRecord record) {
  const size_t count = targets_.size() + 1;
  const TargetRecord* below = targets_.empty() ? nullptr : &targets_.back();
  record.tables_up_to = record.frame < 0 ? count : below != nullptr ? below->tables_up_to : 0;
  record.frames_up_to = record.frame >= 0 ? count : below != nullptr ? below->frames_up_to : 0;
  targets_.push_back(record);
}

size_t CPdfConvertWorker::InnermostTable() const {
  return targets_.empty() || targets_.back().tables_up_to == 0 ? targets_.size() : targets_.back().tables_up_to - 1;
}

size_t CPdfConvertWorker::InnermostFrame() const {
  return targets_.empty() || targets_.back().frames_up_to == 0 ? targets_.size() : targets_.back().frames_up_to - 1;
}

void CPdfConvertWorker::SelectTarget(int32_t mode, int32_t id) {
  switch (mode) {
    case 0:
    case 1:
    case 2:
      area_mode_ = mode;
      // Back on the page, no frame or table is open any more.
      targets_.clear();
      return;
    case 3:
    case 4: {
      // The table that text went into keeps the place where it stood, to go
      // on there once what is opened now is closed.
      if (const size_t table = InnermostTable();
          table < targets_.size() && targets_[table].table.table == current_table_) {
        targets_[table].table.row = current_row_;
        targets_[table].table.column = current_column_;
      }
      TargetRecord record;
      if (mode == 3) {
        record.frame = id;
      } else {
        record.table = {id, current_row_, current_column_};
      }
      PushTarget(record);
      return;
    }
    case -1: {
      const size_t table = InnermostTable();
      if (table == targets_.size()) return;
      targets_.resize(table);
      ResumeTarget();
      return;
    }
    default:
      return;
  }
}

bool CPdfConvertWorker::LeaveFrame() {
  const size_t frame = InnermostFrame();
  if (frame == targets_.size()) return false;
  // Tables still open in the frame end with it.
  for (size_t i = targets_.size(); i-- > frame + 1;) {
    if (pdf::CPdfTable* table = FindTable(targets_[i].table.table)) table->EndTable();
  }
  targets_.resize(frame);
  current_frame_ = -1;
  ResumeTarget();
  return true;
}

void CPdfConvertWorker::ResumeTarget() {
  const size_t frame = InnermostFrame();
  current_frame_ = frame < targets_.size() ? targets_[frame].frame : -1;
  const size_t table = InnermostTable();
  // Once the last open table has ended, it stays the current one: a later
  // table tag still reaches its cells.
  if (table == targets_.size()) return;
  SetCurrentTable(targets_[table].table.table);
  SetCurrentRow(targets_[table].table.row);
  SetCurrentColumn(targets_[table].table.column);
}

bool CPdfConvertWorker::StandsInDeletedCell(const pdf::CPdfTable& table) {
  if (deletions_ == 0) return false;
  // Each step goes one table out and the tables passed take the answer, so
  // that text in deeply nested tables asks each table once between deletes;
  // the bound holds even if the hosts ran in a circle.
  std::vector<const pdf::CPdfTable*> passed;
  bool deleted = false;
  const pdf::CPdfTable* at = &table;
  for (int depth = 0; at != nullptr && depth < 100000; ++depth) {
    if (const auto known = deleted_hosts_.find(at);
        known != deleted_hosts_.end() && known->second.first == deletions_) {
      deleted = known->second.second;
      break;
    }
    passed.push_back(at);
    const auto* cell = dynamic_cast<const pdf::CPdfTableCell*>(at->GetHostArea());
    if (cell == nullptr) break;
    if (cell->IsRetired()) {
      deleted = true;
      break;
    }
    at = cell->GetOwnerTable();
  }
  for (const pdf::CPdfTable* each : passed) deleted_hosts_[each] = {deletions_, deleted};
  return deleted;
}

pdf::CPdfTextArea* CPdfConvertWorker::GetTextTarget() {
  pdf::CPdfDocument* target = ActiveTarget();
  pdf::CPdfPage* page = CurrentPage();
  if (target == nullptr || page == nullptr) return nullptr;
  switch (GetTargetMode()) {
    case 0:
    case 1:
    case 2:
      return page->GetEditTarget();
    case 3:
      return current_frame_ < 0 ? nullptr : target->FindFrame(current_frame_);
    case 4: {
      pdf::CPdfTable* table = FindTable(current_table_);
      // A table that is gone, or whose cells there are deleted, holds no
      // text: it goes on where the table stands. So does the text of a table
      // in a cell that was deleted, which is not written.
      if (table == nullptr || StandsInDeletedCell(*table)) return page->GetEditTarget();
      const int32_t row = RowIndexIn(*table);
      pdf::CPdfTableCell* cell = table->GetCell(row, ColumnIndexIn(*table, row));
      if (cell == nullptr) return table->GetHostArea() != nullptr ? table->GetHostArea() : page->GetEditTarget();
      if (cell->IsTable()) return nullptr;
      return cell;
    }
    default:
      return nullptr;
  }
}

bool CPdfConvertWorker::GetOutputBuffer(int32_t, uint8_t* destination, int64_t& length) {
  if (document_ == nullptr) return false;
  // Markup that ends inside a header or footer ends the tables open there.
  EndHeaderOrFooterTables();
  const bool saved = registry_.SaveAll() != 0;
  for (std::string& message : document_->TakeMessages()) messages.push_back(std::move(message));
  refused = refused || document_->HasRefusals();
  if (!saved) return false;
  const uint8_t* data = nullptr;
  const auto size = static_cast<int64_t>(document_->GetOutput(&data));
  if (length >= size && destination != nullptr) {
    if (size > 0) std::memcpy(destination, data, static_cast<size_t>(size));
    return true;
  }
  length = size;
  return false;
}

bool CPdfConvertWorker::SaveOutputFile(const std::string& path) {
  if (document_ == nullptr) return false;
  EndHeaderOrFooterTables();
  const bool saved = document_->SaveToFile(path) != 0 && registry_.SaveAll() != 0;
  for (std::string& message : document_->TakeMessages()) messages.push_back(std::move(message));
  refused = refused || document_->HasRefusals();
  return saved;
}

void CPdfConvertWorker::SetOutputFile(const std::string& path) {
  if (document_ != nullptr) document_->BeginFile(path);
}

bool CPdfConvertWorker::StartConversion(const std::string&, int32_t) {
  // Layer tags that an earlier text left open end with it.
  layer_tags_.clear();
  return CurrentPage() != nullptr;
}

void CPdfConvertWorker::SetMarkupReachesBack(bool reaches_back) {
  if (document_ == nullptr) return;
  // Only a document that holds nothing yet, and whose whole markup this text
  // is, is laid out as its markup comes: what an earlier text put there may
  // be reached again, and so may every page by a later text.
  const pdf::CPdfPage* page = document_->GetPage(1);
  const bool fresh = document_->GetPageCount() == 1 && !document_->IsSaved() && page != nullptr &&
                     page->GetBodyArea() != nullptr && page->GetBodyArea()->IsEmpty() &&
                     document_->FindTable(0) == nullptr && document_->GetLayerCount() == 0;
  document_->SetFlowAhead(!reaches_back && fresh && only_text_);
}

bool CPdfConvertWorker::SetDocumentInfo(int32_t kind, const std::string& text) {
  pdf::InfoCode code;
  switch (kind) {
    case 1:
      code = pdf::InfoCode::kTitle;
      break;
    case 6:
      code = pdf::InfoCode::kAuthor;
      break;
    case 7:
      code = pdf::InfoCode::kSubject;
      break;
    case 8:
      code = pdf::InfoCode::kKeywords;
      break;
    case 9:
      code = pdf::InfoCode::kProducer;
      break;
    case 10:
      code = pdf::InfoCode::kCreator;
      break;
    default:
      return true;
  }
  if (document_ == nullptr) return false;
  document_->SetInfo(code, text.c_str());
  return true;
}

bool CPdfConvertWorker::SetDocumentInformation(const std::string& tag) {
  if (document_ == nullptr) return false;
  const CTagAttributes attributes(tag);
  for (const InformationKey& key : kInformationKeys) {
    if (!attributes.Has(key.key)) continue;
    document_->SetInfo(key.code, DecodeValueEntities(attributes.Whole(key.key)).c_str());
  }
  return true;
}

bool CPdfConvertWorker::SetPassword(const std::string& owner, const std::string& user, int32_t permissions) {
  if (document_ == nullptr) return false;
  document_->SetPassword(owner.c_str(), user.c_str(), permissions);
  return true;
}

bool CPdfConvertWorker::SetFontEmbedding(int32_t flag) {
  if (document_ == nullptr) return false;
  document_->SetEmbedFonts(flag & 0xFF);
  return true;
}

bool CPdfConvertWorker::SetPageBody(int32_t height) {
  pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr || page->GetBodyArea() == nullptr) return false;
  return page->GetBodyArea()->ReserveTopBand(height) != 0;
}

bool CPdfConvertWorker::SetHeaderFooterDistance(int32_t which, int32_t distance) {
  pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr) return false;
  int done = 0;
  if (which == 1) {
    done = page->SetHeaderDistance(distance);
  } else if (which == 2) {
    done = page->SetFooterDistance(distance);
  } else {
    return false;
  }
  const int flowed = ActiveTarget()->FlowPages(-1);
  return done != 0 && flowed != 0;
}

bool CPdfConvertWorker::SetEditArea(int32_t area, int32_t) {
  pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr) return false;
  switch (area) {
    case 1:
      return page->SetEditArea(pdf::EditArea::kHeader) != 0;
    case 2:
      return page->SetEditArea(pdf::EditArea::kFooter) != 0;
    case 3:
      EndHeaderOrFooterTables();
      return page->SetEditArea(pdf::EditArea::kBody) != 0;
    default:
      return false;
  }
}

bool CPdfConvertWorker::EndHeaderOrFooterTables() {
  const pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr || page->GetEditArea() == pdf::EditArea::kBody) return true;
  for (size_t open = targets_.size(); open > 0 && GetTargetMode() == 4; --open) {
    if (!EndTable(current_table_)) return false;
  }
  return true;
}

bool CPdfConvertWorker::SwitchHeaderFooter() {
  pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr || page->GetEditArea() == pdf::EditArea::kBody) return false;
  page->SetEditArea(page->GetEditArea() == pdf::EditArea::kFooter ? pdf::EditArea::kHeader : pdf::EditArea::kFooter);
  return true;
}

bool CPdfConvertWorker::MoveToBody(int32_t, int32_t) {
  pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr) return false;
  if (LeaveFrame()) {
    // A frame closes back into what held it: a cell, another frame, the
    // page, or the header or footer that it stands in.
    return true;
  }
  if (page->GetEditArea() != pdf::EditArea::kBody) {
    page->SetEditArea(pdf::EditArea::kBody);
  } else {
    current_frame_ = -1;
    if (GetTargetMode() == 4) {
      pdf::CPdfTable* table = FindTable(current_table_);
      if (table == nullptr || table->EndTable() == 0) return false;
    }
  }
  SelectTarget(0);
  return true;
}

bool CPdfConvertWorker::SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr) return false;
  const int done = page->SetMargins(left, right, top, bottom);
  return ActiveTarget()->FlowPages(-1) != 0 && done != 0;
}

bool CPdfConvertWorker::SetOrientation(bool portrait) {
  pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr) return false;
  const int code = portrait ? 1 : 2;
  if (!SetPaperUnderLayer([code](pdf::CPdfPage& under) { return under.SetOrientation(code); })) return false;
  const int done = page->SetOrientation(code);
  return ActiveTarget()->FlowPages(-1) != 0 && done != 0;
}

bool CPdfConvertWorker::SetPaperUnderLayer(const std::function<int(pdf::CPdfPage&)>& set) {
  // A layer lies on the document's pages, and its pages take their paper:
  // a paper set in a layer is set on the page that the layer's page lies on.
  pdf::CPdfDocument* active = ActiveTarget();
  if (active == nullptr || active == document_) return true;
  pdf::CPdfPage* under = document_->GetPage(std::min(active->GetTextPageNumber(), document_->GetPageCount()));
  if (under == nullptr) return true;
  const int done = set(*under);
  return document_->FlowPages(-1) != 0 && done != 0;
}

bool CPdfConvertWorker::SetPaperSize(int32_t kind, int32_t width, int32_t height) {
  pdf::CPdfPage* page = CurrentPage();
  if (page == nullptr) return false;
  if (!IsPaperSide(width) || !IsPaperSide(height)) {
    AddMessageOnce(messages, PaperSizeRefused(width, height));
    return true;
  }
  if (!SetPaperUnderLayer([&](pdf::CPdfPage& under) { return under.SetPaperSize(kind, width, height); })) {
    return false;
  }
  const int done = page->SetPaperSize(kind, width, height);
  return ActiveTarget()->FlowPages(-1) != 0 && done != 0;
}

bool CPdfConvertWorker::PageBreak() {
  pdf::CPdfDocument* target = ActiveTarget();
  if (target == nullptr) return false;
  if (BreakInCell(false)) return true;
  target->SetBreakMark(1);
  return target->BreakPage() != 0;
}

bool CPdfConvertWorker::FillPageBreak() {
  pdf::CPdfDocument* target = ActiveTarget();
  if (target == nullptr || CurrentPage() == nullptr) return false;
  pdf::CPdfTextArea* body = CurrentPage()->GetBodyArea();
  if (body == nullptr) return false;
  return body->InsertFillMarker(target->GetFilesPageCount()) != 0;
}

bool CPdfConvertWorker::SectionBreak() {
  pdf::CPdfDocument* target = ActiveTarget();
  return target != nullptr && target->SectionBreak() != 0;
}

bool CPdfConvertWorker::ColumnBreak() {
  pdf::CPdfDocument* target = ActiveTarget();
  if (target == nullptr) return false;
  return BreakInCell(true) || target->ColumnBreak() != 0;
}

bool CPdfConvertWorker::BreakInCell(bool column) {
  if (GetTargetMode() != 4 || CurrentPage() == nullptr) return false;
  pdf::CPdfTextArea* cell = GetTextTarget();
  if (cell == nullptr || cell->GetKind() != pdf::AreaKind::kTableCell) return false;
  // A break in a cell ends its line, and the row is cut there when it
  // reaches past the page or the column: the cell is not a page of its own.
  if (column) {
    cell->InsertFrameBreak();
  } else {
    cell->InsertPageBreak();
  }
  return cell->NewLine() != 0 && Reflow(*cell);
}

bool CPdfConvertWorker::NoPageBreak(bool end) {
  pdf::CPdfDocument* target = ActiveTarget();
  return target != nullptr && target->SetBreakMark(end ? 1 : 0) != 0;
}

bool CPdfConvertWorker::CheckNoPageBreak() {
  pdf::CPdfDocument* target = ActiveTarget();
  return target != nullptr && target->BreakPageIfFull() != 0;
}

bool CPdfConvertWorker::SetSectionColumns(int32_t columns, int32_t spacing, int32_t) {
  pdf::CPdfPage* page = CurrentPage();
  return page != nullptr && page->SetColumns(columns, spacing) != 0;
}

CPdfConvertAddOn::~CPdfConvertAddOn() { ReleaseAllWorkers(); }

CConvertWorkerTo* CPdfConvertAddOn::CreateWorker() {
  auto worker = std::make_unique<CPdfConvertWorker>(this);
  CConvertWorkerTo* made = worker.get();
  if (!AddWorker(std::move(worker))) throw static_cast<int32_t>(kWorkerNotRegistered);
  return made;
}

CConvertToAddOn* CreatePdfConvertAddOn(CAddOnManager* registry) {
  return std::make_unique<CPdfConvertAddOn>(registry).release();
}

bool DestroyPdfConvertAddOn(CConvertToAddOn* add_on) {
  if (add_on == nullptr) throw static_cast<int32_t>(kNullAddOnDestroy);
  std::unique_ptr<CPdfConvertAddOn> owned(static_cast<CPdfConvertAddOn*>(add_on));
  return true;
}

}  // namespace vexo
