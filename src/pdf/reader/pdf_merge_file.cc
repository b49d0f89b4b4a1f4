// Copying another opened file into this one: its objects under new numbers,
// its pages appended or laid over pages of this file.
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_layer.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"

namespace vexo::pdf {

namespace {

std::string Reference(int32_t number) { return std::to_string(number) + " 0 R"; }

// The object text with its head and every reference raised by `shift`;
// stream data stays untouched.
std::optional<std::string> Renumber(std::string_view text, int32_t shift, size_t data_begin) {
  const std::string_view scanned = text.substr(0, std::min(data_begin, text.size()));
  std::string out;
  size_t copied = 0;
  std::vector<PdfToken> window;  // the last three tokens
  bool head = true;
  for (PdfToken token = ScanPdfToken(scanned, 0); token.kind != PdfTokenKind::kEnd;
       token = ScanPdfToken(scanned, token.end)) {
    if (token.kind == PdfTokenKind::kBad) return std::nullopt;
    window.push_back(token);
    if (window.size() > 3) window.erase(window.begin());
    if (window.size() < 3) continue;
    const PdfToken& n = window[0];
    const PdfToken& g = window[1];
    const std::string_view word = window[2].In(scanned);
    const bool is_reference = window[2].kind == PdfTokenKind::kKeyword && (word == "R" || (head && word == "obj"));
    if (!is_reference || n.kind != PdfTokenKind::kNumber || g.kind != PdfTokenKind::kNumber) continue;
    // The number's leading integer, read in place.
    int64_t number = -1;
    std::string_view digits = n.In(scanned);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    (void)std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (number < 1 || number + shift > INT32_MAX) return std::nullopt;
    out.append(text.substr(copied, n.begin - copied));
    out += std::to_string(number + shift) + " 0";
    copied = g.end;
    head = false;
    window.clear();
  }
  out.append(text.substr(copied));
  return out;
}

// The contents of a dictionary or array value of an object text: inline, or
// the referenced object's.
std::optional<std::string> ValueContents(const CPdfFile& file, std::string_view text, std::string_view key,
                                         std::string_view opening, std::string_view closing) {
  std::string out;
  if (!file.GetDictionaryEntry(text, key, opening, closing, true, out)) return std::nullopt;
  return out;
}

// One item of an array's contents: a reference (its object number), or any
// other value (number -1), with its text.
struct ListItem {
  int32_t number = -1;
  std::string text;
};

std::vector<ListItem> ListItems(std::string_view list) {
  std::vector<ListItem> items;
  for (size_t at = 0;;) {
    const auto span = ValueSpanAt(list, at);
    if (!span) break;
    const std::string_view text = list.substr(span->first, span->second - span->first);
    ListItem item{-1, std::string(text)};
    const PdfToken first = ScanPdfToken(text, 0);
    if (first.kind == PdfTokenKind::kNumber && first.end < text.size()) {
      const int32_t number = GetReference("/R " + item.text, "/R");
      if (number > 0) item.number = number;
    }
    items.push_back(std::move(item));
    at = span->second;
  }
  return items;
}

// The references N G R of a value text whose objects the map knows point to
// their new numbers.
std::string RemapReferences(std::string_view text, const std::map<int32_t, int32_t>& numbers) {
  std::string out;
  size_t copied = 0;
  std::vector<PdfToken> window;  // the last three tokens
  for (PdfToken token = ScanPdfToken(text, 0); token.kind != PdfTokenKind::kEnd && token.kind != PdfTokenKind::kBad;
       token = ScanPdfToken(text, token.end)) {
    window.push_back(token);
    if (window.size() > 3) window.erase(window.begin());
    if (window.size() < 3 || window[2].kind != PdfTokenKind::kKeyword || window[2].In(text) != "R") continue;
    if (window[0].kind != PdfTokenKind::kNumber || window[1].kind != PdfTokenKind::kNumber) continue;
    const int64_t number = GetIntValue("/N " + std::string(window[0].In(text)), "/N");
    const auto found = number > 0 && number <= INT32_MAX ? numbers.find(static_cast<int32_t>(number)) : numbers.end();
    if (found == numbers.end()) continue;
    out.append(text.substr(copied, window[0].begin - copied));
    out += std::to_string(found->second) + " 0 R";
    copied = window[2].end;
    window.clear();
  }
  out.append(text.substr(copied));
  return out;
}

// The dictionary of an object text without a stream.
std::optional<std::string> ObjectDictionary(std::string_view object) {
  const PdfToken n = ScanPdfToken(object, 0);
  const PdfToken g = ScanPdfToken(object, n.end);
  const PdfToken obj = ScanPdfToken(object, g.end);
  if (n.kind != PdfTokenKind::kNumber || g.kind != PdfTokenKind::kNumber || obj.In(object) != "obj") {
    return std::nullopt;
  }
  const PdfToken value = ScanPdfValue(object, obj.end);
  if (value.kind != PdfTokenKind::kDictOpen || ScanPdfToken(object, value.end).In(object) == "stream") {
    return std::nullopt;
  }
  return std::string(value.In(object));
}

// A widget, or a field above one: copied with the annotation that shows it.
bool IsFormPart(std::string_view dictionary) {
  return GetNameValue(dictionary, "/Subtype") == "/Widget" || FindDictKey(dictionary, "/FT") ||
         FindDictKey(dictionary, "/T") || FindDictKey(dictionary, "/Kids");
}

// The entries of a dictionary's contents (or of a dictionary), in order,
// each as its key and its value's text; up to the first that is not read.
std::vector<std::pair<std::string, std::string>> DictionaryEntries(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> entries;
  size_t at = 0;
  if (const PdfToken open = ScanPdfToken(text, 0); open.kind == PdfTokenKind::kDictOpen) at = open.end;
  for (;;) {
    const PdfToken name = ScanPdfToken(text, at);
    if (name.kind != PdfTokenKind::kName) break;
    const auto span = ValueSpanAt(text, name.end);
    if (!span) break;
    entries.emplace_back(name.In(text), text.substr(span->first, span->second - span->first));
    at = span->second;
  }
  return entries;
}

// A string token's bytes, or a name token as it stands, as the key of a
// named destination: names look up "/Dests", strings the "/Names" tree.
std::optional<std::string> DestinationName(std::string_view text, const PdfToken& token) {
  if (token.kind == PdfTokenKind::kName) return std::string(token.In(text));
  const auto bytes = StringTokenBytes(text, token);
  if (!bytes) return std::nullopt;
  return "(" + *bytes;
}

// Name trees and chains of references nest at most this deep.
constexpr int kNameTreeDepth = 64;

}  // namespace

std::optional<std::string> CPdfFile::ExplicitDestination(std::string_view value, int depth) const {
  // A destination is an array, a dictionary whose "/D" is one, or a
  // reference to either.
  if (depth > kNameTreeDepth) return std::nullopt;
  const PdfToken token = ScanPdfValue(value, 0);
  if (token.kind == PdfTokenKind::kArrayOpen) return std::string(token.In(value));
  if (token.kind == PdfTokenKind::kDictOpen) {
    const auto span = FindValueSpan(token.In(value), "/D");
    if (!span) return std::nullopt;
    return ExplicitDestination(token.In(value).substr(span->first, span->second - span->first), depth + 1);
  }
  const int32_t reference = GetReference("/V " + std::string(value), "/V");
  if (reference < 1) return std::nullopt;
  const auto object = GetObjectText(reference);
  if (!object) return std::nullopt;
  const PdfToken n = ScanPdfToken(*object, 0);
  const PdfToken g = ScanPdfToken(*object, n.end);
  const PdfToken obj = ScanPdfToken(*object, g.end);
  return ExplicitDestination(std::string_view(*object).substr(obj.end), depth + 1);
}

void CPdfFile::CollectNameTree(std::string_view node, int depth, std::set<int32_t>& seen,
                               std::map<std::string, std::string>& out) const {
  if (depth > kNameTreeDepth) return;
  std::string names;
  if (GetDictionaryEntry(node, "/Names", "[", "]", true, names)) {
    // Pairs of a string and a destination, up to the first that is not read.
    for (size_t position = 0;;) {
      const PdfToken key = ScanPdfToken(names, position);
      const auto value = ValueSpanAt(names, key.end);
      const auto name = DestinationName(names, key);
      if (!value || !name || (*name)[0] != '(') break;
      position = value->second;
      if (auto destination = ExplicitDestination(names.substr(value->first, value->second - value->first), 0)) {
        out.emplace(*name, std::move(*destination));
      }
    }
  }
  std::string kids;
  if (!GetDictionaryEntry(node, "/Kids", "[", "]", true, kids)) return;
  std::vector<int32_t> numbers;
  CollectReferences(kids, numbers);
  for (const int32_t kid : numbers) {
    if (!seen.insert(kid).second) continue;
    if (const auto text = GetObjectText(kid)) CollectNameTree(*text, depth + 1, seen, out);
  }
}

std::map<std::string, std::string> CPdfFile::NamedDestinations() const {
  std::map<std::string, std::string> out;
  const auto catalog = GetObjectText(root_object_);
  if (!catalog) return out;
  std::string dests;
  if (GetDictionaryEntry(*catalog, "/Dests", "<<", ">>", true, dests)) {
    for (const auto& [name, value] : DictionaryEntries(dests)) {
      if (auto destination = ExplicitDestination(value, 0)) out.emplace(name, std::move(*destination));
    }
  }
  std::string names;
  if (GetDictionaryEntry(*catalog, "/Names", "<<", ">>", true, names) && !names.empty()) {
    const std::string wrapped = "<<" + names + ">>";
    if (const auto span = FindValueSpan(wrapped, "/Dests")) {
      const std::string value = wrapped.substr(span->first, span->second - span->first);
      std::set<int32_t> seen;
      if (value.starts_with("<<")) {
        CollectNameTree(value, 0, seen, out);
      } else if (const int32_t reference = GetReference("/V " + value, "/V"); reference > 0) {
        seen.insert(reference);
        if (const auto node = GetObjectText(reference)) CollectNameTree(*node, 0, seen, out);
      }
    }
  }
  return out;
}

namespace {

// The destination of a dictionary's key given by name, replaced by the
// explicit one that it names; false when the edit fails.
bool ResolveNamedKey(std::string& dictionary, std::string_view key, const std::map<std::string, std::string>& names) {
  const auto span = FindValueSpan(dictionary, key);
  if (!span) return true;
  const std::string value = dictionary.substr(span->first, span->second - span->first);
  const PdfToken token = ScanPdfToken(value, 0);
  const auto name = DestinationName(value, token);
  if (!name) return true;
  const auto found = names.find(*name);
  if (found == names.end()) return true;
  return SetDictionaryValue(dictionary, key, found->second);
}

// Every destination by name in an object's dictionary, and in the GoTo
// action that it holds inline, made explicit.
bool ResolveNamedDestinations(std::string& text, const std::map<std::string, std::string>& names) {
  const PdfToken n = ScanPdfToken(text, 0);
  const PdfToken g = ScanPdfToken(text, n.end);
  const PdfToken obj = ScanPdfToken(text, g.end);
  const PdfToken value = ScanPdfValue(text, obj.end);
  if (value.kind != PdfTokenKind::kDictOpen) return true;
  std::string dictionary(value.In(text));
  if (!FindDictKey(dictionary, "/Dest") && !FindDictKey(dictionary, "/D") && !FindDictKey(dictionary, "/A")) {
    return true;
  }
  const std::string before = dictionary;
  const bool done = EditDestinations(
      dictionary, [&](std::string& holder, std::string_view key) { return ResolveNamedKey(holder, key, names); });
  if (!done) return false;
  if (dictionary != before) text.replace(value.begin, value.end - value.begin, dictionary);
  return true;
}
}  // namespace

std::optional<int32_t> CPdfFile::ImportSource(const CPdfFile& source) {
  const bool first_import = !imported_.contains(&source);
  const auto shift = ImportObjects(source);
  if (!shift) return std::nullopt;
  // The form of a file whose pages join this one joins this file's form.
  if (first_import && (!source.MergeFieldsInto(*this) || !MergeAcroForm(source, *shift))) return std::nullopt;
  return shift;
}

int CPdfFile::ImportFirstPageForm(const CPdfFile& source) {
  if (imported_.contains(&source)) return 1;
  const auto shift = ImportObjects(source);
  const CPdfFilePage* page = source.GetPage(0);
  if (!shift || page == nullptr) return 0;
  // The widgets of the first page and the fields above them, as imported.
  std::set<int32_t> parts;
  std::string list;
  const auto text = source.GetObjectText(page->object_number);
  if (text && source.GetDictionaryEntry(*text, "/Annots", "[", "]", true, list)) {
    for (const ListItem& item : ListItems(list)) {
      for (int32_t number = item.number; number > 0 && number < source.size_ && !parts.contains(number + *shift);) {
        const auto object = source.GetObjectText(number);
        const auto dictionary = object ? ObjectDictionary(*object) : std::nullopt;
        if (!dictionary || !IsFormPart(*dictionary)) break;
        parts.insert(number + *shift);
        number = GetReference(*dictionary, "/Parent");
      }
    }
  }
  std::map<int32_t, int32_t> numbers;
  for (const int32_t number : parts) numbers[number] = number;
  if (!numbers.empty() && !TakeFieldCopies(source, *shift, numbers, 0)) return 0;
  // A field above them lists only the kids that are shown.
  for (const int32_t number : parts) {
    auto object = GetObjectText(number);
    if (!object || !FindDictKey(*object, "/Kids")) continue;
    std::string kids;
    for (const ListItem& kid : ListItems(ValueContents(*this, *object, "/Kids", "[", "]").value_or(""))) {
      if (parts.contains(kid.number)) kids += kid.text + " ";
    }
    if (!SetDictionaryValue(*object, "/Kids", "[" + kids + "]")) return 0;
    ReplaceObject(number, std::move(*object));
  }
  return MergeAcroForm(source, *shift, &parts);
}

std::optional<std::string> CPdfFile::PageAnnotations(const CPdfFile& source, int page_index, int32_t shift,
                                                     int32_t page_object, int page_number) {
  const CPdfFilePage* page = source.GetPage(page_index);
  if (page == nullptr) return std::nullopt;
  // The list is read in the source: the imported page may already carry
  // the annotations of an earlier use.
  const auto source_page = source.GetObjectText(page->object_number);
  if (!source_page) return std::nullopt;
  std::string source_list;
  // Annotations that cannot be read are left out, as a viewer leaves them.
  if (!source.GetDictionaryEntry(*source_page, "/Annots", "[", "]", true, source_list)) return std::string();
  const auto list = Renumber(source_list, shift, std::string::npos);
  if (!list) return std::string();
  const std::vector<ListItem> items = ListItems(*list);
  std::string out;
  if (annotated_pages_.insert({&source, page_index}).second) {
    for (const ListItem& item : items) {
      if (item.number > 0 && !GetObjectText(item.number)) continue;
      if (item.number > 0) SetFieldPage(item.number, page_number);
      out += item.text + " ";
    }
    return out;
  }
  // The page is used again: its annotations, and the fields above its
  // widgets, are copied under new numbers.
  const auto own = [&](int32_t number) { return number > shift && number - shift < source.size_; };
  std::map<int32_t, int32_t> numbers;
  std::vector<int32_t> order;
  for (const ListItem& item : items) {
    for (int32_t number = item.number; own(number) && !numbers.contains(number);) {
      const auto text = GetObjectText(number);
      const auto dictionary = text ? ObjectDictionary(*text) : std::nullopt;
      if (!dictionary) break;
      if (size_ == INT32_MAX) return std::nullopt;
      numbers[number] = size_++;
      order.push_back(number);
      if (!IsFormPart(*dictionary)) break;
      number = GetReference(*dictionary, "/Parent");
    }
  }
  std::set<int32_t> listed;
  for (const ListItem& item : items) listed.insert(item.number);
  std::set<int32_t> copies;
  for (const auto& entry : numbers) copies.insert(entry.second);
  for (const int32_t number : order) {
    const auto original = ObjectDictionary(GetObjectText(number).value_or(""));
    if (!original) return std::nullopt;
    std::string dictionary = RemapReferences(*original, numbers);
    if (FindDictKey(dictionary, "/Kids")) {
      // Kids given in an array object of their own are listed in the copy.
      std::string kids;
      const std::string listed_kids =
          RemapReferences(ValueContents(*this, *original, "/Kids", "[", "]").value_or(""), numbers);
      for (const ListItem& kid : ListItems(listed_kids)) {
        if (copies.contains(kid.number)) kids += kid.text + " ";
      }
      if (!SetDictionaryValue(dictionary, "/Kids", "[" + kids + "]")) return std::nullopt;
    }
    if (listed.contains(number) && !SetDictionaryValue(dictionary, "/P", Reference(page_object))) return std::nullopt;
    const int32_t copy = numbers.at(number);
    AppendObjectText(copy, std::to_string(copy) + " 0 obj\n" + dictionary + "\nendobj\n");
  }
  if (!numbers.empty() && !TakeFieldCopies(source, shift, numbers, page_number)) return std::nullopt;
  // Copies of the form's top fields join its fields when the output is made.
  std::string form;
  std::string fields;
  if (!source.GetAcroForm(form)) return std::nullopt;
  if (!form.empty() && source.GetDictionaryEntry(form, "/Fields", "[", "]", true, fields)) {
    for (const ListItem& field : ListItems(fields)) {
      if (const auto copy = numbers.find(field.number + shift); field.number > 0 && copy != numbers.end()) {
        pending_fields_.push_back(copy->second);
      }
    }
  }
  for (const ListItem& item : items) {
    if (item.number < 1) {
      out += item.text + " ";
    } else if (const auto copy = numbers.find(item.number); copy != numbers.end()) {
      out += Reference(copy->second) + " ";
    }
  }
  return out;
}

bool CPdfFile::FlushFormFields() {
  if (pending_fields_.empty()) return true;
  std::string added;
  for (const int32_t field : pending_fields_) added += Reference(field) + " ";
  const bool done = EditForm([&](std::string& form) {
    const auto existing = ValueContents(*this, form, "/Fields", "[", "]");
    return existing && SetDictionaryValue(form, "/Fields", "[" + added + *existing + "]");
  });
  pending_fields_.clear();
  return done;
}

int CPdfFile::AddAnnotationsToPage(int base_page, const std::string& annotations) {
  if (annotations.find_first_not_of(" \t\r\n") == std::string::npos) return 1;
  if (base_page < 1 || base_page > GetPageCount()) return 0;
  const int32_t page_object = pages_.at(base_page - 1).object_number;
  auto text = GetObjectText(page_object);
  if (!text) return 0;
  // The page's own annotations come after the new ones. A reference to a
  // list that the file lacks is null: the page has none.
  const int32_t array = GetReference(*text, "/Annots");
  if (auto target = array > 0 ? GetObjectText(array) : std::nullopt) {
    const PdfToken n = ScanPdfToken(*target, 0);
    const PdfToken g = ScanPdfToken(*target, n.end);
    const PdfToken open = ScanPdfToken(*target, ScanPdfToken(*target, g.end).end);
    if (open.kind != PdfTokenKind::kArrayOpen) return 0;
    target->insert(open.end, " " + annotations + " ");
    ReplaceObject(array, std::move(*target));
  } else {
    const std::string existing = array > 0 ? "" : ValueContents(*this, *text, "/Annots", "[", "]").value_or("");
    if (!SetDictionaryValue(*text, "/Annots", "[ " + annotations + " " + existing + "]")) return 0;
    ReplaceObject(page_object, std::move(*text));
  }
  return SetAnnotationParents(annotations, "/P", base_page);
}

int CPdfFile::SetAnnotationParents(const std::string& annotations, std::string_view key, int base_page) {
  if (base_page < 1 || base_page > GetPageCount()) return 0;
  const int32_t page_object = pages_.at(base_page - 1).object_number;
  for (const ListItem& item : ListItems(annotations)) {
    if (item.number < 1) continue;
    auto text = GetObjectText(item.number);
    if (!text || !SetDictionaryValue(*text, key, Reference(page_object))) return 0;
    ReplaceObject(item.number, std::move(*text));
  }
  return 1;
}

std::optional<int32_t> CPdfFile::ImportObjects(const CPdfFile& source) {
  if (const auto found = imported_.find(&source); found != imported_.end()) return found->second;
  const int32_t shift = size_ - 1;
  // Links by name lead nowhere once the file's catalog is left behind: they
  // name their pages themselves.
  std::map<std::string, std::string> names = source.NamedDestinations();
  for (auto& [name, destination] : names) {
    auto renumbered = Renumber(destination, shift, std::string::npos);
    if (!renumbered) return std::nullopt;
    destination = std::move(*renumbered);
  }
  for (const auto& [number, offset] : source.xref_map_) {
    if (number < 1 || offset < 1 || number == source.encryption_object_) continue;
    const auto extent = source.MeasureObject(offset, 0);
    if (!extent) continue;  // an unreadable object: references to it find nothing
    const std::string_view text = std::string_view(source.contents_)
                                      .substr(static_cast<size_t>(offset), extent->end - static_cast<size_t>(offset));
    // Nor does an entry that leads to another object.
    if (GetIntValue("/N " + std::string(ScanPdfToken(text, 0).In(text)), "/N") != number) continue;
    const size_t data =
        extent->data_begin == std::string::npos ? std::string::npos : extent->data_begin - static_cast<size_t>(offset);
    auto renumbered = Renumber(text, shift, data);
    // Links and actions hold no stream.
    if (!renumbered || (!names.empty() && data == std::string::npos && !ResolveNamedDestinations(*renumbered, names))) {
      return std::nullopt;
    }
    // A copied stream states its length itself: the object that held it
    // may not be copied, and encrypting the copy needs its extent.
    if (data != std::string::npos) {
      const PdfToken n = ScanPdfToken(*renumbered, 0);
      const PdfToken g = ScanPdfToken(*renumbered, n.end);
      const PdfToken obj = ScanPdfToken(*renumbered, g.end);
      const PdfToken value = ScanPdfValue(*renumbered, obj.end);
      std::string dictionary(value.In(*renumbered));
      if (value.kind == PdfTokenKind::kDictOpen && GetReference(dictionary, "/Length") > 0) {
        if (!SetDictionaryValue(dictionary, "/Length", std::to_string(extent->data_end - extent->data_begin))) {
          return std::nullopt;
        }
        renumbered->replace(value.begin, value.end - value.begin, dictionary);
      }
    }
    AppendObjectText(number + shift, std::move(*renumbered) + "\n");
  }
  size_ = std::max(size_, shift + source.size_);
  imported_[&source] = shift;
  return shift;
}

std::optional<std::string> CPdfFile::CopyPageObject(const CPdfFile& source, int page_index, int32_t shift) {
  const CPdfFilePage* page = source.GetPage(page_index);
  if (page == nullptr) return std::nullopt;
  auto text = GetObjectText(page->object_number + shift);
  if (!text) return std::nullopt;
  // Inherited attributes become the page's own: it leaves its tree. The
  // walk starts at the page's parent in the source, whose nodes it knows.
  const int32_t parent = GetReference(*text, "/Parent") - shift;
  for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
    if (parent < 1) continue;
    // What no node hands down needs no look at the page.
    const auto value = source.InheritedEntry(parent, key);
    if (!value) continue;
    // A key of the page's own that reads as null hands the page its parent's.
    if (const auto own = FindValueSpan(*text, key);
        own &&
        !source.IsNullValue(
            Renumber(text->substr(own->first, own->second - own->first), -shift, std::string::npos).value_or(""))) {
      continue;
    }
    auto renumbered = Renumber(*value, shift, std::string::npos);
    if (!renumbered || !SetDictionaryValue(*text, key, *renumbered)) return std::nullopt;
  }
  if (!SetDictionaryValue(*text, "/Parent", Reference(page_tree_object_))) return std::nullopt;
  // Content that an update freed is not there: the page does without it.
  bool dropped = false;
  const auto contents = PageContentReferences(*text, dropped);
  if (contents && dropped &&
      !(contents->empty() ? RemoveDictionaryEntry(*text, "/Contents")
                          : SetDictionaryValue(*text, "/Contents", "[ " + *contents + " ]"))) {
    return std::nullopt;
  }
  return text;
}

