// Opening a file: its trailers and cross-reference tables, the decryption
// of an encrypted file and the walk of its page tree.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"
#include "pdf/writer/security_handler.h"
#include "pdf/writer/writer_context.h"

namespace vexo::pdf {

namespace {

// Turns the bytes of a file into the tables and page records that the rest of the reader works on.
// Load and LoadBytes reset the state and call Open, which reads the chain of cross-reference
// sections, raises the object count, finds the catalog, decrypts if needed, and walks the page
// tree before it reads the fields. contents_ and the offsets into it, above all xref_map_, belong
// together: Decrypt replaces the bytes and must shift every stored position with them. For the
// same reason nothing read from an encrypted file before Decrypt may be kept. Failures come back
// as a PdfLoadError, and the first one ends the opening.
constexpr size_t kStartXrefDigits = 49;
constexpr size_t kPageTreeDepth = 256;

bool IsKeywordAt(std::string_view text, const PdfToken& token, std::string_view word) {
  return token.kind == PdfTokenKind::kKeyword && token.In(text) == word;
}

// The offset written behind the last "startxref": digits, with blanks
// between them skipped.
std::optional<int64_t> StartXrefOffset(std::string_view contents) {
  // Nothing at all means that the end marker is missing, while -1 means that the offset is missing
  // or too long. ReadCrossReferences reports the two as different errors.
  const size_t end = contents.rfind("%%EOF");
  if (end == std::string_view::npos) return std::nullopt;
  const size_t keyword = contents.rfind("startxref", end);
  if (keyword == std::string_view::npos) return -1;
  int64_t offset = 0;
  size_t digits = 0;
  for (size_t i = keyword + 9; i < end; ++i) {
    const char c = contents[i];
    if (c >= '0' && c <= '9') {
      if (++digits > kStartXrefDigits) return -1;
      // The cap keeps the next multiplication by ten within 64 bits, however many digits follow. A
      // capped offset is later refused as past the end of the contents.
      offset = std::min<int64_t>(offset * 10 + (c - '0'), INT64_MAX / 20);
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      break;
    }
  }
  // Still 0 when no digit was found, which ReadCrossReferences takes as a request to search for
  // the first table.
  return offset;
}

// The first of the trailer's pair of file identifiers. As readers do, an
// "/ID" that is not an array of two strings gives none.
std::optional<std::string> FirstFileIdentifier(std::string_view trailer) {
  const auto span = FindValueSpan(trailer, "/ID");
  if (!span) return std::nullopt;
  const std::string_view value = trailer.substr(span->first, span->second - span->first);
  if (value.empty() || value.front() != '[') return std::nullopt;
  std::vector<std::string> strings;
  for (PdfToken token = ScanPdfToken(value, 1); token.kind != PdfTokenKind::kArrayClose;
       token = ScanPdfToken(value, token.end)) {
    auto bytes = StringTokenBytes(value, token);
    // Any token that is not a string gives nothing, which also ends the loop on an array that is
    // never closed. A third string is refused here, and fewer than two below.
    if (strings.size() == 2 || !bytes) return std::nullopt;
    strings.push_back(std::move(*bytes));
  }
  if (strings.size() != 2) return std::nullopt;
  return std::move(strings.front());
}

}  // namespace

// Runs the file's cipher over the strings and stream data of one object and copies all else
// unchanged. The positions of the data count from the start of the text, and std::string::npos for
// the first means that there is no stream. The result can differ in length, since strings are
// written anew with escapes and hexadecimal ones become literal.
std::string CryptObjectText(std::string_view text, size_t data_begin, size_t data_end, std::string_view key,
                            int32_t number, int32_t generation) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t copied = 0;
  size_t position = 0;
  // The scan stops where the stream data begins, because bytes in there can look like strings.
  const size_t scan_end = data_begin == std::string::npos ? text.size() : data_begin;
  const std::string_view dictionary = text.substr(0, scan_end);
  for (;;) {
    const PdfToken token = ScanPdfToken(dictionary, position);
    if (token.kind == PdfTokenKind::kEnd || token.kind == PdfTokenKind::kBad) break;
    position = token.end;
    auto decoded = StringTokenBytes(dictionary, token);
    // Other tokens and empty strings are not copied here: they stay behind the copied mark and go
    // out with the next stretch of plain text.
    if (!decoded || decoded->empty()) continue;
    std::string& bytes = *decoded;
    CryptWithFileKey(key, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), number, generation);
    out.append(text.substr(copied, token.begin - copied));
    out += '(';
    out += EscapePdfString(bytes);
    out += ')';
    copied = token.end;
  }
  out.append(text.substr(copied, scan_end - copied));
  if (data_begin != std::string::npos) {
    // The data is changed in place and keeps its size, so the stream's "/Length" stays true.
    std::string data(text.substr(data_begin, data_end - data_begin));
    CryptWithFileKey(key, reinterpret_cast<uint8_t*>(data.data()), data.size(), number, generation);
    out += data;
    out.append(text.substr(data_end));
  }
  return out;
}

int CPdfFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code error;
    // The error code keeps exists() from throwing, for instance when a folder on the way cannot be
    // searched.
    load_error_ = std::filesystem::exists(path, error) ? PdfLoadError::kUnreadable : PdfLoadError::kNoSuchFile;
    return 0;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read that breaks off midway would otherwise pass as a shorter file.
  if (in.bad()) {
    load_error_ = PdfLoadError::kUnreadable;
    return 0;
  }
  return LoadBytes(std::move(bytes), path);
}

int CPdfFile::LoadBytes(std::string bytes, const std::string& name) {
  // A file object opened a second time starts afresh.
  pages_.clear();
  xref_sections_.clear();
  xref_map_.clear();
  listed_offsets_.clear();
  catalog_.reset();
  encryption_.reset();
  // In these numbers and offsets -1 means "not known", and Decrypt shifts only values from 0 up.
  info_object_ = root_object_ = page_tree_object_ = size_ = linearization_object_ = encryption_object_ = -1;
  catalog_offset_ = page_tree_offset_ = last_object_section_ = -1;
  linearized_length_ = first_page_end_ = main_xref_offset_ = -1;
  hint_offsets_ = {-1, -1, -1, -1};
  file_identifier_.clear();
  identifier_damaged_ = false;
  refers_to_missing_.clear();
  contents_ = std::move(bytes);
  file_name_ = name;
  load_error_ = contents_.empty() ? PdfLoadError::kEmptyFile : Open();
  // Taken after Open, so it holds the size as raised to the numbers in use, not the one in the
  // trailer.
  stored_size_ = size_;
  return load_error_ == PdfLoadError::kNone ? 1 : 0;
}

PdfLoadError CPdfFile::Open() {
  if (const PdfLoadError error = ReadCrossReferences(); error != PdfLoadError::kNone) return error;
  // Must run before the test for encryption: it clears the numbers of the encryption and info
  // objects when no table lists them, and such a file is then opened as unencrypted.
  RaiseSizeToNumbersInUse();
  if (root_object_ < 1) return PdfLoadError::kNoCatalog;
  catalog_offset_ = GetObjectOffset(root_object_);
  // The loaded text starts with the object's own number. The check below puts a key before that
  // token so that GetIntValue can read it.
  catalog_ = LoadObject(root_object_);
  // The table must lead to the catalog itself, not to another object.
  if (!catalog_ ||
      GetIntValue("/N " + std::string(ScanPdfToken(catalog_->text(), 0).In(catalog_->text())), "/N") != root_object_) {
    return PdfLoadError::kNoCatalog;
  }
  if (encryption_object_ > 0) {
    if (const PdfLoadError error = Decrypt(); error != PdfLoadError::kNone) return error;
    // Decrypt has replaced the contents and moved the objects, so the offset is fetched and the
    // catalog loaded again; the copy from before still has enciphered strings.
    catalog_offset_ = GetObjectOffset(root_object_);
    catalog_ = LoadObject(root_object_);
    if (!catalog_) return PdfLoadError::kNoCatalog;
  }
  int32_t generation = -1;
  page_tree_object_ = GetReference(catalog_->text(), "/Pages", &generation);
  page_tree_offset_ = GetObjectOffset(page_tree_object_);
  if (page_tree_object_ < 1 || page_tree_offset_ < 1) return PdfLoadError::kBadPageTree;
  // Pages are added to the root of the tree: a page in its place is refused.
  if (std::string root; !ReadObject(page_tree_offset_, root) || !FindDictKey(root, "/Kids")) {
    return PdfLoadError::kBadPageTree;
  }
  // Holds the nodes from the root down to the one being read, which is how ReadPageTree notices a
  // loop.
  std::vector<int32_t> path;
  page_objects_.clear();
  miscounted_nodes_.clear();
  tree_nodes_.clear();
  if (!ReadPageTree(page_tree_object_, path)) return PdfLoadError::kBadPageTree;
  return ReadFields();
}

