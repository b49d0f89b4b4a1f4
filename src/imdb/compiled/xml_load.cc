// XML text into node rows: the parser's callbacks build the rows of the node
// model in document order, the file load feeds them files, and the two
// conversions turn subselect results into nodes.

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imdb/compiled/engine.h"
#include "imdb/compiled/operand.h"
#include "imdb/compiled/xml_nodes.h"
#include "imdb/storage/date_time.h"
#include "imdb/storage/imdb_error.h"
#include "imdb/storage/instance.h"
#include "imdb/storage/text_helpers.h"

namespace vexo::imdb::compiled {

namespace {

// Stands around subselect text as a single root, so several rows or several top elements parse as
// one document. The start and end handlers skip it by name, so it adds no row, depth or path
// component. The spelling must match in all three constants.
constexpr const char* kWrapper = "ui4d3ugf878de";
constexpr char kWrapperStart[] = "<ui4d3ugf878de>";
constexpr char kWrapperEnd[] = "</ui4d3ugf878de>";
constexpr size_t kReadPiece = 1024 * 1024;

enum XmlLoadError : uint32_t {
  kErrorXmlFileMissing = 1001,
  kErrorXmlFileOpen = 1002,
  kErrorXmlMemory = 1003,
  kErrorXmlRead = 1004,
  kErrorSubselectXml = 814,
  kErrorSubselectNotText = 815,
};

// The four characters that XML counts as white space; independent of the locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The callbacks ignore expat's user data: the running engine is current.
void XMLCALL StartHandler(void*, const XML_Char* name, const XML_Char** attributes) {
  ImdbCurrentEngine()->OnXmlStartElement(name, attributes);
}
void XMLCALL EndHandler(void*, const XML_Char* name) { ImdbCurrentEngine()->OnXmlEndElement(name); }
void XMLCALL TextHandler(void*, const XML_Char* text, int length) { ImdbCurrentEngine()->OnXmlCharData(text, length); }

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<XML_ParserStruct, ParserFree>;

// Returns an empty pointer when expat can't create the parser, so callers test it before the first
// Parse. With no namespace separator given, element names arrive with their prefix as written.
Parser NewParser() {
  Parser parser(XML_ParserCreate_MM(nullptr, ImdbXmlMemorySuite(), nullptr));
  if (parser) {
    XML_SetElementHandler(parser.get(), StartHandler, EndHandler);
    XML_SetCharacterDataHandler(parser.get(), TextHandler);
  }
  return parser;
}

// One piece to the parser; false with `error` set (a callback's own code
// wins over the parser's).
bool Parse(CImdbEngine& e, XML_Parser parser, const char* data, size_t length, bool final, uint32_t parseError) {
  const int ok = XML_Parse(parser, data, static_cast<int>(length), final ? 1 : 0);
  // Tested before the parser's status: a callback that sets the error just returns, and expat may
  // still report success for the piece. The callbacks then ignore everything that follows.
  if (e.error) return false;
  if (ok == XML_STATUS_ERROR) {
    // A nonzero parseError replaces expat's own code, so subselect text fails with 814 whatever
    // the syntax error; file loads pass 0 and get the mapped code.
    e.error = parseError ? parseError : ImdbXmlErrorCode(static_cast<int>(XML_GetErrorCode(parser)));
    return false;
  }
  return true;
}

// True for "//item", where the name starts at offset 2; false for "/a/b", for an empty path and
// for a bare "//".
bool IsDescendantForm(const std::string& nodePath) { return nodePath.size() > 2 && nodePath[1] == '/'; }

// The rows after `start` (from the table's first node row without one) of
// LEVEL 1 that are elements, into level buffer 1.
void CollectTopNodes(CImdbEngine& e, CImdbTable* table, uint8_t* start) {
  uint8_t* row = start ? e.instance->NextRow(table, start) : e.instance->FirstRow(table);
  for (; row; row = e.instance->NextRow(table, row))
    if (CImdbEngine::GetNodeLevel(row) == 1 && !CImdbEngine::IsNodeAttribute(row))
      e.AddToLevelBuffer(1, reinterpret_cast<ImdbWord>(row));
}

// The table's last row as the start point of a conversion; a token row
// counts as none.
uint8_t* StartPoint(CImdbEngine& e, CImdbTable* table) {
  // Must run before a conversion adds rows, since CollectTopNodes takes whatever comes after this
  // row as new.
  uint8_t* last = e.instance->LastRow(table);
  return last && CImdbEngine::GetNodeLevel(last) != 0 ? last : nullptr;
}

}  // namespace

// --- the callbacks ---------------------------------------------------------------

namespace {

// Flags a row of parsed XML text before it is linked (parsingFragment).
void FlagParsedRow(CImdbEngine& e, uint8_t* row) {
  if (!e.parsingFragment) return;
  // The head flag goes to the first row flagged after it was set and is cleared at once, so later
  // rows of the same fragment pass false.
  e.instance->StoreOf(e.xmlTable).BeginNewNode(e.xmlTable, row, e.fragmentHeadPending, nullptr, 0);
  e.fragmentHeadPending = false;
}

// Creates and links the pending element, then its attributes in the reverse
// of their order in the start tag.
bool FlushPending(CImdbEngine& e) {
  // An element's row is made late because its value has to be known first: the flush comes at its
  // first child's start tag or at its own end tag. In <a>x<b/>y</a> the row for a gets "x", and
  // "y" is dropped.
  e.elementPending = 0;
  ImdbXmlNode node;
  node.level = e.pendingLevel;
  node.token = e.pendingToken;
  node.position = e.pendingPosition;
  // The node borrows pendingPath and textBuffer, so neither may change before NewXmlNode has
  // returned; that is why the buffer is cleared after the call.
  node.path = e.pendingPath.c_str();
  node.pathLength = static_cast<uint32_t>(e.pendingPath.size());
  if (!e.textBuffer.empty()) {
    node.value = e.textBuffer.data();
    node.valueLength = static_cast<uint32_t>(e.textBuffer.size());
  }
  uint32_t code = 0;
  uint8_t* row = e.instance->NewXmlNode(e.xmlTable, node, &code);
  e.textBuffer.clear();
  if (row) FlagParsedRow(e, row);
  if (!row || !e.instance->InsertRow(e.xmlTable, row)) {
    e.error = code ? code : (e.instance->error ? e.instance->error : kErrorOutOfMemory);
    return false;
  }
  // These rows were already created at the start tag and wait unlinked, so that the element's own
  // row comes before them in the table.
  while (!e.attributeStack.empty()) {
    uint8_t* attribute = e.attributeStack.back();
    e.attributeStack.pop_back();
    FlagParsedRow(e, attribute);
    if (!e.instance->InsertRow(e.xmlTable, attribute)) {
      e.error = e.instance->error ? e.instance->error : kErrorOutOfMemory;
      return false;
    }
  }
  return true;
}

}  // namespace

void CImdbEngine::OnXmlStartElement(const char* name, const char** attributes) {
  if (error || std::strcmp(name, kWrapper) == 0) return;
  afterTag = 1;
  const size_t nameLength = std::strlen(name);
  // Depth 0 occurs only with a node path and means that no matching element is open. Inside a
  // match the path is no longer tested, so with "//a" an a nested in a matched a becomes an
  // ordinary child.
  if (xmlDepth == 0) {
    if (IsDescendantForm(nodePath)) {
      if (std::string_view(nodePath).substr(2) != name) return;
    } else {
      filterPath.push_back('/');
      filterPath.append(name, nameLength);
      if (filterPath != nodePath) return;
      // A matched element's end tag arrives at depth 1 and doesn't shorten filterPath, so its name
      // is taken off here. With "/a/b", the start of b makes "/a/b", matches, and leaves "/a" for
      // the next sibling.
      filterPath.resize(filterPath.size() - nameLength - 1);
    }
  }
  // Has to precede the clear below: textBuffer still holds the parent's value.
  if (elementPending && !FlushPending(*this)) return;
  // Text between a sibling's end tag and this start tag belongs to no node.
  textBuffer.clear();
  // Depth indexes the counter arrays, and the end tag clears the one at this element's depth plus
  // one, so that index must be in range too.
  if (xmlDepth + 1 >= kCounterArrays) {
    error = kErrorLimit;
    return;
  }
  const uint32_t token = instance->AddToken(xmlTable, name, static_cast<uint32_t>(nameLength));
  if (token == 0) {
    error = instance->error ? instance->error : kErrorOutOfMemory;
    return;
  }
  // The length added, dot included, goes on componentStack so the end tag can cut it off again:
  // "5" with token 12 becomes "5.12", and 3 is pushed.
  const size_t before = pathText.size();
  if (!pathText.empty()) pathText.push_back('.');
  pathText += std::to_string(token);
  // Depth starts at 1 without a node path and at 0 with one, so the topmost loaded element gets
  // level 1 in both cases.
  const int64_t level = nodePath.empty() ? xmlDepth : xmlDepth + 1;
  // expat passes names and values alternately, ended by a null name.
  for (const char** a = attributes; a && a[0]; a += 2) {
    const uint32_t attributeToken = instance->AddToken(xmlTable, a[0]);
    if (attributeToken == 0) {
      error = instance->error ? instance->error : kErrorOutOfMemory;
      return;
    }
    // An attribute's path is its element's path plus "@" and the token, such as "5.12.@7". Its
    // level is the element's own, which is why CollectTopNodes has to filter attributes out.
    const std::string path = pathText + ".@" + std::to_string(attributeToken);
    ImdbXmlNode node;
    node.level = level;
    node.token = attributeToken;
    node.path = path.c_str();
    node.pathLength = static_cast<uint32_t>(path.size());
    if (const size_t length = std::strlen(a[1])) {
      node.value = a[1];
      node.valueLength = static_cast<uint32_t>(length);
    }
    node.attribute = true;
    uint32_t code = 0;
    uint8_t* row = instance->NewXmlNode(xmlTable, node, &code);
    if (!row) {
      error = code ? code : kErrorOutOfMemory;
      return;
    }
    attributeStack.push_back(row);
  }
  pendingLevel = level;
  pendingToken = token;
  // Counted by depth and token, so siblings of different names are numbered separately. This must
  // use the depth before the increment below.
  pendingPosition = BumpCounter(xmlDepth, token);
  pendingPath = pathText;
  elementPending = 1;
  componentStack.push_back(static_cast<uint32_t>(pathText.size() - before));
  ++xmlDepth;
}

void CImdbEngine::OnXmlEndElement(const char* name) {
  if (error || std::strcmp(name, kWrapper) == 0) return;
  afterTag = 1;
  // Closes an element that lay outside a match. The descendant form pushed nothing for it; the
  // full form takes off the name and its slash, so "/a/b" goes back to "/a".
  if (xmlDepth == 0) {
    if (!IsDescendantForm(nodePath)) {
      const size_t cut = std::strlen(name) + 1;
      filterPath.resize(filterPath.size() >= cut ? filterPath.size() - cut : 0);
      ClearCounters(0);
    }
    return;
  }
  // Writes an element that had no child elements; one with children was already flushed by its
  // first child's start tag.
  if (elementPending && !FlushPending(*this)) return;
  textBuffer.clear();
  const uint32_t cut = componentStack.empty() ? 0 : componentStack.back();
  if (!componentStack.empty()) componentStack.pop_back();
  pathText.resize(pathText.size() >= cut ? pathText.size() - cut : 0);
  // The closing element's children were counted at the present depth, so their counters are
  // cleared before the decrement. The element's own counter, one lower, stays for its next
  // sibling.
  ClearCounters(xmlDepth);
  --xmlDepth;
}

void CImdbEngine::OnXmlCharData(const char* text, int length) {
  // Only an element whose row is still pending takes text: what follows an
  // end tag is dropped.
  if (error || xmlDepth == 0 || length <= 0 || !elementPending) return;
  // expat may deliver one text in several pieces. White space is skipped until the first other
  // character after a tag, even across pieces; from then on all is kept, trailing blanks included.
  // "\n  " followed by "ab " gives "ab ".
  int at = 0;
  if (afterTag) {
    while (at < length && IsSpace(text[at])) ++at;
    if (at == length) return;
    afterTag = 0;
  }
  textBuffer.append(text + at, static_cast<size_t>(length - at));
}

// --- parses ----------------------------------------------------------------------

void CImdbEngine::BeginXmlLoad(CImdbTable* table, const char* path, uint32_t pathLength) {
  // Resets the parse state but not the position counters; LoadXmlFromSubselect drops those itself
  // before it calls this.
  xmlTable = table;
  nodePath.assign(path ? path : "", path ? pathLength : 0);
  // Starting at 1 turns the path search off, so the document is loaded from its root.
  xmlDepth = nodePath.empty() ? 1 : 0;
  filterPath.clear();
  pathText.clear();
  componentStack.clear();
  textBuffer.clear();
  // A load that failed between a start tag and its flush leaves attribute rows that were created
  // but not linked into the table.
  for (uint8_t* row : attributeStack) instance->StoreOf(table).FreeRow(row);
  attributeStack.clear();
  afterTag = 1;
  elementPending = 0;
}

// Relies on BeginXmlLoad having set the table and node path. Returns 1 on success, or 0 with error
// set; rows inserted before a failure are not taken out here.
int CImdbEngine::LoadXmlFile(const char* path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) {
    error = kErrorXmlFileOpen;
    return 0;
  }
  Parser parser = NewParser();
  if (!parser) {
    error = kErrorXmlMemory;
    return 0;
  }
  std::vector<char> buffer(kReadPiece);
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got > 0 && !Parse(*this, parser.get(), buffer.data(), got, false, 0)) return 0;
    // A short read means end of file or a read error; ferror below tells them apart. A file of
    // exactly one piece takes a second read that returns 0 bytes.
    if (got < buffer.size()) break;
  }
  if (std::ferror(file.get())) {
    error = kErrorXmlRead;
    return 0;
  }
  // The final piece is always parsed, so that an empty file or one cut off
  // at a piece boundary fails.
  return Parse(*this, parser.get(), "", 0, true, 0) ? 1 : 0;
}

