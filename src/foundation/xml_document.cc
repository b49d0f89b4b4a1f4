/*
 * Loads XML text from memory or a file, decides whether its bytes count as UTF-8 or as local text,
 * and reads and edits attributes, data and child elements at the cursor of CXmlCore. Reading takes
 * the bytes out of the text, unescapes them and converts them with ToLocal or ToUtf8; writing goes
 * through ToStored and escaping to a Splice of the text. Both directions depend on utf8_, which is
 * settled once the parse has succeeded. Each edit calls Splice first and corrects lengths, flags
 * and links afterwards, so a refused splice ends it before those records are touched.
 */
#include "foundation/xml_document.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/utf8.h"
#include "foundation/xml_escape.h"
#include "foundation/xml_scanner.h"
#include "platform/os/code_page.h"
#include "platform/os/native_path.h"

namespace vexo {
namespace {

// Put around or behind each child element that is added. The start offsets computed below count
// its two bytes.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";
constexpr uint32_t kUtf8 = static_cast<uint32_t>(CodePage::kUtf8);
constexpr uint32_t kWestern = static_cast<uint32_t>(CodePage::kWestern);

bool IsAscii(std::string_view text) {
  for (char c : text) {
    // The cast matters where char is signed: there, a byte such as 0xE9 is negative and would
    // never compare as 0x80 or more.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Whether a value's bytes are UTF-8. Control characters do not make UTF-8
// text ANSI: taking them so would convert the text again at every write.
bool IsUtf8(std::string_view text) { return IsAscii(text) || IsWellFormedUtf8(text); }

// The code page of local text: under 65001, bytes that are not UTF-8 are read
// as 1252.
uint32_t LocalCodePageOf(std::string_view text) {
  const uint32_t local = XmlLocalCodePage.load();
  // Other local code pages are taken as they are, without a look at the bytes. The setting is read
  // on each call, so a change of it holds from the next conversion on.
  return local == kUtf8 && !IsUtf8(text) ? kWestern : local;
}

std::string Convert(const std::string& text, uint32_t from, uint32_t to) {
  // With equal code pages the bytes pass through untouched; otherwise they go by way of UTF-16.
  if (from == to) return text;
  return WideToMultiByte(MultiByteToWide(text, from), to);
}

// LoadFile needs the mark after the text has been converted, because a UTF-16 file is held as
// UTF-8 whatever its declaration says.
enum class ByteOrderMark { kNone, kUtf8, kUtf16Le };

// On failure `note` holds the system's message and `text` is left alone; on success `note` says
// what was read. The text comes back without its byte order mark.
bool ReadFileText(const std::string& path, std::string& text, std::string& note, ByteOrderMark& mark) {
  mark = ByteOrderMark::kNone;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(NativePath(path).c_str(), "rb"), std::fclose);
  if (file == nullptr) {
    note = std::strerror(errno);
    return false;
  }
  // A folder opens like a file here; it has no text to read.
  struct stat info {};
  // Asks the opened file rather than the path, so the answer concerns the very file that is read.
  // Pipes and devices are refused along with folders.
  if (::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
    note = std::strerror(EISDIR);
    return false;
  }
  std::string bytes;
  // The size only reserves memory. The loop reads until nothing more comes, so a file that has
  // grown meanwhile is read in full.
  if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, got);
  // fread returns 0 both at the end and on an error; only ferror tells a complete text from a
  // broken-off one.
  if (std::ferror(file.get()) != 0) {
    note = std::strerror(errno);
    return false;
  }
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    mark = ByteOrderMark::kUtf16Le;
    std::u16string units;
    units.reserve((bytes.size() - 2) / 2);
    // Takes the low byte first: 41 00 becomes 0x0041. An odd last byte has no partner and is
    // dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    // Going through c_str() ends the text at the first zero unit, while the count in the note
    // covers all units read.
    text = WideToMultiByte(std::u16string_view(units.c_str()), CodePage::kUtf8);
    note =
        "UTF-16LE BOM + " + std::to_string(units.size()) + " wide chars to " + std::to_string(text.size()) + " bytes";
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    mark = ByteOrderMark::kUtf8;
    text = bytes.substr(3);
    note = "UTF-8 BOM + " + std::to_string(text.size()) + " bytes";
  } else {
    // `bytes` is moved from here, so the note must take its size from `text`.
    text = std::move(bytes);
    note = std::to_string(text.size()) + " bytes";
  }
  return true;
}

std::string_view Inner(std::string_view node, std::string_view open, std::string_view close) {
  // Each end is removed only if it is there, so an unterminated comment loses just its "<!--". The
  // opening goes first, and the two cannot claim the same bytes: "<!-->" leaves ">".
  if (node.starts_with(open)) node.remove_prefix(open.size());
  if (node.ends_with(close)) node.remove_suffix(close.size());
  return node;
}

// The text of a non-element node without its markup.
std::string NodeInnerText(XmlNodeKind kind, std::string_view node) {
  switch (kind) {
    case XmlNodeKind::kText:
    case XmlNodeKind::kWhitespace:
      return UnescapeXmlText(node);
    case XmlNodeKind::kCData:
      // Stripped in two steps, first "<![" and "]]>", then "CDATA[". References are replaced in
      // text nodes only; in the kinds from here on they stand for themselves.
      return std::string(Inner(Inner(node, "<![", kCDataClose), "CDATA[", ""));
    case XmlNodeKind::kProcessingInstruction:
      return std::string(Inner(node, "<?", "?>"));
    case XmlNodeKind::kComment:
      return std::string(Inner(node, "<!--", "-->"));
    case XmlNodeKind::kStrayEndTag:
      return std::string(Inner(node, "</", ">"));
    default:
      return std::string(node);
  }
}

std::string_view SecondWord(std::string_view declaration) {
  const auto is_end = [](char c) { return IsXmlBlank(c) || c == '[' || c == '>'; };
  // Starts behind "<!": for "<!DOCTYPE note [" it passes "DOCTYPE" and the blank and returns
  // "note". The declaration must have at least two bytes, since substr throws for a start beyond
  // the end.
  size_t i = 2;
  while (i < declaration.size() && !is_end(declaration[i])) ++i;
  while (i < declaration.size() && IsXmlBlank(declaration[i])) ++i;
  const size_t begin = i;
  while (i < declaration.size() && !is_end(declaration[i])) ++i;
  return declaration.substr(begin, i - begin);
}

}  // namespace

