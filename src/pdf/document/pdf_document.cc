/*
 * Holds one document together while it is built and turns it into the bytes of a PDF file. Text
 * and drawing go to the selected page through the writer context; fonts, frames, bookmarks and
 * layers sit in a part that is made on first need. Saving has a fixed order: flow the document's
 * text over its pages, flow the layers, write the areas, merge the layers' pages, resolve anchors
 * and bookmarks, then merge the attached files or assemble the document's own file. A layer is
 * itself a document whose ground is the one it lies on. The registry at the end keeps documents by
 * name.
 */
#include "pdf/document/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "foundation/parallel_for.h"
#include "foundation/task_pool.h"
#include "pdf/document/page_area.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/true_type_data.h"
#include "pdf/layout/drawing.h"
#include "pdf/layout/image_record.h"
#include "pdf/layout/table.h"
#include "pdf/layout/text_area.h"
#include "pdf/layout/text_frame.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/writer/annotation.h"
#include "pdf/writer/outline.h"
#include "pdf/writer/page_writer.h"
#include "pdf/writer/pdf_format.h"
#include "pdf/writer/text_encoding.h"
#include "platform/os/free_memory.h"
#include "platform/os/replace_file.h"

namespace vexo::pdf {

namespace {

constexpr size_t kInfoFieldSize = 100;
constexpr size_t kDateFieldSize = 30;

}  // namespace

CPdfDocument::CPdfDocument() {
  context_->document = this;
  // With no font made yet this only stores the code page, which the requests for later fonts then
  // carry.
  SetCodePage(1252);
  InitWriterContext(*context_);
  SetCurrentFontIndex(0);
  // The size is in twips: 200 are 10 points.
  SetFontSizeTwips(200);
  SetStyleFlags(0);
}

// The bodies still being deflated belong to pages that go with the document.
CPdfDocument::~CPdfDocument() { body_deflater_.reset(); }

CPdfDocument::Seldom::Seldom() = default;
CPdfDocument::Seldom::~Seldom() = default;

// Makes the seldom used part on the first call and returns the same one afterwards. It is meant
// for storing: ResolveAnchor and SettleOutlineAnchors take a null seldom_ to mean that there are
// no bookmarks to look at, so a plain query should not create it.
CPdfDocument::Seldom& CPdfDocument::Kept() {
  if (seldom_ == nullptr) seldom_ = std::make_unique<Seldom>();
  return *seldom_;
}

const CPdfDocument::Seldom CPdfDocument::kNoSeldom{};

int CPdfDocument::InitDocument(const char* name) {
  if (name == nullptr) return 0;
  context_->document_name = name;
  sections_.clear();
  // Page numbers count from 1, and a last page of -1 leaves the section open: FindSection then
  // sets no upper bound for it.
  sections_.emplace(0, std::make_unique<CPdfSection>(this, 1, -1));
  // The order list holds bare pointers to the sections that the map owns, so the two have to be
  // filled and cleared together.
  section_order_ = {sections_.at(0).get()};
  sections_in_order_ = true;
  // The table of object offsets grows as objects are written; the file
  // writer makes its own.
  context_->object_offsets.Reset(0);
  context_->output = CreateOutputBuffer();
  context_->filter_name = "/FlateDecode";
  // The writer calls back through this when a line that carries a frame or a table gets its place.
  // The lambda holds the bare document pointer, so it must not be called once the document is
  // gone.
  context_->placement_callback = [this](void* object, PlacementKind kind, int page_number, int y, int x, int split,
                                        CPdfTextArea* area) {
    return PlaceLayoutObject(object, kind, page_number, y, x, split, area);
  };
  return 1;
}

// Returns -1 when the object cannot be placed. A frame gives 0 on success and takes only the page
// and the y from its anchor line, keeping its own left edge; a table gets x, y, split and area,
// and its own result is passed through.
int CPdfDocument::PlaceLayoutObject(void* object, PlacementKind kind, int page_number, int y, int x, int split,
                                    CPdfTextArea* area) {
  if (object == nullptr) return -1;
  switch (kind) {
    case PlacementKind::kTextArea: {
      // A frame anchored in the text goes where its anchor line now is.
      auto* frame = static_cast<CPdfTextArea*>(object);
      if (frame->GetDocument() == nullptr) return -1;
      frame->SetPageNumber(page_number);
      return frame->MoveTo(frame->GetRect().left, y) ? 0 : -1;
    }
    case PlacementKind::kTable:
      return static_cast<CPdfTable*>(object)->PlaceInFlow(x, y, split, area);
  }
  return 0;
}

// ---- Fonts and the text state ----

std::string CPdfDocument::RequestKey(std::string_view name, int style_flags, int code_page) {
  std::string key(name);
  key += '\n';
  key += std::to_string(style_flags);
  key += '\n';
  // A negative code page is keyed as 1252, so that a request with -1 and one with 1252 share an
  // entry. The name Helvetica with style 0 and code page -1 gives the three lines Helvetica, 0 and
  // 1252.
  key += std::to_string(code_page < 0 ? 1252 : code_page);
  return key;
}

// The answer depends on the current style and code page as well as on the name; -1 means that this
// combination was not requested before.
int CPdfDocument::FindFont(const char* name) const {
  const auto it = Seen().font_requests.find(RequestKey(name, style_flags_, code_page_));
  return it == Seen().font_requests.end() ? -1 : it->second;
}

// Takes over the font and makes the one to use current. That may be an older, equal font, and the
// one passed in is then destroyed, so a caller has to go on with the returned pointer.
CPdfFont* CPdfDocument::UseNewFont(std::unique_ptr<CPdfFont> font) {
  // A font of the same face and code page is the same font: the request
  // joins it. One of another code page needs a resource name of its own.
  // A name stands for one font on a page: the new name of a font that must
  // step aside is itself checked, and numbered on while it is taken.
  const std::string own_name = font->GetResourceName();
  for (int attempt = 0;; ++attempt) {
    bool name_taken = false;
    for (size_t i = 0; i < Kept().fonts.size(); ++i) {
      const CPdfFont& other = *Kept().fonts[i];
      if (other.GetResourceName() != font->GetResourceName()) continue;
      if (other.GetBaseFontName() == font->GetBaseFontName() && other.GetCodePage() == font->GetCodePage() &&
          other.GetFontKind() == font->GetFontKind()) {
        current_font_index_ = static_cast<int>(i);
        return Kept().fonts[i].get();
      }
      name_taken = true;
    }
    if (!name_taken) break;
    // A font named F with code page 1250 that must step aside tries FC1250, then FC1250_2, then
    // FC1250_3. The scan starts over under the new name, so an equal font that was itself renamed
    // earlier is found again and not added twice.
    font->SetResourceName(attempt == 0 ? PdfFormat("%sC%d", own_name.c_str(), font->GetCodePage())
                                       : PdfFormat("%sC%d_%d", own_name.c_str(), font->GetCodePage(), attempt + 1));
  }
  const int index = static_cast<int>(Kept().fonts.size());
  current_font_index_ = index;
  Kept().fonts.push_back(std::move(font));
  if (context_->current_page_index >= 0) AddFontToPage(*context_, index, context_->current_page_index);
  context_->inside_text = 1;
  // Sizes are kept in twips and written in points: 240 becomes 12.00000.
  AppendPageContent(
      *context_, PdfFormat("/%s %.5f %s\n", Kept().fonts[index]->GetResourceName().c_str(), font_size_ * 0.05, "Tf"));
  return Kept().fonts[index].get();
}

// Tries the standard fonts, then the TrueType fonts, and at last falls back to Helvetica, so that
// an unknown name still gives a font to write with. Null is left for the case that even this
// fails.
CPdfFont* CPdfDocument::CreateFont(const std::string& name) {
  const int index = static_cast<int>(Kept().fonts.size());
  std::unique_ptr<CPdfFont> font = CreateStandardFont(name.c_str(), index, style_flags_, code_page_, this);
  if (!font) font = CreateTrueTypeFont(name.c_str(), index, style_flags_, code_page_, this);
  if (!font) font = CreateStandardFont("Helvetica", index, style_flags_, code_page_, this);
  if (!font) return nullptr;
  CPdfFont* result = UseNewFont(std::move(font));
  // The entry goes under the requested name even when the fallback or an equal older font
  // answered, so that the next request for that name finds it without a new search.
  Kept().font_requests[RequestKey(name, style_flags_, code_page_)] = current_font_index_;
  return result;
}

// Looks in three places, the quickest first: the last request, the table of earlier requests, and
// at last the making of a new font. On success the font found is also the current one.
CPdfFont* CPdfDocument::SelectFont(const std::string& name) {
  // Text asks for the same font over and over; a request's answer never
  // changes once made, so the last one is kept.
  LastFontRequest& last = Kept().last_font_request;
  if (last.index >= 0 && last.style_flags == style_flags_ && last.code_page == code_page_ && last.name == name) {
    current_font_index_ = last.index;
    return Kept().fonts[last.index].get();
  }
  const int found = FindFont(name.c_str());
  CPdfFont* font = nullptr;
  if (found >= 0) {
    current_font_index_ = found;
    font = Kept().fonts[found].get();
  } else {
    font = CreateFont(name);
  }
  // A failed request is not remembered, so the stored index names a font that exists.
  if (font != nullptr) last = {name, style_flags_, code_page_, current_font_index_};
  return font;
}

// A null name asks for the present font once more by the name it was requested with, which picks
// up a changed style or code page; without a current font the result is null.
CPdfFont* CPdfDocument::SetFont(const char* name) {
  if (name == nullptr) {
    const CPdfFont* current = GetCurrentFont();
    if (current == nullptr) return nullptr;
    return SelectFont(current->GetRequestedName());
  }
  return SelectFont(name);
}

// The code page and the size go first: the request is keyed by the code page, and a new font
// writes its size into the page as it is added. A code page of 0 or less keeps the present one.
CPdfFont* CPdfDocument::SetFontWithSize(const char* name, float size, int code_page) {
  if (code_page > 0) SetCodePage(code_page);
  SetFontSize(size);
  return SetFont(name);
}

// Loads the face without any style and then puts the font index and the style back, so that the
// text that follows keeps its font. The last request may now be the preloaded one, which does no
// harm, for it is compared by name, style and code page.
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
  // A twip is a twentieth of a point: 12 points are kept as 240.
  font_size_ = points * 20;
  return 1;
}

