/*
 * Streams XML through expat and makes table rows from its callbacks. Start queues an element with
 * its attribute rows, Text gathers the value, and Flush inserts them once a child's start tag or
 * the element's own end tag shows the value is complete, so a parent's row precedes its
 * children's. A depth_ of 0 means outside the nodes that the node path selects, where names are
 * only matched and text is dropped. Begin must come before Feed or LoadFile for each document. A
 * row that can't be made or inserted stops the parser through Fail, and Feed then returns 0.
 */
#include "imdb/storage/xml_loader.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "imdb/storage/imdb_error.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"
#include "platform/os/native_path.h"

namespace vexo::imdb {
namespace {

// Start and End skip this name, so the wrapper gets no row and changes neither depth nor paths. It
// must stay equal to the name in the two tags below.
constexpr const char* kWrapper = "ui4d3ugf878de";
constexpr const char kWrapperStart[] = "<ui4d3ugf878de>";
constexpr const char kWrapperEnd[] = "</ui4d3ugf878de>";
constexpr size_t kReadPiece = 1024 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

CImdbXmlLoader::CImdbXmlLoader(CImdbInstance& db, CImdbTable* table) : db_(db), table_(table) {}

CImdbXmlLoader::~CImdbXmlLoader() {
  if (parser_) XML_ParserFree(parser_);
  // Attribute rows still queued here were built but not inserted, so the loader has to free them
  // itself.
  for (uint8_t* row : attributes_) db_.StoreOf(table_).FreeRow(row);
}

bool CImdbXmlLoader::Begin(std::string_view nodePath, bool wrapped, bool freshCounters) {
  if (parser_) XML_ParserFree(parser_);
  parser_ = XML_ParserCreate_MM(nullptr, ImdbXmlMemorySuite(), nullptr);
  if (!parser_) {
    error_ = 1003;
    return false;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &OnStart, &OnEnd);
  XML_SetCharacterDataHandler(parser_, &OnText);
  error_ = 0;
  wrapped_ = wrapped;
  nodePath_.assign(nodePath);
  filterPath_.clear();
  // Without a node path loading begins at the root, as depth 1; with one it waits at 0 until Start
  // meets a selected node.
  depth_ = nodePath_.empty() ? 1 : 0;
  path_.clear();
  components_.clear();
  text_.clear();
  afterTag_ = true;
  pending_ = false;
  if (freshCounters) counters_.clear();
  if (wrapped_ && !Feed(kWrapperStart, sizeof kWrapperStart - 1, false)) return false;
  return true;
}

int CImdbXmlLoader::Feed(const char* data, size_t length, bool final) {
  if (!parser_) return 0;
  if (final && wrapped_) {
    // The wrapper's end tag has to be the last input, so the caller's data goes ahead of it as a
    // non-final piece.
    if (length && !Feed(data, length, false)) return 0;
    data = kWrapperEnd;
    length = sizeof kWrapperEnd - 1;
  }
  while (true) {
    const int piece = length > kReadPiece ? static_cast<int>(kReadPiece) : static_cast<int>(length);
    // Only the piece that uses up the data may be marked final: 2.5 MiB go in as two pieces of 1
    // MiB and one of half that, and the third is marked. A length of 0 still makes one call.
    const bool last = final && static_cast<size_t>(piece) == length;
    if (XML_Parse(parser_, data, piece, last ? 1 : 0) == XML_STATUS_ERROR) {
      // Fail stops the parser, which makes XML_Parse return an error as well; the code Fail stored
      // is kept over that abort.
      if (error_ == 0) error_ = ImdbXmlErrorCode(static_cast<int>(XML_GetErrorCode(parser_)));
      return 0;
    }
    if (error_) return 0;
    data += piece;
    length -= static_cast<size_t>(piece);
    if (length == 0) break;
  }
  if (final && pending_ && !Flush()) return 0;
  return 1;
}

int CImdbXmlLoader::LoadFile(const std::string& nativePath) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(nativePath.c_str(), "rb"), &std::fclose);
  if (!file) {
    error_ = 1002;
    return 0;
  }
  std::vector<char> buffer(kReadPiece);
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got > 0 && !Feed(buffer.data(), got, false)) return 0;
    if (got < buffer.size()) break;
  }
  // A short read can mean end of file or a read error; the stream's error flag tells them apart.
  if (std::ferror(file.get())) {
    error_ = 1004;
    return 0;
  }
  // The final piece is always given, so that a document cut off at a piece
  // boundary, or an empty file, is reported.
  return Feed("", 0, true);
}

