/*
 * Finds one attribute in the text of a tag, cuts out its value, strips the quotes and, if asked,
 * splits the rest at commas.
 */
#include "workpaper/addons/tag_attribute_reader.h"

#include <strings.h>

namespace vexo {

namespace {

// Gives the index of the name itself, just past the blank, or npos. The loop bound keeps room for
// the whole name after the blank, and the first match wins.
size_t FindBlankAndName(const std::string& tag, const std::string& name) {
  if (name.empty() || tag.size() < name.size() + 1) return std::string::npos;
  for (size_t i = 0; i + name.size() < tag.size(); ++i) {
    if (tag[i] == ' ' && strncasecmp(tag.c_str() + i + 1, name.c_str(), name.size()) == 0) return i + 1;
  }
  return std::string::npos;
}

void StripQuotes(std::string& value) {
  size_t start = 0;
  size_t end = value.size();
  while (end > start && value[end - 1] == '"') --end;
  while (start < end && value[start] == '"') ++start;
  value = value.substr(start, end - start);
}

}  // namespace

// For the tag "a b=1,2" and the name "b=", the name is found at 2, the value starts at 4, and the
// split gives "1", "2" and two empty parts.
bool GetTagAttributeParts(const std::string& tag, const std::string& name, std::string& first, std::string& second,
                          std::string& third, std::string& fourth, bool split) {
  first.clear();
  second.clear();
  third.clear();
  fourth.clear();
  const size_t at = FindBlankAndName(tag, name);
  if (at == std::string::npos) return false;
  const size_t start = at + name.size();
  std::string value;
  if (start < tag.size() && tag[start] == '"') {
    const size_t close = tag.find('"', start + 1);
    value = close == std::string::npos ? tag.substr(start) : tag.substr(start, close - start + 1);
  } else {
    const size_t blank = tag.find(' ', start);
    value = blank == std::string::npos ? tag.substr(start) : tag.substr(start, blank - start + 1);
  }
  StripQuotes(value);
  if (!split) {
    first = value;
    return true;
  }
  std::string* parts[] = {&first, &second, &third, &fourth};
  size_t from = 0;
  // At most four parts are filled: "1,2,3,4,5" gives "4" as the fourth, and the "5" is dropped.
  for (std::string* part : parts) {
    const size_t comma = value.find(',', from);
    *part = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}

}  // namespace vexo