int CImdbEngine::LoadXmlFromSubselect(const ImdbToken* operand) {
  CImdbCursor* result = RunSubselect(operand);
  if (!result) return 0;
  // For this operand pathList carries the target table and levelLink the index of the candidate
  // slot.
  auto* table = reinterpret_cast<CImdbTable*>(operand->pathList);
  ImdbCandidates& slot = candidates[static_cast<uint32_t>(operand->levelLink)];
  // No rows is a success with no candidates, not an XML error. Otherwise the new top nodes go to
  // level buffer 1.
  if (result->count == 0) {
    slot.table = table;
    slot.count = 0;
    FreeResult(result);
    return 1;
  }
  // Only the first column is read as XML; further columns are ignored.
  if (result->columnCount == 0 || GetStorageClass(result->columnType[0]) != kClassText) {
    FreeResult(result);
    error = kErrorSubselectNotText;
    return 0;
  }
  uint8_t* start = StartPoint(*this, table);
  // Dropping the counters makes each conversion number its elements afresh.
  for (ImdbCounterArray& array : counters) {
    if (array.entries) instance->FreeLocal(array.entries);
    array = {};
  }
  BeginXmlLoad(table, nullptr, 0);
  Parser parser = NewParser();
  if (!parser) {
    FreeResult(result);
    error = kErrorXmlMemory;
    return 0;
  }
  // All members go through one parser, so rows "<a/>" and "<b/>" become two top nodes. A text that
  // opens with an XML declaration fails, since the wrapper already stands before it.
  bool ok = Parse(*this, parser.get(), kWrapperStart, sizeof kWrapperStart - 1, false, kErrorSubselectXml);
  for (void* member = result->first; ok && member; member = CImdbCursor::Next(member)) {
    ImdbToken value{};
    result->Read(member, 0, &value);
    if (value.kind == kValueNull || !value.text) continue;
    ok = Parse(*this, parser.get(), value.text, static_cast<size_t>(value.length), false, kErrorSubselectXml);
  }
  // The closing piece is checked too: a text that leaves an element open is
  // no XML.
  if (ok) ok = Parse(*this, parser.get(), kWrapperEnd, sizeof kWrapperEnd - 1, true, kErrorSubselectXml);
  FreeResult(result);
  if (!ok) return 0;
  CollectTopNodes(*this, table, start);
  return error == 0;
}

