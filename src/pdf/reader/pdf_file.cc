/*
 * Reads an existing PDF out of contents_: xref_map_ turns an object number into an offset,
 * MeasureObject checks the object there from head to "endobj", and the methods above that look up
 * values, follow references and climb the page tree. Streams go from their stored bytes and filter
 * names to decoded data, which serves to check page content and to replace damaged streams.
 * Cross-reference sections have to be read newest first, since the first entry for an object wins.
 * When bytes are inserted or removed, ShiftOffsets brings the recorded offsets into line.
 */
#include "pdf/reader/pdf_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "pdf/reader/pdf_scan.h"
#include "pdf/reader/stream_filters.h"

namespace vexo::pdf {

namespace {

// Upper bound for inflated data, 1 GiB, so that a small input cannot expand without end; it also
// fits the 32-bit counters of zlib.
constexpr size_t kInflateLimit = size_t{1} << 30;
// More filters than any writer chains are damage.
constexpr size_t kFilterLimit = 16;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The token kind is compared as well as the text, so the same letters inside a string or a name do
// not pass.
bool IsKeyword(std::string_view text, const PdfToken& token, std::string_view word) {
  return token.kind == PdfTokenKind::kKeyword && token.In(text) == word;
}

// Digits only: "+5", "-1" and "1.0" are numbers to the scanner but no object numbers, generations
// or lengths.
bool IsUnsigned(std::string_view text, const PdfToken& token) {
  return token.kind == PdfTokenKind::kNumber && token.In(text).find_first_not_of("0123456789") == std::string::npos;
}

// Returns -1 for anything but digits. The size test comes before each further digit, so the 64-bit
// value cannot overflow, yet the result may exceed 32 bits: 9999999999 is returned as it is, as a
// ten-digit file offset needs. Callers check the range they require.
int64_t TokenInteger(std::string_view text, const PdfToken& token) {
  int64_t value = 0;
  for (const char c : token.In(text)) {
    if (c < '0' || c > '9' || value > INT32_MAX) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Object number and generation of the head "N G obj" at `position`, and
// where the head ends.
struct ObjectHead {
  int32_t number = -1;
  int32_t generation = -1;
  size_t end = 0;
};

// For "12 0 obj" at position 0 this gives number 12, generation 0 and end 8, just behind the
// keyword. 65535 is the highest generation that a cross-reference table knows.
std::optional<ObjectHead> ReadHead(std::string_view text, size_t position) {
  const PdfToken n = ScanPdfToken(text, position);
  const PdfToken g = ScanPdfToken(text, n.end);
  const PdfToken obj = ScanPdfToken(text, g.end);
  if (!IsUnsigned(text, n) || !IsUnsigned(text, g) || !IsKeyword(text, obj, "obj")) return std::nullopt;
  const int64_t number = TokenInteger(text, n), generation = TokenInteger(text, g);
  if (number < 0 || generation < 0 || generation > 65535) return std::nullopt;
  return ObjectHead{static_cast<int32_t>(number), static_cast<int32_t>(generation), obj.end};
}

// Where stream data begins behind the keyword "stream": one line end.
size_t StreamDataStart(std::string_view text, size_t behind_keyword) {
  // Takes "\r\n", a lone "\n" or a lone "\r", and no more than one line end, since further ones
  // belong to the data. The bounds tests let the keyword stand at the very end of the text.
  if (behind_keyword < text.size() && text[behind_keyword] == '\r') ++behind_keyword;
  if (behind_keyword < text.size() && text[behind_keyword] == '\n') ++behind_keyword;
  return behind_keyword;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new error lacks its text; a value
// outside the enumeration falls through to the last line.
const char* DescribeLoadError(PdfLoadError error) {
  switch (error) {
    case PdfLoadError::kNone:
      return "no error";
    case PdfLoadError::kNoSuchFile:
      return "no such file";
    case PdfLoadError::kUnreadable:
      return "the file cannot be read";
    case PdfLoadError::kNoEndMarker:
      return "the file has no end marker";
    case PdfLoadError::kBadStartXref:
      return "the cross-reference offset is damaged";
    case PdfLoadError::kCrossReferenceStream:
      return "cross-reference streams are not read";
    case PdfLoadError::kHybridFile:
      return "files with cross-reference streams beside the table are not supported";
    case PdfLoadError::kBadCrossReference:
      return "a cross-reference table is damaged";
    case PdfLoadError::kPrevCycle:
      return "the cross-reference tables refer to each other in a cycle";
    case PdfLoadError::kNoCatalog:
      return "the document catalog is missing";
    case PdfLoadError::kBadPageTree:
      return "the page tree is damaged";
    case PdfLoadError::kUnsupportedEncryption:
      return "only RC4 encryption of the standard security handler, revisions 2 and 3, is supported";
    case PdfLoadError::kAesEncryption:
      return "AES is not read";
    case PdfLoadError::kWrongPassword:
      return "the password is wrong";
    case PdfLoadError::kEmptyFile:
      return "the file is empty";
    case PdfLoadError::kFieldTreeTooDeep:
      return "its form fields are nested more than 256 levels deep";
    case PdfLoadError::kFieldCycle:
      return "the form fields refer to each other in a cycle";
    case PdfLoadError::kBadObject:
      return "an object is damaged";
  }
  return "unknown error";
}

// Replaces the bytes by their inflated form and returns 1. On failure it returns 0 and leaves them
// as they were, because the result is built in a separate string. Empty input counts as success.
int InflateString(std::string& bytes) {
  if (bytes.empty()) return 1;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return 0;
  std::string out;
  // A first guess of four times the input, at least 4096 bytes: 100 bytes start with 4096, 10000
  // with 40000. The buffer then doubles whenever it is full, up to the limit.
  out.resize(std::min(kInflateLimit, std::max<size_t>(bytes.size() * 4, 4096)));
  stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  size_t produced = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (produced == out.size()) {
      if (out.size() >= kInflateLimit) break;
      out.resize(std::min(kInflateLimit, out.size() * 2));
    }
    const size_t room = std::min<size_t>(out.size() - produced, 1u << 30);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
    // Z_BUF_ERROR only means that no progress was possible. With input left, the next round offers
    // more room; without any, the stream is cut short and the loop would never end.
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // the data ended early
  }
  inflateEnd(&stream);
  // Only a stream that reached its end is accepted, so data cut short or stopped at the limit is
  // refused as a whole.
  if (status != Z_STREAM_END) return 0;
  out.resize(produced);
  bytes = std::move(out);
  return 1;
}

// The result counts from the start of the whole text, not from `start`; -1 means not found. The
// guard is needed because substr throws for a start beyond the end.
int64_t FindKeyFrom(std::string_view text, size_t start, std::string_view key) {
  if (start > text.size()) return -1;
  const auto found = FindDictKey(text.substr(start), key);
  return found ? static_cast<int64_t>(start + *found) : -1;
}

int64_t FindKey(std::string_view text, std::string_view key) { return FindKeyFrom(text, 0, key); }

// Unlike FindKey, this returns the position just behind the key, where the value follows, and -1
// unless that value is a number. The second search finds the key that the first one has already
// matched.
int64_t FindNumberKey(std::string_view text, std::string_view key) {
  const auto found = FindNumberAfterKey(text, key);
  if (!found) return -1;
  return static_cast<int64_t>(*FindDictKey(text, key) + key.size());
}

// The counterpart for arrays: again the position behind the key, or -1 when the value is of
// another kind.
int64_t FindArrayKey(std::string_view text, std::string_view key) {
  const auto found = FindArrayAfterKey(text, key);
  if (!found) return -1;
  return static_cast<int64_t>(*FindDictKey(text, key) + key.size());
}

// Gives each entry in use the offset that `moved` returns for its old one, in place. The scan
// first collects the changes and the bytes are touched afterwards, so a table that cannot be
// scanned to its "trailer" is left unchanged.
bool RewriteXrefEntries(std::string& bytes, size_t begin, const std::function<int64_t(int64_t)>& moved) {
  const auto section = FindXrefSection(bytes, begin);
  if (!section) return false;
  const std::string_view text = *section;
  struct Change {
    size_t at;
    size_t width;
    int64_t offset;
  };
  std::vector<Change> changes;
  PdfToken token = ScanPdfToken(text, 0);
  for (;;) {
    token = ScanPdfToken(text, token.end);
    if (token.kind == PdfTokenKind::kEnd || token.kind == PdfTokenKind::kBad) return false;
    if (token.kind == PdfTokenKind::kKeyword && token.In(text) == "trailer") break;
    // Three tokens tell an entry from a subsection header. In "0 2 0000000000 65535 f" the token
    // after "0 2" is no "n" or "f", so only two tokens are consumed and the entry is read in the
    // next round.
    const PdfToken second = ScanPdfToken(text, token.end);
    const PdfToken kind = ScanPdfToken(text, second.end);
    const bool keyword = kind.kind == PdfTokenKind::kKeyword;
    if (keyword && kind.In(text) == "n") {
      // Entries keep their width, so nothing else moves; a table that a
      // reader accepts with fewer digits keeps that number of digits.
      const size_t width = token.end - token.begin;
      if (width < 1 || width > 10) return false;
      // The digits are put behind a made-up key so that the dictionary reader can turn them into a
      // number.
      changes.push_back({begin + token.begin, width, moved(GetIntValue("/O " + std::string(token.In(text)), "/O"))});
      token = kind;
    } else if (keyword && kind.In(text) == "f") {
      token = kind;
    } else {
      token = second;
    }
  }
  for (const auto& [at, width, offset] : changes) {
    // Pads with zeros to the old width: 1234 in ten places becomes 0000001234. A number that needs
    // more places is refused, as it would push everything behind it; with equal widths the
    // positions collected earlier stay valid.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%0*lld", static_cast<int>(width), static_cast<long long>(offset));
    if (std::strlen(digits) != width) return false;
    bytes.replace(at, width, digits);
  }
  return true;
}

// CPdfFileObject

int CPdfFileObject::Load(int32_t object_number) {
  if (owner_ == nullptr) return 0;
  const int64_t offset = owner_->GetObjectOffset(object_number);
  // Covers unknown objects and freed ones, both of which come back as -1, as well as an entry with
  // offset 0.
  if (offset < 1) return 0;
  return owner_->ReadObject(offset, text_);
}

// Loads the object that the key refers to and keeps it in children_, so a second call returns the
// same pointer, which this object owns. A value written directly into the dictionary is no
// reference and gives nullptr. Failures are not remembered and are tried again.
CPdfFileObject* CPdfFileObject::GetChild(const std::string& key) {
  if (const auto found = children_.find(key); found != children_.end()) return found->second.get();
  if (owner_ == nullptr) return nullptr;
  int32_t generation = -1;
  const int32_t number = GetReference(text_, key, &generation);
  if (number < 0 || generation < 0) return nullptr;
  auto child = owner_->LoadObject(number);
  if (!child) return nullptr;
  return children_.emplace(key, std::move(child)).first->second.get();
}

int64_t CPdfFileObject::GetInteger(std::string_view key) const {
  if (owner_ == nullptr) return 0;
  return GetIntValue(text_, key);
}

bool CPdfFileObject::GetEntry(std::string_view key, std::string_view opening, std::string_view closing,
                              std::string& out) const {
  if (owner_ == nullptr) return false;
  // References are not followed here. As in GetDictionaryEntry, true with an empty `out` means
  // that the key is absent.
  return owner_->GetDictionaryEntry(text_, key, opening, closing, false, out);
}

// CPdfFile: reading objects

CPdfFile::CPdfFile(CPdfDocument* document) : document_(document) { InstallTextOperators(); }

CPdfFile::~CPdfFile() = default;

const CPdfFilePage* CPdfFile::GetPage(int index) const {
  const auto found = pages_.find(index);
  return found == pages_.end() ? nullptr : &found->second;
}

std::optional<std::array<double, 4>> CPdfFile::GetPageMediaBox(int index) const {
  const CPdfFilePage* page = GetPage(index);
  // The box may stand in a parent node of the page tree, so it is looked up with inheritance. The
  // key is put in front again because GetRectValue searches for one.
  const auto value = page != nullptr ? InheritedEntry(page->object_number, "/MediaBox") : std::nullopt;
  if (!value) return std::nullopt;
  const PdfRect box = GetRectValue("/MediaBox " + *value, "/MediaBox");
  // The two corners may be given in either order: [612 792 0 0] comes out as left 0, bottom 0,
  // right 612, top 792. A box without area is refused.
  const double left = std::min(box.left, box.right);
  const double right = std::max(box.left, box.right);
  const double bottom = std::min(box.bottom, box.top);
  const double top = std::max(box.bottom, box.top);
  if (right <= left || top <= bottom) return std::nullopt;
  return std::array<double, 4>{left, bottom, right, top};
}

int CPdfFile::GetPageTextCount(int page) const {
  const CPdfFilePage* record = GetPage(page);
  return record == nullptr ? 0 : static_cast<int>(record->page_texts.size());
}

const std::u16string* CPdfFile::GetPageText(int page, int n) const {
  const CPdfFilePage* record = GetPage(page);
  if (record == nullptr || n < 0 || n >= static_cast<int>(record->page_texts.size())) return nullptr;
  return &record->page_texts[static_cast<size_t>(n)];
}

// Returns -1 both for a number that no section lists and for one that was freed, which
// ReadXrefSection stores as -1.
int64_t CPdfFile::GetObjectOffset(int32_t object_number) const {
  const auto found = xref_map_.find(object_number);
  return found == xref_map_.end() ? -1 : found->second;
}

int64_t CPdfFile::StreamLength(std::string_view object_text) const {
  int32_t generation = -1;
  const int32_t reference = GetReference(object_text, "/Length", &generation);
  // No reference, so the length stands in the dictionary itself.
  if (reference < 0) return GetIntValue(object_text, "/Length");
  // The length object holds a number and no stream: measure it flat. It is
  // one of the file's own, or one added with a copied stream.
  std::string_view text = contents_;
  const int64_t offset = GetObjectOffset(reference);
  size_t at = static_cast<size_t>(offset);
  if (offset < 1) {
    const auto added = appended_.find(reference);
    if (added == appended_.end()) return -1;
    text = added->second;
    at = 0;
  }
  // MeasureObject is not used for the length object, because it calls this method for streams: a
  // stream whose /Length refers to itself would recurse without end.
  const auto head = ReadHead(text, at);
  if (!head) return -1;
  const PdfToken value = ScanPdfToken(text, head->end);
  if (!IsUnsigned(text, value)) return -1;
  return TokenInteger(text, value);
}

// Finds where the object at the offset ends and, for a stream, where its data lies. Every part has
// to be in place: the head, one value, for a stream its data and "endstream", then "endobj".
// Otherwise there is no extent at all.
std::optional<CPdfFile::ObjectExtent> CPdfFile::MeasureObject(int64_t offset, int /*depth*/) const {
  if (offset < 0 || static_cast<uint64_t>(offset) >= contents_.size()) return std::nullopt;
  const std::string_view text = contents_;
  const auto head = ReadHead(text, static_cast<size_t>(offset));
  if (!head) return std::nullopt;
  const PdfToken value = ScanPdfValue(text, head->end);
  if (value.kind == PdfTokenKind::kEnd || value.kind == PdfTokenKind::kBad) return std::nullopt;
  ObjectExtent extent;
  PdfToken next = ScanPdfToken(text, value.end);
  if (IsKeyword(text, next, "stream")) {
    if (value.kind != PdfTokenKind::kDictOpen) return std::nullopt;
    // The dictionary alone is passed on, so a "/Length" among the stream's bytes cannot be taken
    // for the key.
    const int64_t length = StreamLength(text.substr(value.begin, value.end - value.begin));
    const size_t begin = StreamDataStart(text, next.end);
    // Compared with the bytes that remain instead of adding to `begin`, which a huge length could
    // push past the range.
    if (length < 0 || static_cast<uint64_t>(length) > text.size() - begin) return std::nullopt;
    extent.data_begin = begin;
    extent.data_end = begin + static_cast<size_t>(length);
    next = ScanPdfToken(text, extent.data_end);
    // Checks the length against the file: if it is wrong, the data does not end right before this
    // keyword and the object is rejected.
    if (!IsKeyword(text, next, "endstream")) return std::nullopt;
    next = ScanPdfToken(text, next.end);
  }
  if (!IsKeyword(text, next, "endobj")) return std::nullopt;
  extent.end = next.end;
  return extent;
}

// Copies the object whole, from its head "N G obj" to the end of "endobj". On failure `out` is
// emptied, so no text of an earlier read stays behind.
int CPdfFile::ReadObject(int64_t offset, std::string& out) const {
  const auto extent = MeasureObject(offset, 0);
  if (!extent) {
    out.clear();
    return 0;
  }
  out.assign(contents_, static_cast<size_t>(offset), extent->end - static_cast<size_t>(offset));
  return 1;
}

std::optional<std::string> CPdfFile::CopyObject(int64_t offset) const {
  std::string text;
  if (!ReadObject(offset, text)) return std::nullopt;
  return text;
}

std::unique_ptr<CPdfFileObject> CPdfFile::LoadObject(int32_t object_number) {
  auto record = std::make_unique<CPdfFileObject>(this);
  if (!record->Load(object_number)) return nullptr;
  return record;
}

// Reading values

std::optional<std::string> CPdfFile::CopyDictionaryAt(int64_t offset) const {
  if (offset < 0 || static_cast<uint64_t>(offset) >= contents_.size()) return std::nullopt;
  const std::string_view text = contents_;
  PdfToken token = ScanPdfToken(text, static_cast<size_t>(offset));
  // Tokens before the dictionary are passed over but stay in the result: at an offset where "7 0
  // obj << /A 1 >>" begins, the copy starts with "7 0 obj" and ends behind ">>".
  while (token.kind != PdfTokenKind::kDictOpen) {
    if (token.kind == PdfTokenKind::kEnd || token.kind == PdfTokenKind::kBad) return std::nullopt;
    token = ScanPdfToken(text, token.end);
  }
  const PdfToken value = ScanPdfValue(text, token.begin);
  if (value.kind != PdfTokenKind::kDictOpen) return std::nullopt;
  return std::string(text.substr(static_cast<size_t>(offset), value.end - static_cast<size_t>(offset)));
}

std::optional<std::string> CPdfFile::CopyKeyDictionary(std::string_view text, std::string_view key) {
  const auto position = FindDictAfterKey(text, key);
  if (!position) return std::nullopt;
  const PdfToken value = ScanPdfValue(text, *position);
  if (value.kind != PdfTokenKind::kDictOpen) return std::nullopt;
  // The key stays in front of the dictionary, so the result can be searched by the same key again.
  return std::string(key) + std::string(value.In(text));
}

std::optional<std::string> CPdfFile::CopyTrailerAt(size_t& position) const {
  const std::string_view text = contents_;
  // The word may also occur inside other data, so each hit has to be a keyword token that begins
  // right there. The first such keyword decides: without a dictionary behind it the search ends.
  // `position` moves to the hit only on success, and a caller looking for the next trailer must
  // step past it.
  for (size_t at = text.find("trailer", position); at != std::string::npos; at = text.find("trailer", at + 1)) {
    const PdfToken word = ScanPdfToken(text, at);
    if (!IsKeyword(text, word, "trailer") || word.begin != at) continue;
    const PdfToken value = ScanPdfValue(text, word.end);
    if (value.kind != PdfTokenKind::kDictOpen) return std::nullopt;
    position = at;
    return std::string(text.substr(at, value.end - at));
  }
  return std::nullopt;
}

// Takes one whole value and strips its delimiters. "[1 [2] 3] 4" with "[" and "]" gives "1 [2] 3":
// the scanner pairs the brackets, so inner ones do not end the value early. The size test keeps
// the opening and the closing from sharing characters.
bool CPdfFile::ExtractBalanced(std::string_view text, size_t start, std::string_view opening, std::string_view closing,
                               std::string& out) {
  out.clear();
  if (start > text.size()) return false;
  const PdfToken value = ScanPdfValue(text, start);
  const std::string_view whole = value.In(text);
  if (value.kind == PdfTokenKind::kBad || whole.size() < opening.size() + closing.size()) return false;
  if (whole.substr(0, opening.size()) != opening || whole.substr(whole.size() - closing.size()) != closing) {
    return false;
  }
  out.assign(whole.substr(opening.size(), whole.size() - opening.size() - closing.size()));
  return true;
}

// Tells an empty value, which is an empty string, from one that does not match the delimiters,
// which is nullopt.
std::optional<std::string> CPdfFile::CopyBalanced(std::string_view text, size_t start, std::string_view opening,
                                                  std::string_view closing) {
  std::string out;
  if (!ExtractBalanced(text, start, opening, closing, out)) return std::nullopt;
  return out;
}

// The same for the value behind a key. An absent key and a value with other delimiters both give
// nullopt; GetDictionaryEntry tells the two apart.
std::optional<std::string> CPdfFile::CopyKeyBalanced(std::string_view text, std::string_view key,
                                                     std::string_view opening, std::string_view closing) {
  const auto position = FindDictKey(text, key);
  if (!position) return std::nullopt;
  std::string out;
  if (!ExtractBalanced(text, *position + key.size(), opening, closing, out)) return std::nullopt;
  return out;
}

// The result says whether the entry is sound, not whether it exists: an absent key returns true
// with `out` empty, while a value of another kind or a damaged one returns false. With
// follow_references, a reference is followed one step and the value must stand directly in that
// object.
bool CPdfFile::GetDictionaryEntry(std::string_view text, std::string_view key, std::string_view opening,
                                  std::string_view closing, bool follow_references, std::string& out) const {
  out.clear();
  if (text.empty() || key.empty() || opening.empty() || closing.empty()) return false;
  const auto position = FindDictKey(text, key);
  if (!position) return true;
  const size_t behind = *position + key.size();
  const PdfToken value = ScanPdfToken(text, behind);
  if (value.In(text).substr(0, opening.size()) == opening) return ExtractBalanced(text, behind, opening, closing, out);
  // A null value is an absent key.
  if (IsKeyword(text, value, "null")) return true;
  if (!follow_references) return false;
  int32_t generation = -1;
  const int32_t reference = GetReference(text, key, &generation);
  if (reference < 0 || generation < 0) return false;
  // A reference to an object that is not there is null.
  if (!HasObject(reference)) return true;
  const auto object = GetObjectText(reference);
  if (!object) return false;
  const auto head = ReadHead(*object, 0);
  if (head && IsKeyword(*object, ScanPdfToken(*object, head->end), "null")) return true;
  return head && ExtractBalanced(*object, head->end, opening, closing, out);
}

void CPdfFile::SkipWhitespace(std::string_view text, size_t& position) {
  while (position < text.size() && IsSpace(text[position])) ++position;
}

// Climbs from the object through /Parent until a node has the key, so a page without /Rotate takes
// the 90 of its parent. A negative value counts as absent. The result is -1 when no node has the
// key and 0 when the climb breaks off at a cycle or an unreadable object.
int64_t CPdfFile::GetInheritedInteger(int32_t object_number, std::string_view key) const {
  if (key.empty()) return -1;
  std::set<int32_t> seen;
  for (int32_t number = object_number; number > 0;) {
    if (!seen.insert(number).second) return 0;  // a /Parent cycle
    const auto object = GetObjectText(number);
    if (!object) return 0;
    const std::string& text = *object;
    const int64_t value = GetIntValue(text, key);
    if (value >= 0) return value;
    number = GetReference(text, "/Parent");
  }
  return -1;
}

std::optional<std::string> CPdfFile::GetInheritedString(int32_t object_number, std::string_view key) const {
  if (key.empty()) return std::nullopt;
  std::set<int32_t> seen;
  for (int32_t number = object_number; number > 0;) {
    // A node seen before means that the parents form a cycle, which would otherwise keep the loop
    // running.
    if (!seen.insert(number).second) return std::nullopt;
    const auto object = GetObjectText(number);
    if (!object) return std::nullopt;
    const std::string& text = *object;
    if (auto value = GetStringValue(text, key)) return value;
    number = GetReference(text, "/Parent");
  }
  return std::nullopt;
}

namespace {

// The key's own value in an object text, a reference as its three tokens:
// nullopt when the key is absent, empty when its value is damaged.
std::optional<std::string> OwnValue(std::string_view text, std::string_view key) {
  const auto position = FindDictKey(text, key);
  if (!position) return std::nullopt;
  const PdfToken value = ScanPdfValue(text, *position + key.size());
  if (value.kind == PdfTokenKind::kBad || value.kind == PdfTokenKind::kEnd) return std::string();
  // A reference begins like a plain number, so two more tokens are read. "/Resources 5 0 R" gives
  // "5 0 R", while in "/Rotate 90 /Parent 2 0 R" the third token is no "R" and the value is "90".
  const PdfToken second = ScanPdfToken(text, value.end);
  const PdfToken third = ScanPdfToken(text, second.end);
  if (value.kind == PdfTokenKind::kNumber && IsKeyword(text, third, "R")) {
    return std::string(text.substr(value.begin, third.end - value.begin));
  }
  return std::string(value.In(text));
}

// The four entries that PDF lets a page inherit from its tree. RememberTreeNode keeps just these,
// so for other keys InheritedEntry reads the object itself.
constexpr std::string_view kInheritedKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

// The next reference of a list "n g R n g R ...", past which `position`
// moves: its object number, kListEnd at the list's end, nothing where the
// list holds something else. The number is not checked against the file.
constexpr int64_t kListEnd = -1;
// "4 0 R 9 0 R" gives 4, then 9, then kListEnd. `position` moves only past a complete reference,
// so a caller that went on after nullopt would meet the same tokens forever.
std::optional<int64_t> NextReference(std::string_view list, size_t& position) {
  const PdfToken number = ScanPdfToken(list, position);
  if (number.kind == PdfTokenKind::kEnd) return kListEnd;
  const PdfToken generation = ScanPdfToken(list, number.end);
  const PdfToken r = ScanPdfToken(list, generation.end);
  if (!IsUnsigned(list, number) || !IsUnsigned(list, generation) || !IsKeyword(list, r, "R")) return std::nullopt;
  position = r.end;
  return TokenInteger(list, number);
}

// To be asked before a number is narrowed to 32 bits. Object 0 is excluded, as it heads the list
// of free entries.
bool IsObjectNumber(int64_t number) { return number >= 1 && number <= INT32_MAX; }

}  // namespace

bool CPdfFile::IsNullValue(std::string_view value) const {
  if (value == "null") return true;
  const PdfToken n = ScanPdfToken(value, 0);
  const PdfToken g = ScanPdfToken(value, n.end);
  const PdfToken r = ScanPdfToken(value, g.end);
  // The reference must be the whole value: the test of r.end rejects text that merely begins with
  // one.
  if (!IsUnsigned(value, n) || !IsUnsigned(value, g) || !IsKeyword(value, r, "R") || r.end != value.size()) {
    return false;
  }
  const int64_t number = TokenInteger(value, n);
  return number < 1 || number > INT32_MAX || !HasObject(static_cast<int32_t>(number));
}

// An absent key is stored too, as nullopt. InheritedEntry can thus tell "known to be absent" from
// "never looked up" and goes on to the parent without reading the object.
void CPdfFile::RememberTreeNode(int32_t node, std::string_view text) {
  TreeNode& entry = tree_nodes_[node];
  entry.parent = GetReference(text, "/Parent");
  for (const std::string_view key : kInheritedKeys) entry.entries[std::string(key)] = OwnValue(text, key);
}

std::optional<std::string> CPdfFile::InheritedEntry(int32_t page_object, std::string_view key) const {
  std::set<int32_t> seen;
  for (int32_t number = page_object; number > 0;) {
    if (!seen.insert(number).second) return std::nullopt;
    std::optional<std::string> value;
    int32_t parent = -1;
    // The tree's inner nodes were read when it was walked; every page of a
    // large tree would read them again.
    const auto node = tree_nodes_.find(number);
    const bool cached = node != tree_nodes_.end() && node->second.entries.contains(key);
    if (cached) {
      value = node->second.entries.find(key)->second;
      parent = node->second.parent;
    } else {
      const auto object = GetObjectText(number);
      if (!object) return std::nullopt;
      value = OwnValue(*object, key);
      parent = GetReference(*object, "/Parent");
    }
    // A null value, or a reference to an object that is not there, is an
    // absent key: the page takes what its parent hands down.
    if (value && !IsNullValue(*value)) return value->empty() ? std::nullopt : value;
    number = parent;
  }
  return std::nullopt;
}

// For a caller that already holds the page's text: the first step uses that text, and only the
// parents are looked up. A page that names itself as its parent is stopped here, longer cycles in
// InheritedEntry.
std::optional<std::string> CPdfFile::InheritedEntryOf(int32_t page_object, std::string_view page_text,
                                                      std::string_view key) const {
  if (tree_nodes_.contains(page_object)) return InheritedEntry(page_object, key);
  const auto value = OwnValue(page_text, key);
  if (value && !IsNullValue(*value)) return value->empty() ? std::nullopt : value;
  const int32_t parent = GetReference(page_text, "/Parent");
  return parent > 0 && parent != page_object ? InheritedEntry(parent, key) : std::nullopt;
}

// Follows a path such as "/Resources/Font" key by key. `object` becomes the object in which the
// walk ends; `position` is the place of the last key in its text, or 0 when that key's value is a
// reference and `object` is its target. If object 3 has "/Resources 8 0 R" and object 8 a direct
// /Font, the result is object 8 and the place of /Font there. Both outputs count only when the
// result is 1.
int CPdfFile::ResolveKeyPath(int32_t object_number, std::string_view path, int32_t& object, size_t& position) const {
  object = object_number;
  position = 0;
  if (path.empty()) return 1;
  auto first = GetObjectText(object_number);
  if (!first) return 0;
  std::string text = std::move(*first);
  size_t base = 0;  // where the current dictionary lies in the object text
  std::string_view current = text;
  while (!path.empty()) {
    // The search starts at 1 to skip the slash that begins the current key.
    const size_t next = path.find('/', 1);
    const std::string_view key = path.substr(0, next);
    path = next == std::string_view::npos ? std::string_view{} : path.substr(next);
    int32_t generation = -1;
    const int32_t reference = GetReference(current, key, &generation);
    if (reference > 0 && generation >= 0) {
      object = reference;
      position = 0;
      if (path.empty()) return 1;
      auto next_text = GetObjectText(reference);
      if (!next_text) return 0;
      // `current` is a view into `text`, so it has to be set anew once the string is replaced, and
      // `base` starts again at 0.
      text = std::move(*next_text);
      current = text;
      base = 0;
      continue;
    }
    const auto found = FindDictKey(current, key);
    if (!found) return 0;
    if (path.empty()) {
      position = base + *found;
      return 1;
    }
    const PdfToken value = ScanPdfValue(current, *found + key.size());
    // Four characters are just "<<>>", a dictionary in which no further key can be found.
    if (value.kind != PdfTokenKind::kDictOpen || value.end - value.begin <= 4) return 0;
    // `found` and `value` count from the current dictionary; adding up where each one begins keeps
    // `position` relative to the whole object text.
    base += value.begin;
    current = current.substr(value.begin, value.end - value.begin);
  }
  return 1;
}

// Cross-reference sections and linearization

int CPdfFile::ReadXrefSection(std::string_view section, int64_t section_offset) {
  PdfToken token = ScanPdfToken(section, 0);
  if (!IsKeyword(section, token, "xref")) return 0;
  // Stays negative until a subsection header has been read; an entry before that has no object
  // number and makes the section invalid.
  int64_t current = -1;
  for (;;) {
    token = ScanPdfToken(section, token.end);
    if (IsKeyword(section, token, "trailer")) return 1;
    const PdfToken second = ScanPdfToken(section, token.end);
    if (!IsUnsigned(section, token) || !IsUnsigned(section, second)) return 0;
    const int64_t first = TokenInteger(section, token), other = TokenInteger(section, second);
    if (first < 0 || other < 0) return 0;
    // The third token decides what the two numbers mean. After the header "3 2", the entry
    // "0000000017 00000 n" belongs to object 3 at offset 17 and the next entry to object 4.
    const PdfToken kind = ScanPdfToken(section, second.end);
    const bool in_use = IsKeyword(section, kind, "n");
    if (!in_use && !IsKeyword(section, kind, "f")) {
      // A subsection header: the first object number and the count.
      if (first + other > kObjectNumberLimit) return 0;
      current = first;
      token = second;
      continue;
    }
    if (current < 0) return 0;
    const auto number = static_cast<int32_t>(current);
    // Offsets are collected from every section, including those that a newer entry for the same
    // object overrides.
    if (in_use && first > 0) listed_offsets_.insert(first);
    // The newest section read first wins, a free entry included: an object
    // that an update frees is gone, whatever older sections list for it.
    xref_map_.emplace(number, in_use ? first : -1);
    if (++current > kObjectNumberLimit) return 0;
    // `current` is already one further, so this holds right after object size_ - 1, the highest
    // number of the file: with a size_ of 10, after object 9. size_ has to be known before the
    // sections are read.
    if (current == size_) last_object_section_ = section_offset;
    token = kind;
  }
}

// An object that is not a linearization dictionary is no error and returns 1, as does one with
// unusable hints. Only a hint array of more than four numbers returns 0.
int CPdfFile::ReadLinearization(int32_t object_number, int64_t offset) {
  std::string text;
  if (offset < 0 || !ReadObject(offset, text) || !FindNumberAfterKey(text, "/Linearized")) return 1;
  linearized_length_ = GetIntValue(text, "/L");
  first_page_end_ = GetIntValue(text, "/E");
  main_xref_offset_ = GetIntValue(text, "/T");
  if (!FindArrayAfterKey(text, "/H")) return 1;
  std::string hints;
  if (!GetDictionaryEntry(text, "/H", "[", "]", false, hints)) return 1;
  std::array<int64_t, 4> values{-1, -1, -1, -1};
  size_t position = 0, count = 0;
  for (std::string item = NextToken(hints, position); !item.empty(); item = NextToken(hints, position)) {
    if (!IsNumberToken(item) || GetIntValue("/H " + item, "/H") < 1) return 1;
    if (count == values.size()) return 0;
    values[count++] = GetIntValue("/H " + item, "/H");
  }
  // Stored only after the whole array has been read, so a faulty one leaves the members untouched.
  // With two numbers, the last two values stay -1.
  hint_offsets_ = values;
  linearization_object_ = object_number;
  return 1;
}

// Streams

std::optional<std::pair<size_t, size_t>> CPdfFile::StreamExtent(std::string_view object_text) const {
  const auto head = ReadHead(object_text, 0);
  if (!head) return std::nullopt;
  const PdfToken value = ScanPdfValue(object_text, head->end);
  const PdfToken keyword = ScanPdfToken(object_text, value.end);
  if (value.kind != PdfTokenKind::kDictOpen || !IsKeyword(object_text, keyword, "stream")) return std::nullopt;
  const int64_t length = StreamLength(value.In(object_text));
  const size_t begin = StreamDataStart(object_text, keyword.end);
  if (length < 0 || static_cast<uint64_t>(length) > object_text.size() - begin) return std::nullopt;
  // The beginning and the length, not the end, both counted within the object text.
  return std::pair{begin, static_cast<size_t>(length)};
}

// Fetches the stored bytes and runs them through their filters; nullopt when either step fails.
std::optional<std::string> CPdfFile::ReadStreamData(int64_t offset) const {
  auto stored = StoredStream(offset);
  if (!stored || !DecodeStreamData(stored->first, stored->second)) return std::nullopt;
  return std::move(stored->first);
}

// As ReadStreamData, but it yields just the decoded size, for callers that do not need the data.
std::optional<size_t> CPdfFile::MeasureStreamAt(int64_t offset) const {
  auto stored = StoredStream(offset);
  if (!stored) return std::nullopt;
  return MeasureStreamData(std::move(stored->first), stored->second);
}

std::optional<std::pair<std::string, std::vector<std::string>>> CPdfFile::StoredStream(int64_t offset) const {
  std::string object;
  if (offset < 1 || !ReadObject(offset, object)) return std::nullopt;
  return StoredStreamOf(object);
}

std::optional<std::pair<std::string, std::vector<std::string>>> CPdfFile::StoredStreamOf(
    std::string_view object) const {
  const auto extent = StreamExtent(object);
  if (!extent) return std::nullopt;
  std::string data(object.substr(extent->first, extent->second));
  // StreamExtent has succeeded, so the head and the dictionary are known to be there.
  const auto head = ReadHead(object, 0);
  const std::string_view dictionary = ScanPdfValue(object, head->end).In(object);
  std::vector<std::string> filters;
  // /Filter is a single name or an array of names, which are kept in the order in which decoding
  // applies them. Without the key the list stays empty, and the data counts as stored plainly.
  if (const auto name = GetNameValue(dictionary, "/Filter")) {
    filters.push_back(*name);
  } else if (FindDictKey(dictionary, "/Filter")) {
    std::string list;
    if (!GetDictionaryEntry(dictionary, "/Filter", "[", "]", true, list)) return std::nullopt;
    size_t position = 0;
    for (std::string item = NextToken(list, position); !item.empty(); item = NextToken(list, position)) {
      if (filters.size() == kFilterLimit) return std::nullopt;
      filters.push_back(std::move(item));
    }
  }
  // Predictors belong to pictures, not to the content that is read here.
  if (const auto parameters = FindValueSpan(dictionary, "/DecodeParms")) {
    const std::string_view value = dictionary.substr(parameters->first, parameters->second - parameters->first);
    // /DecodeParms may be one dictionary or an array of them, so every /Predictor within the value
    // is looked at. The value 1 stands for no prediction and is let through.
    for (size_t at = value.find("/Predictor"); at != std::string_view::npos; at = value.find("/Predictor", at + 1)) {
      if (GetIntValue(value.substr(at), "/Predictor") > 1) return std::nullopt;
    }
  }
  return std::pair{std::move(data), std::move(filters)};
}

// Decodes the streams in the order of the list and appends them to `out`. One bad reference or
// stream ends the work with 0, while the streams decoded before it remain in `out`.
int CPdfFile::ReadContentStreams(std::string_view references, std::vector<std::string>& out) const {
  size_t position = 0;
  for (;;) {
    const auto object = NextReference(references, position);
    if (object == kListEnd) return 1;
    if (!object || !IsObjectNumber(*object)) return 0;
    auto data = ReadStreamData(GetObjectOffset(static_cast<int32_t>(*object)));
    if (!data) return 0;
    out.push_back(std::move(*data));
  }
}

PageContent CPdfFile::CheckPageContent(int index) const {
  const CPdfFilePage* page = GetPage(index);
  if (page == nullptr) return PageContent::kUndecodable;
  const auto text = GetObjectText(page->object_number);
  if (!text) return PageContent::kUndecodable;
  bool dropped = false;
  const auto references = PageContentReferences(*text, dropped);
  if (!references) return PageContent::kUndecodable;
  // Each stream is decoded in pieces, only to learn that it can be; streams
  // that must be joined are held decoded, and so bounded.
  size_t total = 0;
  int count = 0;
  size_t position = 0;
  for (;;) {
    const auto object = NextReference(*references, position);
    if (object == kListEnd) break;
    if (!object || !IsObjectNumber(*object)) return PageContent::kUndecodable;
    const auto size = MeasureStreamAt(GetObjectOffset(static_cast<int32_t>(*object)));
    if (!size) return PageContent::kUndecodable;
    total += *size;
    ++count;
  }
  // The limit applies only when there is something to join: a single stream is decodable whatever
  // its size.
  return count > 1 && total > kJoinedContentLimit ? PageContent::kTooLarge : PageContent::kDecodable;
}

// Collects the page's streams that cannot be decoded to the end but yield a readable beginning,
// each with that beginning. Streams that decode in full are left out, and so are those of which
// nothing can be recovered.
std::vector<std::pair<int32_t, std::string>> CPdfFile::DamagedContent(int index) const {
  std::vector<std::pair<int32_t, std::string>> damaged;
  const CPdfFilePage* page = GetPage(index);
  if (page == nullptr) return damaged;
  const auto text = GetObjectText(page->object_number);
  if (!text) return damaged;
  bool dropped = false;
  const auto references = PageContentReferences(*text, dropped);
  if (!references) return damaged;
  size_t position = 0;
  for (;;) {
    const auto object = NextReference(*references, position);
    if (!object || object == kListEnd) break;
    // The reference itself was well formed and `position` has moved on, so the loop can go on with
    // the next one.
    if (!IsObjectNumber(*object)) continue;
    const auto object_number = static_cast<int32_t>(*object);
    // A stream that the merge wrote itself is sound.
    if (appended_.contains(object_number) || replaced_.contains(object_number)) continue;
    std::string stored_text;
    if (!ReadObject(GetObjectOffset(object_number), stored_text)) continue;
    auto stored = StoredStreamOf(stored_text);
    if (!stored || MeasureStreamData(stored->first, stored->second)) continue;
    auto prefix = DecodeStreamPrefix(std::move(stored->first), stored->second, kJoinedContentLimit);
    if (prefix) damaged.emplace_back(object_number, std::move(*prefix));
  }
  return damaged;
}

int CPdfFile::MendDamagedContent(int index) {
  int mended = 0;
  // DamagedContent returns its complete list before the first stream is replaced, so the
  // replacements do not disturb the search.
  for (const auto& [number, data] : DamagedContent(index)) mended += WriteMendedStream(number, data) ? 1 : 0;
  return mended;
}

bool CPdfFile::WriteMendedStream(int32_t number, const std::string& data) {
  // Pages may share a content stream. The first call for a number replaces it; later ones return
  // false, and MendDamagedContent does not count them.
  if (!mended_streams_.insert(number).second) return false;
  const auto text = GetObjectText(number);
  const auto head = text ? ReadHead(*text, 0) : std::nullopt;
  const std::string generation = head ? std::to_string(head->generation) : "0";
  // The data is already decoded, so the new dictionary has no /Filter, only the length. The line
  // end before "endstream" is not part of that length: for 5 bytes of data, /Length is 5. The
  // generation is kept so that existing references still match.
  ReplaceObject(number, std::to_string(number) + " " + generation + " obj\n<< /Length " + std::to_string(data.size()) +
                            " >>\nstream\n" + data + "\nendstream\nendobj\n");
  return true;
}

const char* DescribePageContent(PageContent content) {
  switch (content) {
    case PageContent::kDecodable:
      return "can be decoded";
    case PageContent::kUndecodable:
      return "cannot be decoded";
    // The figure is written out by hand, while CheckPageContent compares with kJoinedContentLimit;
    // a change to one has to be carried over to the other.
    case PageContent::kTooLarge:
      return "would take more than 256 MB decoded";
  }
  return "cannot be decoded";
}

// Adjusts the recorded offsets after `delta` bytes were inserted at `position`, or removed if it
// is negative; contents_ itself is not touched. The value -1 means unset and stays. An offset
// equal to `position` moves for pages, sections and objects but not for the others: with 500 and a
// delta of 20, a page at 500 goes to 520, while catalog_offset_ at 500 stays and at 501 becomes
// 521.
int CPdfFile::ShiftOffsets(int64_t position, int64_t delta) {
  if (delta == 0) return 1;
  auto after = [&](int64_t& value) {
    if (value != -1 && value > position) value += delta;
  };
  auto from = [&](int64_t& value) {
    if (value != -1 && value >= position) value += delta;
  };
  after(catalog_offset_);
  after(page_tree_offset_);
  after(last_object_section_);
  after(first_page_end_);
  after(main_xref_offset_);
  // Only the first and third hint values are offsets; the second and fourth are lengths, which a
  // shift does not change.
  after(hint_offsets_[0]);
  after(hint_offsets_[2]);
  for (auto& [index, page] : pages_) from(page.offset);
  for (auto& [index, offset] : xref_sections_) from(offset);
  for (auto& [number, offset] : xref_map_) {
    // Object 0 is passed over, since its entry heads the free list and points to no object.
    if (number >= 1) from(offset);
  }
  return 1;
}

}  // namespace vexo::pdf