bool ReadXmlFileText(const std::string& path, std::string& text, std::string& note) {
  ByteOrderMark mark = ByteOrderMark::kNone;
  return ReadFileText(path, text, note, mark);
}

int32_t Utf16ToUtf8(const char16_t* units, char* buffer, int32_t buffer_size) {
  if (units == nullptr) return 0;
  // `units` must end with a zero unit, as the view measures its own length.
  const std::string bytes = WideToMultiByte(std::u16string_view(units), CodePage::kUtf8);
  if (buffer != nullptr && buffer_size > 0) {
    std::memcpy(buffer, bytes.data(), std::min(bytes.size(), static_cast<size_t>(buffer_size)));
  }
  // Returns the size needed, not the size copied, so a call with a null buffer asks for the size.
  // No terminator is written or counted, and a short buffer can cut a character: "é" needs 2
  // bytes, and a buffer of 1 gets only the first.
  return static_cast<int32_t>(bytes.size());
}

CStringEx GetDeclaredEncoding(std::string_view text) {
  // Only an instruction at the very first '<' of the text can declare the encoding.
  const size_t open = text.find('<');
  if (open == std::string_view::npos || open + 1 >= text.size() || text[open + 1] != '?') return {};
  const size_t close = text.find("?>", open);
  if (close == std::string_view::npos) return {};
  CXmlDocument declaration;
  // Must be SetDoc and not SetDocument, which would come back here through DeclaresOrHoldsUtf8
  // without end. The result is ignored because a declaration alone has no top-level element and so
  // is not well-formed.
  declaration.SetDoc(std::string(text.substr(open, close + 2 - open)).c_str());
  if (declaration.FindNode(0) != XmlNodeKind::kProcessingInstruction) return {};
  return declaration.GetAttributeUtf8("encoding");
}