// The VALUE text of one result value by its column type; false when the type
// has no text form.
bool ImdbNodeValueText(CImdbEngine& e, const ImdbToken& value, int32_t columnType, std::string* out) {
  // The column type is tested first because dates and times are held in value.integer and would
  // otherwise come out as plain numbers. Null is not recognised in these cases, so the caller must
  // rule it out beforehand.
  switch (columnType) {
    case kTypeDate:
    case kTypeDateTime:
    case kTypeTime: {
      const char* format = columnType == kTypeDate       ? e.instance->dateFormat
                           : columnType == kTypeDateTime ? e.instance->dateTimeFormat
                                                         : e.instance->timeFormat;
      CImdbDateTime dates;
      out->clear();
      dates.Format(*out, format, value.integer);
      return true;
    }
    default:
      break;
  }
  switch (value.kind) {
    case kValueText:
      out->assign(value.text ? value.text : "", value.text ? static_cast<size_t>(value.length) : 0);
      return true;
    case kValueBoolean:
      out->assign(value.integer ? "true" : "false");
      return true;
    case kValueInteger: {
      char text[32];
      ImdbInt64ToStr(value.integer, text);
      out->assign(text);
      return true;
    }
    case kValueDouble: {
      // Room for the largest double: %lf writes up to 309 digits before the point and six after
      // it, plus sign and terminator. 2.5 becomes "2.500000".
      char text[400];
      std::snprintf(text, sizeof text, "%lf", value.real);
      out->assign(text);
      return true;
    }
    default:
      return false;
  }
}