void CPdfFile::RaiseSizeToNumbersInUse() {
  // Writers set "/Size" below the numbers that they use: new objects must
  // take none that a table lists or that an object refers to.
  int64_t highest = size_ - 1;
  // Numbers above the limit are ignored, so one absurd reference in a damaged object cannot push
  // the size out of range.
  const auto note = [&](int64_t number) {
    if (number <= kObjectNumberLimit) highest = std::max(highest, number);
  };
  for (const int32_t number : {root_object_, info_object_, encryption_object_}) note(number);
  std::vector<int32_t> references;
  for (const auto& [number, offset] : xref_map_) {
    note(number);
    // A free entry keeps its number in use but has no object to look into.
    if (offset < 1) continue;
    const auto extent = MeasureObject(offset, 0);
    if (!extent) continue;
    // Only the part before the stream data is searched, since data bytes can look like references.
    const size_t end = extent->data_begin == std::string::npos ? extent->end : extent->data_begin;
    references.clear();
    CollectReferences(
        std::string_view(contents_).substr(static_cast<size_t>(offset), end - static_cast<size_t>(offset)), references);
    for (const int32_t reference : references) {
      note(reference);
      // Remembers the object that holds the reference, not the missing one.
      if (GetObjectOffset(reference) < 1) refers_to_missing_.insert(number);
    }
  }
  // The size is one above the highest number: with "/Size 10" and a listed object 14 it becomes
  // 15.
  size_ = static_cast<int32_t>(highest + 1);
  // A reference to an object that no table lists is null: the key is absent.
  for (int32_t* number : {&encryption_object_, &info_object_}) {
    if (*number > 0 && GetObjectOffset(*number) < 1) *number = -1;
  }
}

PdfLoadError CPdfFile::ReadCrossReferences() {
  const auto start = StartXrefOffset(contents_);
  if (!start) return PdfLoadError::kNoEndMarker;
  if (*start < 0 || static_cast<uint64_t>(*start) >= contents_.size()) return PdfLoadError::kBadStartXref;
  int64_t offset = *start;
  // Without digits the offset is 0: the first table of the file is meant.
  if (offset == 0) {
    for (size_t at = contents_.find("xref"); at != std::string::npos; at = contents_.find("xref", at + 1)) {
      // The "xref" inside "startxref" has no white space before it and is passed over. When no
      // table is found the offset stays 0, and the checks below decide on what stands there.
      if ((at == 0 || IsPdfWhiteSpace(static_cast<unsigned char>(contents_[at - 1]))) &&
          (at < 9 || contents_.compare(at - 5, 5, "start") != 0)) {
        offset = static_cast<int64_t>(at);
        break;
      }
    }
  }
  std::set<int64_t> visited;
  // Sections are visited from the newest back along "/Prev", so key 0 is the newest. The set of
  // visited offsets ends a chain that leads back to itself.
  for (int key = 0; offset >= 0; ++key) {
    if (!visited.insert(offset).second) return PdfLoadError::kPrevCycle;
    const PdfToken first = ScanPdfToken(contents_, static_cast<size_t>(offset));
    // A table begins with the word "xref". A number here is the start of an object, as a
    // cross-reference stream would be.
    if (first.kind == PdfTokenKind::kNumber) return PdfLoadError::kCrossReferenceStream;
    const auto section = FindXrefSection(contents_, static_cast<size_t>(offset));
    if (!section) return PdfLoadError::kBadCrossReference;
    const size_t trailer_at = section->rfind("trailer");
    const std::string_view trailer = section->substr(trailer_at);
    if (FindDictKey(trailer, "/XRefStm")) return PdfLoadError::kHybridFile;
    // Root, size, identifier and encryption come from the newest trailer alone; older ones only
    // add their tables.
    if (key == 0) {
      root_object_ = GetReference(trailer, "/Root");
      encryption_object_ = GetReference(trailer, "/Encrypt");
      info_object_ = GetReference(trailer, "/Info");
      const int64_t size = GetIntValue(trailer, "/Size");
      if (size < 1 || size > kObjectNumberLimit) return PdfLoadError::kBadCrossReference;
      size_ = static_cast<int32_t>(size);
      if (auto identifier = FirstFileIdentifier(trailer)) {
        file_identifier_ = std::move(*identifier);
      } else {
        // Set only when an "/ID" is there but is not a pair of strings. A trailer without one
        // leaves it false.
        identifier_damaged_ = FindDictKey(trailer, "/ID").has_value();
      }
      const auto encrypt = FindValueSpan(trailer, "/Encrypt");
      // An encryption dictionary written straight into the trailer has no object number to load it
      // by, so it is refused; a plain null counts as no encryption.
      if (encrypt && encryption_object_ < 1 &&
          trailer.substr(encrypt->first, encrypt->second - encrypt->first) != "null") {
        return PdfLoadError::kUnsupportedEncryption;
      }
    }
    xref_sections_[key] = offset;
    if (!ReadXrefSection(*section, offset)) return PdfLoadError::kBadCrossReference;
    // Without "/Prev" the -1 ends the loop, and so does a negative value.
    offset = FindDictKey(trailer, "/Prev") ? GetIntValue(trailer, "/Prev") : -1;
    if (offset >= 0 && static_cast<uint64_t>(offset) >= contents_.size()) return PdfLoadError::kBadCrossReference;
  }
  // A linearization dictionary is the first object of the file.
  int32_t first_object = -1;
  int64_t first_offset = -1;
  // Looks for the lowest offset among the listed objects, since their numbers say nothing about
  // their place in the file.
  for (const auto& [number, object_offset] : xref_map_) {
    if (object_offset > 0 && (first_offset < 0 || object_offset < first_offset)) {
      first_object = number;
      first_offset = object_offset;
    }
  }
  if (first_object > 0 && !ReadLinearization(first_object, first_offset)) return PdfLoadError::kBadObject;
  return PdfLoadError::kNone;
}

