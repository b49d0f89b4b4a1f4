/*
 * Parses an ini file into one flat map and answers lookups from it. Load reads the bytes and hands
 * them to LoadFromBytes, which turns them into UTF-8 first, so that the parser and the getters
 * deal with a single encoding. Find builds its key in the form the parser stored, and both getters
 * go through it. Lookups change nothing; a new load replaces the map.
 */
#include "platform/os/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <unordered_set>

#include "platform/os/code_page.h"
#include "platform/os/native_path.h"

namespace vexo {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Lines are split at line breaks, so no name read from a file holds a '\n', and the separator
// keeps section "a" with key "bc" apart from "ab" with "c". LoadFromBytes builds the same form by
// hand; the two must stay alike.
std::string KeyOf(std::string_view section, std::string_view key) {
  return Lower(TrimBlanks(section)) + '\n' + Lower(TrimBlanks(key));
}

// The size check keeps a lone quote from counting as both ends. Trimming comes before this, so
// blanks inside the quotes survive.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string DecodeToUtf8(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string wide;
    wide.reserve((bytes.size() - 2) / 2);
    // The low byte comes first: 41 00 gives U+0041. An odd byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      wide.push_back(
          static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return WideToMultiByte(wide, CodePage::kUtf8);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  return WideToMultiByte(MultiByteToWide(bytes, CodePage::kWestern), CodePage::kUtf8);
}

// After a read error the bytes gathered so far stay in `bytes`, so the result has to be checked
// before they are used.
bool ReadBytes(const std::string& native, std::string& bytes) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return ok;
}

// Cuts UTF-8 text after `count` characters.
std::string_view FirstCharacters(std::string_view text, size_t count) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls before a
  // lead byte and never inside a character.
  size_t pos = 0;
  for (size_t seen = 0; pos < text.size(); ++pos) {
    if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, pos);
}

}  // namespace

bool CIniFile::Load(std::string_view path) {
  values_.clear();
  std::string bytes;
  if (!ReadBytes(NativePath(path), bytes)) return false;
  LoadFromBytes(bytes);
  return true;
}

void CIniFile::LoadFromBytes(std::string_view bytes) {
  values_.clear();
  const std::string text = DecodeToUtf8(bytes);
  std::unordered_set<std::string> sections;
  std::string section;
  bool counted = false;  // false inside a repeated section and before the first
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = TrimBlanks(std::string_view(text).substr(pos, end - pos));
    // The "\n" of a "\r\n" then yields an empty line, which is skipped.
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name.
      section = Lower(TrimBlanks(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
      // The insert fails for a name seen before, which shuts out the keys of the repeated section.
      counted = sections.insert(section).second;
      continue;
    }
    const size_t equals = line.find('=');
    if (!counted || equals == std::string_view::npos) continue;
    // try_emplace leaves an existing entry alone, so the first of two equal keys stays. Only the
    // first "=" splits the line; later ones belong to the value.
    values_.try_emplace(section + '\n' + Lower(TrimBlanks(line.substr(0, equals))),
                        StripQuotes(TrimBlanks(line.substr(equals + 1))));
  }
}

// The pointer leads into the map and holds only until the next load.
const std::string* CIniFile::Find(std::string_view section, std::string_view key) const {
  const auto found = values_.find(KeyOf(section, key));
  return found == values_.end() ? nullptr : &found->second;
}

std::string CIniFile::GetString(std::string_view section, std::string_view key, std::string_view default_value,
                                size_t buffer_size) const {
  const std::string* value = Find(section, key);
  std::string_view result = value != nullptr ? std::string_view(*value) : default_value;
  // One place is left for the terminator of a fixed buffer: size 4 gives up to three characters,
  // size 1 an empty text.
  if (buffer_size > 0) result = FirstCharacters(result, buffer_size - 1);
  return std::string(result);
}

int32_t CIniFile::GetInt(std::string_view section, std::string_view key, int32_t default_value) const {
  const std::string* value = Find(section, key);
  if (value == nullptr || value->empty()) return default_value;
  size_t pos = 0;
  const bool negative = (*value)[0] == '-';
  if (negative || (*value)[0] == '+') ++pos;
  int64_t number = 0;
  // Stops at the first other character: "12px" gives 12, "px" gives 0.
  for (; pos < value->size() && (*value)[pos] >= '0' && (*value)[pos] <= '9'; ++pos) {
    number = number * 10 + ((*value)[pos] - '0');
    // Stopping here keeps a long run of digits from overflowing the 64-bit number.
    if (number > std::numeric_limits<uint32_t>::max()) break;
  }
  // Out-of-range values wrap as the 32-bit result of the platform's reader.
  return static_cast<int32_t>(static_cast<uint32_t>(negative ? -number : number));
}

}  // namespace vexo
