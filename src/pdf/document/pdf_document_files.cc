// The document's attached PDF files: attaching, their pages and the merge
// of the document's own pages into the first of them.
#include <algorithm>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_page.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/reader/pdf_file.h"

namespace vexo::pdf {

int CPdfDocument::AddPdfFile(const char* path, int placement, const char* open_password) {
  if (path == nullptr) return 0;
  auto file = std::make_shared<CPdfFile>(this);
  if (open_password != nullptr) file->SetOpenPassword(open_password);
  if (!file->Load(path)) return 0;
  file->SetPlacement(placement);
  pdf_files_.push_back(std::move(file));
  return 1;
}

int CPdfDocument::GetFilePageCount(int index) const {
  if (index < 0 || index >= GetFileCount()) return 0;
  return pdf_files_[static_cast<size_t>(index)]->GetPageCount();
}

int CPdfDocument::GetFilePageTextCount(int index, int page) const {
  if (index < 0 || index >= GetFileCount()) return 0;
  return pdf_files_[static_cast<size_t>(index)]->GetPageTextCount(page);
}

const std::u16string* CPdfDocument::GetFilePageText(int index, int page, int n) const {
  if (index < 0 || index >= GetFileCount()) return nullptr;
  return pdf_files_[static_cast<size_t>(index)]->GetPageText(page, n);
}

int CPdfDocument::GetFilesPageCount() const {
  int count = 0;
  for (const auto& file : pdf_files_) {
    const int placement = file->GetPlacement();
    const int pages = file->GetPageCount();
    if (placement == 0) {
      count += pages;
    } else if (placement > 0) {
      count = count < placement ? count + pages : std::max(count, placement + pages - 1);
    }
  }
  return count;
}

int CPdfDocument::GetTotalPageCount() const {
  return std::max(GetFilesPageCount(), static_cast<int>(context_.pages.size()));
}

int CPdfDocument::MergeFiles() {
  if (pdf_files_.empty()) return 0;
  // Copying further files and repeating a template need the page copy,
  // which this build does not have: such a merge fails rather than drop
  // pages.
  if (pdf_files_.size() > 1) return 0;
  CPdfFile& base = *pdf_files_.front();
  if (base.GetPlacement() < 0 && GetTotalPageCount() > base.GetPageCount()) return 0;
  for (const auto& font : fonts_) {
    if (!base.AddDocumentFont(*font)) return 0;
  }
  for (const auto& page : context_.pages) {
    if (!page || !base.PlaceDocumentPage(*page)) return 0;
  }
  return 1;
}

int CPdfDocument::AppendDocumentFonts() {
  if (pdf_files_.empty()) return 0;
  for (const auto& font : fonts_) {
    if (!pdf_files_.front()->AppendFontObjects(*font)) return 0;
  }
  return 1;
}

}  // namespace vexo::pdf
