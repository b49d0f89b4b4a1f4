/*
 * Cuts an XML text into one node per call, so a caller drives the parse by passing the same
 * position back until it gets an end-of-text node. ScanXmlNode looks at the first byte: '<' goes
 * to Markup, which picks the closing rule from the next byte, and other bytes go to Text. The text
 * is not copied; node names are views into it, so it must outlive the nodes. Bad markup comes back
 * as an error node with a length, which lets the next call carry on behind it.
 */
#include "foundation/xml_scanner.h"

#include <cstring>

namespace vexo {
namespace {

// Holds nothing but the view of the text, and its methods are const. The position lives with the
// caller, which lets Doctype call Markup again on inner markup without disturbing the outer scan.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Past the end this gives zero, the same as a real zero byte, so lookahead such as start + 3
  // needs no bounds check and both ends of text take one path.
  [[nodiscard]] char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  // Where the text ends when read from `from`: its first zero byte or its size.
  [[nodiscard]] size_t TextEnd(size_t from) const {
    if (from >= text_.size()) return text_.size();
    const void* zero = std::memchr(text_.data() + from, '\0', text_.size() - from);
    return zero == nullptr ? text_.size() : static_cast<size_t>(static_cast<const char*>(zero) - text_.data());
  }

  // The position of `pattern` at or after `from` before the text ends, or npos.
  [[nodiscard]] size_t Find(size_t from, std::string_view pattern) const {
    const size_t found = text_.find(pattern, from);
    if (found == std::string_view::npos) return found;
    // A match behind a zero byte lies outside the text. In "<!--a", a zero byte, then "-->", the
    // search from 4 matches at 6, but the zero at 5 makes the comment unterminated.
    const bool zero_before = std::memchr(text_.data() + from, '\0', found - from) != nullptr;
    return zero_before ? std::string_view::npos : found;
  }