PdfLoadError CPdfFile::Decrypt() {
  encryption_ = LoadObject(encryption_object_);
  if (!encryption_) return PdfLoadError::kUnsupportedEncryption;
  const std::string& dictionary = encryption_->text();
  const auto filter = GetNameValue(dictionary, "/Filter");
  const int64_t version = GetIntValue(dictionary, "/V");
  const int64_t revision = GetIntValue(dictionary, "/R");
  int64_t key_length = GetIntValue(dictionary, "/Length");
  // The standard's default when "/Length" is absent is 40 bits.
  if (key_length < 0) key_length = 40;
  const auto owner = GetStringBytes(dictionary, "/O");
  const auto user = GetStringBytes(dictionary, "/U");
  // Reported apart from other unsupported schemes. Version 4 without AES is refused by the next
  // check, which takes only versions 1 and 2.
  if (version == 5 || (version == 4 && dictionary.find("/AESV2") != std::string::npos)) {
    return PdfLoadError::kAesEncryption;
  }
  // The lengths must be exact, because the owner and user entries are handed on as bare pointers
  // without a size, and the key must be a whole number of bytes.
  if (!filter || *filter != "/Standard" || (version != 1 && version != 2) || (revision != 2 && revision != 3) ||
      key_length < 40 || key_length > 128 || key_length % 8 != 0 || !owner || owner->size() != 32 || !user ||
      user->size() != 32 || !FindNumberAfterKey(dictionary, "/P")) {
    return PdfLoadError::kUnsupportedEncryption;
  }
  const auto permissions = static_cast<int32_t>(GetIntValue(dictionary, "/P"));
  std::string identifier = file_identifier_;
  // Cut or filled up to 16 bytes, since it too is passed on without its length. A file without an
  // identifier gives 16 zero bytes.
  identifier.resize(16, '\0');
  const auto key = OpenInputFileKey(open_password_, reinterpret_cast<const uint8_t*>(owner->data()),
                                    reinterpret_cast<const uint8_t*>(user->data()),
                                    reinterpret_cast<const uint8_t*>(identifier.data()), permissions,
                                    static_cast<int>(revision), static_cast<int>(key_length));
  if (!key) return PdfLoadError::kWrongPassword;
  file_key_ = *key;

  // Every object is decrypted once, in file order, into new contents; the
  // stored offsets then follow the objects.
  struct Piece {
    int64_t offset;
    size_t end;
    std::string text;
  };
  std::vector<std::pair<int64_t, int32_t>> order;
  for (const auto& [number, offset] : xref_map_) {
    // Number 0 heads the list of free entries and is no object. The encryption dictionary is left
    // out because its strings are stored unenciphered.
    if (number != 0 && number != encryption_object_ && offset > 0) order.emplace_back(offset, number);
  }
  std::sort(order.begin(), order.end());
  std::vector<Piece> pieces;
  size_t previous_end = 0;
  for (const auto& [offset, number] : order) {
    // Also passes over an offset inside the object before it. The pieces must not overlap, as the
    // copying below subtracts the end of one from the start of the next.
    if (static_cast<size_t>(offset) < previous_end) continue;  // listed twice
    const auto extent = MeasureObject(offset, 0);
    if (!extent) continue;  // not readable: left as it is
    const std::string_view text =
        std::string_view(contents_).substr(static_cast<size_t>(offset), extent->end - static_cast<size_t>(offset));
    // Object and generation number come from the object's own header, since both go into the
    // cipher.
    const PdfToken n = ScanPdfToken(text, 0);
    const PdfToken g = ScanPdfToken(text, n.end);
    const auto object_number = static_cast<int32_t>(std::stol(std::string(n.In(text))));
    const auto generation = static_cast<int32_t>(std::stol(std::string(g.In(text))));
    const size_t base = static_cast<size_t>(offset);
    // MeasureObject gives positions in the whole contents, while CryptObjectText counts from the
    // start of the object.
    const size_t data_begin = extent->data_begin == std::string::npos ? std::string::npos : extent->data_begin - base;
    const size_t data_end = extent->data_end == std::string::npos ? std::string::npos : extent->data_end - base;
    pieces.push_back(
        {offset, extent->end, CryptObjectText(text, data_begin, data_end, *key, object_number, generation)});
    previous_end = extent->end;
  }
  std::string decrypted;
  decrypted.reserve(contents_.size() + contents_.size() / 8);
  std::vector<std::pair<int64_t, int64_t>> moves;  // old position -> delta from there on
  size_t copied = 0;
  int64_t delta = 0;
  for (const Piece& piece : pieces) {
    // Copies the bytes between two objects as they are: tables, trailers, comments and objects
    // that could not be measured.
    decrypted.append(contents_, copied, static_cast<size_t>(piece.offset) - copied);
    decrypted += piece.text;
    copied = piece.end;
    const int64_t change = static_cast<int64_t>(piece.text.size()) - static_cast<int64_t>(piece.end - piece.offset);
    if (change != 0) {
      delta += change;
      // The shift starts at the end of the object, since its own start has not moved because of
      // it. If an object ending at 100 grows by 3 and the next, ending at 200, shrinks by 1, the
      // entries are (100, 3) and (200, 2).
      moves.emplace_back(static_cast<int64_t>(piece.end), delta);
    }
  }
  decrypted.append(contents_, copied);
  contents_ = std::move(decrypted);
  auto shifted = [&](int64_t value) {
    // With those entries 50 stays, 150 becomes 153 and 200 becomes 202. Pairing the value with
    // INT64_MAX makes an entry at exactly that position count.
    const auto behind = std::upper_bound(moves.begin(), moves.end(), std::pair{value, INT64_MAX});
    return behind == moves.begin() ? value : value + std::prev(behind)->second;
  };
  auto moved = [&](int64_t& value) {
    if (value >= 0) value = shifted(value);
  };
  for (auto& [number, offset] : xref_map_) moved(offset);
  std::set<int64_t> listed;
  // The elements of a set cannot be changed in place, so a new one is built.
  for (const int64_t offset : listed_offsets_) listed.insert(shifted(offset));
  listed_offsets_ = std::move(listed);
  for (auto& [index, offset] : xref_sections_) {
    // The offset must be moved first, because contents_ holds the new bytes already and the table
    // is to be found at its new place.
    moved(offset);
    // The tables in the bytes follow, so that they stay true.
    if (!RewriteXrefEntries(contents_, static_cast<size_t>(offset), shifted)) return PdfLoadError::kBadCrossReference;
  }
  moved(last_object_section_);
  moved(first_page_end_);
  moved(main_xref_offset_);
  // Only entries 0 and 2 are shifted; 1 and 3 stay as they were read.
  moved(hint_offsets_[0]);
  moved(hint_offsets_[2]);
  return PdfLoadError::kNone;
}

