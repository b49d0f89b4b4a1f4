// The document's own pages and fonts in an opened file, and the file's final
// bytes: its own objects where they stood (edited ones in place), the new
// objects behind them, and a new cross-reference section as an incremental
// update.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/document/pdf_page.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layout/image_record.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"
#include "pdf/writer/security_handler.h"
#include "pdf/writer/text_encoding.h"
#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

namespace {

// zlib's output for the one-character contents "q" and "Q".
constexpr unsigned char kSaveState[9] = {0x78, 0x9C, 0x2B, 0x04, 0x00, 0x00, 0x72, 0x00, 0x72};
// Both arrays hold nine bytes, the fixed /Length that the two stream writers below state.
constexpr unsigned char kRestoreState[9] = {0x78, 0x9C, 0x0B, 0x04, 0x00, 0x00, 0x52, 0x00, 0x52};

std::string Reference(int32_t number) { return std::to_string(number) + " 0 R"; }

// A twip is a twentieth of a point. Halves round away from zero: 11906 twips are 595.3 points and
// give 595, and -15 twips are -0.75 and give -1.
long Points(int twips) {
  const double points = twips * 0.05;
  return static_cast<long>(points < 0 ? points - 0.5 : points + 0.5);
}

std::optional<std::string> Compress(std::string_view data) {
  // compressBound gives the worst-case size, so compress2 has room enough. It then sets length to
  // the bytes really written, and the buffer is cut to that.
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  std::string out(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The value of an object text behind its head.
std::string_view ObjectValue(std::string_view text) {
  const PdfToken n = ScanPdfToken(text, 0);
  const PdfToken g = ScanPdfToken(text, n.end);
  const PdfToken obj = ScanPdfToken(text, g.end);
  // The result is a view into the given text, which must outlive it.
  return ScanPdfValue(text, obj.end).In(text);
}

// Whole objects of a text that holds one or more, with their numbers.
std::optional<std::vector<std::pair<int32_t, std::string>>> SplitObjects(std::string_view text) {
  // Each pass takes one object from its number to endobj. Anything out of form gives up the whole
  // text, so the caller never stores only some of the objects.
  std::vector<std::pair<int32_t, std::string>> objects;
  size_t position = 0;
  while (ScanPdfToken(text, position).kind != PdfTokenKind::kEnd) {
    const PdfToken n = ScanPdfToken(text, position);
    const PdfToken g = ScanPdfToken(text, n.end);
    const PdfToken obj = ScanPdfToken(text, g.end);
    const PdfToken value = ScanPdfValue(text, obj.end);
    if (n.kind != PdfTokenKind::kNumber || obj.In(text) != "obj" || value.kind == PdfTokenKind::kBad) {
      return std::nullopt;
    }
    PdfToken next = ScanPdfToken(text, value.end);
    if (next.kind == PdfTokenKind::kKeyword && next.In(text) == "stream") {
      // Stream data is stepped over by its /Length and not scanned, because binary data may hold
      // bytes that look like tokens or even like endstream. The word endstream must then stand
      // right behind it.
      const int64_t length = GetIntValue(value.In(text), "/Length");
      size_t data = next.end;
      // The line end after the stream keyword, CR LF or a single one of them, does not count as
      // data.
      if (data < text.size() && text[data] == '\r') ++data;
      if (data < text.size() && text[data] == '\n') ++data;
      if (length < 0 || static_cast<uint64_t>(length) > text.size() - data) return std::nullopt;
      next = ScanPdfToken(text, data + static_cast<size_t>(length));
      if (next.In(text) != "endstream") return std::nullopt;
      next = ScanPdfToken(text, next.end);
    }
    if (next.In(text) != "endobj") return std::nullopt;
    // GetIntValue reads the value of a key, so the bare number is given one: "12" is read as "/N
    // 12". The same device is used throughout this code.
    const int64_t number = GetIntValue("/N " + std::string(n.In(text)), "/N");
    if (number < 1 || number > INT32_MAX) return std::nullopt;
    objects.emplace_back(static_cast<int32_t>(number), std::string(text.substr(n.begin, next.end - n.begin)) + "\n");
    position = next.end;
  }
  return objects;
}

// Adds a resource under the document's name, or a free one when the page
// uses that name already; the content follows a new name.
bool AddResource(std::string& category, std::string& content, const std::string& resource_name, int32_t object) {
  // The name must not be empty, as its first character is read here.
  const std::string own = resource_name.front() == '/' ? resource_name : "/" + resource_name;
  std::string name = own;
  // If the page already has /F1 and /F1_1, the resource becomes /F1_2 and the content is renamed
  // to match. Without the rename the document's text would be drawn with the page's resource.
  for (int n = 1; FindDictKey(category, name); ++n) name = own + "_" + std::to_string(n);
  if (name != own) content = RenameInContent(content, own, name);
  return SetDictionaryValue(category, name, Reference(object));
}

}  // namespace

// Renames every name token `from` of a content stream; strings stay.
std::string RenameInContent(std::string_view content, std::string_view from, std::string_view to) {
  std::string out;
  size_t copied = 0;
  for (PdfToken token = ScanPdfToken(content, 0); token.kind != PdfTokenKind::kEnd;
       token = ScanPdfToken(content, token.end)) {
    // Content that cannot be scanned further is not renamed from there on; the tail is copied
    // below as it is.
    if (token.kind == PdfTokenKind::kBad) break;
    // Whole tokens are compared, slash included, so renaming /F1 leaves /F10 alone.
    if (token.kind == PdfTokenKind::kName && token.In(content) == from) {
      out.append(content.substr(copied, token.begin - copied));
      out += to;
      copied = token.end;
    }
  }
  out.append(content.substr(copied));
  return out;
}

// One image may need several objects, so its text is split and each object is stored under the
// number it carries. The numbers are allotted first because the text is written with them.
int CPdfFile::AppendImageObjects(PdfImageRecord& image) {
  if (document_ == nullptr) return 0;
  size_ = AllotImageNumbers(image, size_);
  std::string text;
  if (!WriteImageXObjectText(document_->GetWriterContext(), image, text)) return 0;
  auto objects = SplitObjects(text);
  if (!objects) return 0;
  for (auto& [number, object] : *objects) AppendObjectText(number, std::move(object));
  return 1;
}

// Gives the current state of an object: an appended text wins over a replaced one, and that over
// the file's bytes. The caller gets a copy, so an edit has no effect until it goes back through
// ReplaceObject.
std::optional<std::string> CPdfFile::GetObjectText(int32_t object_number) const {
  if (const auto found = appended_.find(object_number); found != appended_.end()) return found->second;
  if (const auto found = replaced_.find(object_number); found != replaced_.end()) return found->second;
  std::string text;
  if (!ReadObject(GetObjectOffset(object_number), text)) return std::nullopt;
  // A table entry that leads to another object leads to none.
  const PdfToken number = ScanPdfToken(text, 0);
  if (GetIntValue("/N " + std::string(number.In(text)), "/N") != object_number) return std::nullopt;
  return text;
}

// Looks only for an entry and does not read the object, so GetObjectText may still fail for a
// number that is found here.
bool CPdfFile::HasObject(int32_t object_number) const {
  return appended_.contains(object_number) || replaced_.contains(object_number) || GetObjectOffset(object_number) > 0;
}

void CPdfFile::ReplaceObject(int32_t object_number, std::string text) {
  // What tree_nodes_ holds for this number belongs to the old text and is dropped with it.
  tree_nodes_.erase(object_number);
  if (auto found = appended_.find(object_number); found != appended_.end()) {
    found->second = std::move(text);
  } else if (GetObjectOffset(object_number) < 1) {
    // An object that a reference names but the file lacks comes into being.
    AppendObjectText(object_number, std::move(text));
  } else {
    // The text is the whole object, from its number to endobj. AssembleOutput puts it where the
    // old one stood, while appended objects go to the end of the file.
    replaced_[object_number] = std::move(text);
  }
}

int32_t CPdfFile::AppendObject(std::string_view body) {
  // The next free number is size_, which moves up at once. The body comes without the object's
  // head and endobj, which are added here.
  const int32_t number = size_++;
  appended_[number] = std::to_string(number) + " 0 obj\n" + std::string(body) + "\nendobj\n";
  return number;
}

void CPdfFile::AppendObjectText(int32_t object_number, std::string text) {
  tree_nodes_.erase(object_number);
  // Keeps size_ above every appended number, so that it can serve both as the next free one and as
  // the trailer's /Size: with size_ at 40, storing object 45 moves it to 46.
  if (object_number >= size_) size_ = object_number + 1;
  appended_[object_number] = std::move(text);
}

int32_t CPdfFile::AddSaveStateStream() {
  // A negative number means not written yet. One stream serves all pages, since its content does
  // not depend on the page.
  if (wrapping_streams_[0] < 0) {
    wrapping_streams_[0] = AppendObject("<<\n/Length 9\n/Filter /FlateDecode\n>>\nstream\n" +
                                        std::string(reinterpret_cast<const char*>(kSaveState), 9) + "\nendstream");
  }
  return wrapping_streams_[0];
}

int32_t CPdfFile::AddRestoreStateStream() {
  if (wrapping_streams_[1] < 0) {
    wrapping_streams_[1] = AppendObject("<<\n/Length 9\n/Filter /FlateDecode\n>>\nstream\n" +
                                        std::string(reinterpret_cast<const char*>(kRestoreState), 9) + "\nendstream");
  }
  return wrapping_streams_[1];
}

// Builds a resource dictionary that can be edited for this page alone, starting from the page's
// own or inherited one. The caller may pass a page text that is not stored yet. A page without
// resources gives an empty dictionary; nothing is stored here.
std::optional<std::string> CPdfFile::FlatResources(int32_t page_object, const std::string* page_text) const {
  const auto value = page_text != nullptr ? InheritedEntryOf(page_object, *page_text, "/Resources")
                                          : InheritedEntry(page_object, "/Resources");
  std::string resources = "<< >>";
  if (value) {
    std::string contents;
    // The value may be a dictionary or a reference to one, so it is given a key and read like any
    // other entry.
    if (!GetDictionaryEntry("/R " + *value, "/R", "<<", ">>", true, contents)) return std::nullopt;
    resources = "<<" + contents + ">>";
  }
  // A font dictionary of its own object is taken in, so that it can grow;
  // one that reads as null is absent.
  if (const auto span = FindValueSpan(resources, "/Font");
      !span || IsNullValue(std::string_view(resources).substr(span->first, span->second - span->first))) {
    if (!RemoveDictionaryEntry(resources, "/Font")) return std::nullopt;
  } else {
    std::string fonts;
    if (!GetDictionaryEntry(resources, "/Font", "<<", ">>", true, fonts)) return std::nullopt;
    if (!SetDictionaryValue(resources, "/Font", "<<" + fonts + ">>")) return std::nullopt;
  }
  return resources;
}

// Only queues the page. The kids are written in the order of the calls, which must therefore be
// the order of the pages.
bool CPdfFile::AddPageToTree(int32_t page_object) {
  if (page_tree_object_ < 1) return false;
  // Kids are added to the root in one edit, when the output is made.
  pending_kids_.push_back(page_object);
  return true;
}

// Writes the corrected counts of the inner nodes first, then the root with its new kids and total.
// The root is left out of the first loop because it gets its count together with the kids.
bool CPdfFile::FlushPageTree() {
  for (const auto& [node, count] : miscounted_nodes_) {
    if (node == page_tree_object_) continue;
    auto text = GetObjectText(node);
    if (!text || !SetDictionaryValue(*text, "/Count", std::to_string(count))) return false;
    ReplaceObject(node, std::move(*text));
  }
  // Must be read before the list is cleared. A wrong count in the root is reason enough to write
  // it, even without new pages.
  const bool root_miscounted = miscounted_nodes_.contains(page_tree_object_);
  miscounted_nodes_.clear();
  if (pending_kids_.empty() && !root_miscounted) return true;
  auto root = GetObjectText(page_tree_object_);
  if (!root) return false;
  std::string entries;
  // The spaces keep a reference apart from its neighbours in the array.
  for (const int32_t kid : pending_kids_) entries += " " + Reference(kid) + " ";
  auto add_to_array = [&](std::string& text, size_t array_begin) {
    const PdfToken array = ScanPdfValue(text, array_begin);
    if (array.kind != PdfTokenKind::kArrayOpen) return false;
    // array.end lies just behind the closing bracket, so the kids go in before it: "[3 0 R]" with
    // page 9 becomes "[3 0 R 9 0 R ]".
    text.insert(array.end - 1, entries);
    return true;
  };
  int32_t generation = -1;
  const int32_t kids_object = GetReference(*root, "/Kids", &generation);
  // When /Kids is an object of its own, that object takes the new pages and the root itself
  // changes only in its count.
  if (kids_object > 0) {
    auto kids = GetObjectText(kids_object);
    if (!kids) return false;
    const PdfToken n = ScanPdfToken(*kids, 0);
    const PdfToken g = ScanPdfToken(*kids, n.end);
    const PdfToken obj = ScanPdfToken(*kids, g.end);
    if (!add_to_array(*kids, obj.end)) return false;
    ReplaceObject(kids_object, std::move(*kids));
  } else {
    const auto position = FindArrayAfterKey(*root, "/Kids");
    if (!position || !add_to_array(*root, *position)) return false;
  }
  // The root holds every page of the file, those found and those added.
  if (!SetDictionaryValue(*root, "/Count", std::to_string(GetPageCount()))) return false;
  ReplaceObject(page_tree_object_, std::move(*root));
  // Cleared only after the root is stored, so that a later flush does not list the same pages
  // twice.
  pending_kids_.clear();
  return true;
}

int CPdfFile::AddBlankPage(const CPdfPage& page) {
  // This is the number that AppendObject will give out below; nothing may be appended in between,
  // or the tree and the record would name the wrong object.
  const int32_t number = size_;
  // A coordinate that came from an int of twips has at most nine digits and a sign, so the eight
  // of them take up to 80 characters and leave room for the keys and the rotation.
  char boxes[160];
  std::snprintf(boxes, sizeof boxes, "/MediaBox [%ld %ld %ld %ld]\n/CropBox [%ld %ld %ld %ld]\n/Rotate %ld\n",
                Points(page.media_box.left), Points(page.media_box.bottom), Points(page.media_box.right),
                Points(page.media_box.top), Points(page.GetCropBox().left), Points(page.GetCropBox().bottom),
                Points(page.GetCropBox().right), Points(page.GetCropBox().top), static_cast<long>(page.rotation));
  if (!AddPageToTree(number)) return 0;
  AppendObject("<<\n/Type /Page\n/Parent " + Reference(page_tree_object_) +
               "\n/Resources <<\n/ProcSet [ /PDF /Text /ImageC ] >>\n" + boxes + ">>");
  CPdfFilePage record;
  record.object_number = number;
  // The keys of pages_ run from 0 without gaps, so the current size is the index of the new last
  // page.
  pages_.emplace(static_cast<int>(pages_.size()), std::move(record));
  return 1;
}

int CPdfFile::AddDocumentFont(CPdfFont& font) {
  // A face travels with the file as the document says, as it does without
  // templates; one that fields show always does.
  if (font.IsFormFont()) {
    font.SetEmbedding(1);
  } else if (document_ != nullptr) {
    font.SetEmbedding(document_->GetEmbedFonts());
  }
  // Only the numbers are taken here, after embedding is settled, so that pages can refer to the
  // font. Its objects are written by GetOutput through AppendFontObjects.
  size_ = font.AllotObjectNumbers(size_);
  if (font.IsFormFont()) return AddFormFont(font.GetResourceName(), font.GetObjectNumber().number);
  return 1;
}

int CPdfFile::AppendFontObjects(CPdfFont& font) {
  std::vector<std::string> texts;
  font.GetObjectTexts(texts);
  // A font that was given numbers but yields no objects is an error, since pages would refer to
  // objects that are not there.
  if (texts.empty()) return 0;
  for (std::string& text : texts) {
    const PdfToken number = ScanPdfToken(text, 0);
    const int64_t value = GetIntValue("/N " + std::string(number.In(text)), "/N");
    if (value < 1 || value > INT32_MAX) return 0;
    AppendObjectText(static_cast<int32_t>(value), std::move(text));
  }
  return 1;
}

// Draws a page of the document on top of the page with the same number in the file. The number may
// be at most one past the last page, which then adds a blank page first; a gap is refused.
// Resources are joined before the content is compressed, because a name clash changes the content.
int CPdfFile::PlaceDocumentPage(const CPdfPage& page) {
  const int number = page.GetNumber();
  if (number < 1 || number > GetPageCount() + 1) return 0;
  // A page without content adds nothing to the base page.
  if (page.content.empty()) return number <= GetPageCount() ? 1 : AddBlankPage(page);
  if (number == GetPageCount() + 1 && !AddBlankPage(page)) return 0;
  const int32_t page_object = pages_.at(number - 1).object_number;
  auto text = GetObjectText(page_object);
  auto resources = FlatResources(page_object);
  if (!text || !resources) return 0;

  // The document's fonts join the page's, each under a name that the page
  // does not use yet.
  std::string fonts;
  // FlatResources has already made /Font a direct dictionary, so it can be read here as it stands.
  if (FindDictKey(*resources, "/Font") && !GetDictionaryEntry(*resources, "/Font", "<<", ">>", false, fonts)) return 0;
  fonts = "<<" + fonts + ">>";
  // A copy, because the renames below belong to this file alone and the document's page must stay
  // as it is.
  std::string content = page.content;
  for (const int index : page.fonts) {
    CPdfFont* font = document_ != nullptr ? document_->GetFont(index) : nullptr;
    if (font == nullptr) continue;
    if (!AddResource(fonts, content, font->GetResourceName(), font->GetObjectNumber().number)) return 0;
  }
  if (!SetDictionaryValue(*resources, "/Font", fonts)) return 0;
  if (!page.Seen().images.empty()) {
    std::string images;
    if (FindDictKey(*resources, "/XObject") && !GetDictionaryEntry(*resources, "/XObject", "<<", ">>", true, images)) {
      return 0;
    }
    images = "<<" + images + ">>";
    for (const int index : page.Seen().images) {
      PdfImageRecord* image = document_ != nullptr ? document_->GetImage(index) : nullptr;
      if (image == nullptr) continue;
      if (!AddResource(images, content, image->name, image->object_number.number)) return 0;
    }
    if (!SetDictionaryValue(*resources, "/XObject", images)) return 0;
  }

  // The page names every layer of the document that its content may mark.
  for (int i = 0; document_ != nullptr && i < document_->GetLayerCount(); ++i) {
    CPdfLayer* layer = document_->GetLayer(i);
    if (layer == nullptr) return 0;
    const auto used = AddPropertyEntry(*resources, *layer);
    if (!used) return 0;
    // The marks in the content are written with the layer's own name, so they must follow when the
    // page has that name for something else.
    if (*used != "/" + layer->GetPropertyName())
      content = RenameInContent(content, "/" + layer->GetPropertyName(), *used);
  }
  const auto packed = Compress(content);
  if (!packed) return 0;
  const int32_t stream = AppendObject("<</Length " + std::to_string(packed->size()) +
                                      " /Filter /FlateDecode >>\nstream\n" + *packed + "\nendstream");
  // The page with its new resources must be stored before the content reference is added, since
  // that step reads the page again. In the other order this older copy would overwrite the new
  // /Contents.
  if (!SetDictionaryValue(*text, "/Resources", *resources)) return 0;
  ReplaceObject(page_object, std::move(*text));
  return AddContentReference(page_object, stream);
}

std::optional<std::string> CPdfFile::ContentReferences(int32_t page_object) const {
  auto text = GetObjectText(page_object);
  if (!text) return std::nullopt;
  bool dropped = false;
  return PageContentReferences(*text, dropped);
}

// Gives the page's content streams as a list of references without brackets. An empty string means
// no content, and no value means a /Contents that cannot be used. `dropped` tells whether
// something in the entry was null or missing and has been left out.
std::optional<std::string> CPdfFile::PageContentReferences(std::string_view page, bool& dropped) const {
  dropped = false;
  const auto span = FindValueSpan(page, "/Contents");
  if (!span) return std::string();
  const std::string_view value = page.substr(span->first, span->second - span->first);
  std::string_view list = value;
  // Declared out here because `list` may come to view into it and is used until the end.
  std::optional<std::string> target;
  // A null value is an absent key: the page has no content of its own.
  if (value == "null") {
    dropped = true;
    return std::string();
  }
  if (value.front() == '[') {
    list = value.substr(1, value.size() - 2);
  } else {
    int32_t generation = -1;
    const int32_t referenced = GetReference(page, "/Contents", &generation);
    if (referenced <= 0) return std::nullopt;
    target = GetObjectText(referenced);
    // A reference to an object that is gone (freed by an update) is null.
    if (!target) {
      dropped = true;
      return std::string();
    }
    const std::string_view inner = ObjectValue(*target);
    if (inner.empty() || inner == "null") {
      dropped = true;
      return std::string();
    }
    // The reference may lead to an array instead of a stream; then its elements are the list. For
    // a stream, the single reference itself stays the list.
    if (inner.front() == '[') list = inner.substr(1, inner.size() - 2);
  }
  // Only streams that are there are kept; a free object would be null.
  std::string live;
  size_t position = 0;
  // Reads three tokens at a time. In "5 0 R null 8 0 R" with no object 8, the result is "5 0 R"
  // and `dropped` is set.
  for (;;) {
    const PdfToken n = ScanPdfToken(list, position);
    if (n.kind == PdfTokenKind::kEnd) break;
    if (n.kind == PdfTokenKind::kKeyword && n.In(list) == "null") {
      dropped = true;
      position = n.end;
      continue;
    }
    const PdfToken g = ScanPdfToken(list, n.end);
    const PdfToken r = ScanPdfToken(list, g.end);
    if (n.kind != PdfTokenKind::kNumber || g.kind != PdfTokenKind::kNumber || r.In(list) != "R") {
      return std::string(list);  // not a plain list of references: as it stands
    }
    const int64_t number = GetIntValue("/N " + std::string(n.In(list)), "/N");
    if (number > 0 && number <= INT32_MAX && HasObject(static_cast<int32_t>(number))) {
      if (!live.empty()) live += ' ';
      live += list.substr(n.begin, r.end - n.begin);
    } else {
      dropped = true;
    }
    position = r.end;
  }
  // With nothing dropped, the list keeps its own spelling and spacing.
  return dropped ? live : std::string(list);
}

// Writes an array even for a single stream, so the entry has the same form whatever it was before.
int CPdfFile::SetContentReferences(int32_t page_object, const std::string& references) {
  auto text = GetObjectText(page_object);
  if (!text || !SetDictionaryValue(*text, "/Contents", "[ " + references + " ]")) return 0;
  ReplaceObject(page_object, std::move(*text));
  return 1;
}

int CPdfFile::AddContentReference(int32_t page_object, int32_t stream) {
  const auto old_contents = ContentReferences(page_object);
  if (!old_contents) return 0;
  // The page's own content runs between q and Q, then ours on top.
  std::string contents;
  // With content 7, wrapping streams 30 and 31 and new stream 32, the entry becomes 30, 7, 31, 32.
  // The pair undoes changes that the page's content makes to the graphics state, such as a scaled
  // coordinate system, which would otherwise shift what is drawn on top. An empty page needs no
  // pair.
  if (!old_contents->empty()) {
    contents += Reference(AddSaveStateStream()) + " " + *old_contents + " " + Reference(AddRestoreStateStream()) + " ";
  }
  return SetContentReferences(page_object, contents + Reference(stream));
}

// Starts from the file's information dictionary, or an empty one, and overwrites only the entries
// for which the document has a value; the others keep what the file says.
bool CPdfFile::WriteInfoObject() {
  if (document_ == nullptr) return true;
  std::string text;
  if (info_object_ > 0) {
    auto old = GetObjectText(info_object_);
    if (!old) return false;
    text = std::move(*old);
  } else {
    info_object_ = size_++;
    text = std::to_string(info_object_) + " 0 obj\n<<\n>>\nendobj\n";
  }
  static const std::pair<InfoCode, const char*> kKeys[] = {
      {InfoCode::kTitle, "/Title"},
      {InfoCode::kAuthor, "/Author"},
      {InfoCode::kSubject, "/Subject"},
      {InfoCode::kKeywords, "/Keywords"},
      {InfoCode::kCreator, "/Creator"},
      {InfoCode::kProducer, "/Producer"},
      {InfoCode::kCreationDate, "/CreationDate"},
      {InfoCode::kModDate, "/ModDate"},
  };
  for (const auto& [code, key] : kKeys) {
    const std::string* value = document_->GetInfo(code);
    if (value == nullptr || value->empty()) continue;
    if (!SetDictionaryValue(text, key, "(" + EscapePdfString(EncodeInfoText(*value)) + ")")) return false;
  }
  // An information dictionary of the file gets a newer copy at the end.
  appended_[info_object_] = std::move(text);
  // Otherwise the edited text would also be written at the object's old place.
  replaced_.erase(info_object_);
  return true;
}

// Writes null for each reference whose object does not exist, which is what a reader makes of it
// anyway. A text that is not a sound object comes back unchanged.
std::string CPdfFile::NullMissingReferences(std::string_view text) const {
  // Only the object's value: stream data is no text.
  const PdfToken n = ScanPdfToken(text, 0);
  const PdfToken g = ScanPdfToken(text, n.end);
  const PdfToken obj = ScanPdfToken(text, g.end);
  const PdfToken value = ScanPdfValue(text, obj.end);
  if (obj.In(text) != "obj" || value.kind == PdfTokenKind::kBad || value.kind == PdfTokenKind::kEnd) {
    return std::string(text);
  }
  std::string out;
  size_t copied = 0;
  // The last three tokens slide through this window, as a reference is known only when its R is
  // reached. "/A 5 0 R /B 6 0 R" with no object 6 becomes "/A 5 0 R /B null".
  PdfToken window[3];
  int filled = 0;
  // Ends the scan at the value, before any stream data.
  const std::string_view scanned = text.substr(0, value.end);
  for (PdfToken token = ScanPdfToken(scanned, value.begin);
       token.kind != PdfTokenKind::kEnd && token.kind != PdfTokenKind::kBad; token = ScanPdfToken(scanned, token.end)) {
    window[0] = window[1];
    window[1] = window[2];
    window[2] = token;
    if (++filled < 3) continue;
    if (window[2].kind != PdfTokenKind::kKeyword || window[2].In(text) != "R" ||
        window[0].kind != PdfTokenKind::kNumber || window[1].kind != PdfTokenKind::kNumber) {
      continue;
    }
    // The three tokens are used up, so the next reference must bring three of its own.
    filled = 0;
    const int64_t number = GetIntValue("/N " + std::string(window[0].In(text)), "/N");
    if (number >= 1 && number <= INT32_MAX && HasObject(static_cast<int32_t>(number))) continue;
    out.append(text.substr(copied, window[0].begin - copied));
    out += "null";
    copied = window[2].end;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

// Builds the output in stages: collect the changed pieces of the old bytes, copy the old file with
// them in place, correct the old cross-reference sections for the shifts, and then append the new
// objects, a new section and its trailer. Offsets can be corrected only after all pieces are
// known, which fixes the order. output_ is set only when everything has worked.
bool CPdfFile::AssembleOutput() {
  const std::string_view old = contents_;
  // Pieces of the old bytes that change: edited objects and every trailer.
  struct Piece {
    size_t begin, end;
    std::string text;
  };
  std::vector<Piece> pieces;
  std::vector<std::pair<int64_t, int32_t>> order;
  const bool encrypting = !output_key_.empty();
  // When the output is encrypted, every current object must be rewritten; otherwise only those
  // that were edited or that refer to something missing. The file's own encryption dictionary is
  // left out, as the trailers will no longer name it.
  for (const auto& [number, offset] : xref_map_) {
    if (offset > 0 && number != encryption_object_ &&
        (encrypting || replaced_.contains(number) || refers_to_missing_.contains(number))) {
      order.emplace_back(offset, number);
    }
  }
  std::sort(order.begin(), order.end());
  size_t previous_end = 0;
  for (const auto& [offset, number] : order) {
    if (static_cast<size_t>(offset) < previous_end) continue;  // listed twice
    const auto extent = MeasureObject(offset, 0);
    // An old object that cannot be read, or whose entry leads to another
    // object, is left as it is: no reader takes it.
    if (!extent || GetIntValue("/N " + std::string(ScanPdfToken(contents_, static_cast<size_t>(offset)).In(contents_)),
                               "/N") != number) {
      // An edit that finds no place would be lost without notice, so this is a failure, unlike an
      // untouched object that cannot be read.
      if (replaced_.contains(number)) return false;
      continue;
    }
    const auto found = replaced_.find(number);
    // What a reference to an object that is not there reads as, it says.
    std::string text = NullMissingReferences(
        found != replaced_.end() ? std::string_view(found->second)
                                 : std::string_view(contents_).substr(static_cast<size_t>(offset),
                                                                      extent->end - static_cast<size_t>(offset)));
    // Encryption comes last, because the references are looked for in the readable text.
    if (encrypting) {
      auto encrypted = EncryptObject(text);
      if (!encrypted) return false;
      text = std::move(*encrypted);
    }
    pieces.push_back({static_cast<size_t>(offset), extent->end, std::move(text)});
    previous_end = extent->end;
  }
  // An encrypted output keeps no readable older copy of an object: each
  // becomes null in the same number of bytes.
  if (encrypting) {
    // Offsets that are listed but not current belong to older versions of objects, left behind by
    // earlier updates.
    std::set<int64_t> current;
    for (const auto& [number, offset] : xref_map_) current.insert(offset);
    for (const int64_t offset : listed_offsets_) {
      if (current.contains(offset)) continue;
      const auto extent = MeasureObject(offset, 0);
      if (!extent) continue;
      const std::string_view text =
          std::string_view(contents_).substr(static_cast<size_t>(offset), extent->end - static_cast<size_t>(offset));
      const PdfToken n = ScanPdfToken(text, 0);
      const PdfToken g = ScanPdfToken(text, n.end);
      std::string blank = std::string(text.substr(0, g.end)) + " obj null endobj";
      if (blank.size() > text.size()) continue;
      // The padding goes in before the six letters of endobj. For object 12, "12 0 obj null
      // endobj" has 20 bytes, so a copy of 50 bytes gets 30 spaces and nothing behind it moves.
      blank.insert(blank.size() - 6, text.size() - blank.size(), ' ');
      pieces.push_back({static_cast<size_t>(offset), extent->end, std::move(blank)});
    }
  }
  // The offset of the older section is not known yet. Ten digits hold its place, so that filling
  // it in later does not change any length.
  constexpr std::string_view kPrevPlaceholder = "/Prev 0000000000";
  for (const auto& [key, offset] : xref_sections_) {
    size_t at = static_cast<size_t>(offset);
    const auto copied = CopyTrailerAt(at);
    if (!copied) return false;
    const size_t length = copied->size();
    // Every trailer is written anew from what it reads as, so that a key
    // without a value in the file's own leaves none in the output.
    const auto sound = SoundDictionary(*copied, std::string_view("trailer").size());
    if (!sound) return false;
    auto trailer = std::optional<std::string>("trailer\n" + *sound);
    // The old key does not apply to the output, which is either plain or encrypted anew; only the
    // new trailer may name an encryption dictionary.
    if (!RemoveDictionaryEntry(*trailer, "/Encrypt")) return false;
    if (FindDictKey(*trailer, "/Prev")) {
      if (!RemoveDictionaryEntry(*trailer, "/Prev")) return false;
      trailer->insert(trailer->rfind(">>"), std::string(kPrevPlaceholder) + " ");
    }
    pieces.push_back({at, at + length, std::move(*trailer)});
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
  // Overlapping pieces would copy some bytes twice or run backwards, so such a file is refused.
  for (size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].begin < pieces[i - 1].end) return false;
  }
  std::string out;
  out.reserve(old.size() + old.size() / 16 + 4096);
  std::vector<std::pair<int64_t, int64_t>> moves;
  size_t copied = 0;
  int64_t delta = 0;
  for (const Piece& piece : pieces) {
    out.append(old.substr(copied, piece.begin - copied));
    out += piece.text;
    copied = piece.end;
    delta += static_cast<int64_t>(piece.text.size()) - static_cast<int64_t>(piece.end - piece.begin);
    // For each piece, the place where it ended in the old file and the total shift from there on.
    moves.emplace_back(static_cast<int64_t>(piece.end), delta);
  }
  out.append(old.substr(copied));
  // Turns an old offset into the new one, using the last piece that ends at or before it. If the
  // bytes from 100 to 150 are replaced by 70 bytes, 150 moves to 170, while 100 and 120 stay.
  // INT64_MAX makes a piece that ends exactly at the offset count.
  auto moved = [&](int64_t value) {
    const auto behind = std::upper_bound(moves.begin(), moves.end(), std::pair{value, INT64_MAX});
    return behind == moves.begin() ? value : value + std::prev(behind)->second;
  };

  // The old tables keep their layout; their entries and /Prev follow.
  for (const auto& [key, offset] : xref_sections_) {
    const size_t begin = static_cast<size_t>(moved(offset));
    const auto section = FindXrefSection(out, begin);
    if (!section) return false;
    if (!RewriteXrefEntries(out, begin, moved)) {
      output_error_ = "its cross-reference table is damaged and cannot be rewritten";
      return false;
    }
    const size_t trailer = begin + section->rfind("trailer");
    const size_t placeholder = out.find(kPrevPlaceholder, trailer);
    // Section 0 is the newest and each higher key the next older one, so key + 1 is the section
    // that /Prev must lead to.
    const auto older = xref_sections_.find(key + 1);
    // The placeholder must lie within this section, since the search could otherwise run on into
    // the trailer of another.
    if (older != xref_sections_.end() && placeholder != std::string::npos && placeholder < begin + section->size()) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%010lld", static_cast<long long>(moved(older->second)));
      // Skips the six characters of "/Prev " and overwrites the ten digits.
      out.replace(placeholder + 6, 10, digits);
    }
  }

  // New objects, then the new section and its trailer.
  std::vector<std::pair<int32_t, int64_t>> entries;
  for (const auto& [number, stored] : appended_) {
    // The offset is taken before the object is written, so it points at the object's number.
    entries.emplace_back(number, static_cast<int64_t>(out.size()));
    const std::string text = NullMissingReferences(stored);
    // The encryption dictionary itself stays readable, because a reader needs it to work out the
    // key.
    if (encrypting && number != output_encryption_object_) {
      const auto encrypted = EncryptObject(text);
      if (!encrypted) {
        output_culprit_ = SourceOf(number);
        output_error_ = "its object " + std::to_string(number) + " cannot be encrypted";
        return false;
      }
      out += *encrypted;
    } else {
      out += text;
    }
    if (out.back() != '\n') out += '\n';
  }
  // The file's newest section becomes the /Prev of the new one, which chains the update to the old
  // tables. Its trailer is also the pattern for the new trailer, so entries such as /Root carry
  // over.
  const int64_t newest = moved(xref_sections_.at(0));
  size_t at = static_cast<size_t>(newest);
  const auto section = FindXrefSection(out, at);
  if (!section) return false;
  std::string trailer(section->substr(section->rfind("trailer")));
  const int64_t section_offset = static_cast<int64_t>(out.size());
  out += "xref\r";
  // Consecutive numbers share one subsection: objects 12, 13, 14 and 20 give the headers "12 3"
  // and "20 1".
  for (size_t i = 0; i < entries.size();) {
    size_t run = i + 1;
    while (run < entries.size() && entries[run].first == entries[run - 1].first + 1) ++run;
    out += std::to_string(entries[i].first) + " " + std::to_string(run - i) + "\n";
    for (; i < run; ++i) {
      char line[24];
      // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, n, a space
      // and the carriage return. Readers find entries by counting in steps of 20.
      std::snprintf(line, sizeof line, "%010lld %05d n \r", static_cast<long long>(entries[i].second), 0);
      out += line;
    }
  }
  // The copied trailer still carries keys that hold for the old section only, such as /XRefStm.
  // /ID is replaced when a new identifier was made for the key or when the file's own is damaged;
  // otherwise the one carried over stays.
  if (!RemoveDictionaryEntry(trailer, "/Encrypt") || !RemoveDictionaryEntry(trailer, "/XRefStm") ||
      !SetDictionaryValue(trailer, "/Size", std::to_string(size_)) ||
      !SetDictionaryValue(trailer, "/Prev", std::to_string(newest)) ||
      (info_object_ > 0 && !SetDictionaryValue(trailer, "/Info", Reference(info_object_))) ||
      (encrypting && !SetDictionaryValue(trailer, "/Encrypt", Reference(output_encryption_object_))) ||
      (!output_identifier_.empty() &&
       !SetDictionaryValue(trailer, "/ID", "[<" + output_identifier_ + "> <" + output_identifier_ + ">]")) ||
      (output_identifier_.empty() && identifier_damaged_ &&
       !SetDictionaryValue(trailer, "/ID",
                           "[<" + std::string(kFileIdentifiers[0]) + "> <" + kFileIdentifiers[1] + ">]"))) {
    return false;
  }
  out += trailer + "\r";
  out += "startxref\n" + std::to_string(section_offset) + "\n%%EOF";
  output_ = std::move(out);
  return true;
}

// The object's number and generation are handed to the cipher, so they are read from the text and
// checked first. The stream's bytes are passed as a range of their own; without a stream both ends
// stay npos.
std::optional<std::string> CPdfFile::EncryptObject(std::string_view text) const {
  const PdfToken n = ScanPdfToken(text, 0);
  const PdfToken g = ScanPdfToken(text, n.end);
  const PdfToken obj = ScanPdfToken(text, g.end);
  const PdfToken value = ScanPdfValue(text, obj.end);
  const PdfToken next = ScanPdfToken(text, value.end);
  const int64_t number = GetIntValue("/N " + std::string(n.In(text)), "/N");
  const int64_t generation = GetIntValue("/G " + std::string(g.In(text)), "/G");
  if (number < 1 || number > INT32_MAX || generation < 0 || generation > 65535) return std::nullopt;
  size_t begin = std::string::npos, end = std::string::npos;
  if (next.kind == PdfTokenKind::kKeyword && next.In(text) == "stream") {
    const auto extent = StreamExtent(text);
    if (!extent) return std::nullopt;
    begin = extent->first;
    end = begin + extent->second;
  }
  return CryptObjectText(text, begin, end, output_key_, static_cast<int32_t>(number), static_cast<int32_t>(generation));
}

// Works out the key and adds the encryption dictionary. Without an owner password output_key_
// stays empty, which AssembleOutput takes as a plain output. It must run before AssembleOutput,
// which needs the key and the dictionary's number.
bool CPdfFile::PrepareOutputEncryption() {
  if (document_ == nullptr || document_->GetOwnerPassword().empty()) return true;
  PdfWriterContext& context = document_->GetWriterContext();
  // The key comes from the identifier that the output's trailer carries:
  // the base's own when it has one of 16 bytes, else one written anew.
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (file_identifier_.size() == 16) {
    context.file_identifier.clear();
    for (const char c : file_identifier_) {
      // The context holds the identifier as hexadecimal text: the byte 0xA7 becomes "A7", and 16
      // bytes become 32 characters.
      context.file_identifier += kHex[static_cast<unsigned char>(c) >> 4];
      context.file_identifier += kHex[static_cast<unsigned char>(c) & 15];
    }
  }
  // A key and user value computed earlier may rest on another identifier, so both are marked as
  // not set.
  context.document_key_set = false;
  context.user_value_set = false;
  uint8_t probe = 0;
  // One byte is encrypted only to have the key, the owner value and the user value filled in; the
  // byte itself is not used.
  if (!EncryptBuffer(context, &probe, 1, 1, 0)) return false;
  if (file_identifier_.size() != 16) output_identifier_ = context.file_identifier;
  // The 16 bytes match the /Length of 128 bits stated in the dictionary below.
  output_key_.assign(reinterpret_cast<const char*>(context.document_key.data()), 16);
  output_encryption_object_ = size_++;
  appended_[output_encryption_object_] =
      std::to_string(output_encryption_object_) + " 0 obj\n<<\n/Filter /Standard\n/R 3\n/O (" +
      EscapePdfString({reinterpret_cast<const char*>(context.owner_value.data()), 32}) + ")\n/U (" +
      EscapePdfString({reinterpret_cast<const char*>(context.user_value.data()), 32}) + ")\n/P " +
      std::to_string(context.permissions) + "\n/V 2\n/Length 128\n>>\nendobj\n";
  return true;
}

// Tells whether the bytes open with both passwords; the file read for the check is thrown away.
PdfLoadError CPdfFile::CheckReadable(const std::string& bytes, const std::string& owner_password,
                                     const std::string& user_password) {
  CPdfFile check;
  return ReadBack(bytes, owner_password, user_password, check);
}

PdfLoadError CPdfFile::ReadBack(const std::string& bytes, const std::string& owner_password,
                                const std::string& user_password, CPdfFile& check) {
  // The file is read whole with the owner password; the user password must
  // give the same key. Without an owner password nothing is encrypted.
  check.SetOpenPassword(owner_password);
  if (!check.LoadBytes(bytes)) return check.GetLoadError();
  if (!owner_password.empty() && !check.GivesFileKey(user_password)) return PdfLoadError::kWrongPassword;
  return PdfLoadError::kNone;
}

// Derives the key from the password and the file's own encryption entries and compares it with the
// key the file was opened with. False also when the file is not encrypted or /O or /U is not 32
// bytes long.
bool CPdfFile::GivesFileKey(const std::string& password) const {
  if (!encryption_) return false;
  const std::string& dictionary = encryption_->text();
  const auto owner = GetStringBytes(dictionary, "/O");
  const auto user = GetStringBytes(dictionary, "/U");
  if (!owner || owner->size() != 32 || !user || user->size() != 32) return false;
  int64_t key_length = GetIntValue(dictionary, "/Length");
  // Without a /Length the key has 40 bits, the default of the PDF format.
  if (key_length < 0) key_length = 40;
  std::string identifier = file_identifier_;
  // The key derivation reads 16 bytes, so a shorter identifier is filled with zeros and a longer
  // one cut.
  identifier.resize(16, '\0');
  const auto key = OpenInputFileKey(
      password, reinterpret_cast<const uint8_t*>(owner->data()), reinterpret_cast<const uint8_t*>(user->data()),
      reinterpret_cast<const uint8_t*>(identifier.data()), static_cast<int32_t>(GetIntValue(dictionary, "/P")),
      static_cast<int>(GetIntValue(dictionary, "/R")), static_cast<int>(key_length), true);
  return key && *key == file_key_;
}

// Finds the imported file that an object came from. Its numbers were raised by `shift`: with a
// shift of 100 and a source size_ of 50, the numbers 101 to 149 are its own. A null result means
// that no imported file owns the number.
const CPdfFile* CPdfFile::SourceOf(int32_t object_number) const {
  for (const auto& [source, shift] : imported_) {
    if (object_number > shift && object_number - shift < source->size_) return source;
  }
  return nullptr;
}

// Finishes the file and returns its bytes, or null with the reason in output_error_. The order
// matters: each step may still add or change objects, and AssembleOutput must come after all of
// them. A finished output is kept and handed out again.
const std::string* CPdfFile::GetOutput() {
  if (finished_) return &output_;
  const auto fail = [this](const char* reason) -> const std::string* {
    // A reason that a step has set itself is more exact than the general one and stays.
    if (output_error_.empty()) output_error_ = reason;
    return nullptr;
  };
  output_error_.clear();
  output_culprit_ = nullptr;
  if (!WriteInfoObject()) return fail("the document information cannot be written into it");
  if (!WriteChangedFields()) return fail("a changed form field cannot be written");
  if (document_ != nullptr) {
    for (int i = 0; i < document_->GetFontCount(); ++i) {
      CPdfFont* font = document_->GetFont(i);
      // A number above 0 shows that the font has had its numbers allotted; the others are not part
      // of this file.
      if (font != nullptr && font->GetObjectNumber().number > 0 && !AppendFontObjects(*font)) {
        return fail("the document's fonts cannot be written into it");
      }
    }
  }
  // Pages were only queued until now, so the tree must be written before the output is assembled.
  if (!FlushPageTree()) return fail("its page tree cannot be written");
  if (!FlushFormFields()) return fail("its form cannot be written");
  if (!RetargetDestinations()) return fail("the links of its copied pages cannot be kept");
  if (!PrepareOutputEncryption()) return fail("the output cannot be encrypted");
  DropUnreachedObjects();
  if (!AssembleOutput()) return fail("the merged file cannot be assembled");
  // What is handed out as a success must read again, with each password,
  // as what was written.
  const std::string owner = document_ != nullptr ? document_->GetOwnerPassword() : std::string();
  const std::string user = document_ != nullptr ? document_->GetUserPassword() : std::string();
  CPdfFile check;
  const PdfLoadError reread = ReadBack(output_, owner, user, check);
  // Reading without an error is not enough: the file read back is also compared with this one, and
  // a difference counts as a failure.
  std::string difference = reread == PdfLoadError::kNone ? DescribeReadBackDifference(check) : std::string();
  output_reads_otherwise_ = !difference.empty();
  if (reread != PdfLoadError::kNone || !difference.empty()) {
    if (difference.empty()) difference = DescribeLoadError(reread);
    output_error_ = "the merged file would not read again (" + difference + ")";
    // The rejected bytes are dropped, and finished_ stays unset, so they are not handed out by a
    // later call.
    output_.clear();
    return nullptr;
  }
  finished_ = 1;
  return &output_;
}

}  // namespace vexo::pdf