int CPdfFile::AppendSourcePage(const CPdfFile& source, int page_index) {
  const auto shift = ImportSource(source);
  if (!shift) return 0;
  // A damaged stream of the page stands in the output as far as it reads;
  // a page appended again shares what its first copy holds.
  bool mended = false;
  if (checked_pages_.emplace(&source, page_index).second) {
    for (const auto& [number, data] : source.DamagedContent(page_index)) {
      mended = WriteMendedStream(number + *shift, data) || mended;
    }
  }
  if (mended && document_ != nullptr) {
    document_->AddMessage(source.GetFileName() + ": the content of page " + std::to_string(page_index + 1) +
                          " is damaged; it is written as far as it can be read");
  }
  auto text = CopyPageObject(source, page_index, *shift);
  if (!text) return 0;
  // The first copy is the imported page itself; further copies of the same
  // page are new page objects that share its content and resources.
  int32_t number = source.GetPage(page_index)->object_number + *shift;
  if (!appended_pages_.insert(number).second) {
    number = size_++;
    const PdfToken n = ScanPdfToken(*text, 0);
    text->replace(n.begin, n.end - n.begin, std::to_string(number));
  }
  AliasPage(source.GetPage(page_index)->object_number + *shift, number);
  const auto annotations = PageAnnotations(source, page_index, *shift, number, GetPageCount() + 1);
  if (!annotations) return 0;
  const bool any = annotations->find_first_not_of(' ') != std::string::npos;
  if (any ? !SetDictionaryValue(*text, "/Annots", "[" + *annotations + "]")
          : !RemoveDictionaryEntry(*text, "/Annots")) {
    return 0;
  }
  if (!AddPageToTree(number)) return 0;
  AppendObjectText(number, std::move(*text));
  CPdfFilePage record;
  record.object_number = number;
  pages_.emplace(static_cast<int>(pages_.size()), std::move(record));
  // A file attached on a layer shows its pages only with that layer.
  return source.GetLayer() == nullptr ? 1 : WrapPageInLayer(number, *source.GetLayer());
}

