#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vexo {

// An ini file, read once and asked by section and key. Names are compared
// without regard to ASCII case; names and values are trimmed of blanks and
// tabs, and a value enclosed in a pair of double or single quotes loses them.
// Lines beginning with ";" are comments. When a section or a key stands twice,
// the first one counts. The file is UTF-16LE or UTF-8 when it begins with
// that byte-order mark, otherwise Windows-1252; values come out as UTF-8.
class CIniFile {
 public:
  // Replaces what was read before. A missing or unreadable file gives false
  // and leaves the reader empty, so every value reads as its default.
  bool Load(std::string_view path);
  // The same from bytes in memory.
  void LoadFromBytes(std::string_view bytes);

  // The value, or the default when section or key is missing. With a buffer
  // size, at most size - 1 characters are returned, as a fixed buffer would.
  [[nodiscard]] std::string GetString(std::string_view section, std::string_view key, std::string_view default_value,
                                      size_t buffer_size = 0) const;
  // The leading decimal number of the value (0 when there is none), or the
  // default when the value is missing or empty.
  [[nodiscard]] int32_t GetInt(std::string_view section, std::string_view key, int32_t default_value) const;

 private:
  [[nodiscard]] const std::string* Find(std::string_view section, std::string_view key) const;

  std::unordered_map<std::string, std::string> values_;  // "section\nkey", lower-cased
};

}  // namespace vexo
