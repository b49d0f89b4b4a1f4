// The document's attached PDF files: attaching, their pages and the merge
// of the document's own pages into the first of them.
#include <algorithm>
#include <cmath>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/document/pdf_page.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/text_area.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/writer/annotation.h"

namespace vexo::pdf {

int CPdfDocument::AddPdfFile(const char* path, int placement, const char* open_password) {
  if (path == nullptr) return 0;
  auto file = std::make_shared<CPdfFile>(this);
  if (open_password != nullptr) file->SetOpenPassword(open_password);
  if (!file->Load(path)) {
    AddRefusal(std::string(path) + ": " + DescribeLoadError(file->GetLoadError()));
    return 0;
  }
  file->SetPlacement(placement);
  if (!Seen().current_layer_name.empty()) {
    if (CPdfLayer* layer = FindLayer(Seen().current_layer_name)) file->SetLayer(layer);
  }
  Kept().pdf_files.push_back(std::move(file));
  return 1;
}

int CPdfDocument::GetFilePageCount(int index) const {
  if (index < 0 || index >= GetFileCount()) return 0;
  return Seen().pdf_files[static_cast<size_t>(index)]->GetPageCount();
}

int CPdfDocument::GetFilePageTextCount(int index, int page) const {
  if (index < 0 || index >= GetFileCount()) return 0;
  return Seen().pdf_files[static_cast<size_t>(index)]->GetPageTextCount(page);
}

const std::u16string* CPdfDocument::GetFilePageText(int index, int page, int n) const {
  if (index < 0 || index >= GetFileCount()) return nullptr;
  return Seen().pdf_files[static_cast<size_t>(index)]->GetPageText(page, n);
}

int CPdfDocument::GetFilesPageCount() const {
  int count = 0;
  for (const auto& file : Seen().pdf_files) {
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
  int files = GetFilesPageCount();
  // A repeated or overlaid template that is the first file stands whole
  // under the document's first pages: each of its pages is one of the
  // document's, with its header and footer.
  if (!Seen().pdf_files.empty() && Seen().pdf_files.front()->GetPlacement() < 0) {
    files = std::max(files, Seen().pdf_files.front()->GetPageCount());
  }
  return std::max(files, static_cast<int>(context_->pages.size()));
}

int CPdfDocument::MergeFiles() {
  if (Seen().pdf_files.empty()) return 0;
  const auto fail = [this](const CPdfFile& file, const std::string& reason) {
    Kept().merge_error = file.GetFileName() + ": " + reason;
    return 0;
  };
  const int total = GetTotalPageCount();
  // A repeated template is laid under every page of a copy of itself.
  if (Seen().pdf_files.front()->GetPlacement() < 0) {
    const CPdfFile& first = *Seen().pdf_files.front();
    auto copy = std::make_shared<CPdfFile>(this);
    copy->SetOpenPassword(first.GetOpenPassword());
    copy->SetLayer(first.GetLayer());
    if (!copy->Load(first.GetFileName())) return fail(first, DescribeLoadError(copy->GetLoadError()));
    if (!copy->TakeFieldChanges(first)) return fail(first, "its form fields cannot be taken over");
    auto& files = Kept().pdf_files;
    files.insert(files.begin(), std::move(copy));
  }
  CPdfFile& base = *Seen().pdf_files.front();
  // The base's pages stand in the output as they are: a damaged stream is
  // written as far as it can be read, which is all that readers show of it.
  for (int i = 0; i < base.GetPageCount(); ++i) {
    if (base.MendDamagedContent(i) > 0) {
      AddMessage(base.GetFileName() + ": the content of page " + std::to_string(i + 1) +
                 " is damaged; it is written as far as it can be read");
    }
  }
  if (!base.WrapPagesInLayer()) return fail(base, "its pages cannot be put on the layer");
  int last = -1;
  for (size_t i = 1; i < Seen().pdf_files.size(); ++i) {
    CPdfFile& file = *Seen().pdf_files[i];
    int placement = file.GetPlacement();
    if (placement >= 0) {
      if (last >= 0 && (last < placement || placement == 0)) {
        placement = last + 1;
        last = placement + file.GetPageCount() - 1;
        file.SetPlacement(placement);
      }
      if (!base.MergeFile(file, total)) return fail(file, "its pages cannot be copied into " + base.GetFileName());
      continue;
    }
    if (last < 0) last = base.GetPageCount();
    // The base is this very template on its first page.
    const bool own_copy = i == 1 && file.GetFileName() == base.GetFileName();
    // A template that no page shows brings nothing, not even its form.
    bool wanted = false;
    for (int j = 1; j <= total && !wanted; ++j) wanted = !(own_copy && j == 1);
    if (!wanted) continue;
    // A first page whose content cannot be decoded is laid over no page,
    // nor shown on the pages behind the base's last: those pages show the
    // document's own content alone.
    if (const PageContent content = file.CheckPageContent(0); content != PageContent::kDecodable) {
      AddRefusal(file.GetFileName() + ": the content of page 1 " + DescribePageContent(content) +
                 "; it is not laid over other pages");
      continue;
    }
    const auto shown_on = [&](int j) { return !(own_copy && j == 1); };
    if (!base.ImportFirstPageForm(file)) return fail(file, "its objects or its form cannot be copied");
    // The template laid under its own copy shows each of its pages there.
    if (own_copy && !base.AliasSourcePages(file)) {
      return fail(file, "its pages cannot be found in " + base.GetFileName());
    }
    for (int j = 1; j <= total; ++j) {
      if (!shown_on(j)) continue;
      file.SetPlacement(j);
      const bool over = j <= base.GetPageCount();
      if (!(over ? base.OverlayPage(j, file, 0) : base.AppendSourcePage(file, 0))) {
        return fail(
            file, "page 1 cannot be " + std::string(over ? "laid over" : "appended as") + " page " + std::to_string(j));
      }
    }
    file.SetPlacement(-1);
  }
  const std::string placing = "the document's own pages cannot be placed in it";
  for (const auto& font : Seen().fonts) {
    if (!base.AddDocumentFont(*font)) return fail(base, placing);
  }
  for (const auto& image : context_->images) {
    if (!image || !base.AppendImageObjects(*image)) return fail(base, placing);
  }
  for (const auto& layer : Seen().layers) {
    if (!base.AppendLayerObject(*layer)) return fail(base, placing);
  }
  NoteSmallerBasePage(base);
  for (const auto& page : context_->pages) {
    if (!page || !base.PlaceDocumentPage(*page)) return fail(base, placing);
  }
  if (!base.AppendDocumentOutline(*context_) || !base.AppendDocumentLinks(*context_)) {
    return fail(base, "the document's bookmarks or links cannot be placed in it");
  }
  if (Seen().layers.empty()) return 1;
  std::string properties;
  if (!GetOptionalContentProperties(properties) || !base.MergeOCProperties(properties)) {
    return fail(base, "the document's layers cannot be merged into its own");
  }
  return 1;
}

void CPdfDocument::NoteSmallerBasePage(const CPdfFile& base) {
  // The base's pages keep their boxes: what the document writes beyond
  // them is cut off. The first such page is named.
  constexpr double kSlack = 1;  // points
  for (const auto& page : context_->pages) {
    if (page == nullptr || page->GetNumber() > base.GetPageCount()) return;
    const std::optional<PdfBox> filled = page->GetFilledExtent();
    const auto box = filled ? base.GetPageMediaBox(page->GetNumber() - 1) : std::nullopt;
    if (!box) continue;
    const auto [left, bottom, right, top] = *box;
    if (filled->left * 0.05 >= left - kSlack && filled->bottom * 0.05 >= bottom - kSlack &&
        filled->right * 0.05 <= right + kSlack && filled->top * 0.05 <= top + kSlack) {
      continue;
    }
    const auto points = [](double value) { return std::to_string(static_cast<long>(std::lround(value))); };
    AddMessage(base.GetFileName() + ": its page " + std::to_string(page->GetNumber()) + " of " + points(right - left) +
               " x " + points(top - bottom) + " points is smaller than the document's page of " +
               points(page->GetWidth() * 0.05) + " x " + points(page->GetHeight() * 0.05) +
               " laid on it: what stands beyond it is cut off");
    return;
  }
}

int CPdfDocument::SetFieldValue(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return 0;
  int result = 0;
  for (const auto& file : Seen().pdf_files) {
    if (file->SetFieldValue(name, value)) result = 1;
  }
  return result;
}

const CPdfFileField* CPdfDocument::FindFileField(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& file : Seen().pdf_files) {
    if (const CPdfFileField* field = file->GetField(name)) return field;
  }
  return nullptr;
}

const char* CPdfDocument::GetFieldValue(const char* name) const {
  if (name == nullptr) return nullptr;
  for (auto file = Seen().pdf_files.rbegin(); file != Seen().pdf_files.rend(); ++file) {
    if (const char* value = (*file)->GetFieldValue(name)) return value;
  }
  return nullptr;
}

int CPdfDocument::FieldValueOverflows(const char* name, const char* value) const {
  if (name == nullptr || value == nullptr) return 0;
  for (const auto& file : Seen().pdf_files) {
    if (file->FieldValueOverflows(name, value)) return 1;
  }
  return 0;
}

int CPdfDocument::SetFieldFont(const char* name, const char* font_name, float size, int code_page) {
  if (name == nullptr || Seen().pdf_files.empty()) return 0;
  // The text state is the caller's again afterwards, whatever happens.
  const int font_index = current_font_index_;
  const float font_size = font_size_;
  const int style_flags = style_flags_;
  const int old_code_page = code_page_;
  auto restore = [&] {
    current_font_index_ = font_index;
    font_size_ = font_size;
    style_flags_ = style_flags;
    SetCodePage(old_code_page);
  };
  int result = 0;
  for (const auto& file : Seen().pdf_files) {
    const CPdfFont* field_font = file->GetFieldFont(name);
    if (field_font == nullptr) continue;
    // Neither a face nor a size asked for: the field keeps its own font.
    if ((font_name == nullptr || *font_name == '\0') && size <= 0) {
      result = 1;
      continue;
    }
    style_flags_ = 0;
    std::string face = font_name != nullptr && *font_name != '\0' ? font_name : field_font->GetBaseFontName();
    const int page = code_page > 0 ? code_page : field_font->GetCodePage();
    if (const int index = FindStandardFontIndex(face); index >= 0) {
      if (page != 1252) {
        static constexpr const char* kSubstitutes[] = {"Arial", "Times New Roman", "Courier", "Symbol", "Wingdings"};
        face = kSubstitutes[index < 12 ? index / 4 : index - 9];
      }
      // The face within its family sets the style: bold, italic or both.
      if (index < 12)
        style_flags_ = (index % 4 == 1 ? kStyleBold : 0) | (index % 4 == 2 ? kStyleItalic : 0) |
                       (index % 4 == 3 ? kStyleBold | kStyleItalic : 0);
    }
    const CPdfFileField* field = file->GetField(name);
    const float points = size > 0 ? size : field != nullptr && field->font_size > 0 ? field->font_size : 12.0F;
    CPdfFont* font = SetFontWithSize(face.c_str(), points, page);
    if (font == nullptr) {
      restore();
      return 0;
    }
    if (file->SetFieldFont(name, *font, size)) result = 1;
  }
  restore();
  return result;
}

int CPdfDocument::FillPageBreak() {
  CPdfPage* page = GetPage(GetCurrentPageNumber());
  if (page == nullptr || page->GetBodyArea() == nullptr) return 0;
  return page->GetBodyArea()->InsertFillMarker(GetFilesPageCount());
}

int CPdfDocument::EnsureFilePages() { return EnsurePages(GetTotalPageCount()); }

int CPdfDocument::EnsurePages(int count) {
  // The new pages follow the last one, so that no text moves; they belong
  // to the last section.
  for (int missing = count - GetPageCount(); missing > 0; --missing) {
    const int last = GetPageCount();
    CPdfSection* section = FindSection(last + 1);
    if (section == nullptr) {
      section = FindSection(last);
      if (section == nullptr) return 0;
      section->last_page = last + 1;
    }
    if (CreatePage(last + 1, section, 0) == nullptr) return 0;
  }
  return 1;
}

namespace {

// Our own widgets move with the fields of the files; rectangles in twips.
bool MoveWidgets(PdfWriterContext& context, long dx, long dy, const char* name) {
  for (const auto& annotation : context.annotations) {
    if (!annotation) return false;
    if (annotation->kind != AnnotationKind::kWidget) continue;
    if (name != nullptr && annotation->name.empty()) return false;
    if (name != nullptr && annotation->name != name) continue;
    annotation->rect[0] += static_cast<int>(dx);
    annotation->rect[3] += static_cast<int>(dx);
    annotation->rect[1] += static_cast<int>(dy);
    annotation->rect[2] += static_cast<int>(dy);
  }
  return true;
}

}  // namespace

int CPdfDocument::MoveAllFields(long dx, long dy) {
  if (!MoveWidgets(*context_, dx, dy, nullptr)) return 0;
  int result = 0;
  for (const auto& file : Seen().pdf_files) {
    if (file->MoveAllFields(dx, dy)) result = 1;
  }
  return result;
}

int CPdfDocument::MoveField(long dx, long dy, const char* name) {
  if (name == nullptr || !MoveWidgets(*context_, dx, dy, name)) return 0;
  int result = 0;
  for (const auto& file : Seen().pdf_files) {
    if (file->MoveField(name, dx, dy)) result = 1;
  }
  return result;
}

int CPdfDocument::AppendDocumentFonts() {
  if (Seen().pdf_files.empty()) return 0;
  for (const auto& font : Seen().fonts) {
    if (!Seen().pdf_files.front()->AppendFontObjects(*font)) return 0;
  }
  return 1;
}

}  // namespace vexo::pdf
