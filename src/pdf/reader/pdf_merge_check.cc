// The merged file read back against what the merge wrote: a file that reads
// as something else than was meant is no success, even when it opens.
#include <set>
#include <string>
#include <vector>

#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"
#include "pdf/reader/stream_filters.h"

namespace vexo::pdf {

namespace {

// A value as its tokens, strings by their bytes and references to objects
// that the file lacks as null: a string that the decryption writes back in
// another form reads the same.
std::string CanonicalValue(const CPdfFile& file, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // Where the last two tokens begin in the output, and the earlier one.
  PdfToken previous[2];
  size_t previous_at[2] = {0, 0};
  for (PdfToken token = ScanPdfToken(text, 0); token.kind != PdfTokenKind::kEnd;
       token = ScanPdfToken(text, token.end)) {
    if (token.kind == PdfTokenKind::kBad) {
      out += "\x01";
      break;
    }
    const size_t at = out.size();
    if (const auto bytes = StringTokenBytes(text, token)) {
      out += '<';
      for (const char c : *bytes) {
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[static_cast<unsigned char>(c) & 15];
      }
      out += "> ";
    } else if (token.kind == PdfTokenKind::kKeyword && token.In(text) == "R" &&
               previous[0].kind == PdfTokenKind::kNumber && previous[1].kind == PdfTokenKind::kNumber) {
      const int64_t number = GetIntValue("/N " + std::string(previous[0].In(text)), "/N");
      if (number < 1 || number > INT32_MAX || !file.HasObject(static_cast<int32_t>(number))) {
        out.resize(previous_at[0]);
        out += "null ";
      } else {
        out += "R ";
      }
    } else {
      out.append(token.In(text));
      out += ' ';
    }
    previous[0] = previous[1];
    previous_at[0] = previous_at[1];
    previous[1] = token;
    previous_at[1] = at;
  }
  return out;
}

// One stream object's data as stored, with its filters; nothing when it is
// no stream that is read here.
std::optional<std::pair<std::string, std::vector<std::string>>> StoredStream(const CPdfFile& file, int32_t number) {
  const auto object = file.GetObjectText(number);
  return object ? file.StoredStreamOf(*object) : std::nullopt;
}

// The decoded data of a stored stream; nothing when it does not decode.
std::optional<std::string> Decoded(std::optional<std::pair<std::string, std::vector<std::string>>> stored) {
  if (!stored || !DecodeStreamData(stored->first, stored->second)) return std::nullopt;
  return std::move(stored->first);
}

// Whether the page's content streams read the same in both files: the same
// list, and each stream the same data. The same bytes through the same
// filters decode the same, so only streams stored otherwise are decoded. A
// stream that many pages share (a repeated template's page) is checked once.
bool SameContent(const CPdfFile& file, std::string_view references, const CPdfFile& again,
                 std::string_view read_references, std::set<int32_t>& checked) {
  if (CanonicalValue(file, references) != CanonicalValue(again, read_references)) return false;
  std::vector<int32_t> numbers;
  CollectReferences(references, numbers);
  for (const int32_t number : numbers) {
    if (!checked.insert(number).second) continue;
    auto stored = StoredStream(file, number);
    auto read = StoredStream(again, number);
    if (stored == read) continue;
    if (Decoded(std::move(stored)) != Decoded(std::move(read))) return false;
  }
  return true;
}

}  // namespace

std::string CPdfFile::DescribeReadBackDifference(const CPdfFile& again) const {
  if (again.GetPageCount() != GetPageCount()) {
    return "it reads as " + std::to_string(again.GetPageCount()) + " pages, not " + std::to_string(GetPageCount());
  }
  std::set<int32_t> checked_streams;
  for (const auto& [index, page] : pages_) {
    const std::string which = "page " + std::to_string(index + 1);
    const CPdfFilePage* read = again.GetPage(index);
    if (read == nullptr || read->object_number != page.object_number) return which + " reads as another object";
    const auto text = GetObjectText(page.object_number);
    const auto read_text = again.GetObjectText(page.object_number);
    if (!text || !read_text) {
      if (text.has_value() != read_text.has_value()) return which + " cannot be read";
      continue;
    }
    // A page of the file keeps the type that the file gave it, also when a
    // new object would have taken its number.
    std::string own;
    const bool rewritten = appended_.contains(page.object_number) || replaced_.contains(page.object_number);
    const int64_t offset = rewritten ? GetObjectOffset(page.object_number) : 0;
    const std::string& meant = offset > 0 && ReadObject(offset, own) ? own : *text;
    if (const auto type = GetNameValue(*read_text, "/Type"); type != GetNameValue(meant, "/Type")) {
      return which + " reads as an object of type " + type.value_or("none");
    }
    if (CanonicalValue(*this, *text) != CanonicalValue(again, *read_text))
      return which + " reads otherwise than it was written";
    // The page objects are read once, for all that follows.
    bool dropped = false;
    const auto references = PageContentReferences(*text, dropped);
    const auto read_references = again.PageContentReferences(*read_text, dropped);
    if (references.has_value() != read_references.has_value() ||
        (references && !SameContent(*this, *references, again, *read_references, checked_streams))) {
      return "the content of " + which + " reads otherwise than it was written";
    }
    const auto resources = FlatResources(page.object_number, &*text);
    const auto read_resources = again.FlatResources(page.object_number, &*read_text);
    if (resources.has_value() != read_resources.has_value() ||
        (resources && CanonicalValue(*this, *resources) != CanonicalValue(again, *read_resources))) {
      return "the resources of " + which + " read otherwise than they were written";
    }
  }
  return {};
}

}  // namespace vexo::pdf
