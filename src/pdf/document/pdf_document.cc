#include "pdf/document/pdf_document.h"

#include <cmath>
#include <cstring>

#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/true_type_data.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/image_record.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/outline.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/text_encoding.h"

namespace vexo::pdf {

namespace {

constexpr size_t kInfoFieldSize = 100;
constexpr size_t kDateFieldSize = 30;

}  // namespace

CPdfDocument::CPdfDocument() {
  context_.document = this;
  SetCodePage(1252);
  InitWriterContext(context_);
  SetCurrentFontIndex(0);
  SetFontSizeTwips(200);
  SetStyleFlags(0);
}

CPdfDocument::~CPdfDocument() = default;

int CPdfDocument::InitDocument(const char* name) {
  if (name == nullptr) return 0;
  context_.document_name = name;
  sections_.clear();
  sections_.emplace(0, std::make_unique<CPdfSection>(this, 1, -1));
  context_.table_capacity = 10000;
  context_.object_offsets.assign(10000, -1);
  context_.output = CreateOutputBuffer();
  context_.filter_name = "/FlateDecode";
  return 1;
}

// ---- Fonts and the text state ----

std::string CPdfDocument::RequestKey(std::string_view name, int style_flags, int code_page) {
  std::string key(name);
  key += '\n';
  key += std::to_string(style_flags);
  key += '\n';
  key += std::to_string(code_page < 0 ? 1252 : code_page);
  return key;
}

int CPdfDocument::FindFont(const char* name) const {
  const auto it = font_requests_.find(RequestKey(name, style_flags_, code_page_));
  return it == font_requests_.end() ? -1 : it->second;
}

CPdfFont* CPdfDocument::UseNewFont(std::unique_ptr<CPdfFont> font) {
  // A font of the same face and code page is the same font: the request
  // joins it. One of another code page needs a resource name of its own.
  bool name_taken = false;
  for (size_t i = 0; i < fonts_.size(); ++i) {
    const CPdfFont& other = *fonts_[i];
    if (other.GetResourceName() != font->GetResourceName()) continue;
    if (other.GetBaseFontName() == font->GetBaseFontName() && other.GetCodePage() == font->GetCodePage() &&
        other.GetFontKind() == font->GetFontKind()) {
      current_font_index_ = static_cast<int>(i);
      return fonts_[i].get();
    }
    name_taken = true;
  }
  if (name_taken) font->SetResourceName(PdfFormat("%sC%d", font->GetResourceName().c_str(), font->GetCodePage()));
  const int index = static_cast<int>(fonts_.size());
  current_font_index_ = index;
  fonts_.push_back(std::move(font));
  if (context_.current_page_index >= 0) AddFontToPage(context_, index, context_.current_page_index);
  context_.inside_text = 1;
  AppendPageContent(context_,
                    PdfFormat("/%s %.5f %s\n", fonts_[index]->GetResourceName().c_str(), font_size_ * 0.05, "Tf"));
  return fonts_[index].get();
}

CPdfFont* CPdfDocument::CreateFont(const std::string& name) {
  const int index = static_cast<int>(fonts_.size());
  std::unique_ptr<CPdfFont> font = CreateStandardFont(name.c_str(), index, style_flags_, code_page_, this);
  if (!font) font = CreateTrueTypeFont(name.c_str(), index, style_flags_, code_page_, this);
  if (!font) font = CreateStandardFont("Helvetica", index, style_flags_, code_page_, this);
  if (!font) return nullptr;
  CPdfFont* result = UseNewFont(std::move(font));
  font_requests_[RequestKey(name, style_flags_, code_page_)] = current_font_index_;
  return result;
}

CPdfFont* CPdfDocument::SelectFont(const std::string& name) {
  const int found = FindFont(name.c_str());
  if (found >= 0) {
    current_font_index_ = found;
    return fonts_[found].get();
  }
  return CreateFont(name);
}

CPdfFont* CPdfDocument::SetFont(const char* name) {
  if (name == nullptr) {
    const CPdfFont* current = GetCurrentFont();
    if (current == nullptr) return nullptr;
    return SelectFont(current->GetRequestedName());
  }
  return SelectFont(name);
}

CPdfFont* CPdfDocument::SetFontWithSize(const char* name, float size, int code_page) {
  if (code_page > 0) SetCodePage(code_page);
  SetFontSize(size);
  return SetFont(name);
}

CPdfFont* CPdfDocument::PreloadFont(const char* name) {
  const int index = current_font_index_;
  const int flags = style_flags_;
  style_flags_ = 0;
  CPdfFont* font = SetFont(name);
  current_font_index_ = index;
  style_flags_ = flags;
  return font;
}

CPdfFont* CPdfDocument::PreloadFontKeepSize(const char* name, int /*ignored*/) {
  const float size = font_size_;
  CPdfFont* font = PreloadFont(name);
  font_size_ = size;
  return font;
}

int CPdfDocument::IgnoreValue(int /*ignored*/) { return 1; }

int CPdfDocument::SetFontSize(float points) {
  font_size_ = points * 20;
  return 1;
}

float CPdfDocument::GetFontSize() const { return font_size_ * 0.05f; }
float CPdfDocument::GetFontSizeTwipsAlias() const { return font_size_; }

long CPdfDocument::GetLineHeight() const { return GetLineHeightOf(current_font_index_); }

long CPdfDocument::GetLineHeightOf(int font_index) const {
  const CPdfFont* font = GetFont(font_index);
  return font ? font->GetLeading(font_size_) : -1;
}

long CPdfDocument::GetAscentAtSize() const {
  const CPdfFont* font = GetCurrentFont();
  return font ? font->GetAscentAt(font_size_) : -1;
}

long CPdfDocument::GetDescentAtSize() const {
  const CPdfFont* font = GetCurrentFont();
  return font ? font->GetDescentAt(font_size_) : -1;
}

int CPdfDocument::GetFontCount() const { return static_cast<int>(fonts_.size()); }

int CPdfDocument::SetFontStyle(int code) {
  const CPdfFont* current = GetCurrentFont();
  if (current == nullptr) return 0;
  static constexpr int kBits[] = {kStyleBold, kStyleItalic, kStyleUnderline, kStyleDoubleUnderline,
                                  kStyleStrikeThrough};
  if (code == 0) {
    style_flags_ = 0;
  } else if (code >= 1 && code <= 10) {
    const int bit = kBits[(code - 1) / 2];
    style_flags_ = code % 2 == 1 ? style_flags_ | bit : style_flags_ & ~bit;
  }
  return SelectFont(current->GetRequestedName()) != nullptr ? 1 : 0;
}

CPdfFont* CPdfDocument::GetCurrentFont() const { return GetFont(current_font_index_); }
int CPdfDocument::GetCurrentFontIndex() const { return current_font_index_; }

void CPdfDocument::SetCurrentFontIndex(int index) {
  if (index >= 0 && index < GetFontCount()) current_font_index_ = index;
}

float CPdfDocument::GetFontSizeTwips() const { return font_size_; }
void CPdfDocument::SetFontSizeTwips(float size) { font_size_ = size; }
int CPdfDocument::GetStyleFlags() const { return style_flags_; }
void CPdfDocument::SetStyleFlags(int flags) { style_flags_ = flags; }
int CPdfDocument::GetCodePage() const { return code_page_; }

int CPdfDocument::SetCodePage(int code_page) {
  code_page_ = code_page;
  const CPdfFont* current = GetCurrentFont();
  if (current == nullptr) return 0;
  return SelectFont(current->GetRequestedName()) != nullptr ? 1 : 0;
}

CPdfFont* CPdfDocument::GetFont(int index) const {
  return index >= 0 && index < GetFontCount() ? fonts_[index].get() : nullptr;
}

CPdfFontMetrics* CPdfDocument::FindFontMetrics(const char* face) const {
  if (face == nullptr) return nullptr;
  const auto it = font_metrics_.find(face);
  return it == font_metrics_.end() || it->second->GetPostScriptName() != face ? nullptr : it->second;
}

CPdfFontMetrics* CPdfDocument::RegisterFontMetrics(CPdfFontMetrics* metrics, const char* face) {
  if (metrics == nullptr || face == nullptr) return nullptr;
  return font_metrics_.emplace(face, metrics).first->second;
}

std::shared_ptr<const TrueTypeFontInfo> CPdfDocument::FindTrueTypeFace(const std::string& key) const {
  const auto it = true_type_faces_.find(key);
  return it == true_type_faces_.end() ? nullptr : it->second;
}

void CPdfDocument::RegisterTrueTypeFace(const std::string& key, std::shared_ptr<const TrueTypeFontInfo> face) {
  true_type_faces_.emplace(key, std::move(face));
}

// ---- Images ----

PdfImageRecord* CPdfDocument::AddImage(const char* path) {
  int index = -1;
  if (!LoadImageFile(context_, path, &index)) return nullptr;
  return GetImage(index);
}

int CPdfDocument::GetImageCount() const { return static_cast<int>(context_.images.size()); }

PdfImageRecord* CPdfDocument::GetImage(int index) const {
  return index >= 0 && index < GetImageCount() ? context_.images[index].get() : nullptr;
}

int CPdfDocument::DrawImageAt(int page_number, const char* path, int x, int y, int rotation, int width, int height) {
  const int previous = GetCurrentPageNumber();
  if (page_number != previous && !SelectContentPage(context_, page_number)) return 0;
  const int result = DrawImageByPath(context_, path, x, y, rotation, width, height);
  if (page_number != previous) SelectContentPage(context_, previous);
  return result;
}

int CPdfDocument::DrawImageObject(int page_number, PdfImageRecord* image, int x, int y, int rotation, int width,
                                  int height) {
  if (image == nullptr) return 0;
  const int previous = GetCurrentPageNumber();
  if (page_number != previous && !SelectContentPage(context_, page_number)) return 0;
  const int result = DrawImageByIndex(context_, image->index, x, y, rotation, width, height);
  if (page_number != previous) SelectContentPage(context_, previous);
  return result;
}

// ---- Information and settings ----

void CPdfDocument::SetInfo(InfoCode code, const char* text) {
  if (text == nullptr) return;
  std::string* field = const_cast<std::string*>(GetInfo(code));
  if (field == nullptr) return;
  const size_t size = code == InfoCode::kCreationDate || code == InfoCode::kModDate ? kDateFieldSize : kInfoFieldSize;
  *field = CutText(text, size - 1);
}

const std::string* CPdfDocument::GetInfo(InfoCode code) const {
  switch (code) {
    case InfoCode::kTitle:
      return &context_.title;
    case InfoCode::kAuthor:
      return &context_.author;
    case InfoCode::kSubject:
      return &context_.subject;
    case InfoCode::kKeywords:
      return &context_.keywords;
    case InfoCode::kCreator:
      return &context_.creator;
    case InfoCode::kProducer:
      return &context_.producer;
    case InfoCode::kCreationDate:
      return &context_.creation_date;
    case InfoCode::kModDate:
      return &context_.mod_date;
  }
  return nullptr;
}

int32_t CPdfDocument::SetPassword(const char* owner, const char* user, int permissions) {
  SetOwnerPassword(context_, owner);
  SetUserPassword(context_, user);
  return SetPermissions(context_, permissions);
}

void CPdfDocument::SetFileIdentifier(const char* text) {
  if (text != nullptr) context_.file_identifier.assign(text, strnlen(text, 32));
}

int CPdfDocument::IsEncrypted() const { return !HasPdfFiles() && !context_.owner_password.empty() ? 1 : 0; }

void CPdfDocument::SetCompression(int on) { vexo::pdf::SetCompression(context_, on); }

void CPdfDocument::SetDefaultCellMargins(int left, int right, int top, int bottom) {
  default_cell_margins_ = {left, right, top, bottom};
}

int CPdfDocument::SetDecimalTab(int interval, int character) {
  context_.default_tab_interval = interval;
  context_.decimal_character = character;
  return 1;
}

// ---- Pages and sections ----

CPdfPage* CPdfDocument::GetPage(int number) const {
  if (number <= 0 || number > GetPageCount()) return nullptr;
  return context_.pages[number - 1].get();
}

int CPdfDocument::SelectPage(int number) { return GetPage(number) ? SelectContentPage(context_, number) : 0; }

CPdfPage* CPdfDocument::CreatePage(int number, int width, int height, int rotation) {
  if (width <= 0 || height <= 0 || number <= 0) return nullptr;
  if (CPdfPage* existing = GetPage(number)) return existing;
  number = std::min(number, GetPageCount() + 1);
  context_.pages.push_back(std::make_unique<CPdfPage>(this, width, height, number, rotation));
  SelectContentPage(context_, number);
  context_.text_matrix = {1, 0, 0, 1, 0, 0};
  return context_.pages.back().get();
}

CPdfPage* CPdfDocument::CreatePage(int number, const CPdfSection* section, int rotation) {
  if (section == nullptr) return nullptr;
  return CreatePage(number, section->PageWidth(), section->PageHeight(), rotation);
}

CPdfPage* CPdfDocument::InsertPage(int number, const CPdfSection* section, int rotation) {
  if (number <= 0 || section == nullptr) return nullptr;
  number = std::min(number, GetPageCount() + 1);
  auto page = std::make_unique<CPdfPage>(this, section->PageWidth(), section->PageHeight(), number, rotation);
  CPdfPage* result = page.get();
  context_.pages.insert(context_.pages.begin() + (number - 1), std::move(page));
  for (int i = number - 1; i < GetPageCount(); ++i) context_.pages[i]->RenumberPage(i + 1);
  context_.current_page_index = -1;
  SelectContentPage(context_, number);
  context_.text_matrix = {1, 0, 0, 1, 0, 0};
  return result;
}

CPdfSection* CPdfDocument::FindSection(int number) const {
  for (const auto& [key, section] : sections_) {
    if (section->first_page > 0 && number >= section->first_page &&
        (section->last_page >= number || section->last_page == -1)) {
      return section.get();
    }
  }
  return nullptr;
}

CPdfSection* CPdfDocument::AddSection(const CPdfSection& section) {
  const int key = static_cast<int>(sections_.size());
  return sections_.emplace(key, std::make_unique<CPdfSection>(section)).first->second.get();
}

// ---- Drawing ----

int CPdfDocument::AppendStrokeColor(const CPdfColor& color) {
  if (color.GetStrokeText().empty()) return 0;
  return AppendPageContent(context_, color.GetStrokeText());
}

int CPdfDocument::AppendFillColor(const CPdfColor& color) {
  if (color.GetFillText().empty()) return 0;
  return AppendPageContent(context_, color.GetFillText());
}

int CPdfDocument::StrokeLine(float x1, float y1, float x2, float y2) {
  if (!PathMoveTo(context_, x1, y1)) return 0;
  return LineToAndStroke(context_, x2, y2);
}

int CPdfDocument::StrokeLineInt(int x1, int y1, int x2, int y2) {
  return StrokeLine(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}

int CPdfDocument::SetLineWidth(float width) { return vexo::pdf::SetLineWidth(context_, width); }
int CPdfDocument::SetLineWidthInt(int width) { return SetLineWidth(static_cast<float>(width)); }

int CPdfDocument::RetargetLinks(const char* anchor, int page_number, int view_type, int left, int top, int right,
                                int bottom, float zoom) {
  return vexo::pdf::RetargetLinks(context_, anchor, page_number, view_type, left, top, right, bottom, zoom);
}

// ---- Output ----

int CPdfDocument::Save() {
  if (saved_) return 1;
  flow_enabled_ = 1;
  if (HasPdfFiles()) {
    if (!MergeFiles()) return 0;
    const std::string* bytes = pdf_files_.front()->GetOutput();
    if (bytes == nullptr || !context_.output) return 0;
    *context_.output = *bytes;
    saved_ = 1;
    return 1;
  }
  if (WritePdfFile(context_) <= 0) return 0;
  saved_ = 1;
  return 1;
}

size_t CPdfDocument::GetOutput(const uint8_t** data) const {
  if (data != nullptr) *data = GetOutputData(context_);
  return GetOutputLength(context_);
}

// ---- Registry ----

CPdfDocument* CPdfDocumentRegistry::CreateDocument(const char* name) {
  if (name == nullptr || documents_.contains(name)) return nullptr;
  auto document = std::make_unique<CPdfDocument>();
  if (!document->InitDocument(name)) return nullptr;
  return documents_.emplace(name, std::move(document)).first->second.get();
}

CPdfDocument* CPdfDocumentRegistry::FindDocument(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto it = documents_.find(name);
  return it == documents_.end() ? nullptr : it->second.get();
}

int CPdfDocumentRegistry::SaveAll() {
  int result = 1;
  for (auto& [name, document] : documents_) {
    if (!document->IsSaved() && !document->Save()) result = 0;
  }
  return result;
}

int RoundTwips(float value) { return static_cast<int>(RoundHalfAway(value)); }
int MillimetresToTwips(float millimetres) { return static_cast<int>(millimetres * 56.69291305541992); }

}  // namespace vexo::pdf