namespace {

// A text that declares no encoding is UTF-8 by XML's rules; it is read so when
// its bytes are UTF-8 beyond ASCII. Any other keeps the local code page, so
// that older files written in 1252 read as before.
bool DeclaresOrHoldsUtf8(std::string_view text) {
  const CStringEx declared = GetDeclaredEncoding(text);
  // A declaration decides alone: one that names another encoding gives false even where the bytes
  // would pass as UTF-8.
  if (!declared.empty()) return EqualsNoCase(declared, "UTF-8");
  return !IsAscii(text) && IsWellFormedUtf8(text);
}

}  // namespace

bool CXmlDocument::SetDocument(const char* text) {
  // Cleared first, so that a text that fails to parse does not keep the flag of the one before.
  utf8_ = false;
  if (!SetDoc(text)) return false;
  utf8_ = DeclaresOrHoldsUtf8(text_);
  return true;
}

bool CXmlDocument::LoadFile(const std::string& path) {
  utf8_ = false;
  std::string text;
  std::string note;
  ByteOrderMark mark = ByteOrderMark::kNone;
  // If the file cannot be read, the former text and index stay; only the flag and the result text
  // change.
  if (!ReadFileText(path, text, note, mark)) {
    result_text_ = std::move(note);
    return false;
  }
  text_ = std::move(text);
  result_text_ = std::move(note);
  if (!ParseDocument()) return false;
  // Text from a UTF-16 file is already UTF-8 here, but its declaration may still say "UTF-16",
  // which would count as not UTF-8. The mark therefore goes first.
  utf8_ = mark == ByteOrderMark::kUtf16Le || DeclaresOrHoldsUtf8(text_);
  return true;
}

// The code page of a stored value. Bytes that are not UTF-8 where UTF-8 is
// expected can only be ANSI text; they are read as 1252 so that nothing is lost.
uint32_t CXmlDocument::StoredCodePageOf(const std::string& value) const {
  // Decided for each value by itself, so a single ANSI value in a UTF-8 document is converted
  // without affecting its neighbours.
  if (utf8_) return IsUtf8(value) ? kUtf8 : kWestern;
  return LocalCodePageOf(value);
}

std::string CXmlDocument::ToLocal(std::string value) const {
  if (value.empty()) return value;
  return Convert(value, StoredCodePageOf(value), XmlLocalCodePage.load());
}

std::string CXmlDocument::ToUtf8(std::string value) const {
  // In a UTF-8 document a UTF-8 value has equal code pages on both sides, and Convert hands it
  // back unchanged.
  if (value.empty()) return value;
  return Convert(value, StoredCodePageOf(value), kUtf8);
}

std::string CXmlDocument::ToStored(const char* value) const {
  if (value == nullptr) return {};
  std::string text(value);
  // In a document that is not UTF-8 the caller's bytes are stored as they come. In a UTF-8 one,
  // "caf" followed by E9 is stored with C3 A9 in its place, while bytes that already are UTF-8 are
  // not converted a second time.
  if (!utf8_ || IsUtf8(text)) return text;
  return Convert(text, LocalCodePageOf(text), kUtf8);
}

CStringEx CXmlDocument::GetNodeName() const {
  const XmlNodeKind kind = node_kind();
  if (kind == XmlNodeKind::kNone || kind == XmlNodeKind::kElement) return CStringEx(TagName(element()));
  const std::string_view node =
      std::string_view(text_).substr(static_cast<size_t>(node_offset()), static_cast<size_t>(node_length()));
  // The node's bytes are scanned as a text of their own, so the scan starts at 0 and not at the
  // node's offset.
  size_t from = 0;
  switch (kind) {
    case XmlNodeKind::kText:
    case XmlNodeKind::kWhitespace:
      return CStringEx("#text");
    case XmlNodeKind::kCData:
      return CStringEx("#cdata-section");
    case XmlNodeKind::kComment:
      return CStringEx("#comment");
    case XmlNodeKind::kProcessingInstruction:
    case XmlNodeKind::kStrayEndTag:
      return CStringEx(ScanXmlNode(node, from).name);
    case XmlNodeKind::kDeclaration:
      return CStringEx(SecondWord(node));
    default:
      return {};
  }
}