void XMLCALL CImdbXmlLoader::OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
  static_cast<CImdbXmlLoader*>(self)->Start(name, attributes);
}
void XMLCALL CImdbXmlLoader::OnEnd(void* self, const XML_Char* name) { static_cast<CImdbXmlLoader*>(self)->End(name); }
void XMLCALL CImdbXmlLoader::OnText(void* self, const XML_Char* text, int length) {
  static_cast<CImdbXmlLoader*>(self)->Text(text, length);
}

void CImdbXmlLoader::Fail(uint32_t code) {
  if (error_ == 0) error_ = code;
  XML_StopParser(parser_, XML_FALSE);
}

// Counts by depth and token, starting at 1: children b, c, b of a loaded element get 1, 1 and 2.
int32_t CImdbXmlLoader::Bump(size_t depth, uint32_t token) {
  if (counters_.size() <= depth) counters_.resize(depth + 1);
  return ++counters_[depth][token];
}

void CImdbXmlLoader::ClearCounters(size_t depth) {
  if (depth < counters_.size()) counters_[depth].clear();
}

bool CImdbXmlLoader::Append(uint8_t* row) {
  if (!db_.InsertRow(table_, row)) {
    Fail(db_.error ? db_.error : 7);
    return false;
  }
  ++rowsAdded_;
  return true;
}

bool CImdbXmlLoader::Flush() {
  pending_ = false;
  ImdbXmlNode node;
  node.level = element_.level;
  node.token = element_.token;
  node.position = element_.position;
  node.path = element_.path.c_str();
  node.pathLength = static_cast<uint32_t>(element_.path.size());
  if (!text_.empty()) {
    node.value = text_.data();
    node.valueLength = static_cast<uint32_t>(text_.size());
  }
  uint32_t code = 0;
  // node.value points into text_, so the text may be cleared only after this call.
  uint8_t* row = db_.NewXmlNode(table_, node, &code);
  text_.clear();
  if (!row) {
    Fail(code ? code : 7);
    return false;
  }
  if (!Append(row)) return false;
  while (!attributes_.empty()) {
    uint8_t* attribute = attributes_.back();
    // Leaves the list before the insert, so that the destructor can't free a row already handed to
    // the table.
    attributes_.pop_back();
    if (!Append(attribute)) return false;
  }
  return true;
}

void CImdbXmlLoader::Start(const char* name, const char** attributes) {
  if (std::strcmp(name, kWrapper) == 0) return;
  afterTag_ = true;
  const size_t nameLength = std::strlen(name);
  if (depth_ == 0) {
    if (nodePath_.size() > 2 && nodePath_[1] == '/') {
      if (std::string_view(nodePath_).substr(2) != name) return;
    } else {
      filterPath_.push_back('/');
      filterPath_.append(name, nameLength);
      if (filterPath_ != nodePath_) return;
      // End sees a depth above 0 for a selected element and doesn't cut filterPath_, so its name
      // is taken off here.
      filterPath_.resize(filterPath_.size() - nameLength - 1);
    }
  }
  // The parent's row must go in before its child's, and the parent's attributes must leave the
  // list before the child's join it.
  if (pending_ && !Flush()) return;
  // Text that stood between a sibling's end tag and this start tag belongs
  // to no element.
  text_.clear();
  const uint32_t token = db_.AddToken(table_, name, static_cast<uint32_t>(nameLength));
  if (token == 0) return Fail(db_.error ? db_.error : 7);
  const size_t before = path_.size();
  if (!path_.empty()) path_.push_back('.');
  path_.append(std::to_string(token));
  // A top node gets level 1 either way: depth_ is 1 there without a node path and 0 with one.
  const int64_t level = nodePath_.empty() ? static_cast<int64_t>(depth_) : static_cast<int64_t>(depth_) + 1;
  for (const char** a = attributes; a && a[0]; a += 2) {
    const uint32_t attributeToken = db_.AddToken(table_, a[0]);
    if (attributeToken == 0) return Fail(db_.error ? db_.error : 7);
    const std::string attributePath = path_ + ".@" + std::to_string(attributeToken);
    ImdbXmlNode node;
    node.level = level;
    node.token = attributeToken;
    node.position = 0;
    node.path = attributePath.c_str();
    node.pathLength = static_cast<uint32_t>(attributePath.size());
    const size_t valueLength = std::strlen(a[1]);
    if (valueLength) {
      node.value = a[1];
      node.valueLength = static_cast<uint32_t>(valueLength);
    }
    node.attribute = true;
    uint32_t code = 0;
    uint8_t* row = db_.NewXmlNode(table_, node, &code);
    if (!row) return Fail(code ? code : 7);
    // The row is built now because expat's strings last only for this callback, and queued because
    // the element's own row goes in first.
    attributes_.push_back(row);
  }
  element_.level = level;
  element_.token = token;
  element_.position = Bump(depth_, token);
  element_.path = path_;
  pending_ = true;
  // Keeps the length added, dot included, for End to cut. With token 5 holding token 9, path_ is
  // "5.9" and the lengths are 1 and 2; an attribute with token 12 gets "5.9.@12".
  components_.push_back(path_.size() - before);
  ++depth_;
}