// Walks the tree depth first and adds the pages in reading order. After a false the path and the
// records are left half done, which is no harm as Open then gives up.
bool CPdfFile::ReadPageTree(int32_t node, std::vector<int32_t>& path) {
  // The path holds ancestors only, so this catches a node that contains itself and bounds the
  // recursion at 256 levels. A page reached by two branches is caught further down.
  if (path.size() >= kPageTreeDepth || std::find(path.begin(), path.end(), node) != path.end()) return false;
  std::string text;
  const int64_t offset = GetObjectOffset(node);
  if (offset < 1 || !ReadObject(offset, text)) return false;
  if (FindDictKey(text, "/Kids")) {
    std::string kids;
    // A node without children is refused, even at the root: a file must have at least one page.
    if (!GetDictionaryEntry(text, "/Kids", "[", "]", true, kids) ||
        kids.find_first_not_of(" \t\r\n") == std::string::npos) {
      return false;
    }
    RememberTreeNode(node, text);
    path.push_back(node);
    // The growth of pages_ from here on is the number of pages below this node, at whatever depth.
    const size_t pages_before = pages_.size();
    size_t position = 0;
    // Children come as three tokens each, like "3 0 R"; anything else fails the whole tree.
    for (;;) {
      const PdfToken number = ScanPdfToken(kids, position);
      if (number.kind == PdfTokenKind::kEnd) break;
      const PdfToken generation = ScanPdfToken(kids, number.end);
      const PdfToken r = ScanPdfToken(kids, generation.end);
      if (number.kind != PdfTokenKind::kNumber || generation.kind != PdfTokenKind::kNumber ||
          !IsKeywordAt(kids, r, "R")) {
        return false;
      }
      const int64_t kid = GetIntValue("/K " + std::string(number.In(kids)), "/K");
      if (kid < 1 || kid > INT32_MAX || !ReadPageTree(static_cast<int32_t>(kid), path)) return false;
      position = r.end;
    }
    path.pop_back();
    // A count that the node claims wrongly is set right in the output.
    const auto found = static_cast<int64_t>(pages_.size() - pages_before);
    // A node that claims 5 pages but leads to 3 is recorded with 3.
    if (GetIntValue(text, "/Count") != found) miscounted_nodes_[node] = found;
    return true;
  }
  if (!page_objects_.insert(node).second) return false;  // a page listed twice
  CPdfFilePage record;
  record.object_number = node;
  record.offset = offset;
  // Read before the record is stored, so no page enters the map with unreadable fonts.
  if (!ReadPageFonts(text, node, record)) return false;
  // The number of pages so far becomes the key, so the first page has index 0 and the indexes have
  // no gaps.
  pages_.emplace(static_cast<int>(pages_.size()), std::move(record));
  return true;
}

