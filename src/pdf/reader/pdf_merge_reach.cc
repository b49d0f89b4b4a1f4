// What the merged file keeps of the files copied into it: destinations that
// name a copied page which no page of the output shows are sent to the page
// that shows it, and objects that were copied but that nothing reaches are
// not written.
#include <algorithm>
#include <set>
#include <vector>

#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"

namespace vexo::pdf {

namespace {

std::string Reference(int32_t number) { return std::to_string(number) + " 0 R"; }

// The value of an object text behind its head, and where it ends.
std::optional<PdfToken> ObjectValueToken(std::string_view text) {
  const PdfToken n = ScanPdfToken(text, 0);
  const PdfToken g = ScanPdfToken(text, n.end);
  const PdfToken obj = ScanPdfToken(text, g.end);
  if (n.kind != PdfTokenKind::kNumber || g.kind != PdfTokenKind::kNumber || obj.In(text) != "obj") return std::nullopt;
  const PdfToken value = ScanPdfValue(text, obj.end);
  if (value.kind == PdfTokenKind::kBad || value.kind == PdfTokenKind::kEnd) return std::nullopt;
  return value;
}

}  // namespace

void CPdfFile::AliasPage(int32_t copied_page, int32_t shown_on) {
  if (copied_page > 0 && shown_on > 0 && copied_page != shown_on) page_aliases_.emplace(copied_page, shown_on);
}

int CPdfFile::AliasSourcePages(const CPdfFile& source) {
  const auto shift = imported_.find(&source);
  if (shift == imported_.end()) return 0;
  for (int i = 0; i < source.GetPageCount() && i < GetPageCount(); ++i) {
    AliasPage(source.GetPage(i)->object_number + shift->second, pages_.at(i).object_number);
  }
  return 1;
}

bool CPdfFile::RetargetDestinations() {
  if (page_aliases_.empty()) return true;
  std::set<int32_t> shown;
  for (const auto& [index, page] : pages_) shown.insert(page.object_number);
  const int32_t first_page = pages_.empty() ? -1 : pages_.begin()->second.object_number;
  // The page that a destination array names, sent where the output shows it.
  auto retarget = [&](std::string& dictionary, std::string_view key, int32_t fallback) {
    const auto span = FindValueSpan(dictionary, key);
    if (!span) return true;
    const std::string_view value = std::string_view(dictionary).substr(span->first, span->second - span->first);
    if (value.empty() || value.front() != '[') return true;
    const std::string inner(value.substr(1));
    const int32_t page = GetReference("/P " + inner, "/P");
    if (page < 1 || shown.contains(page)) return true;
    const auto alias = page_aliases_.find(page);
    const int32_t target = alias != page_aliases_.end() && shown.contains(alias->second) ? alias->second : fallback;
    if (target < 1) return true;
    const PdfToken n = ScanPdfToken(inner, 0);
    const PdfToken g = ScanPdfToken(inner, n.end);
    const PdfToken r = ScanPdfToken(inner, g.end);
    return SetDictionaryValue(dictionary, key, "[" + Reference(target) + std::string(inner.substr(r.end)));
  };
  for (auto& [number, text] : appended_) {
    const auto value = ObjectValueToken(text);
    if (!value || value->kind != PdfTokenKind::kDictOpen) continue;
    std::string dictionary(value->In(text));
    if (ScanPdfToken(text, value->end).In(text) == "stream") continue;
    if (!FindDictKey(dictionary, "/Dest") && !FindDictKey(dictionary, "/D") && !FindDictKey(dictionary, "/A")) {
      continue;
    }
    const int32_t on_page = GetReference(dictionary, "/P");
    const int32_t fallback = shown.contains(on_page) ? on_page : first_page;
    const std::string before = dictionary;
    const bool done = EditDestinations(
        dictionary, [&](std::string& holder, std::string_view key) { return retarget(holder, key, fallback); });
    if (!done) return false;
    if (dictionary != before) {
      text = std::string(text.substr(0, value->begin)) + dictionary + std::string(text.substr(value->end));
    }
  }
  return true;
}

void CPdfFile::DropUnreachedObjects() {
  // Only objects added to the file can go; the file's own stay as they are.
  std::set<int32_t> reached;
  std::vector<int32_t> pending;
  for (const int32_t root : {root_object_, info_object_, output_encryption_object_}) {
    if (root > 0) pending.push_back(root);
  }
  for (const auto& [index, page] : pages_) pending.push_back(page.object_number);
  std::vector<int32_t> found;
  while (!pending.empty()) {
    const int32_t number = pending.back();
    pending.pop_back();
    if (!reached.insert(number).second) continue;
    const auto text = GetObjectText(number);
    if (!text) continue;
    const auto value = ObjectValueToken(*text);
    if (!value) continue;
    found.clear();
    CollectReferences(value->In(*text), found);
    for (const int32_t next : found) {
      if (!reached.contains(next)) pending.push_back(next);
    }
  }
  // A newer copy of one of the file's own objects stays, reached or not.
  std::erase_if(appended_,
                [&](const auto& entry) { return !reached.contains(entry.first) && GetObjectOffset(entry.first) < 1; });
  // The size is one above the highest number that the output holds.
  size_ = std::max(stored_size_, appended_.empty() ? 1 : appended_.rbegin()->first + 1);
}

}  // namespace vexo::pdf