float CPdfDocument::GetFontSize() const { return font_size_ * 0.05f; }
float CPdfDocument::GetFontSizeTwipsAlias() const { return font_size_; }

long CPdfDocument::GetLineHeight() const { return GetLineHeightOf(current_font_index_); }

// A missing font gives -1, which callers have to tell apart from a height before they add it up.
long CPdfDocument::GetLineHeightOf(int font_index) const {
  const CPdfFont* font = GetFont(font_index);
  return font ? font->GetLeading(font_size_) : -1;
}

// Tells that text in the current font cannot be laid out, because the size is infinite or not a
// number or because one line would pass the largest layout length. A missing font, whose line
// height is -1, does not count as such.
bool CPdfDocument::FontSetsNothing() const {
  return !std::isfinite(GetFontSizeTwips()) || GetLineHeight() > kMaxLayoutTwips;
}

long CPdfDocument::GetAscentAtSize() const {
  const CPdfFont* font = GetCurrentFont();
  return font ? font->GetAscentAt(font_size_) : -1;
}

long CPdfDocument::GetDescentAtSize() const {
  const CPdfFont* font = GetCurrentFont();
  return font ? font->GetDescentAt(font_size_) : -1;
}

int CPdfDocument::GetFontCount() const { return static_cast<int>(Seen().fonts.size()); }

// Code 0 clears the styles. Codes 1 to 10 go in pairs, the odd one setting a style and the even
// one clearing it: 3 and 4 both give (code - 1) / 2 = 1, which is italic, on for 3 and off for 4.
// Other codes change no flag. The font is requested again in each case, since a style can need
// another font.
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

// A font is made for one code page, so the current one is requested again for the new one. The
// result is 0 while there is no font, yet the code page is stored and counts for later requests.
int CPdfDocument::SetCodePage(int code_page) {
  code_page_ = code_page;
  const CPdfFont* current = GetCurrentFont();
  if (current == nullptr) return 0;
  return SelectFont(current->GetRequestedName()) != nullptr ? 1 : 0;
}

CPdfFont* CPdfDocument::GetFont(int index) const {
  return index >= 0 && index < GetFontCount() ? Seen().fonts[index].get() : nullptr;
}

// An entry under this face is not enough: if the PostScript name of the metrics differs from the
// face asked for, they count as not found.
CPdfFontMetrics* CPdfDocument::FindFontMetrics(const char* face) const {
  if (face == nullptr) return nullptr;
  const auto& metrics = Seen().font_metrics;
  const auto it = metrics.find(face);
  return it == metrics.end() || it->second->GetPostScriptName() != face ? nullptr : it->second;
}

// The first metrics registered under a face stay. A second call gives back the earlier ones, so
// the caller should use the returned pointer and not the one it passed.
CPdfFontMetrics* CPdfDocument::RegisterFontMetrics(CPdfFontMetrics* metrics, const char* face) {
  if (metrics == nullptr || face == nullptr) return nullptr;
  return Kept().font_metrics.emplace(face, metrics).first->second;
}

std::shared_ptr<const TrueTypeFontInfo> CPdfDocument::FindTrueTypeFace(const std::string& key) const {
  const auto& faces = Seen().true_type_faces;
  const auto it = faces.find(key);
  return it == faces.end() ? nullptr : it->second;
}

void CPdfDocument::RegisterTrueTypeFace(const std::string& key, std::shared_ptr<const TrueTypeFontInfo> face) {
  Kept().true_type_faces.emplace(key, std::move(face));
}

// ---- Images ----

PdfImageRecord* CPdfDocument::AddImage(const char* path) {
  int index = -1;
  std::string reason;
  if (!LoadImageFile(*context_, path, &index, reason)) {
    // Told once for each picture, however often it is placed.
    if (path != nullptr && !reason.empty() && Kept().left_out_pictures.insert(path).second) {
      AddMessage("the picture " + std::string(path) + " is left out: " + reason);
    }
    return nullptr;
  }
  return GetImage(index);
}

int CPdfDocument::GetImageCount() const { return static_cast<int>(context_->images.size()); }

PdfImageRecord* CPdfDocument::GetImage(int index) const {
  return index >= 0 && index < GetImageCount() ? context_->images[index].get() : nullptr;
}

// Drawing goes to the selected page, so the target is selected for the call and the former page
// again afterwards. Without the second step, text that follows would land on the page of the
// picture.
int CPdfDocument::DrawImageAt(int page_number, const char* path, int x, int y, int rotation, int width, int height) {
  const int previous = GetCurrentPageNumber();
  if (page_number != previous && !SelectContentPage(*context_, page_number)) return 0;
  const int result = DrawImageByPath(*context_, path, x, y, rotation, width, height);
  if (page_number != previous) SelectContentPage(*context_, previous);
  return result;
}

int CPdfDocument::DrawImageObject(int page_number, PdfImageRecord* image, int x, int y, int rotation, int width,
                                  int height) {
  if (image == nullptr) return 0;
  const int previous = GetCurrentPageNumber();
  if (page_number != previous && !SelectContentPage(*context_, page_number)) return 0;
  const int result = DrawImageByIndex(*context_, image->index, x, y, rotation, width, height);
  if (page_number != previous) SelectContentPage(*context_, previous);
  return result;
}

// ---- Information and settings ----

namespace {
// The text of `info` that `code` names; null for none.
template <typename Info>
auto* InfoField(Info& info, InfoCode code) {
  switch (code) {
    case InfoCode::kTitle:
      return &info.title;
    case InfoCode::kAuthor:
      return &info.author;
    case InfoCode::kSubject:
      return &info.subject;
    case InfoCode::kKeywords:
      return &info.keywords;
    case InfoCode::kCreator:
      return &info.creator;
    case InfoCode::kProducer:
      return &info.producer;
    case InfoCode::kCreationDate:
      return &info.creation_date;
    case InfoCode::kModDate:
      return &info.mod_date;
  }
  // All returns must agree on one deduced type, a pointer to a string that is const when the
  // information is const; a bare nullptr would not compile here. An unknown code ends up at this
  // line.
  return static_cast<decltype(&info.title)>(nullptr);
}
}  // namespace

void CPdfDocument::SetInfo(InfoCode code, const char* text) {
  if (text == nullptr) return;
  std::string* field = InfoField(EditDocumentInfo(*context_), code);
  if (field == nullptr) return;
  // One less than the size is passed on as the bound: 99 for a title or an author, 29 for either
  // date.
  const size_t size = code == InfoCode::kCreationDate || code == InfoCode::kModDate ? kDateFieldSize : kInfoFieldSize;
  *field = CutText(text, size - 1);
}

const std::string* CPdfDocument::GetInfo(InfoCode code) const { return InfoField(GetDocumentInfo(*context_), code); }

int32_t CPdfDocument::SetPassword(const char* owner, const char* user, int permissions) {
  SetOwnerPassword(*context_, owner);
  SetUserPassword(*context_, user);
  return SetPermissions(*context_, permissions);
}

void CPdfDocument::SetFileIdentifier(const char* text) {
  // At most 32 bytes are taken, and fewer if the text ends earlier; strnlen does not read past the
  // 32nd, so a longer text is cut there.
  if (text != nullptr) context_->file_identifier.assign(text, strnlen(text, 32));
}

// With files attached the answer is 0 whatever the passwords are. Otherwise the owner password
// alone decides: a document that has only a user password set does not count as encrypted here.
int CPdfDocument::IsEncrypted() const { return !HasPdfFiles() && !context_->owner_password.empty() ? 1 : 0; }

void CPdfDocument::SetCompression(int on) { vexo::pdf::SetCompression(*context_, on); }

void CPdfDocument::SetDefaultCellMargins(int left, int right, int top, int bottom) {
  default_cell_margins_ = {left, right, top, bottom};
}

int CPdfDocument::SetDecimalTab(int interval, int character) {
  context_->default_tab_interval = interval;
  context_->decimal_character = character;
  return 1;
}

// ---- Pages and sections ----

int32_t CPdfDocument::ShareFontList(const std::vector<int>& fonts) {
  // Equal lists share one number, which is their position in font_lists_: the first list gets 0, a
  // different one 1, and the first again 0. The number is worked out before the insertion, so it
  // matches the place that push_back then fills.
  const auto [found, fresh] = font_list_numbers_.try_emplace(fonts, static_cast<int32_t>(font_lists_.size()));
  if (fresh) font_lists_.push_back(fonts);
  return found->second;
}

const std::vector<int>& CPdfDocument::SharedFontList(int32_t number) const {
  static const std::vector<int> kNone;
  return number >= 0 && static_cast<size_t>(number) < font_lists_.size() ? font_lists_[static_cast<size_t>(number)]
                                                                         : kNone;
}

CPdfPage* CPdfDocument::GetPage(int number) const {
  // Pages are numbered from 1 but stored from 0. Null for a number out of range lets callers use
  // this to ask whether a page exists.
  if (number <= 0 || number > GetPageCount()) return nullptr;
  return context_->pages[number - 1].get();
}

int CPdfDocument::SelectPage(int number) { return GetPage(number) ? SelectContentPage(*context_, number) : 0; }