int CPdfFile::OverlayPage(int base_page, const CPdfFile& source, int page_index) {
  const auto shift = ImportSource(source);
  const CPdfFilePage* page = source.GetPage(page_index);
  if (!shift || page == nullptr || base_page < 1 || base_page > GetPageCount()) return 0;
  // The source page becomes one form that the base page draws on top of its
  // own content, so neither page's resource names can clash.
  int32_t& form = overlay_forms_[{&source, page_index}];
  if (form <= 0) {
    auto copy = CopyPageObject(source, page_index, *shift);
    if (!copy) return 0;
    std::string contents;
    std::vector<std::string> streams;
    std::optional<std::pair<std::string, std::vector<std::string>>> stored;
    if (const auto span = FindValueSpan(*copy, "/Contents")) {
      std::string list = copy->substr(span->first, span->second - span->first);
      if (list.front() == '[') list = list.substr(1, list.size() - 2);
      int32_t generation = -1;
      const int32_t referenced = GetReference(*copy, "/Contents", &generation);
      if (referenced > 0) {
        auto target = GetObjectText(referenced);
        if (!target) return 0;
        const PdfToken n = ScanPdfToken(*target, 0);
        const PdfToken g = ScanPdfToken(*target, n.end);
        const PdfToken obj = ScanPdfToken(*target, g.end);
        const PdfToken value = ScanPdfValue(*target, obj.end);
        if (value.kind == PdfTokenKind::kArrayOpen) list = target->substr(value.begin + 1, value.end - value.begin - 2);
      }
      // The streams are read in the source, under their old numbers. One
      // stream becomes the form as it is stored; several are joined.
      const auto in_source = Renumber(list, -*shift, std::string::npos);
      if (!in_source) return 0;
      const std::vector<ListItem> items = ListItems(*in_source);
      if (items.size() == 1 && items.front().number > 0) {
        stored = source.StoredStream(source.GetObjectOffset(items.front().number));
        if (!stored) return 0;
      } else if (!source.ReadContentStreams(*in_source, streams)) {
        return 0;
      }
    }
    const PdfRect box = GetRectValue(*copy, "/MediaBox");
    std::string resources = "<< >>";
    if (const auto span = FindValueSpan(*copy, "/Resources")) {
      resources = copy->substr(span->first, span->second - span->first);
    }
    std::string packed;
    std::string filters;
    if (stored) {
      packed = std::move(stored->first);
      for (const std::string& filter : stored->second) filters += filter + " ";
    } else {
      for (const std::string& stream : streams) contents += stream + "\n";
      uLongf length = compressBound(static_cast<uLong>(contents.size()));
      packed.assign(length, '\0');
      if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(contents.data()),
                    static_cast<uLong>(contents.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        return 0;
      }
      packed.resize(length);
      filters = "/FlateDecode";
    }
    char bbox[96];
    std::snprintf(bbox, sizeof bbox, "[%.4f %.4f %.4f %.4f]", box.left, box.bottom, box.right, box.top);
    form = AppendObject("<< /Type /XObject /Subtype /Form /BBox " + std::string(bbox) + " /Resources " + resources +
                        " /Length " + std::to_string(packed.size()) +
                        (filters.empty() ? std::string() : " /Filter [" + filters + "]") + " >>\nstream\n" + packed +
                        "\nendstream");
  }
  const int32_t page_object = pages_.at(base_page - 1).object_number;
  AliasPage(page->object_number + *shift, page_object);
  auto text = GetObjectText(page_object);
  auto resources = FlatResources(page_object);
  if (!text || !resources) return 0;
  std::string forms;
  if (FindDictKey(*resources, "/XObject") && !GetDictionaryEntry(*resources, "/XObject", "<<", ">>", true, forms)) {
    return 0;
  }
  forms = "<<" + forms + ">>";
  std::string name;
  for (int n = 0; name.empty() || FindDictKey(forms, name); ++n)
    name = "/VexoName__" + std::to_string(rename_counter_++);
  if (!SetDictionaryValue(forms, name, Reference(form)) || !SetDictionaryValue(*resources, "/XObject", forms) ||
      !SetDictionaryValue(*text, "/Resources", *resources)) {
    return 0;
  }
  ReplaceObject(page_object, std::move(*text));
  std::string drawing = "q " + name + " Do Q\n";
  if (CPdfLayer* layer = source.GetLayer()) {
    const auto property = AddLayerResource(page_object, *layer);
    if (!property) return 0;
    drawing = "/OC " + *property + " BDC\n" + drawing + "EMC\n";
  }
  const int32_t stream =
      AppendObject("<< /Length " + std::to_string(drawing.size() + 1) + " >>\nstream\n" + drawing + "\nendstream");
  if (!AddContentReference(page_object, stream)) return 0;
  // The page's annotations and fields come along, onto the base page.
  const auto annotations = PageAnnotations(source, page_index, *shift, page_object, base_page);
  return annotations && AddAnnotationsToPage(base_page, *annotations) ? 1 : 0;
}