void CImdbXmlLoader::End(const char* name) {
  if (std::strcmp(name, kWrapper) == 0) return;
  afterTag_ = true;
  if (depth_ == 0) {
    if (!(nodePath_.size() > 2 && nodePath_[1] == '/')) {
      const size_t cut = std::strlen(name) + 1;
      filterPath_.resize(filterPath_.size() >= cut ? filterPath_.size() - cut : 0);
      ClearCounters(0);
    }
    return;
  }
  // Still pending here means that no child element started, so the text gathered up to this tag is
  // the value.
  if (pending_ && !Flush()) return;
  text_.clear();
  const size_t cut = components_.empty() ? 0 : components_.back();
  if (!components_.empty()) components_.pop_back();
  path_.resize(path_.size() >= cut ? path_.size() - cut : 0);
  // depth_ is still the depth at which this element's children were counted; clearing it lets the
  // next parent's children start at 1 again.
  ClearCounters(depth_);
  --depth_;
}

void CImdbXmlLoader::Text(const char* text, int length) {
  if (depth_ == 0 || length <= 0) return;
  if (!pending_) return;  // text after an end tag is dropped
  int at = 0;
  // Expat may deliver one text in several calls, so the flag stays set across pieces that are all
  // white space. Once other text is seen, later space is kept: "  ab" and then " c " give "ab c ".
  if (afterTag_) {
    while (at < length && IsSpace(text[at])) ++at;
    if (at == length) return;
    afterTag_ = false;
  }
  text_.append(text + at, static_cast<size_t>(length - at));
}

int ImdbLoadXmlFiles(CImdbInstance& db, CImdbTable* table, const std::vector<std::string>& names, uint32_t* error) {
  CImdbXmlLoader loader(db, table);
  // The flag is off while rows are loaded. Errors below break out of the loops instead of
  // returning, so a flag that was set comes back after a failure too.
  const uint32_t touched = table->flags & kTableXmlTouched;
  table->flags &= ~kTableXmlTouched;
  int ok = 1;
  bool first = true;
  for (const std::string& name : names) {
    std::vector<std::string> files;
    std::string nodePath;
    if (!ImdbResolveXmlFiles(name, &files, &nodePath, error)) {
      ok = 0;
      break;
    }
    for (const std::string& file : files) {
      std::error_code ignored;
      if (!std::filesystem::exists(file, ignored)) {
        *error = 1001;
        ok = 0;
        break;
      }
      // Only the first document clears the counters, so roots with the same token in two files get
      // positions 1 and 2.
      if (!loader.Begin(nodePath, false, first) || !loader.LoadFile(file)) {
        *error = loader.Error() ? loader.Error() : 1002;
        ok = 0;
        break;
      }
      first = false;
    }
    if (!ok) break;
  }
  table->flags |= touched;
  return ok;
}

}  // namespace vexo::imdb
