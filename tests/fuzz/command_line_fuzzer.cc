// Lines of a host script: splitting stays within the bytes, and words split
// from the input at zero bytes, written in $'...' with their escapes, come
// back exactly, one word each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vexo_host/command_line.h"

namespace {

std::string Escaped(const std::string& word) {
  std::string out = "$'";
  for (const char c : word) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> raw = vexo::host::SplitCommandLine(bytes);
  size_t total = 0;
  for (const std::string& word : raw) total += word.size();
  // An escape never takes more room than it stands for: \U0010FFFF is ten
  // characters for four bytes.
  if (total > size) __builtin_trap();

  std::vector<std::string> words;
  for (size_t start = 0;;) {
    const size_t zero = bytes.find('\0', start);
    words.push_back(bytes.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
    if (zero == std::string::npos) break;
    start = zero + 1;
  }
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + Escaped(word);
  if (vexo::host::SplitCommandLine(line) != words) __builtin_trap();
  return 0;
}