int CPdfFile::MergeFile(const CPdfFile& source, int page_count) {
  const int placement = source.GetPlacement();
  if (placement == 0) {
    for (int i = 0; i < source.GetPageCount(); ++i) {
      if (!AppendSourcePage(source, i)) return 0;
    }
    return 1;
  }
  if (placement > 0) {
    for (int i = 0; i < source.GetPageCount(); ++i) {
      const int target = placement + i;
      // A page whose content cannot be decoded is not laid over; the rest
      // of the file still is.
      if (const PageContent content = target <= GetPageCount() ? source.CheckPageContent(i) : PageContent::kDecodable;
          content != PageContent::kDecodable) {
        if (document_ != nullptr) {
          document_->AddRefusal(source.GetFileName() + ": the content of page " + std::to_string(i + 1) + " " +
                                DescribePageContent(content) + "; it is not laid over page " + std::to_string(target));
        }
        continue;
      }
      const int done = target <= GetPageCount() ? OverlayPage(target, source, i) : AppendSourcePage(source, i);
      if (!done) return 0;
    }
    return 1;
  }
  for (int target = 1; target <= page_count; ++target) {
    const int done = target <= GetPageCount() ? OverlayPage(target, source, 0) : AppendSourcePage(source, 0);
    if (!done) return 0;
  }
  return 1;
}

}  // namespace vexo::pdf

