#include "vexo_host/command_line.h"

#include <cstdint>
#include <string_view>

namespace vexo::host {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& text, uint32_t code) {
  if (code < 0x80) {
    text.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (code >> 6)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (code >> 12)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (code >> 18)));
    text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Up to `most` hex digits from `at`; the count read is left in `used`.
uint32_t ReadHex(const std::string& line, size_t at, size_t most, size_t& used) {
  uint32_t value = 0;
  used = 0;
  while (used < most && at + used < line.size()) {
    const int digit = HexDigit(line[at + used]);
    if (digit < 0) break;
    value = value * 16 + static_cast<uint32_t>(digit);
    ++used;
  }
  return value;
}

// The escape at line[at] (just behind a backslash) inside $'...': appends
// what it stands for and returns the number of characters it took. An
// escape that names no character stands for itself, backslash included.
size_t TakeEscape(const std::string& line, size_t at, std::string& word) {
  if (at >= line.size()) {
    word.push_back('\\');
    return 0;
  }
  const char c = line[at];
  static constexpr std::string_view kNamed = "nrt\\'\"";
  static constexpr std::string_view kMeant = "\n\r\t\\'\"";
  if (const size_t named = kNamed.find(c); named != std::string_view::npos) {
    word.push_back(kMeant[named]);
    return 1;
  }
  if (c == 'x' || c == 'u' || c == 'U') {
    const size_t most = c == 'x' ? 2 : c == 'u' ? 4 : 8;
    size_t used = 0;
    const uint32_t code = ReadHex(line, at + 1, most, used);
    const bool character = c == 'x' ? code != 0 : code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (used > 0 && character) {
      if (c == 'x') {
        word.push_back(static_cast<char>(code));
      } else {
        AppendUtf8(word, code);
      }
      return 1 + used;
    }
  }
  word.push_back('\\');
  return 0;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool escaped = false;  // inside $'...'
  bool any = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (escaped) {
      if (c == '\'') {
        escaped = false;
      } else if (c == '\\') {
        i += TakeEscape(line, i + 1, word);
      } else {
        word.push_back(c);
      }
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && c == '$' && i + 1 < line.size() && line[i + 1] == '\'') {
      escaped = true;
      any = true;
      ++i;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

}  // namespace vexo::host
