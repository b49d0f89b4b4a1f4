// Edits of object texts: entries of a dictionary set, added or removed,
// arrays of references extended, and a page's resources renamed together
// with their uses in its content. Keys and values are found by the
// tokenizer, so a key is never found inside a string, a longer name or a
// nested dictionary.
#include <cstdio>

#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"

namespace vexo::pdf {

namespace {

// Prints each value with the one format and joins them with single blanks, so {0.5, 0, 1} under
// "%.4f" gives "0.5000 0.0000 1.0000". The callers here pass floats, whose longest "%.4f" form has
// 45 characters, so the buffer holds it.
std::string Formatted(const char* format, std::initializer_list<double> values) {
  std::string out;
  char buffer[64];
  for (const double value : values) {
    std::snprintf(buffer, sizeof buffer, format, value);
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

bool IsKeyword(std::string_view text, const PdfToken& token, std::string_view word) {
  return token.kind == PdfTokenKind::kKeyword && token.In(text) == word;
}

// The reference N G R that starts at `position`; its end.
std::optional<size_t> ReferenceAt(std::string_view text, size_t position) {
  // The three scans run before any check, each from the end of the last, so whitespace between the
  // parts may vary. A plain number such as the 12 in "/Q 12 /V" fails on the second token.
  const PdfToken number = ScanPdfToken(text, position);
  const PdfToken generation = ScanPdfToken(text, number.end);
  const PdfToken r = ScanPdfToken(text, generation.end);
  if (number.kind != PdfTokenKind::kNumber || generation.kind != PdfTokenKind::kNumber || !IsKeyword(text, r, "R")) {
    return std::nullopt;
  }
  return r.end;
}

}  // namespace

// New entries go in front of an existing key, since that spot is known to lie at the dictionary's
// own level. With key "/Q", anchor "/FT" and value "1", "<< /FT /Tx >>" becomes "<< /Q 1", a line
// feed, then "/FT /Tx >>". A result of 1 does not prove that the text changed, as an empty anchor
// gives 1 too.
int CPdfFile::InsertInFront(std::string& text, std::string_view key, std::string_view anchor, std::string_view value) {
  if (anchor.empty()) return 1;  // nowhere to go: nothing is inserted
  const auto position = FindDictKey(text, anchor);
  if (!position) return 0;
  text.insert(*position, std::string(key) + " " + std::string(value) + "\n");
  return 1;
}

// Replaces just the number's own characters, so the rest of the dictionary keeps its bytes. The
// key is added in front of the anchor when it is absent; a key with a value that is no number
// gives 0 and an unchanged text.
int CPdfFile::SetIntegerEntry(std::string& text, std::string_view key, std::string_view anchor, long value) {
  if (const auto position = FindNumberAfterKey(text, key)) {
    const PdfToken number = ScanPdfToken(text, *position);
    text.replace(number.begin, number.end - number.begin, std::to_string(value));
    return 1;
  }
  if (FindDictKey(text, key)) return 0;  // a value of another kind
  return InsertInFront(text, key, anchor, std::to_string(value));
}

// The old reference is replaced from N through R as one span, because the new numbers may have
// more or fewer digits: "/P 3 0 R" set to 12 becomes "/P 12 0 R". A key that holds anything but a
// reference gives 0.
int CPdfFile::SetReferenceEntry(std::string& text, std::string_view key, std::string_view anchor, long number,
                                long generation) {
  const std::string reference = std::to_string(number) + " " + std::to_string(generation) + " R";
  if (const auto position = FindDictKey(text, key)) {
    const PdfToken name = ScanPdfToken(text, *position);
    const size_t begin = SkipPdfSpace(text, name.end);
    const auto end = ReferenceAt(text, begin);
    if (!end) return 0;
    text.replace(begin, *end - begin, reference);
    return 1;
  }
  return InsertInFront(text, key, anchor, reference);
}

// Here `position` lies in front of the value itself, not of its key. Offsets behind the reference
// that the caller still holds may shift, as the new text can differ in length.
int CPdfFile::ReplaceReferenceAt(std::string& text, size_t position, long number, long generation) {
  const size_t begin = SkipPdfSpace(text, position);
  const auto end = ReferenceAt(text, begin);
  if (!end) return 0;
  text.replace(begin, *end - begin, std::to_string(number) + " " + std::to_string(generation) + " R");
  return 1;
}

int CPdfFile::SetStringEntry(std::string& text, std::string_view key, std::string_view anchor, const char* value,
                             long length) {
  if (value == nullptr) return 0;
  // A negative length means that the value ends at its first zero byte; a length of 0 or more is
  // taken as given, so such bytes may contain zeros. Nothing is escaped here, so they must already
  // be valid inside a literal string.
  const std::string bytes = length < 0 ? std::string(value) : std::string(value, static_cast<size_t>(length));
  if (const auto span = FindValueSpan(text, key)) {
    const PdfToken token = ScanPdfToken(text, span->first);
    if (token.kind == PdfTokenKind::kLiteralString || token.kind == PdfTokenKind::kHexString) {
      // Either form of string becomes a literal one with the new bytes.
      text.replace(token.begin, token.end - token.begin, "(" + bytes + ")");
      return 1;
    }
    return 0;
  }
  return InsertInFront(text, key, anchor, "(" + bytes + ")");
}

int CPdfFile::SetNameEntry(std::string& text, std::string_view key, std::string_view anchor, std::string_view name) {
  // The name comes with its slash, as "/Yes"; without one the text would no longer hold a name
  // token, so such input is refused.
  if (name.empty() || name.front() != '/') return 0;
  if (FindDictKey(text, key)) {
    const auto position = FindNameAfterKey(text, key);
    if (!position) return 0;
    const PdfToken token = ScanPdfToken(text, *position);
    text.replace(token.begin, token.end - token.begin, name);
    return 1;
  }
  return InsertInFront(text, key, anchor, name);
}

// Returns 0 for a key that is already there, so an existing value is not overwritten, unlike in
// the Set methods.
int CPdfFile::AddEntry(std::string& text, std::string_view key, std::string_view anchor, std::string_view value) {
  if (FindDictKey(text, key)) return 0;
  return InsertInFront(text, key, anchor, value);
}

// Takes the numbers without brackets and replaces the old array as a whole, brackets included, so
// its former count of elements does not matter.
int CPdfFile::SetArrayEntry(std::string& text, std::string_view key, std::string_view anchor,
                            const std::string& numbers) {
  if (FindDictKey(text, key)) {
    const auto position = FindArrayAfterKey(text, key);
    if (!position) return 0;
    const PdfToken array = ScanPdfValue(text, *position);
    if (array.kind != PdfTokenKind::kArrayOpen) return 0;
    text.replace(array.begin, array.end - array.begin, "[" + numbers + "]");
    return 1;
  }
  return InsertInFront(text, key, anchor, "[" + numbers + "]");
}

int CPdfFile::SetColorEntry(std::string& text, std::string_view key, std::string_view anchor,
                            const std::array<float, 3>& color) {
  return SetArrayEntry(text, key, anchor, Formatted("%.4f", {color[0], color[1], color[2]}));
}

int CPdfFile::SetRectEntry(std::string& text, std::string_view key, std::string_view anchor, float left, float top,
                           float bottom, float right) {
  // The arguments arrive as left, top, bottom, right, but the file wants left, bottom, right, top.
  // Left 10, top 50, bottom 30 and right 90 are written as [10.0000 30.0000 90.0000 50.0000].
  return SetArrayEntry(text, key, anchor, Formatted("%.4f", {left, bottom, right, top}));
}

int CPdfFile::WrapReferenceInArray(std::string& text, size_t position) {
  const size_t begin = SkipPdfSpace(text, position);
  const auto end = ReferenceAt(text, begin);
  if (!end) return 0;
  // The closing bracket goes in first; inserting at `begin` before it would make `*end` stale. The
  // result 4 is the number of characters added, by which a caller can move its later offsets.
  text.insert(*end, " ]");
  text.insert(begin, "[ ");
  return 4;
}

// Returns how many characters were added, or 0 when nothing was inserted. Appending " 7 0 R " to
// "[3 0 R]" finds no blank before the bracket, puts one in front and returns 8.
int CPdfFile::InsertIntoReferenceArray(std::string& text, size_t position, std::string_view insert, bool at_start) {
  const size_t begin = SkipPdfSpace(text, position);
  const PdfToken open = ScanPdfToken(text, begin);
  if (open.kind != PdfTokenKind::kArrayOpen) return 0;
  if (at_start) {
    const bool space = open.end < text.size() && text[open.end] == ' ';
    text.insert(open.end, std::string(insert) + (space ? "" : " "));
    return static_cast<int>(insert.size() + (space ? 0 : 1));
  }
  // The end is reached through references only, so an empty array has none.
  size_t at = open.end;
  for (bool any = false;; any = true) {
    const PdfToken token = ScanPdfToken(text, at);
    // The flag `any` is set after the first reference has been passed. An element that is no
    // reference also ends the walk with 0, before the text has been touched.
    if (token.kind == PdfTokenKind::kArrayClose && any) {
      const bool space = token.begin > 0 && text[token.begin - 1] == ' ';
      text.insert(token.begin, (space ? "" : " ") + std::string(insert));
      return static_cast<int>(insert.size() + (space ? 0 : 1));
    }
    const auto end = ReferenceAt(text, at);
    if (!end) return 0;
    at = *end;
  }
}

// The new reference is written with generation 0. The blanks around it keep its digits from
// running into a neighbouring reference.
int CPdfFile::AddReferenceToArray(std::string& text, size_t position, long number, bool at_start) {
  if (number <= 0 || position >= text.size()) return 0;
  return InsertIntoReferenceArray(text, position, " " + std::to_string(number) + " 0 R ", at_start);
}

bool CPdfFile::InsertAfter(std::string& text, size_t position, std::string_view opening, std::string_view closing,
                           std::string_view insert) {
  if (text.empty() || position >= text.size() || opening.empty() || closing.empty()) return false;
  size_t at = position;
  SkipWhitespace(text, at);
  if (text.compare(at, opening.size(), opening) != 0) return false;
  // The insertion point is directly behind the opening mark, which must be the first thing after
  // the whitespace at `position`; otherwise the text stays as it is.
  text.insert(at + opening.size(), insert);
  return true;
}

// Expects the bare name and value pairs without the enclosing brackets, as the first token must be
// a name. The new text is built aside, because the token offsets refer to the old one until the
// loop ends.
int CPdfFile::RenameResources(std::string& resources, std::vector<std::string>& streams) {
  std::string renamed;
  size_t copied = 0;
  size_t position = 0;
  for (;;) {
    const PdfToken name = ScanPdfToken(resources, position);
    if (name.kind == PdfTokenKind::kEnd) break;
    if (name.kind != PdfTokenKind::kName) return 0;
    // Any value: a reference, an inline dictionary or a name.
    PdfToken value = ScanPdfValue(resources, name.end);
    if (value.kind == PdfTokenKind::kEnd || value.kind == PdfTokenKind::kBad) return 0;
    size_t end = value.end;
    // For "/F1 5 0 R" the scanned value is just the 5. Without this step the next round would meet
    // 0 where a name has to stand and give up.
    if (const auto reference = ReferenceAt(resources, value.begin)) end = *reference;
    const std::string old_name(name.In(resources));
    // The counter is a member and goes on from call to call, so two pages treated by the same
    // object do not get the same new names.
    const std::string new_name = "/VexoName__" + std::to_string(rename_counter_++);
    // Copies what lies between the previous name and this one, then puts the new name in place of
    // the old. With the counter at 4, "/F1 5 0 R" becomes "/VexoName__4 5 0 R".
    renamed.append(resources, copied, name.begin - copied);
    renamed += new_name;
    copied = name.end;
    for (std::string& stream : streams) stream = RenameInContent(stream, old_name, new_name);
    position = end;
  }
  renamed.append(resources, copied);
  resources = std::move(renamed);
  return 1;
}

}  // namespace vexo::pdf