// Pages are only appended here. An existing number gives that page as it is, with the size and
// rotation passed in ignored, and a number past the end is pulled in: with 3 pages, asking for
// page 9 makes page 4.
CPdfPage* CPdfDocument::CreatePage(int number, int width, int height, int rotation) {
  if (width <= 0 || height <= 0 || number <= 0) return nullptr;
  if (CPdfPage* existing = GetPage(number)) return existing;
  number = std::min(number, GetPageCount() + 1);
  context_->pages.push_back(std::make_unique<CPdfPage>(this, width, height, number, rotation));
  SelectContentPage(*context_, number);
  context_->text_matrix = {1, 0, 0, 1, 0, 0};
  return context_->pages.back().get();
}

CPdfPage* CPdfDocument::CreatePage(int number, const CPdfSection* section, int rotation) {
  if (section == nullptr) return nullptr;
  const auto [width, height] = PaperOf(number, *section);
  return CreatePage(number, width, height, rotation);
}

std::pair<int, int> CPdfDocument::PaperOf(int number, const CPdfSection& section) const {
  // A layer's page takes the paper of the page it lies on. If the ground has no section for that
  // number, the section of its last page serves; a document without a ground uses the size of the
  // section passed in.
  if (ground_ != nullptr) {
    const CPdfSection* under = ground_->FindSection(number);
    if (under == nullptr) under = ground_->FindSection(ground_->GetPageCount());
    if (under != nullptr) return {under->PageWidth(), under->PageHeight()};
  }
  return {section.PageWidth(), section.PageHeight()};
}

// Unlike CreatePage this makes a new page even when the number is taken. Inserting page 2 into a
// document of 3 pages turns the old pages 2 and 3 into 3 and 4, and each must be told its new
// number.
CPdfPage* CPdfDocument::InsertPage(int number, const CPdfSection* section, int rotation) {
  if (number <= 0 || section == nullptr) return nullptr;
  number = std::min(number, GetPageCount() + 1);
  const auto [width, height] = PaperOf(number, *section);
  auto page = std::make_unique<CPdfPage>(this, width, height, number, rotation);
  CPdfPage* result = page.get();
  context_->pages.insert(context_->pages.begin() + (number - 1), std::move(page));
  for (int i = number - 1; i < GetPageCount(); ++i) context_->pages[i]->RenumberPage(i + 1);
  // A layer's pages behind the new one now lie on other pages of the
  // document, whose paper may differ.
  if (ground_ != nullptr) {
    for (int i = number; i < GetPageCount(); ++i) {
      if (!context_->pages[i]->FollowPaper()) return nullptr;
    }
  }
  // After the insertion the old index may stand for another page, so it is voided before the new
  // page is selected.
  context_->current_page_index = -1;
  SelectContentPage(*context_, number);
  context_->text_matrix = {1, 0, 0, 1, 0, 0};
  return result;
}

// The order that OrderedSectionIndex searches by: a section starts at page 1 or later, ends no
// earlier than it starts, and begins behind the end of the one before it. Only the last may be
// open. Pages 1 to 2 followed by 3 and open pass; an open section with another behind it does not.
bool CPdfDocument::SectionKeepsOrder(size_t index) const {
  const CPdfSection& section = *section_order_[index];
  const bool last = index + 1 == section_order_.size();
  if (section.first_page <= 0 || (section.last_page == -1 ? !last : section.last_page < section.first_page)) {
    return false;
  }
  return index == 0 ||
         (section_order_[index - 1]->last_page != -1 && section_order_[index - 1]->last_page < section.first_page);
}

// Valid only while sections_in_order_ holds, since a binary search needs the ends to rise. With
// sections 1 to 2, 3 to 5 and 6 onwards, page 4 skips the first, stops at the second, whose end 5
// is not before 4, and gives index 1. The number of sections is returned when no section holds the
// page, as in a gap.
size_t CPdfDocument::OrderedSectionIndex(int number) const {
  // The first section whose last page is not before `number` is the only one that can hold it.
  const auto found = std::partition_point(section_order_.begin(), section_order_.end(), [number](const auto* s) {
    return s->last_page != -1 && s->last_page < number;
  });
  if (found == section_order_.end() || number < (*found)->first_page) return section_order_.size();
  return static_cast<size_t>(found - section_order_.begin());
}

CPdfSection* CPdfDocument::FindSection(int number) const {
  if (sections_in_order_) {
    const size_t index = OrderedSectionIndex(number);
    return index < section_order_.size() ? section_order_[index] : nullptr;
  }
  // Without the order the sections are tried one by one, and the first that holds the page wins.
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
  CPdfSection* added = sections_.emplace(key, std::make_unique<CPdfSection>(section)).first->second.get();
  section_order_.push_back(added);
  // Only the new section has to be tested, because the ones before it were in order already. Once
  // the flag is false, adding sections does not bring it back.
  sections_in_order_ = sections_in_order_ && SectionKeepsOrder(section_order_.size() - 1);
  return added;
}

// ---- Drawing ----

int CPdfDocument::AppendStrokeColor(const CPdfColor& color) {
  // Borders and text repeat a few colours many times: the last text is kept.
  ColorText& stroke_text = Kept().stroke_text;
  // The cached text is used again while the colour stays the same. An unset colour has an empty
  // text, so it is asked for anew each time, nothing is written, and the result is 0.
  if (!(color == stroke_text.color) || stroke_text.text.empty()) stroke_text = {color, color.GetStrokeText()};
  return stroke_text.text.empty() ? 0 : AppendPageContent(*context_, stroke_text.text);
}

int CPdfDocument::AppendFillColor(const CPdfColor& color) {
  ColorText& fill_text = Kept().fill_text;
  if (!(color == fill_text.color) || fill_text.text.empty()) fill_text = {color, color.GetFillText()};
  return fill_text.text.empty() ? 0 : AppendPageContent(*context_, fill_text.text);
}

int CPdfDocument::StrokeLine(float x1, float y1, float x2, float y2) {
  if (!PathMoveTo(*context_, x1, y1)) return 0;
  return LineToAndStroke(*context_, x2, y2);
}