bool CXmlDocument::ReadAttribute(const char* name, std::string& value) const {
  size_t after_name = 0;
  size_t end = 0;
  Attribute attribute;
  size_t last = 0;
  // Passing true admits processing instructions, so that "version" can be read while the cursor
  // stands on "<?xml ...?>".
  if (name == nullptr || !AttributeRange(true, after_name, end) ||
      !FindAttribute(after_name, end, name, attribute, last)) {
    return false;
  }
  // The value is unescaped but still in the stored code page; the callers convert it. `value` is
  // written on success only, and an attribute that is present but empty also returns true.
  value = UnescapeXmlText(
      std::string_view(text_).substr(attribute.value_begin, attribute.value_end - attribute.value_begin));
  return true;
}

CStringEx CXmlDocument::GetAttribute(const char* name) const {
  std::string value;
  // An absent attribute and an empty one look the same to the caller.
  if (!ReadAttribute(name, value)) return {};
  return CStringEx(ToLocal(std::move(value)));
}

CStringEx CXmlDocument::GetAttributeUtf8(const char* name) const {
  std::string value;
  if (!ReadAttribute(name, value)) return {};
  return CStringEx(ToUtf8(std::move(value)));
}

// The leading decimal integer, as atol reads it, limited to 32 bits.
int32_t CXmlDocument::GetAttributeInt(const char* name) const {
  std::string value;
  if (!ReadAttribute(name, value)) return 0;
  size_t i = 0;
  while (i < value.size() && (IsXmlBlank(value[i]) || value[i] == '\v' || value[i] == '\f')) ++i;
  bool negative = false;
  // Takes at most one sign, so "--5" gives 0.
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  int64_t number = 0;
  // One more than the largest int32_t, because the magnitude of the smallest, 2147483648, must
  // still be reachable.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    // Limiting after each digit keeps the product far below the range of int64_t, however long the
    // number is. "99999999999" stays at 2147483648 and is clamped to 2147483647 below, while
    // "-2147483648" comes out exact.
    number = std::min(number * 10 + (value[i] - '0'), kLimit);
  }
  if (negative) number = -number;
  return static_cast<int32_t>(
      std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool CXmlDocument::SetAttribute(const char* name, const char* value) {
  const XmlNodeKind kind = node_kind();
  // Stricter than reading: attributes of processing instructions cannot be set.
  if (name == nullptr || element() == 0 || (kind != XmlNodeKind::kNone && kind != XmlNodeKind::kElement)) {
    return false;
  }
  const std::string quoted = QuotedAttribute(value);
  size_t after_name = 0;
  size_t end = 0;
  // Cannot fail here, since the test above made sure of an element and ruled out other nodes.
  AttributeRange(false, after_name, end);
  Attribute attribute;
  size_t last = 0;
  size_t offset = 0;
  size_t old_length = 0;
  std::string insert;
  if (!FindAttribute(after_name, end, name, attribute, last)) {
    // Behind the last token means before any '/': <a x="1"/> becomes <a x="1" y="2"/>. The name is
    // written as given.
    offset = last;
    insert = " " + std::string(name) + "=" + quoted;
  } else if (!attribute.has_value) {
    // <a checked> becomes <a checked="v">; the name is kept and only the value is added.
    offset = attribute.name_end;
    insert = "=" + quoted;
  } else {
    // Steps back over the opening quote, so that the old quotes go with the old value and the new
    // one is always in double quotes. For x='1' the replaced part is 3 bytes.
    offset = attribute.value_begin - (attribute.quoted ? 1 : 0);
    // A value without its closing quote runs to the end of the tag, and then there is no such byte
    // to replace.
    const bool closed = attribute.quoted && text_[attribute.value_end] == text_[attribute.value_begin - 1];
    old_length = attribute.value_end + (closed ? 1 : 0) - offset;
    insert = quoted;
  }
  const size_t before = text_.size();
  if (!Splice(offset, old_length, insert, element())) return false;
  // Splice has changed the element's whole length, but it cannot know that the change lies inside
  // the start tag. When the text shrinks, the unsigned difference wraps, and the cast turns it
  // into the right negative number.
  MutableElement(element()).start_tag_length += static_cast<int32_t>(text_.size() - before);
  return true;
}

std::string CXmlDocument::QuotedAttribute(const char* value) const {
  // Converts before escaping, so the escaping works on the bytes that are stored. References in
  // the value are not kept; there is no option for it as there is for data.
  return "\"" + EscapeXmlText(ToStored(value), true, false) + "\"";
}

bool CXmlDocument::SetAttribute(const char* name, int32_t value) {
  return SetAttribute(name, std::to_string(value).c_str());
}

std::string CXmlDocument::RawData() const {
  const XmlNodeKind kind = node_kind();
  if (kind != XmlNodeKind::kNone && kind != XmlNodeKind::kElement) {
    return NodeInnerText(
        kind, std::string_view(text_).substr(static_cast<size_t>(node_offset()), static_cast<size_t>(node_length())));
  }
  if (element() == 0) return {};
  const XmlElement& element = Element(this->element());
  // An element with child elements has no data of its own here, even if text stands between them.
  if (element.first_child != 0) return {};
  const auto begin = static_cast<size_t>(element.start + element.start_tag_length);
  const auto end = static_cast<size_t>(element.start + element.length - element.end_tag_length);
  const std::string_view content = std::string_view(text_).substr(begin, end > begin ? end - begin : 0);
  // Without a '<' the content is one run of text and needs no scan.
  if (content.find('<') == std::string_view::npos) return UnescapeXmlText(content);
  std::string data;
  // Joins text and CDATA sections and leaves out what stands between them: a<!--x-->b gives "ab".
  for (size_t next = 0;;) {
    const XmlNode node = ScanXmlNode(content, next);
    if (node.type == XmlTokenType::kEndOfText) break;
    const std::string_view bytes = content.substr(static_cast<size_t>(node.offset), static_cast<size_t>(node.length));
    if (node.type == XmlTokenType::kText) data += UnescapeXmlText(bytes);
    if (node.type == XmlTokenType::kCData) data += NodeInnerText(XmlNodeKind::kCData, bytes);
  }
  return data;
}

CStringEx CXmlDocument::GetData() const { return CStringEx(ToLocal(RawData())); }

CStringEx CXmlDocument::GetDataUtf8() const { return CStringEx(ToUtf8(RawData())); }

std::string CXmlDocument::ElementMarkupUtf8(int32_t index) const {
  // Record 0 stands for no element and has no markup.
  if (index <= 0 || index >= element_count()) return {};
  const XmlElement& element = Element(index);
  // The markup is converted as one value, so its code page is decided for the whole piece.
  // References in it stay escaped.
  return ToUtf8(text_.substr(static_cast<size_t>(element.start), static_cast<size_t>(element.length)));
}

// The first child of an element without children: an empty element gets a
// start tag, the new line and an end tag; a start tag alone gets its end tag.
bool CXmlDocument::AddToEmpty(int32_t parent, std::string_view markup, int32_t& start) {
  // A copy, because the old flags and lengths are still needed after Splice. The name is copied
  // too, as TagName gives a view into the text that Splice changes.
  const XmlElement element = Element(parent);
  const std::string name(TagName(parent));
  const auto tag_end = static_cast<size_t>(element.start + element.start_tag_length);
  std::string insert;
  size_t offset = 0;
  size_t old_length = 0;
  if ((element.flags & kEmptyTag) != 0) {
    // Replaces the '/' alone and reuses the old '>' for the end tag: "<a/>" with "<b/>" becomes
    // "<a>", line end, "<b/>", line end, "</a>". The offset is 2, so the child starts at 2 + 1 + 2
    // = 5.
    offset = tag_end - 2;
    old_length = 1;
    insert = ">" + std::string(kLineEnd) + std::string(markup) + std::string(kLineEnd) + "</" + name;
    start = static_cast<int32_t>(offset + 1 + kLineEnd.size());
  } else if ((element.flags & kNoEndTag) != 0) {
    offset = tag_end;
    insert = std::string(kLineEnd) + std::string(markup) + std::string(kLineEnd) + "</" + name + ">";
    start = static_cast<int32_t>(offset + kLineEnd.size());
  } else if (element.start_tag_length + element.end_tag_length == element.length) {
    offset = tag_end;
    insert = std::string(kLineEnd) + std::string(markup) + std::string(kLineEnd);
    start = static_cast<int32_t>(offset + kLineEnd.size());
  } else {
    // The element holds text or other nodes but no elements. The child goes behind them, right
    // before the end tag.
    offset = static_cast<size_t>(element.start + element.length - element.end_tag_length);
    insert = std::string(markup) + std::string(kLineEnd);
    start = static_cast<int32_t>(offset);
  }
  if (!Splice(offset, old_length, insert, parent)) return false;
  // True for both forms, since "<a/>" carries kNoEndTag as well as kEmptyTag. The start tag of
  // "<a/>" has lost its '/', and the new end tag is the name plus the three bytes of "</" and ">".
  if ((element.flags & kNoEndTag) != 0) {
    XmlElement& changed = MutableElement(parent);
    if ((element.flags & kEmptyTag) != 0) changed.start_tag_length -= 1;
    changed.end_tag_length = static_cast<int32_t>(name.size() + 3);
    changed.flags &= ~(kNoEndTag | kEmptyTag);
  }
  return true;
}

bool CXmlDocument::AddChildElement(const char* name, const char* value, uint32_t options) {
  const bool has_value = value != nullptr && *value != '\0';
  // A start tag alone has no end tag that could close a value, so the two exclude each other.
  if (element() == 0 || name == nullptr || ((options & kXmlStartTagOnly) != 0 && has_value)) return false;
  std::string markup = "<" + std::string(name);
  uint32_t flags = 0;
  int32_t end_tag_length = 0;
  if (!has_value) {
    markup += (options & kXmlStartTagOnly) != 0 ? ">" : (options & kXmlBlankBeforeSlash) != 0 ? " />" : "/>";
    flags = (options & kXmlStartTagOnly) != 0 ? kNoEndTag : kNoEndTag | kEmptyTag;
  } else {
    markup += ">";
  }
  // Must be taken before the value and the end tag are appended.
  const auto start_tag_length = static_cast<int32_t>(markup.size());
  if (has_value) {
    const std::string stored = ToStored(value);
    markup += (options & kXmlCData) != 0 ? WrapCData(stored)
                                         : EscapeXmlText(stored, false, (options & kXmlKeepReferences) != 0);
    markup += "</" + std::string(name) + ">";
    end_tag_length = static_cast<int32_t>(std::string_view(name).size() + 3);
  }

  const int32_t parent = element();
  const int32_t first = Element(parent).first_child;
  const bool before = (options & kXmlInsertBefore) != 0;
  // At most one of `next` and `sibling` is set. Both are 0 only if the parent has no children, and
  // then AddToEmpty does the work.
  const int32_t next = before ? (child() != 0 ? child() : first) : 0;
  // Without a current child the new one goes behind the last, which the first child's
  // previous_sibling names.
  const int32_t sibling = before ? 0 : (child() != 0 ? child() : (first != 0 ? Element(first).previous_sibling : 0));
  int32_t start = 0;
  const std::string line = markup + std::string(kLineEnd);
  if (next != 0) {
    // The new element takes over the offset of `next`, which moves back with the splice.
    start = Element(next).start;
    if (!Splice(static_cast<size_t>(start), 0, line, parent)) return false;
  } else if (sibling != 0) {
    const XmlElement& after = Element(sibling);
    size_t offset = static_cast<size_t>(after.start) + static_cast<size_t>(after.length);
    size_t i = offset;
    while (i < text_.size() && IsXmlBlank(text_[i])) ++i;
    // Passes the line end that belongs to the sibling, so that in "<b/>", line end, "</a>" the new
    // element gets its own line. If text follows the blanks, the offset stays directly behind the
    // sibling.
    if (i == text_.size() || text_[i] == '<') offset = i;
    start = static_cast<int32_t>(offset);
    if (!Splice(offset, 0, line, parent)) return false;
  } else if (!AddToEmpty(parent, markup, start)) {
    return false;
  }

  // Created only after the splice succeeded, so a refused one leaves no record without text.
  const int32_t index = NewElement(start, static_cast<int32_t>(markup.size()), start_tag_length);
  MutableElement(index).end_tag_length = end_tag_length;
  MutableElement(index).flags = flags;
  if (next != 0) {
    // The previous_sibling of a first child names the last child, so LinkAfter would put the new
    // element at the end of the chain.
    if (next == Element(parent).first_child) {
      LinkFirst(index, parent);
    } else {
      LinkAfter(index, Element(next).previous_sibling);
    }
  } else if (sibling != 0) {
    LinkAfter(index, sibling);
  } else {
    LinkLast(index, parent);
  }
  // Called once the links are in place; it makes the stored sibling positions out of date, so that
  // the next path counts the new element.
  StructureChanged();
  // The new element becomes the current child, so repeated calls without kXmlInsertBefore keep the
  // order in which they are made.
  SetPos(this->parent(), parent, index);
  return true;
}

bool CXmlDocument::SetData(const char* value, uint32_t options) {
  const std::string stored = ToStored(value);
  const XmlNodeKind kind = node_kind();
  if (kind != XmlNodeKind::kNone && kind != XmlNodeKind::kElement) {
    std::string markup;
    switch (kind) {
      case XmlNodeKind::kText:
      case XmlNodeKind::kWhitespace:
        markup = EscapeXmlText(stored, false, (options & kXmlKeepReferences) != 0);
        break;
      case XmlNodeKind::kCData:
        // The node must remain one section, and "]]>" inside the value would end it early.
        if (stored.find(kCDataClose) != std::string::npos) return false;
        markup = std::string(kCDataOpen) + stored + std::string(kCDataClose);
        break;
      case XmlNodeKind::kProcessingInstruction:
        // The value includes the target name, just as RawData returns it, and is written without
        // escaping.
        markup = "<?" + stored + "?>";
        break;
      case XmlNodeKind::kComment:
        markup = "<!--" + stored + "-->";
        break;
      case XmlNodeKind::kDeclaration:
        markup = stored;
        break;
      default:
        return false;
    }
    // The node lies in the content of parent(), not in the current element, so the parent is the
    // anchor that grows.
    if (!Splice(static_cast<size_t>(node_offset()), static_cast<size_t>(node_length()), markup, parent())) {
      return false;
    }
    // The next FindNode starts at the node's offset plus this length; the old one would make it
    // start inside or beyond the new markup.
    SetNodeLength(static_cast<int32_t>(markup.size()));
    return true;
  }
  // Elements with children are refused, because replacing their content would leave index records
  // without text.
  if (element() == 0 || Element(element()).first_child != 0) return false;
  const std::string content = (options & kXmlCData) != 0
                                  ? WrapCData(stored)
                                  : EscapeXmlText(stored, false, (options & kXmlKeepReferences) != 0);
  const XmlElement element = Element(this->element());
  const std::string name(TagName(this->element()));
  const auto tag_end = static_cast<size_t>(element.start + element.start_tag_length);
  size_t offset = tag_end;
  size_t old_length = 0;
  std::string insert;
  if ((element.flags & kEmptyTag) != 0) {
    // The same replacement of '/' as in AddToEmpty, without line ends: "<a/>" with "x" becomes
    // "<a>x</a>".
    offset = tag_end - 2;
    old_length = 1;
    insert = ">" + content + "</" + name;
  } else if ((element.flags & kNoEndTag) != 0) {
    insert = content + "</" + name + ">";
  } else {
    // All content between the tags goes, comments and CDATA included. A null value empties the
    // element but keeps both tags.
    old_length = static_cast<size_t>(element.length - element.start_tag_length - element.end_tag_length);
    insert = content;
  }
  if (!Splice(offset, old_length, insert, this->element())) return false;
  // Now that an end tag exists, the record must say so, or the next edit would add a second one.
  if ((element.flags & kNoEndTag) != 0) {
    XmlElement& changed = MutableElement(this->element());
    if ((element.flags & kEmptyTag) != 0) changed.start_tag_length -= 1;
    changed.end_tag_length = static_cast<int32_t>(name.size() + 3);
    changed.flags &= ~(kNoEndTag | kEmptyTag);
  }
  return true;
}

}  // namespace vexo
