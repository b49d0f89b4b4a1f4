/*
 * Turns plain text into XML text and back. Escaping and unescaping each make one pass from left to
 * right and do not look again at what they have written, so text escaped without kept references
 * comes back unchanged from unescaping, even when it spells out an entity itself. The numeric
 * references written in attribute mode are read back by the general numeric decoder. CDATA
 * wrapping stands apart: its content is not escaped, only cut where the end marker occurs.
 */
#include "foundation/xml_escape.h"

#include <array>
#include <cstdint>

#include "platform/os/code_page.h"

namespace vexo {
namespace {

struct Entity {
  std::string_view name;  // with '&' and ';'
  char character;
};

// The order is free: each name ends in ';', so none is the beginning of another and at most one
// can match.
constexpr std::array<Entity, 5> kEntities = {{
    {"&lt;", '<'},
    {"&amp;", '&'},
    {"&gt;", '>'},
    {"&apos;", '\''},
    {"&quot;", '"'},
}};

// The largest code point, 1114111, has seven decimal digits. Seven hex digits make at most
// 0xFFFFFFF, so the sum in ReadNumericReference cannot overflow its 32 bits.
constexpr size_t kMaxReferenceDigits = 7;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the reference that begins at `text[0]` ('&'), or 0.
size_t ReferenceLength(std::string_view text) {
  // Only the shape is tested, not whether the name is known: "&nbsp;" gives 6. "&lt" gives 0
  // because the text ends before a semicolon, and "& b;" gives 0 at the blank.
  if (text.size() < 3) return 0;
  const char first = text[1];
  if (!IsAsciiLetter(first) && first != '#' && first != '_' && first != ':') return 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';') return i + 1;
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '_' && c != ':' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// A numeric reference at `text[0]`: its code point and its length, or false.
bool ReadNumericReference(std::string_view text, char32_t& code_point, size_t& length) {
  if (text.size() < 3 || text[1] != '#') return false;
  const bool hex = text[2] == 'x';
  const size_t digits = hex ? 3 : 2;
  // The extra one leaves room for the semicolon: in "&#1114111;" the digits start at 2 and the
  // semicolon stands at 9, the last place searched. With eight digits, leading zeros included,
  // none is found and the reference is refused.
  const size_t reach = std::min(text.size(), digits + kMaxReferenceDigits + 1);
  size_t semicolon = digits;
  while (semicolon < reach && text[semicolon] != ';') ++semicolon;
  if (semicolon >= reach) return false;
  uint32_t value = 0;
  for (size_t i = digits; i < semicolon; ++i) {
    const int digit = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
  }
  if (value == 0 || value > kLastCodePoint) return false;
  code_point = value;
  length = semicolon + 1;
  return true;
}

// Encoded surrogates are written as their three bytes; every other code
// point goes through the shared UTF-8 writer.
void AppendReference(std::string& out, char32_t code_point) {
  // For example, 0xD83D becomes the bytes ED A0 BD.
  if (code_point >= 0xD800 && code_point <= 0xDFFF) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    return;
  }
  AppendUtf8(out, code_point);
}

}  // namespace

std::string EscapeXmlText(std::string_view text, bool attribute_mode, bool keep_references) {
  std::string out;
  out.reserve(text.size() + text.size() / 10 + 7);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&': {
        const size_t reference = keep_references ? ReferenceLength(text.substr(i)) : 0;
        if (reference == 0) {
          out += "&amp;";
        } else {
          out.append(text.substr(i, reference));
          // The loop's own step adds the last one, so the next character read is the one behind
          // the semicolon.
          i += reference - 1;
        }
        break;
      }
      case '\'':
        out += attribute_mode ? "&apos;" : "'";
        break;
      case '"':
        out += attribute_mode ? "&quot;" : "\"";
        break;
      // A reader turns these into blanks inside an attribute unless they
      // come as references.
      case '\t':
        out += attribute_mode ? "&#9;" : "\t";
        break;
      case '\n':
        out += attribute_mode ? "&#10;" : "\n";
        break;
      case '\r':
        out += attribute_mode ? "&#13;" : "\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeXmlText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Input before this position is finished, and the search goes on from here. Decoded characters
  // are therefore not decoded twice: "&amp;lt;" gives "&lt;", not "<".
  size_t copied = 0;
  for (size_t amp = bytes.find('&'); amp != std::string_view::npos; amp = bytes.find('&', copied)) {
    out.append(bytes.substr(copied, amp - copied));
    const std::string_view rest = bytes.substr(amp);
    copied = amp + 1;
    bool replaced = false;
    for (const Entity& entity : kEntities) {
      if (rest.starts_with(entity.name)) {
        out.push_back(entity.character);
        copied = amp + entity.name.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    char32_t code_point = 0;
    size_t length = 0;
    if (ReadNumericReference(rest, code_point, length)) {
      AppendReference(out, code_point);
      copied = amp + length;
    } else {
      // Only the '&' is used up, so a reference right behind it is still found: "&&lt;" gives
      // "&<".
      out.push_back('&');
    }
  }
  out.append(bytes.substr(copied));
  return out;
}

std::string WrapCData(std::string_view text) {
  std::string out = "<![CDATA[";
  size_t copied = 0;
  for (size_t end = text.find("]]>"); end != std::string_view::npos; end = text.find("]]>", copied)) {
    out.append(text.substr(copied, end - copied));
    // The two brackets end one section and the '>' begins the next: "a]]>b" is stored as "a]]" and
    // ">b", which read one after the other give the text again.
    out += "]]]]><![CDATA[>";
    copied = end + 3;
  }
  out.append(text.substr(copied));
  out += "]]>";
  return out;
}

}  // namespace vexo