namespace vexo::pdf {

namespace {

bool IsTrue(std::string_view dictionary, std::string_view key) {
  const auto position = FindDictKey(dictionary, key);
  if (!position) return false;
  const PdfToken value = ScanPdfToken(dictionary, *position + key.size());
  return value.kind == PdfTokenKind::kKeyword && value.In(dictionary) == "true";
}

}  // namespace

bool CPdfFile::EditForm(const std::function<bool(std::string&)>& edit) {
  auto catalog = GetObjectText(root_object_);
  if (!catalog) return false;
  // A form always lists its fields, none when no field is kept.
  const auto edit_with_fields = [&](std::string& form) {
    if (!edit(form)) return false;
    const auto fields = FindValueSpan(form, "/Fields");
    return (fields && form.compare(fields->first, fields->second - fields->first, "null") != 0) ||
           SetDictionaryValue(form, "/Fields", "[]");
  };
  if (const int32_t reference = GetReference(*catalog, "/AcroForm"); reference > 0) {
    auto form = GetObjectText(reference);
    if (!form || !edit_with_fields(*form)) return false;
    ReplaceObject(reference, std::move(*form));
    return true;
  }
  std::string form = "<< >>";
  if (const auto span = FindValueSpan(*catalog, "/AcroForm")) {
    form = catalog->substr(span->first, span->second - span->first);
  }
  if (!edit_with_fields(form) || !SetDictionaryValue(*catalog, "/AcroForm", form)) return false;
  ReplaceObject(root_object_, std::move(*catalog));
  return true;
}

int CPdfFile::MergeAcroForm(const CPdfFile& source, int32_t shift, const std::set<int32_t>* kept_fields) {
  auto source_catalog = source.GetObjectText(source.root_object_);
  if (!source_catalog) return 0;
  std::optional<std::string> source_form;
  if (const int32_t reference = GetReference(*source_catalog, "/AcroForm"); reference > 0) {
    source_form = source.GetObjectText(reference);
  } else {
    source_form = CopyKeyDictionary(*source_catalog, "/AcroForm");
  }
  if (!source_form) return 1;
  auto renumbered = [&](std::string_view key, std::string_view opening,
                        std::string_view closing) -> std::optional<std::string> {
    const auto contents = ValueContents(source, *source_form, key, opening, closing);
    if (!contents) return std::nullopt;
    return Renumber(*contents, shift, std::string::npos);
  };
  auto fields = renumbered("/Fields", "[", "]");
  if (fields) {
    // Only fields that are there join the form: a null, or a reference to
    // an object that the file lacks, is no field.
    std::string kept;
    for (const ListItem& field : ListItems(*fields)) {
      if (field.number < 1 || !source.HasObject(field.number - shift)) continue;
      if (kept_fields == nullptr || kept_fields->contains(field.number)) kept += field.text + " ";
    }
    fields = kept;
  }
  const auto order = renumbered("/CO", "[", "]");
  std::optional<std::string> resources;
  if (const auto dr = ValueContents(source, *source_form, "/DR", "<<", ">>")) {
    // Categories given by reference are taken inline.
    std::string flat = "<<>>";
    for (const char* category :
         {"/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/XObject", "/Font", "/Properties"}) {
      const auto entries = ValueContents(source, *dr, category, "<<", ">>");
      if (!entries || entries->empty()) continue;
      const auto moved = Renumber(*entries, shift, std::string::npos);
      if (!moved || !SetDictionaryValue(flat, category, "<<" + *moved + ">>")) return 0;
    }
    resources = flat;
  }
  const auto appearance = source_form->empty() ? std::nullopt : GetStringBytes(*source_form, "/DA");
  const bool needs_appearances = IsTrue(*source_form, "/NeedAppearances");
  const int64_t signature_flags = GetIntValue(*source_form, "/SigFlags");
  const bool done = EditForm([&](std::string& form) {
    // The copied file's fields and calculation order come first.
    for (const auto& [key, list] : {std::pair<const char*, const std::optional<std::string>&>{"/Fields", fields},
                                    std::pair<const char*, const std::optional<std::string>&>{"/CO", order}}) {
      if (!list || list->empty()) continue;
      const auto own = ValueContents(*this, form, key, "[", "]");
      if (!own) return false;
      if (!SetDictionaryValue(form, key, "[" + *list + " " + *own + "]")) return false;
    }
    if (resources) {
      std::string own = "<<" + ValueContents(*this, form, "/DR", "<<", ">>").value_or("") + ">>";
      for (const char* category :
           {"/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/XObject", "/Font", "/Properties"}) {
        const auto entries = ValueContents(*this, *resources, category, "<<", ">>");
        if (!entries || entries->empty()) continue;
        const std::string base_entries = ValueContents(*this, own, category, "<<", ">>").value_or("");
        // A name the base uses already keeps the base's entry; of a name that
        // the copied file lists twice, the last copy counts.
        std::set<std::string> taken;
        for (const auto& entry : DictionaryEntries(base_entries)) taken.insert(entry.first);
        std::map<std::string, std::string> added;
        for (auto& [name, value] : DictionaryEntries(*entries)) {
          if (!taken.contains(name)) added[name] = std::move(value);
        }
        std::string merged = "<<" + base_entries;
        for (const auto& [name, value] : added) merged += " " + name + " " + value;
        if (!SetDictionaryValue(own, category, merged + " >>")) return false;
      }
      if (!SetDictionaryValue(form, "/DR", own)) return false;
    }
    // Viewers that must draw the fields anew for one form must do so for the
    // merged one, and signatures of either form stay announced.
    if (needs_appearances && !IsTrue(form, "/NeedAppearances") &&
        !SetDictionaryValue(form, "/NeedAppearances", "true")) {
      return false;
    }
    if (signature_flags > 0) {
      const int64_t own_flags = std::max<int64_t>(GetIntValue(form, "/SigFlags"), 0);
      if (!SetDictionaryValue(form, "/SigFlags", std::to_string(own_flags | signature_flags))) return false;
    }
    if (appearance && !FindDictKey(form, "/DA")) {
      std::string literal = "(";
      for (const char c : *appearance) {
        if (c == '(' || c == ')' || c == '\\') literal += '\\';
        literal += c;
      }
      if (!SetDictionaryValue(form, "/DA", literal + ")")) return false;
    }
    return true;
  });
  return done ? 1 : 0;
}

int CPdfFile::AddFormFont(const std::string& resource_name, int32_t object_number) {
  if (resource_name.empty() || object_number < 1 || root_object_ < 1) return 0;
  const std::string name = resource_name.front() == '/' ? resource_name : "/" + resource_name;
  const bool done = EditForm([&](std::string& form) {
    std::string resources = "<<" + ValueContents(*this, form, "/DR", "<<", ">>").value_or("") + ">>";
    std::string fonts = "<<" + ValueContents(*this, resources, "/Font", "<<", ">>").value_or("") + ">>";
    if (FindDictKey(fonts, name)) return true;  // the form's own font of that name stays
    return SetDictionaryValue(fonts, name, Reference(object_number)) && SetDictionaryValue(resources, "/Font", fonts) &&
           SetDictionaryValue(form, "/DR", resources);
  });
  return done ? 1 : 0;
}

}  // namespace vexo::pdf