int CImdbEngine::LoadSqlSubselectAsXml(const ImdbToken* operand) {
  CImdbCursor* result = RunSubselect(operand);
  if (!result) return 0;
  auto* table = reinterpret_cast<CImdbTable*>(operand->pathList);
  xmlTable = table;
  ImdbCandidates& slot = candidates[static_cast<uint32_t>(operand->levelLink)];
  if (result->count == 0) {
    slot.table = table;
    slot.count = 0;
    FreeResult(result);
    return 1;
  }
  uint8_t* start = StartPoint(*this, table);
  // Row elements are named after the table when the result comes from exactly one, else "row".
  const char* rowName = result->tableCount == 1 && result->tables[0] ? result->tables[0]->name : "row";
  const uint32_t rowToken = instance->AddToken(table, rowName);
  std::vector<uint32_t> tokens;
  std::vector<std::string> paths;
  for (uint32_t c = 0; c < result->columnCount && rowToken; ++c) {
    tokens.push_back(instance->AddToken(table, result->columnName[c].data()));
    // Built once per column and reused for each row: row token 4 and column token 9 give "4.9".
    paths.push_back(std::to_string(rowToken) + "." + std::to_string(tokens.back()));
  }
  const std::string rowPath = std::to_string(rowToken);
  // Links each row as soon as it is made, so the call order below, an element and then its
  // columns, is the document order.
  auto append = [&](const ImdbXmlNode& node) {
    uint32_t code = 0;
    uint8_t* row = instance->NewXmlNode(table, node, &code);
    if (!row || !instance->InsertRow(table, row)) {
      error = code ? code : (instance->error ? instance->error : kErrorOutOfMemory);
      return false;
    }
    return true;
  };
  bool ok = rowToken != 0;
  if (!ok) error = instance->error ? instance->error : kErrorOutOfMemory;
  // Row elements go on from the POSITION of the table's last top node.
  // A run per binding numbers its own rows.
  int64_t n = 0;
  // The last top element in row order decides: if its position is 3, the first new row gets 4.
  // With ownRowPositions the scan is skipped and numbering starts at 1.
  for (uint8_t* row = instance->FirstRow(table); row && !ownRowPositions; row = instance->NextRow(table, row))
    if (GetNodeLevel(row) == 1 && !IsNodeAttribute(row)) n = GetNodePosition(row);
  for (void* member = result->first; ok && member; member = CImdbCursor::Next(member)) {
    ImdbXmlNode element;
    element.level = 1;
    element.token = rowToken;
    element.position = ++n;
    // The row element's PATH is its own name's id, whatever ids the table
    // held before.
    element.path = rowPath.c_str();
    element.pathLength = static_cast<uint32_t>(rowPath.size());
    ok = append(element);
    for (uint32_t c = 0; ok && c < result->columnCount; ++c) {
      ImdbToken value{};
      result->Read(member, c, &value);
      std::string text;
      // A null or a type without text form yields no column element at all, whereas an empty text
      // yields an element without a value.
      if (value.kind == kValueNull || !ImdbNodeValueText(*this, value, result->columnType[c], &text)) continue;
      ImdbXmlNode column;
      column.level = 2;
      column.token = tokens[c];
      column.position = 1;
      column.path = paths[c].c_str();
      column.pathLength = static_cast<uint32_t>(paths[c].size());
      if (!text.empty()) {
        column.value = text.c_str();
        column.valueLength = static_cast<uint32_t>(text.size());
      }
      ok = append(column);
    }
  }
  FreeResult(result);
  if (!ok) return 0;
  // Column elements have level 2, so just the new row elements are collected.
  CollectTopNodes(*this, table, start);
  return error == 0;
}

}  // namespace vexo::imdb::compiled