int CPdfDocument::StrokeLineInt(int x1, int y1, int x2, int y2) {
  return StrokeLine(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
}

int CPdfDocument::SetLineWidth(float width) { return vexo::pdf::SetLineWidth(*context_, width); }
int CPdfDocument::SetLineWidthInt(int width) { return SetLineWidth(static_cast<float>(width)); }

int CPdfDocument::RetargetLinks(const char* anchor, int page_number, int view_type, int left, int top, int right,
                                int bottom, float zoom) {
  return vexo::pdf::RetargetLinks(*context_, anchor, page_number, view_type, left, top, right, bottom, zoom);
}

// ---- Output ----

// ---- Bookmarks ----

CPdfOutlineItem* CPdfDocument::AddBookmark(int page_number, const char* path, const char* title, int left, int top,
                                           float zoom, float red, float green, float blue, int style_flags,
                                           int font_index) {
  if (ground_ != nullptr) {
    const int pages = ground_->GetPageCount();
    // Bookmarks belong to the whole document, so the ground makes the entry, at first for a page
    // that it already has. With 3 pages in the ground and a bookmark on page 5 of the layer, the
    // entry is made for page 3 and then pointed at page 5.
    CPdfOutlineItem* item = ground_->AddBookmark(std::min(page_number, pages), path, title, left, top, zoom, red, green,
                                                 blue, style_flags, font_index);
    // The layer's later pages join the document's on the save.
    if (item != nullptr && page_number > pages)
      item->SetDestination(page_number, 1, left, top, 0, 0, std::max(zoom, 0.0f) * 0.01f);
    return item;
  }
  PdfOutlineItem* reached = nullptr;
  bool as_child = false;
  const std::string steps = path != nullptr ? path : "";
  if (steps.empty()) {
    // Without a path the new entry refers to the writer's last outline entry, which may be null in
    // an outline that is still empty.
    reached = context_->last_outline;
  } else {
    // The path is a list of numbers, one for each level. For 2.1 the walk goes to the second entry
    // of the top level and then to its first child, which becomes the reference. If that entry has
    // no children, it stays the reference itself and as_child asks for the new entry below it. A
    // number past the last sibling stops at the last one.
    reached = context_->first_outline;
    size_t start = 0;
    while (reached != nullptr) {
      const size_t dot = steps.find('.', start);
      const std::string number = steps.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      long k = 0;
      // Reading stops at the first character that is no digit. An empty or wordy step gives 0,
      // which stays on the first sibling just as 1 does. The bound refuses the bookmark and keeps
      // k far from overflow.
      for (const char c : number) {
        if (c < '0' || c > '9') break;
        k = k * 10 + (c - '0');
        if (k > 1000000) return nullptr;
      }
      for (long i = 1; i < k && reached->next != nullptr; ++i) reached = reached->next;
      if (dot == std::string::npos) break;
      start = dot + 1;
      if (reached->first_child != nullptr) {
        reached = reached->first_child;
      } else {
        as_child = true;
      }
    }
  }
  if (zoom < 0) zoom = 0;
  // Zoom comes in percent and is stored as a factor: 150 becomes 1.5. A negative zoom was set to 0
  // above.
  const float destination_zoom = zoom * 0.01f;
  if (font_index == -1) font_index = GetCurrentFontIndex();
  OutlineRequest request;
  request.reference = reached;
  request.as_child = as_child;
  request.target_page_number = page_number;
  request.view_type = static_cast<int>(ViewType::kXyz);
  request.left = static_cast<int>(TwipsToPointsRounded(left));
  request.top = static_cast<int>(TwipsToPointsRounded(top));
  request.zoom = destination_zoom;
  request.title = title != nullptr ? title : "";
  request.color = {red, green, blue};
  request.style_flags = style_flags;
  request.font_index = font_index;
  PdfOutlineItem* record = AddOutlineItem(*context_, request);
  auto& items = Kept().outline_items;
  // The item is kept even when the writer gave no record, so the caller still gets an object;
  // SetDestination then returns 0. Items are only appended, and the position in the list is the id
  // that FindOutlineItem takes.
  items.push_back(std::make_unique<CPdfOutlineItem>(this, record, request.view_type, destination_zoom));
  return items.back().get();
}

CPdfOutlineItem* CPdfDocument::FindOutlineItem(int id) const {
  const auto& items = Seen().outline_items;
  return id >= 0 && static_cast<size_t>(id) < items.size() ? items[static_cast<size_t>(id)].get() : nullptr;
}

void CPdfDocument::IndexOutlineAnchor(CPdfOutlineItem* item) {
  if (ground_ != nullptr) return ground_->IndexOutlineAnchor(item);
  Seldom& seldom = Kept();
  seldom.outline_anchors.try_emplace(item->GetAnchorName());
  // Turns tell which bookmarks an anchor has been met for. If bookmarks with turns 1 and 2 wait
  // for a name and its anchor is met, the anchor is resolved through 2; a bookmark indexed later
  // gets turn 3 and waits until the anchor is met again. An item indexed twice counts from its
  // later turn.
  item->SetIndexTurn(++seldom.outline_turns);
}

void CPdfDocument::ResolveAnchor(const std::string& name, int page_number, int x, int y) {
  // An anchor met while pages are written ahead is noted as well, for bookmarks and links that are
  // made later; FlowAreas goes through these notes once more.
  if (writing_ahead_) Kept().anchors_met_ahead.Add(name, page_number, x, y);
  if (seldom_ == nullptr) {
    // no bookmark points anywhere yet
  } else if (const auto found = seldom_->outline_anchors.find(name); found != seldom_->outline_anchors.end()) {
    // Only the place is stored. SettleOutlineAnchors hands it to the bookmarks in one pass, so an
    // anchor met several times costs no walk over them, and the last place counts.
    OutlineAnchor& anchor = found->second;
    const CPdfPage* page = GetPage(page_number);
    anchor.resolved_through = seldom_->outline_turns;
    anchor.page_number = page_number;
    anchor.x = x;
    anchor.y = y;
    anchor.page_height = page ? page->GetHeight() : 0;
  }
  RetargetLinks(name.c_str(), page_number, 1, x, y, 0, 0, -1.0f);
  // A document without layers has no anchors to share.
  CPdfDocument& whole = ground_ != nullptr ? *ground_ : *this;
  if (whole.Seen().layers.empty()) return;
  const CPdfPage* page = GetPage(page_number);
  const auto [known, fresh] = whole.Kept().whole_anchors.try_emplace(name);
  // The document's own anchor goes before one of a layer. A layer may fill a free name or replace
  // what a layer entered, but it leaves an entry of the document alone; the document itself
  // replaces either.
  if (!fresh && ground_ != nullptr && !known->second.in_layer) return;
  known->second = {page_number, x, y, page ? page->GetHeight() : 0, ground_ != nullptr};
}

// The names stand in one string without separators, and each place stores where its name ends.
// After ab and cde the string is abcde with the ends 2 and 5, so the second name starts at 2 and
// is 3 long.
void CPdfDocument::AnchorsMet::Add(std::string_view name, int page_number, int x, int y) {
  names_ += name;
  places_.push_back({names_.size(), page_number, x, y});
}

void CPdfDocument::AnchorsMet::Truncate(size_t count) {
  if (count >= places_.size()) return;
  places_.resize(count);
  // The names are cut back to the end of the last place that stays. A count of 0 is treated apart,
  // because back() must not be called on an empty list.
  names_.resize(count == 0 ? 0 : static_cast<size_t>(places_.back().name_end));
}

// The view points into the shared string, so it holds only until the list is next changed;
// FlowAreas makes a string of it before passing it on.
std::string_view CPdfDocument::AnchorsMet::Name(size_t i) const {
  const size_t begin = i == 0 ? 0 : static_cast<size_t>(places_[i - 1].name_end);
  return std::string_view(names_).substr(begin, static_cast<size_t>(places_[i].name_end) - begin);
}

void CPdfDocument::SettleOutlineAnchors() {
  if (seldom_ == nullptr) return;
  if (seldom_->outline_anchors.empty()) return;
  for (const auto& owned : seldom_->outline_items) {
    CPdfOutlineItem* item = owned.get();
    if (item == nullptr || item->GetIndexTurn() == 0) continue;
    const auto found = seldom_->outline_anchors.find(item->GetAnchorName());
    if (found == seldom_->outline_anchors.end() || item->GetIndexTurn() > found->second.resolved_through) continue;
    const OutlineAnchor& anchor = found->second;
    // Such a bookmark takes only the page from its anchor: its place is the left edge at the full
    // page height, and not the line on which the anchor stands.
    if (item->GetTopOfPage()) {
      item->SetDestination(anchor.page_number, 1, 0, anchor.page_height, 0, 0, item->GetZoom());
    } else {
      item->SetDestination(anchor.page_number, 1, anchor.x, anchor.y, 0, 0, item->GetZoom());
    }
  }
  // The meetings are used up: a further call moves no bookmark unless its anchor has been resolved
  // again in between.
  for (auto& [name, anchor] : seldom_->outline_anchors) anchor.resolved_through = 0;
}

// ---- Page flow ----

int CPdfDocument::FlowPages(int number) {
  // With the flow off, text stays where it is and the call succeeds. Otherwise the walk starts at
  // the given page, -1 standing for the current one, and ends with 1 at a page that fits and whose
  // section goes on behind it. At the last page of a section it goes on into the next section. A
  // page that cannot be had or filled ends it with 0.
  if (!flow_enabled_) return 1;
  if (number == -1) number = GetCurrentPageNumber();
  // One page at a time: what a page cannot hold moves to the next, which
  // is then looked at in turn.
  for (;; ++number) {
    if (number <= 0 || number > GetPageCount()) return 0;
    CPdfPage* page = GetPage(number);
    CPdfSection* section = FindSection(number);
    if (page != nullptr && page->body_released && section != nullptr) {
      // A body let go holds nothing more: it fits, as an empty one does.
      if (FindSection(number + 1) == section) return 1;
      continue;
    }
    if (page == nullptr || page->GetBodyArea() == nullptr || section == nullptr) return 0;
    CPdfTextArea* area = page->GetBodyArea();
    // With several columns, text leaves the page from the last one, so that is the area to measure
    // and to flow out of.
    if (page->column_count > 1) area = page->LastColumnArea();
    if (area == nullptr) return 0;
    int height = 0;
    if (!area->GetContentSize(nullptr, &height)) return 0;
    const bool next_in_section = FindSection(number + 1) == section;
    // A column break in the last column sends what follows it to the next
    // page's first column.
    const bool column_break = area->HasPendingFrameBreak();
    if (height <= area->GetTextHeight() && !area->HasPendingBreaks() && !column_break) {
      if (next_in_section) return 1;
      continue;
    }
    if (!column_break && !area->IsPageOverflowing()) {
      if (next_in_section) return 1;
      continue;
    }
    // While the flag is off, a nested call of FlowPages returns at once, so the making of the page
    // below cannot start a second flow inside this one. It has to be set again before the returns
    // that follow.
    flow_enabled_ = 0;
    CPdfPage* target = nullptr;
    if (next_in_section) {
      target = GetPage(number + 1);
      if (target == nullptr) target = CreatePage(number + 1, section, 0);
    } else {
      // Every section after this one moves back by one page; so the order stands.
      const size_t index = sections_in_order_ ? OrderedSectionIndex(number) : 0;
      // The section grows by one page and the later ones make room. When page 2 overflows,
      // sections over pages 1 to 2 and 3 to 5 become 1 to 3 and 4 to 6, and a new page 3 is
      // inserted. An open end of -1 is left as it is.
      section->last_page = number + 1;
      if (sections_in_order_) {
        for (size_t later = index + 1; later < section_order_.size(); ++later) {
          ++section_order_[later]->first_page;
          if (section_order_[later]->last_page > 0) ++section_order_[later]->last_page;
        }
      } else {
        bool later = false;
        for (auto& [key, other] : sections_) {
          if (later) {
            ++other->first_page;
            if (other->last_page > 0) ++other->last_page;
          }
          if (other.get() == section) later = true;
        }
      }
      target = InsertPage(number + 1, section, 0);
    }
    flow_enabled_ = 1;
    if (target == nullptr || target->GetBodyArea() == nullptr) return 0;
    CPdfTextArea* body = target->GetBodyArea();
    // The format goes over first, so that the text moved to the new page finds the settings of the
    // area it comes from.
    if (!body->CopyFormatFrom(*area) || !area->FlowInto(*body, 0, -1)) return 0;
  }
}

// With the flow off, the break is only put into the text, to be carried out when the pages are
// flowed. With the flow on, the next page is fetched or made, takes over the format, and gets what
// stands behind the break at once; the mark is then cleared so that it does not act again.
int CPdfDocument::BreakPage() {
  const int number = GetCurrentPageNumber();
  CPdfPage* page = GetPage(number);
  if (page == nullptr || page->GetBodyArea() == nullptr) return 0;
  CPdfTextArea* body = page->GetBodyArea();
  if (!flow_enabled_) return body->InsertPageBreak();
  CPdfPage* next = GetPage(number + 1);
  if (next == nullptr) next = CreatePage(number + 1, FindSection(number + 1), 0);
  if (next == nullptr || next->GetBodyArea() == nullptr) return 0;
  next->GetBodyArea()->CopyFormatFrom(*body);
  const int result = body->MoveContentAfterBreak(*next->GetBodyArea());
  body->ClearBreakMark(1);
  return result;
}

// Breaks only where a mark was set and the content has become higher than the body; in the other
// cases there is nothing to do and the result is 1.
int CPdfDocument::BreakPageIfFull() {
  if (!flow_enabled_) return 1;
  CPdfPage* page = GetPage(GetCurrentPageNumber());
  CPdfTextArea* body = page ? page->GetBodyArea() : nullptr;
  if (body != nullptr && body->HasBreakMark() && body->GetHeight() < body->GetContentHeight()) return BreakPage();
  return 1;
}

int CPdfDocument::SectionBreak() {
  const int number = GetCurrentPageNumber();
  CPdfSection* section = FindSection(number);
  if (section == nullptr) return 0;
  // The section is closed before the next one is added: behind a section that is still open, the
  // new one would fail the order test, and page lookups would fall back to the slow search.
  section->last_page = number;
  if (sections_in_order_) {
    const size_t index = OrderedSectionIndex(number);
    sections_in_order_ = index + 1 == section_order_.size() || SectionKeepsOrder(index + 1);
  }
  CPdfSection* next = AddSection(section->CopyForNextSection());
  CPdfPage* page = GetPage(number);
  // With the flow off, the new section simply starts on the page after the current one. With the
  // flow on, the break goes through BreakPage, so that text behind a mark moves along.
  if (!flow_enabled_) {
    CPdfPage* created = CreatePage(number + 1, next, 0);
    if (created == nullptr) return 0;
    // A link that the section break cuts goes on in the new section's text.
    if (page != nullptr && page->GetBodyArea() != nullptr && created->GetBodyArea() != nullptr) {
      page->GetBodyArea()->HandOverOpenLink(*created->GetBodyArea());
    }
    return 1;
  }
  if (page == nullptr || page->GetBodyArea() == nullptr) return 0;
  if (!page->GetBodyArea()->HasBreakMark()) {
    BreakPage();
    return 1;
  }
  BreakPage();
  CPdfPage* current = GetPage(GetCurrentPageNumber());
  if (GetCurrentPageNumber() == number + 1 && current != nullptr && !current->GetBodyArea()->IsEmpty()) BreakPage();
  return 1;
}

// A column break is only an entry in the text for the flow at the save to act on, so it is refused
// once the flow is on.
int CPdfDocument::ColumnBreak() {
  if (flow_enabled_) return 0;
  CPdfPage* page = GetPage(GetCurrentPageNumber());
  if (page == nullptr || page->GetBodyArea() == nullptr) return 0;
  return page->GetBodyArea()->InsertFrameBreak();
}

int CPdfDocument::SetBreakMark(int on) {
  CPdfPage* page = GetPage(GetCurrentPageNumber());
  if (page == nullptr || page->GetBodyArea() == nullptr) return 0;
  if (!flow_enabled_) {
    page->GetBodyArea()->SetBreakMark();
  } else {
    page->GetBodyArea()->ClearBreakMark(on);
  }
  return 1;
}

// Both halves of writing the text in one call, as the layers use it. Save calls them apart,
// because the layers have to be flowed between the two for the page count to be right.
int CPdfDocument::SaveAreas(CTaskPool* compressor) { return FlowAreas() ? WriteFlowedAreas(compressor) : 0; }

int CPdfDocument::FlowAreas() {
  // The flow is done once. A layer comes here twice on a save, first from FlowLayers and then
  // through SaveAreas, and the second call must not move the text again.
  if (areas_flowed_) return 1;
  areas_flowed_ = true;
  if (body_deflater_) {
    // The workers have to be done before the bodies that wait for their turn are written below.
    body_deflater_->Wait();
    body_deflater_.reset();
  }
  {
    // What waits behind a body that never came goes in now.
    const std::lock_guard lock(context_->spill_lock);
    WriteBodiesInTurn(*context_, nullptr, nullptr, true);
  }
  // The line that ended a table with nothing behind it takes no room.
  for (const auto& table : tables_) {
    CPdfTextArea* host = table != nullptr ? PreparedHost(table->GetHostArea()) : nullptr;
    if (host != nullptr && !host->RemoveEmptyLineAfterTable()) return 0;
  }
  // Bookmarks and links made after an anchor was written ahead point where
  // the anchor stands, as those made before it do.
  if (seldom_ != nullptr) {
    // Resolving meets no anchor ahead: the list is taken whole, and goes once read.
    const AnchorsMet met = std::exchange(seldom_->anchors_met_ahead, {});
    for (size_t i = 0; i < met.size(); ++i) {
      const AnchorsMet::Place& place = met.At(i);
      ResolveAnchor(std::string(met.Name(i)), place.page_number, place.x, place.y);
    }
  }
  // Text built with the flow off still holds its breaks as entries; from here on FlowPages acts on
  // them.
  flow_enabled_ = 1;
  // A document without pages has nothing to flow; pages flowed ahead stay as they are.
  if (GetPageCount() > 0 && !FlowPages(flowed_ahead_ + 1)) return 0;
  // The pages that the attached files bring beyond the document's own are
  // pages of its last section: they show its header and footer and count.
  return GetPageCount() > 0 ? EnsureFilePages() : 1;
}

// The order matters: frames first follow the lines they are anchored to, then the frames that wrap
// learn what overlaps them, then overflow is shared out, and only then is anything written. A
// frame that moved after its text was written would leave that text in the old place. The messages
// about what was left out come last, when the counts are complete.
int CPdfDocument::WriteFlowedAreas(CTaskPool* compressor) {
  // Frames anchored in the text follow their anchors to where the flow put them.
  for (int number = 1; number <= GetPageCount(); ++number) {
    CPdfPage* page = GetPage(number);
    if (page->GetBodyArea() != nullptr && !page->GetBodyArea()->RepositionObjects()) return 0;
    for (const auto& column : page->Seen().columns) {
      if (!column->RepositionObjects()) return 0;
    }
    // Only areas that belong to the page itself are looked at. TakeForPage shares just those
    // without frames, so a shared header has no frame to move.
    for (CPdfPageArea* own : {page->OwnHeader(), page->OwnFooter()}) {
      if (own != nullptr && !own->RepositionObjects()) return 0;
    }
  }
  for (const auto& [id, frame] : Seen().frames) {
    if (!frame->ApplyPosition()) return 0;
  }
  // A frame that wraps keeps its text off the later frames that overlap it
  // on its page.
  std::map<int, std::vector<CPdfTextFrame*>> by_page;
  for (const auto& [id, frame] : Seen().frames) {
    if (frame == nullptr) return 0;
    by_page[frame->GetPageNumber()].push_back(frame.get());
  }
  std::vector<CPdfTextArea*> overlapping;
  for (auto& [number, frames] : by_page) {
    // Each frame that wraps is tested against those behind it in the list and not against those
    // before it, so a pair is looked at once. Of three frames on a page, the first is tested
    // against the second and third, the last against none.
    for (size_t e = 0; e < frames.size(); ++e) {
      if (!frames[e]->GetWrap()) continue;
      overlapping.clear();
      for (size_t l = e + 1; l < frames.size(); ++l) {
        if (frames[e]->Overlaps(*frames[l])) overlapping.push_back(frames[l]);
      }
      if (!frames[e]->AddFrameObstacles(overlapping)) return 0;
    }
  }
  // Overflow is shared out for all frames before the first page is written: text handed on to a
  // later frame has to be there when that frame is written.
  for (const auto& [id, frame] : Seen().frames) frame->DistributeOverflow();
  for (int number = 1; number <= GetPageCount(); ++number) {
    CPdfPage* page = GetPage(number);
    page->WriteAreas();
    // The page goes to the background compression right after its last write. So a pool may be
    // passed only when nothing is added to the pages later; Save makes sure of this when it
    // decides whether to create one.
    if (compressor != nullptr) SealPage(*context_, *page, *compressor);
  }
  for (const auto& [id, frame] : Seen().frames) frame->Write();
  if (!WriteHeaderFramesOnEveryPage()) return 0;
  if (header_or_footer_left_out_) AddMessage("text that the header or footer cannot hold is left out");
  // The shift by 20 in the message turns the limit from bytes into MB: 67108864 would be told as
  // 64.
  if (const int64_t refused = page_area_copies_->refused; refused > 0) {
    AddMessage(std::to_string(refused) +
               (refused == 1 ? " header or footer is not copied to its page"
                             : " headers and footers are not copied to their pages") +
               ", for the copies would take more than " + std::to_string(page_area_copies_->limit >> 20) +
               " MB: those pages show only what was set in them afterwards");
  }
  if (left_out_header_tables_ > 0) {
    AddMessage("the tables of headers and footers are left out on " + std::to_string(left_out_header_tables_) +
               (left_out_header_tables_ == 1 ? " page" : " pages") + ": repeated on every page they would pass " +
               std::to_string(repeated_table_cell_limit_) + " cells");
  }
  if (left_out_lines_ > 0) {
    AddMessage("text that does not fit its area or its page is left out: " + std::to_string(left_out_lines_) +
               (left_out_lines_ == 1 ? " line" : " lines") + ", the first on page " +
               std::to_string(first_left_out_page_));
  }
  return 1;
}

// A frame in a header was written once, by Write, on the page that it is on. This repeats it on
// the other pages that show the same header or footer. The map leads from the area pointers that
// HeldFrames gives to the document's frames.
int CPdfDocument::WriteHeaderFramesOnEveryPage() {
  if (Seen().frames.empty()) return 1;
  std::unordered_map<const CPdfTextArea*, CPdfTextFrame*> frames;
  for (const auto& [id, frame] : Seen().frames) frames.emplace(frame.get(), frame.get());
  // Pages share their headers and footers: each is looked through once.
  std::unordered_map<const CPdfPageArea*, bool> holds;
  int result = 1;
  for (int number = 1; number <= GetPageCount(); ++number) {
    const CPdfPage* page = GetPage(number);
    for (const CPdfPageArea* area : {page->ShownHeader(), page->ShownFooter()}) {
      if (area == nullptr) continue;
      const auto [known, fresh] = holds.try_emplace(area, false);
      if (fresh) known->second = area->HoldsFrames();
      if (!known->second) continue;
      for (const CPdfTextArea* held : area->HeldFrames()) {
        const auto found = frames.find(held);
        // Held areas that are no frame of this document are passed over, and so is the frame's own
        // page, where a second writing would draw it twice.
        if (found == frames.end() || found->second->GetPageNumber() == number) continue;
        // A failure is remembered, but the other pages still get their frames.
        if (!found->second->WriteOnPage(number)) result = 0;
      }
    }
  }
  return result;
}

// Counts towards a limit over the whole document. With a limit of 1000 and 900 cells used, a table
// of 100 is taken and one of 101 is refused without being counted. Comparing with the room left
// avoids a sum that could overflow.
bool CPdfDocument::TakeRepeatedTableCells(int64_t cells) {
  if (cells > repeated_table_cell_limit_ - repeated_table_cells_) return false;
  repeated_table_cells_ += cells;
  return true;
}

// Takes the bytes if they still fit; a refusal leaves the sum alone and is counted for the message
// at the save. What was taken comes back when the copy is destroyed, so room can open up again.
bool CPdfDocument::PageAreaCopies::Take(int64_t size) {
  if (size > limit - bytes) {
    ++refused;
    return false;
  }
  bytes += size;
  return true;
}

void CPdfDocument::NoteLeftOutPicture(const std::string& path) {
  // The set is the same one that AddImage uses, so a picture that was already reported as
  // unreadable is not reported a second time here.
  if (Kept().left_out_pictures.insert(path).second) {
    AddMessage("the picture " + path + " is left out: it does not fit its area or its page");
  }
}

void CPdfDocument::NoteLeftOutLine(int page_number, bool in_header_or_footer) {
  // For headers and footers a flag is enough, since the same text is missing on many pages. Other
  // lines are counted, and the first one also sets the page that the message names.
  if (in_header_or_footer) {
    header_or_footer_left_out_ = true;
    return;
  }
  if (left_out_lines_++ == 0) first_left_out_page_ = page_number;
}

// ---- Tables ----

CPdfTable* CPdfDocument::CreateTable(int page_number, int rows, int columns, int left, int top, int cell_width,
                                     int row_height, int* id) {
  // The id is the position in the list. Entries are not taken out, so an id stays with its table.
  const int key = static_cast<int>(tables_.size());
  auto table = std::make_unique<CPdfTable>(this, page_number, rows, columns, left, top, cell_width, row_height);
  table->SetId(key);
  if (id != nullptr) *id = key;
  tables_.push_back(std::move(table));
  return tables_.back().get();
}

// Save may destroy the tables but leaves their slots, so an id that was good before can give null
// afterwards. Loops over tables_ have to test for null for the same reason.
CPdfTable* CPdfDocument::FindTable(int id) const {
  return id >= 0 && id < static_cast<int>(tables_.size()) ? tables_[static_cast<size_t>(id)].get() : nullptr;
}

// ---- Frames ----

CPdfTextFrame* CPdfDocument::CreateTextFrame(int page_number, int left, int top, int bottom, int right,
                                             int position_mode, int* id, const char* name) {
  // A name stands for one frame: if it is known, that frame comes back with its id, and the place
  // and size passed in are not used.
  if (CPdfTextFrame* existing = FindFrameByName(name, id)) return existing;
  Seldom& seldom = Kept();
  const int key = static_cast<int>(seldom.frames.size());
  auto frame = std::make_unique<CPdfTextFrame>(this, page_number, left, top, bottom, right, name, position_mode);
  if (id != nullptr) *id = key;
  // A frame without a name can be reached by its id only.
  if (!frame->GetName().empty()) seldom.frame_ids.emplace(frame->GetName(), key);
  return seldom.frames.emplace(key, std::move(frame)).first->second.get();
}

CPdfTextFrame* CPdfDocument::FindFrame(int id) const {
  const auto& frames = Seen().frames;
  const auto it = frames.find(id);
  return it == frames.end() ? nullptr : it->second.get();
}

CPdfTextFrame* CPdfDocument::FindFrameByName(const char* name, int* id) const {
  // Set first, so that a caller reads -1 on each path that finds nothing.
  if (id != nullptr) *id = -1;
  if (name == nullptr || *name == '\0') return nullptr;
  const auto named = Seen().frame_ids.find(name);
  if (named == Seen().frame_ids.end()) return nullptr;
  if (id != nullptr) *id = named->second;
  return Seen().frames.at(named->second).get();
}

// Puts the frame into the chain right behind the named one. If A leads to C and B is chained to A,
// the result is A, B, C, with the links set in both directions. Behind the last frame there is no
// C, and B becomes the end.
int CPdfDocument::ChainFrame(CPdfTextFrame* frame, const char* name) {
  if (frame == nullptr || name == nullptr || *name == '\0') return 0;
  CPdfTextFrame* before = FindFrameByName(name, nullptr);
  if (before == nullptr) return 0;
  CPdfTextArea* after = before->GetNext();
  frame->SetNext(after);
  if (after != nullptr) after->SetPrevious(frame);
  frame->SetPrevious(before);
  before->SetNext(frame);
  return 1;
}

// ---- Layers ----

CPdfLayer* CPdfDocument::CreateLayer(const char* name) {
  if (name == nullptr) return nullptr;
  // A known name gives the existing layer and leaves the current layer as it was; OpenLayer is the
  // call that switches to it.
  if (CPdfLayer* found = FindLayer(name)) return found;
  Kept().current_layer_name = name;
  auto layer = std::make_unique<CPdfLayer>(this);
  // The ground has to be known before the layer makes its first page, because the paper of that
  // page is taken from it.
  static_cast<CPdfDocument&>(*layer).ground_ = this;
  layer->index_ = static_cast<int>(Seen().layers.size());
  layer->property_name_ = "VexoLayer" + std::to_string(layer->index_);
  if (!layer->InitDocument(name)) return nullptr;
  // A layer's pages join the document's; the layer writes no file of its own.
  static_cast<CPdfDocument&>(*layer).context_->output = std::make_unique<PdfOutputBuffer>();
  layer->name_ = name;
  layer->SetDefaultCellMargins(22, 22, 22, 22);
  layer->SetDecimalTab(GetDefaultTabInterval(), GetDecimalCharacter());
  // The layer starts in the font, size and code page that the document has now. The size is passed
  // in points, as SetFontWithSize expects it.
  if (const CPdfFont* font = GetCurrentFont()) {
    const std::string base = font->GetRequestedName();
    layer->SetFontWithSize(base.c_str(), GetFontSize(), font->GetCodePage());
  }
  // The layer's first page is built after the section that holds page 1 of the document; without
  // one the layer is dropped before it is entered in either list.
  const CPdfSection* first = FindSection(1);
  if (first == nullptr || layer->CreatePage(1, first, 0) == nullptr) return nullptr;
  Kept().layers_by_name.emplace(name, layer.get());
  Kept().layers.push_back(std::move(layer));
  return Seen().layers.back().get();
}

int CPdfDocument::OpenLayer(const char* name) {
  // A settled layer cannot be opened again: its pages are gone and only their finished content is
  // kept.
  const CPdfLayer* layer = name != nullptr ? FindLayer(name) : nullptr;
  if (layer == nullptr || layer->IsSettled()) return 0;
  Kept().current_layer_name = name;
  return 1;
}

// Gives the layer that text now goes into. When none is open, or the open one is settled, the
// fallback chooses between this document and null.
CPdfDocument* CPdfDocument::FindActiveLayer(int fallback) {
  if (!Seen().current_layer_name.empty()) {
    CPdfLayer* layer = FindLayer(Seen().current_layer_name);
    if (layer != nullptr && !layer->IsSettled()) return layer;
  }
  return fallback ? this : nullptr;
}

void CPdfDocument::FinishLayer() {
  // The layer is looked up before EndLayer, which may change the current name. A simple layer is
  // then written at once, so that its layout need not stay in memory until the save.
  CPdfLayer* layer = Seen().current_layer_name.empty() ? nullptr : FindLayer(Seen().current_layer_name);
  EndLayer();
  if (layer != nullptr && !layer->IsSettled() && static_cast<const CPdfDocument&>(*layer).WritesAsItStands()) {
    SettleLayer(*layer);
  }
}

bool CPdfDocument::WritesAsItStands() const {
  // The save of such a layer flows nothing, places nothing and resolves no
  // number: it writes the lines where they stand, each in its own font.
  if (saved_ || flowed_ahead_ > 0 || !tables_.empty() || GetPageCount() != 1 || sections_.size() != 1) return false;
  if (seldom_ != nullptr &&
      (!seldom_->frames.empty() || !seldom_->pdf_files.empty() || !seldom_->outline_items.empty() ||
       !seldom_->outline_anchors.empty() || !seldom_->layers.empty() || !seldom_->anchors_met_ahead.empty())) {
    return false;
  }
  const CPdfPage* page = GetPage(1);
  // Page 2 is asked for below only to see that the section is not confined to page 1, as it would
  // be after a section break.
  const CPdfSection* section = FindSection(1);
  if (page == nullptr || section == nullptr || FindSection(2) != section || page->areas_written ||
      page->body_written_ahead || page->column_count != 1 || !page->Seen().columns.empty() ||
      page->OwnHeader() != nullptr || page->OwnFooter() != nullptr || page->HasHeader() || page->HasFooter()) {
    return false;
  }
  const CPdfTextArea* body = page->GetBodyArea();
  int height = 0;
  if (body == nullptr || !body->GetContentSize(nullptr, &height) || height > body->GetTextHeight() ||
      body->HasPendingBreaks() || body->HasPendingFrameBreak() || body->HoldsBoundObjects()) {
    return false;
  }
  for (const TextParagraph& paragraph : body->GetParagraphs()) {
    for (const TextLine& line : paragraph.lines) {
      for (const TextRun& run : line.runs) {
        // A page field needs numbers that are known only at the save, and an anchored frame or an
        // object in the text has to be placed there; a single such run keeps the layer from being
        // written early.
        if (run.field != PageField::kNone || run.AnchoredFrame() != nullptr || run.object_id >= 0) return false;
      }
    }
  }
  return true;
}

// Does for one layer what the save would do, then keeps only what MergeLayers needs: the page's
// content, its fonts and pictures, its links, its paper and the messages. The caller has to check
// WritesAsItStands first, because page 1 is used without a test and any further page would be
// lost.
void CPdfDocument::SettleLayer(CPdfLayer& layer) {
  CPdfDocument& own = layer;
  auto kept = std::make_unique<CPdfLayer::SettledPage>();
  // Such a save writes each line in its runs' fonts and leaves the text
  // state, which is this document's, as it was; the markup goes on from it.
  const int font_index = current_font_index_;
  const float font_size = font_size_;
  const int style_flags = style_flags_;
  const int code_page = code_page_;
  kept->saved = own.SaveAreas();
  current_font_index_ = font_index;
  font_size_ = font_size;
  style_flags_ = style_flags;
  code_page_ = code_page;
  PdfWriterContext& context = *own.context_;
  // The links point where the layer's own anchors sent them, as on the save.
  ApplyRetargets(context);
  CPdfPage& page = *own.GetPage(1);
  kept->content = page.GetContent();
  kept->fonts = page.fonts;
  kept->images = page.Seen().images;
  for (const int annotation : page.Seen().annotations) {
    // Indices out of range and links already moved away are skipped. The links are moved and not
    // copied, because the context that holds them is destroyed below.
    if (annotation < 0 || annotation >= static_cast<int>(context.annotations.size())) continue;
    if (!context.annotations[annotation]) continue;
    kept->annotations.push_back(std::move(context.annotations[annotation]));
  }
  // The page took the paper of the document's page that it lies on.
  kept->width = page.GetWidth();
  kept->height = page.GetHeight();
  kept->messages = own.TakeMessages();
  // The pages go before the sections and the part that they point into.
  own.context_.reset();
  own.sections_.clear();
  // Swapping with an empty vector gives the memory back, which clear() alone need not do.
  std::vector<CPdfSection*>().swap(own.section_order_);
  own.seldom_.reset();
  own.page_area_copies_.reset();
  layer.settled_ = std::move(kept);
}

// Every layer, a child or not, is one of the document's own.
CPdfLayer* CPdfDocument::FindLayer(const std::string& name) {
  const auto found = Seen().layers_by_name.find(name);
  return found == Seen().layers_by_name.end() ? nullptr : found->second;
}

int CPdfDocument::AttachLayer(CPdfLayer* child, CPdfLayer* parent) {
  if (child == nullptr || parent == nullptr || child == parent) return 0;
  // A layer has one parent for good: asking for the same one again succeeds, asking for another
  // fails.
  if (child->parent_ != nullptr) return child->parent_ == parent ? 1 : 0;
  // The layers form trees at most kMaxLayerDepth deep: each walk up is that short.
  if (parent->LiesWithin(child) || parent->GetDepth() + child->GetHeight() > kMaxLayerDepth) return 0;
  parent->AddChild(child);
  child->parent_ = parent;
  child->SetDepth(parent->GetDepth() + 1);
  // Heights are raised on the way up only as far as needed. A child of height 2 makes its parent
  // at least 3 and the parent above that at least 4. The walk ends at the first layer that is high
  // enough already, since those above it have counted that height.
  int height = child->GetHeight() + 1;
  for (CPdfLayer* up = parent; up != nullptr && up->height_ < height; up = up->parent_, ++height) up->height_ = height;
  return 1;
}

CPdfLayer* CPdfDocument::GetLayer(int index) const {
  return index >= 0 && index < GetLayerCount() ? Seen().layers[index].get() : nullptr;
}

int CPdfDocument::GetLayerOrder(std::string& out) const {
  out.clear();
  for (const auto& layer : Seen().layers) {
    // Nested layers are not listed here: each is left to the text of its parent, and would
    // otherwise appear twice.
    if (!layer->GetParentName().empty()) continue;
    std::string text;
    layer->GetLayerOrder(text);
    out += text;
  }
  return 1;
}

// Builds the text of the optional content dictionary. Two layers with object numbers 12 and 15,
// the second off by default, give both references under OCGs, 12 0 R under ON and 15 0 R under
// OFF. Lists without entries are left out, and without layers the whole text is empty and the
// result still 1.
int CPdfDocument::GetOptionalContentProperties(std::string& out) const {
  out.clear();
  if (Seen().layers.empty()) return 1;
  std::string on, off, locked;
  std::map<std::string, std::string> groups;
  out += "/OCGs [ ";
  for (const auto& layer : Seen().layers) {
    const std::string ref = PdfFormat("%ld 0 R ", static_cast<long>(layer->GetObjectNumber().number));
    out += ref;
    (layer->GetDefaultState() ? on : off) += ref;
    if (layer->IsLocked()) locked += ref;
    // Layers with the same group name are collected into one radio button group, of which a viewer
    // shows at most one at a time.
    if (!layer->GetGroup().empty()) groups[layer->GetGroup()] += ref;
  }
  out += "] /D << /Order [ ";
  std::string order;
  GetLayerOrder(order);
  out += order + "] ";
  if (!on.empty()) out += "/ON [ " + on + "] ";
  if (!off.empty()) out += "/OFF [ " + off + "] ";
  if (!locked.empty()) out += "/Locked [ " + locked + "] ";
  if (!groups.empty()) {
    out += "/RBGroups [ ";
    for (const auto& [name, refs] : groups) out += "[ " + refs + "] ";
    out += "] ";
  }
  out += ">> ";
  return 1;
}

int CPdfDocument::FitPagesToGround() {
  for (const auto& [key, section] : sections_) {
    CPdfPage* page = section->first_page > 0 ? GetPage(section->first_page) : nullptr;
    if (page != nullptr && !page->FitSection()) return 0;
  }
  return 1;
}

// Flows each layer and then gives the document as many pages as the longest one has: layers of 1
// and 3 pages ask for at least 3. A settled layer counts as 1 page. A document without pages gets
// none here; MergeLayers makes them later.
int CPdfDocument::FlowLayers() {
  int pages = 0;
  for (const auto& layer : Seen().layers) {
    if (layer->IsSettled()) {
      pages = std::max(pages, 1);
      continue;
    }
    CPdfDocument& own = *layer;
    if (!own.FitPagesToGround() || !own.FlowAreas()) return 0;
    pages = std::max(pages, layer->GetPageCount());
  }
  return GetPageCount() > 0 ? EnsurePages(pages) : 1;
}

void CPdfDocument::ResolveAnchorsAcrossLayers() {
  if (seldom_ == nullptr || seldom_->whole_anchors.empty()) return;
  const auto& anchors = seldom_->whole_anchors;
  // The document's own anchors are applied first, and only links that are still unmet then look
  // among the anchors of the whole, so a layer's anchor does not draw away a link that the
  // document can answer itself.
  ApplyRetargets(*context_);
  RetargetUnmetLinks(*context_, [&anchors](const std::string& name, PdfWriterContext::Retarget& to) {
    const auto found = anchors.find(name);
    if (found == anchors.end()) return false;
    to = {found->second.page_number, 1, found->second.x, found->second.y, 0, 0, -1.0f, 0};
    return true;
  });
  for (auto& [name, anchor] : seldom_->outline_anchors) {
    // The document met an anchor of its own of that name.
    if (anchor.page_number > 0) continue;
    const auto found = anchors.find(name);
    if (found == anchors.end()) continue;
    // Set to the latest turn, so that SettleOutlineAnchors accepts each bookmark indexed under
    // this name so far.
    anchor.resolved_through = seldom_->outline_turns;
    anchor.page_number = found->second.page_number;
    anchor.x = found->second.x;
    anchor.y = found->second.y;
    anchor.page_height = found->second.page_height;
  }
}

// Works in passes over the layers. First each is written, which can fail; then the document gets
// the pages it lacks; then fonts, pictures and links join those pages; at last the marked content
// of each layer is added to its page. The pages have to exist before the third pass, which uses
// GetPage without testing for null.
int CPdfDocument::MergeLayers() {
  for (const auto& layer : Seen().layers) {
    if (CPdfLayer::SettledPage* settled = layer->settled_.get()) {
      // Taking the messages out leaves the list empty, so they are not told twice.
      for (std::string& message : std::exchange(settled->messages, {})) AddMessage(std::move(message));
      if (!settled->saved) return 0;
      continue;
    }
    const int saved = layer->SaveAreas();
    for (std::string& message : layer->TakeMessages()) AddMessage(std::move(message));
    if (!saved) return 0;
  }
  for (size_t index = 0; index < Seen().layers.size(); ++index) {
    CPdfLayer& layer = *Seen().layers[index];
    if (const CPdfLayer::SettledPage* settled = layer.settled_.get()) {
      if (GetPageCount() < 1 && CreatePage(1, settled->width, settled->height, 0) == nullptr) return 0;
      // Its text was set as it ended, on the paper of that time.
      const CPdfPage* page = GetPage(1);
      if (page->GetWidth() != settled->width || page->GetHeight() != settled->height) {
        AddMessage("the layer " + layer.GetName() +
                   " was finished on a page of another paper than the one it is laid on: its text may stand off the "
                   "page");
      }
      continue;
    }
    for (int number = 1; number <= layer.GetPageCount(); ++number) {
      if (GetPageCount() < number && CreatePage(number, layer.FindSection(number), 0) == nullptr) return 0;
    }
  }
  // Adds what the page does not name yet, so a font used by the page and by two layers is listed
  // once. Indices at or past the document's own count are left out, as they would name nothing.
  const auto take_resources = [this](CPdfPage& page, const std::vector<int>& fonts, const std::vector<int>& images) {
    for (const int font : fonts) {
      if (font < GetFontCount() && std::find(page.fonts.begin(), page.fonts.end(), font) == page.fonts.end()) {
        page.fonts.push_back(font);
      }
    }
    for (const int image : images) {
      const std::vector<int>& used = page.Seen().images;
      if (image < GetImageCount() && std::find(used.begin(), used.end(), image) == used.end()) {
        page.Kept().images.push_back(image);
      }
    }
  };
  // Resources and links of every layer page join the document's page;
  // links move into the document, where the page can name them.
  for (size_t index = 0; index < Seen().layers.size(); ++index) {
    CPdfLayer& layer = *Seen().layers[index];
    if (CPdfLayer::SettledPage* settled = layer.settled_.get()) {
      CPdfPage* page = GetPage(1);
      take_resources(*page, settled->fonts, settled->images);
      for (auto& annotation : settled->annotations) {
        context_->annotations.push_back(std::move(annotation));
        // The link has just been added at the end, so its index is the size less one. The index
        // that it had in the layer means nothing in the document.
        page->Kept().annotations.push_back(static_cast<int>(context_->annotations.size()) - 1);
      }
      settled->annotations.clear();
      page->Kept().layers.push_back(static_cast<int>(index));
      continue;
    }
    for (int number = 1; number <= layer.GetPageCount(); ++number) {
      CPdfPage* page = GetPage(number);
      CPdfPage* source = layer.GetPage(number);
      take_resources(*page, source->fonts, source->Seen().images);
      PdfWriterContext& from = layer.GetWriterContext();
      // The links get their targets while they are still in the layer's context, where its anchors
      // are known; after the move below, that context no longer holds them.
      ApplyRetargets(from);
      for (const int annotation : source->Seen().annotations) {
        if (annotation < 0 || annotation >= static_cast<int>(from.annotations.size())) continue;
        if (!from.annotations[annotation]) continue;
        context_->annotations.push_back(std::move(from.annotations[annotation]));
        page->Kept().annotations.push_back(static_cast<int>(context_->annotations.size()) - 1);
      }
      page->Kept().layers.push_back(static_cast<int>(index));
    }
  }
  std::vector<char> listed;
  std::vector<int> marked;
  for (int number = 1; number <= GetPageCount(); ++number) {
    CPdfPage* page = GetPage(number);
    // One flag for each layer, cleared for each page. Layers that the page names already are set
    // first, so that the nested ones found in the marks are added only where they are missing.
    listed.assign(Seen().layers.size(), 0);
    for (const int index : page->Seen().layers) {
      if (index >= 0 && index < static_cast<int>(listed.size())) listed[index] = 1;
    }
    for (const auto& layer : Seen().layers) {
      if (!layer->GetParentName().empty()) continue;
      std::string text;
      marked.clear();
      if (!layer->GetMarkedContent(number, text, &marked)) continue;
      // The content is appended by page index, which counts from 0, so the selected page does not
      // matter here.
      AppendPageContent(*context_, text.data(), text.size(), number - 1);
      // The nested layers named inside the marks are resources of the page too.
      std::sort(marked.begin(), marked.end());
      for (const int index : marked) {
        if (listed[index]) continue;
        listed[index] = 1;
        page->Kept().layers.push_back(index);
      }
    }
  }
  // Optional content needs PDF 1.5, so the file must not claim an older version.
  if (!Seen().layers.empty()) RequirePdfVersion(*context_, 1, 5);
  return 1;
}

// Runs the whole save once; a document that is saved returns 1 without further work. Each stage
// needs the one before it: merging needs written areas, bookmarks need the anchors of all layers,
// and the file needs the merged pages. A stage that fails ends the save with 0 and leaves saved_
// unset.
int CPdfDocument::Save() {
  if (saved_) return 1;
  // A page's own areas are the last to write onto it unless frames, layers or
  // attached files come after them; then each page is compressed in the
  // background as soon as it is written.
  std::optional<CTaskPool> compressor;
  if (context_->compression && Seen().frames.empty() && Seen().layers.empty() && !HasPdfFiles()) {
    compressor.emplace(ParallelWorkerCount() - 1);
  }
  // The layers are flowed before the document's areas are written, so that
  // these count the pages that the layers add.
  const int areas_saved = FlowAreas() && FlowLayers() ? WriteFlowedAreas(compressor ? &*compressor : nullptr) : 0;
  if (compressor) {
    // The workers are waited for even when the areas failed, because they still use the pages. The
    // seals are lifted only after that, when no worker reads a page any more.
    compressor->Wait();
    for (auto& page : context_->pages) {
      if (page) page->sealed = false;
    }
  }
  if (!areas_saved) return 0;
  if (!MergeLayers()) return 0;
  ResolveAnchorsAcrossLayers();
  SettleOutlineAnchors();
  if (HasPdfFiles()) {
    Kept().merge_error.clear();
    // The first attached file carries the merged output. If there is none, the reason is put
    // together from the file at fault and its error, or a general text, and the save goes on with
    // the document alone.
    const std::string* bytes = MergeFiles() ? Seen().pdf_files.front()->GetOutput() : nullptr;
    if (bytes != nullptr && context_->output) {
      *context_->output = *bytes;
      saved_ = 1;
      return 1;
    }
    // The document's own pages are not lost with the templates.
    if (Seen().merge_error.empty()) {
      const CPdfFile& base = *Seen().pdf_files.front();
      const CPdfFile& culprit = base.GetOutputCulprit() != nullptr ? *base.GetOutputCulprit() : base;
      Kept().merge_error =
          culprit.GetFileName() + ": " +
          (base.GetOutputError().empty() ? "the merged file cannot be written" : base.GetOutputError());
    }
    AddRefusal(Seen().merge_error + "; the document is written without its templates");
    // With the files gone, IsEncrypted answers by the owner password again, so the check after the
    // writing covers this case as well.
    Kept().pdf_files.clear();
    // The document's own file carries its own identifier, and its key is
    // made from that one.
    context_->file_identifier.clear();
    context_->document_key_set = false;
    context_->user_value_set = false;
  }
  // Every table is written onto its pages by now, and a saved document is not
  // laid out again: its cells can go before the file is assembled, so that
  // the file and the tables are not held at once.
  if (release_tables_on_save_) {
    // Only the tables go, not their slots, so the ids still fit; FindTable gives null for them
    // from now on.
    for (auto& table : tables_) table.reset();
    ReturnFreeMemory();
  }
  if (WritePdfFile(*context_) <= 0) {
    if (context_->file_failed) AddMessage("the file could not be written whole");
    return 0;
  }
  // A file that no password opens would lose the whole document.
  if (IsEncrypted() && context_->output) {
    const PdfLoadError reread =
        CPdfFile::CheckReadable(*context_->output, context_->owner_password, context_->user_password);
    if (reread != PdfLoadError::kNone) {
      AddMessage(std::string("the encrypted file would not open with its passwords (") + DescribeLoadError(reread) +
                 ")");
      return 0;
    }
  }
  saved_ = 1;
  return 1;
}

// There are two ways. A document that is saved already, has files attached or is encrypted is
// completed in memory and then written out in one piece. Another one is written straight into the
// file while Save runs, so that it need not be held whole in memory. In both cases 0 is returned
// with a message if the file cannot be written.
int CPdfDocument::SaveToFile(const std::string& path) {
  if (saved_ || HasPdfFiles() || IsEncrypted()) {
    // Bodies that went into a file begun ahead are read back from it; the
    // neighbour, with what it holds in the clear, goes once this save is done.
    const int saved = Save();
    if (saved) DropAheadFile();
    if (!saved) return 0;
    const uint8_t* data = nullptr;
    const size_t size = GetOutput(&data);
    if (ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(data), size))) return 1;
    AddMessage("the file " + path + " could not be written");
    return 0;
  }
  // The file begun ahead goes on behind the bodies that it holds.
  const bool goes_on = ahead_file_ != nullptr && path == ahead_path_ && ahead_file_->Ok();
  std::unique_ptr<ReplacementFile> own;
  if (!goes_on) own = std::make_unique<ReplacementFile>(path);
  ReplacementFile& file = goes_on ? *ahead_file_ : *own;
  if (!file.Ok()) {
    AddMessage("the file " + path + " could not be made");
    return 0;
  }
  context_->file = &file;
  const int saved = Save();
  // Cleared before the returns below: the file may belong to this call, and the context must not
  // keep a pointer to it.
  context_->file = nullptr;
  // A save that failed in it leaves the file begun ahead fit for reading back only.
  if (goes_on) ahead_path_.clear();
  if (!saved) return 0;
  if (!file.Commit()) {
    AddMessage("the file " + path + " could not be written");
    return 0;
  }
  DropAheadFile();
  return 1;
}

