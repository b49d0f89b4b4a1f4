#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// What the scanner finds at one offset of a document text.
enum class XmlTokenType : int32_t {
  kEndTag = 0,
  kStartTag = 1,
  kText = 2,
  kWhitespace = 4,  // text of blanks, tabs, CR and LF only
  kCData = 8,
  kProcessingInstruction = 16,  // the XML declaration included
  kComment = 32,
  kDeclaration = 64,  // DOCTYPE or markup declaration
  kError = -1,
  kEndOfText = -2,
};

struct XmlNode {
  XmlTokenType type = XmlTokenType::kEndOfText;
  int32_t offset = 0;  // first byte: the '<' of markup, the first byte of text
  int32_t length = 0;
  bool empty = false;     // a start tag written "<name/>"
  std::string_view name;  // start tags and processing instructions: after '<' or "<?"; end tags: after "</"
  std::string message;    // for kError
};

// Scans the node that begins at `next` and moves `next` past it. The text ends
// at its size or at its first zero byte, whichever comes first. The scanner is
// lenient: markup that starts wrongly becomes an error node that reaches up to
// the next '>' (included) or the next '<' (excluded), so that a parse can go on.
[[nodiscard]] XmlNode ScanXmlNode(std::string_view text, size_t& next);

// True for the bytes that end a tag name.
[[nodiscard]] inline bool IsXmlNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>' || c == '\0';
}

[[nodiscard]] inline bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace vexo