  // The first '>' at or after `from` that no quoted run holds, or npos.
  [[nodiscard]] size_t FindTagEnd(size_t from) const {
    char quote = '\0';
    for (size_t i = from; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '\0') return std::string_view::npos;
      if (quote != '\0') {
        if (c == quote) quote = '\0';
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return std::string_view::npos;
  }

  [[nodiscard]] size_t NameEnd(size_t from) const {
    size_t i = from;
    while (i < text_.size() && !IsXmlNameEnd(text_[i])) ++i;
    return i;
  }

  XmlNode Text(size_t start) const {
    XmlNode node;
    node.offset = static_cast<int32_t>(start);
    const char* base = text_.data();
    const void* open = std::memchr(base + start, '<', text_.size() - start);
    size_t end = open == nullptr ? text_.size() : static_cast<size_t>(static_cast<const char*>(open) - base);
    // Searched only up to the '<' already found, so the nearer of the two ends the run.
    const void* zero = std::memchr(base + start, '\0', end - start);
    if (zero != nullptr) end = static_cast<size_t>(static_cast<const char*>(zero) - base);
    size_t i = start;
    while (i < end && IsXmlBlank(base[i])) ++i;
    node.type = i == end ? XmlTokenType::kWhitespace : XmlTokenType::kText;
    node.length = static_cast<int32_t>(end - start);
    return node;
  }

  // Markup at `start` (a '<'). Inside a DOCTYPE (`nested`) another DOCTYPE is
  // read as a plain declaration, so nesting never recurses.
  XmlNode Markup(size_t start, bool nested, bool& unterminated) const {
    XmlNode node;
    node.offset = static_cast<int32_t>(start);
    unterminated = false;
    const char kind = At(start + 1);
    switch (kind) {
      case '\0':
        return Error(start, start + 1, "tag", unterminated);
      case '/':
        node.name = Name(start + 2);
        return Close(node, Find(start + 2, ">"), 1, XmlTokenType::kEndTag, "Element end tag", unterminated);
      case '?':
        node.name = Name(start + 2);
        return Close(node, Find(start + 2, "?>"), 2, XmlTokenType::kProcessingInstruction, "Processing instruction",
                     unterminated);
      case '!':
        return Bang(node, start, nested, unterminated);
      default:
        break;
    }
    const auto byte = static_cast<unsigned char>(kind);
    // The byte is compared unsigned because char may be signed; every byte of a multi-byte UTF-8
    // character is then above 0x60 and accepted.
    const bool name_start = (kind >= 'A' && kind <= 'Z') || kind == '_' || kind == ':' || byte > 0x60;
    if (!name_start) return Error(start, start + 1, "tag name character", unterminated);
    node.name = Name(start + 1);
    const size_t end = FindTagEnd(start + 1);
    node = Close(node, end, 1, XmlTokenType::kStartTag, "Element tag", unterminated);
    // The type is tested first because an unterminated tag has npos in `end`, which must not be
    // used as an index.
    if (node.type == XmlTokenType::kStartTag && end >= start + 2 && text_[end - 1] == '/') {
      const size_t slash = end - 1;
      const char before = text_[slash - 1];
      // A '/' before '>' closes the element only when it follows the name, a blank or a closing
      // quote. In "<a/>" the slash at 2 equals 0 + 1 + 1, so the element is empty; in "<a b=c/>"
      // it belongs to the unquoted value and the tag stays open.
      node.empty = slash == start + 1 + node.name.size() || IsXmlBlank(before) || before == '"' || before == '\'';
    }
    return node;
  }

 private:
  [[nodiscard]] std::string_view Name(size_t from) const {
    const size_t from_clamped = std::min(from, text_.size());
    return text_.substr(from_clamped, NameEnd(from_clamped) - from_clamped);
  }

  // Completes `node` at `close` (the position of its closing pattern, whose
  // length is `tail`), or makes it an unterminated node of `kind`.
  XmlNode Close(XmlNode node, size_t close, size_t tail, XmlTokenType type, const char* kind,
                bool& unterminated) const {
    const auto start = static_cast<size_t>(node.offset);
    // The node is replaced, not completed, so a name read beforehand is dropped.
    if (close == std::string_view::npos) return Unterminated(start, kind, unterminated);
    node.type = type;
    node.length = static_cast<int32_t>(close + tail - start);
    return node;
  }

  XmlNode Unterminated(size_t start, const char* kind, bool& unterminated) const {
    XmlNode node;
    node.type = XmlTokenType::kError;
    node.offset = static_cast<int32_t>(start);
    // Reaches to the end of the text, so the following scan reports end of text.
    node.length = static_cast<int32_t>(TextEnd(start) - start);
    node.message = std::string(kind) + " at offset " + std::to_string(start) + " unterminated";
    unterminated = true;
    return node;
  }

  // Markup that starts wrongly at `bad` reaches up to the next '>' (included)
  // or the next '<' (excluded); when the text ends first it is unterminated.
  XmlNode Error(size_t start, size_t bad, const char* kind, bool& unterminated) const {
    // `bad` is at most the text size, since callers have seen a nonzero byte just before it; the
    // equality test below relies on that. For "<<a>" the loop stops at once at 1, giving an error
    // of length 1, and the next scan reads "<a>" normally.
    size_t i = bad;
    while (i < text_.size() && text_[i] != '>' && text_[i] != '<' && text_[i] != '\0') ++i;
    if (i == text_.size() || text_[i] == '\0') return Unterminated(start, "tag", unterminated);
    XmlNode node;
    node.type = XmlTokenType::kError;
    node.offset = static_cast<int32_t>(start);
    node.length = static_cast<int32_t>((text_[i] == '>' ? i + 1 : i) - start);
    node.message = std::string("Incorrect ") + kind + " at offset " + std::to_string(start);
    return node;
  }

  XmlNode Bang(XmlNode node, size_t start, bool nested, bool& unterminated) const {
    switch (At(start + 2)) {
      case '-':
        if (At(start + 3) != '-') return Error(start, start + 3, "comment tag", unterminated);
        // Searching from start + 4 keeps the opening dashes out of the closing pattern: "<!-->" is
        // not complete, while "<!---->" closes at 4 with length 7.
        return Close(node, Find(start + 4, "-->"), 3, XmlTokenType::kComment, "Comment", unterminated);
      case '[':
        if (At(start + 3) != 'C') return Error(start, start + 3, "tag", unterminated);
        return Close(node, Find(start + 3, "]]>"), 3, XmlTokenType::kCData, "CDATA Section", unterminated);
      case 'D':
        if (!nested) return Doctype(node, start, unterminated);
        [[fallthrough]];
      case 'E':
      case 'A':
      case 'N':
        // Quotes are respected here, so the '>' in <!ENTITY b "x>y"> does not end the declaration.
        return Close(node, FindTagEnd(start + 2), 1, XmlTokenType::kDeclaration, "Doctype", unterminated);
      default:
        return Error(start, start + 2, "! tag", unterminated);
    }
  }

  // A DOCTYPE ends at the first '>' outside the markup that it holds.
  XmlNode Doctype(XmlNode node, size_t start, bool& unterminated) const {
    size_t i = start + 2;
    for (;;) {
      const char c = At(i);
      if (c == '\0') return Unterminated(start, "Doctype", unterminated);
      if (c == '>') break;
      if (c != '<') {
        ++i;
        continue;
      }
      bool inner_unterminated = false;
      XmlNode inner = Markup(i, true, inner_unterminated);
      if (inner_unterminated) return Unterminated(start, "Doctype", unterminated);
      if (inner.type == XmlTokenType::kError) {
        inner.offset = static_cast<int32_t>(start);
        // The error is widened to begin at the DOCTYPE but still ends where the inner one does. In
        // "<!D <3>" the inner error at 4 has length 3, so the result has length 7, while its
        // message keeps offset 4.
        inner.length = static_cast<int32_t>(i + static_cast<size_t>(inner.length) - start);
        return inner;
      }
      // Skips the inner markup whole, hiding any '>' in it. In "<!DOCTYPE a [<!--x>y-->]>" the
      // comment at 13 has length 10, so reading resumes at 23 and the DOCTYPE ends at 24.
      i += static_cast<size_t>(inner.length);
    }
    node.type = XmlTokenType::kDeclaration;
    node.length = static_cast<int32_t>(i + 1 - start);
    return node;
  }

  std::string_view text_;
};

}  // namespace

XmlNode ScanXmlNode(std::string_view text, size_t& next) {
  const Scanner scanner(text);
  XmlNode node;
  node.offset = static_cast<int32_t>(next);
  const char first = scanner.At(next);
  // At the end `next` stays put, so further calls give the same end-of-text node.
  if (first == '\0') return node;
  bool unterminated = false;
  node = first == '<' ? scanner.Markup(next, false, unterminated) : scanner.Text(next);
  // Nodes returned here are at least one byte long, error nodes included, so a loop over the text
  // comes to an end.
  next += static_cast<size_t>(node.length);
  return node;
}

}  // namespace vexo