// The context lets go of the file before the file itself is destroyed, so that no read of a body
// can reach for it afterwards.
void CPdfDocument::DropAheadFile() {
  context_->body_file = nullptr;
  context_->bodies_in_output = false;
  ahead_file_.reset();
  ahead_path_.clear();
}

size_t CPdfDocument::GetOutput(const uint8_t** data) const {
  // The pointer is optional: with null passed in, only the length is asked for.
  if (data != nullptr) *data = GetOutputData(*context_);
  return GetOutputLength(*context_);
}

// ---- Registry ----

CPdfDocument* CPdfDocumentRegistry::CreateDocument(const char* name) {
  // A name that is taken gives null and not the existing document, so that two callers do not
  // write into one document by accident; FindDocument gives the existing one.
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

// A document that fails does not keep the others from being saved; the result is 0 if at least one
// failed. Saved ones are skipped.
int CPdfDocumentRegistry::SaveAll() {
  int result = 1;
  for (auto& [name, document] : documents_) {
    if (!document->IsSaved() && !document->Save()) result = 0;
  }
  return result;
}

namespace {

// A plain cast of a value outside int would not keep its size or even its sign. Where long has 64
// bits, 3000000000 becomes 2147483647 here.
int SaturatedInt(long value) {
  return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int RoundTwips(float value) { return SaturatedInt(RoundHalfAway(value)); }
// A millimetre is about 56.69 twips. Ten give 566.93, which is cut to 566, while RoundTwips would
// make 567 of the same value.
int MillimetresToTwips(float millimetres) {
  // Truncated toward zero, as the cast does, without leaving the range of int.
  return SaturatedInt(RoundHalfAway(std::trunc(millimetres * 56.69291305541992)));
}

}  // namespace vexo::pdf