bool CPdfFile::ReadPageFonts(std::string_view /*page*/, int32_t page_object, CPdfFilePage& record) {
  // Resources may stand on an ancestor in the page tree, so they are looked up by object number
  // and not in the page's own text. A page with none is valid.
  const auto resources_value = InheritedEntry(page_object, "/Resources");
  if (!resources_value) return true;
  std::string resources;
  // The inherited value comes without its key, which is put back so that the same dictionary
  // reader can take it.
  if (!GetDictionaryEntry("/Resources " + *resources_value, "/Resources", "<<", ">>", true, resources)) return false;
  if (resources.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  std::string fonts;
  if (!GetDictionaryEntry(resources, "/Font", "<<", ">>", true, fonts)) return false;
  size_t position = 0;
  for (;;) {
    const PdfToken name = ScanPdfToken(fonts, position);
    if (name.kind == PdfTokenKind::kEnd) return true;
    if (name.kind != PdfTokenKind::kName) return false;
    // Reads a complete value, so an inline dictionary is stepped over in one go and the scan stays
    // on the names.
    const PdfToken value = ScanPdfValue(fonts, name.end);
    position = value.end;
    if (value.kind != PdfTokenKind::kNumber) continue;  // an inline font needs no record
    const PdfToken generation = ScanPdfToken(fonts, value.end);
    const PdfToken r = ScanPdfToken(fonts, generation.end);
    if (generation.kind != PdfTokenKind::kNumber || !IsKeywordAt(fonts, r, "R")) return false;
    const int64_t number = GetIntValue("/N " + std::string(value.In(fonts)), "/N");
    if (number < 1 || number > INT32_MAX) return false;
    // The name keeps its slash, which GetPageFont relies on. Only the number is recorded; the font
    // itself is imported when first asked for.
    record.font_names[std::string(name.In(fonts))] = static_cast<int32_t>(number);
    // Moves on behind the R. Otherwise the generation number would be read as the next name and
    // fail the page.
    position = r.end;
  }
}

}  // namespace vexo::pdf
