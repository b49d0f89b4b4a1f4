#include "workpaper/worker/markup_text.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace vexo {

namespace {

struct Entity {
  char character;
  const char* entity;
};

constexpr Entity kEntities[] = {{'&', "&amp;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}};

const char* EntityOf(char c) {
  for (const Entity& entity : kEntities) {
    if (entity.character == c) return entity.entity;
  }
  return nullptr;
}

}  // namespace

// One pass over the text. A backslash right before a character that would be
// escaped is dropped and the character is kept as it is.
std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t from = 0;
  for (size_t at = text.find_first_of("&'<>\"", from); at != std::string_view::npos;
       at = text.find_first_of("&'<>\"", from)) {
    out.append(text, from, at - from);
    const char c = text[at];
    if (!out.empty() && out.back() == '\\') {
      out.back() = c;
    } else {
      out += EntityOf(c);
    }
    from = at + 1;
  }
  out.append(text, from, std::string_view::npos);
  return out;
}

size_t ReplaceAll(std::string& text, std::string_view find, std::string_view with) {
  if (find.empty()) return 0;
  size_t at = text.find(find);
  if (at == std::string::npos) return 0;
  if (with.size() <= find.size()) {
    // What does not grow is replaced where it stands: a long work paper is
    // never held twice.
    size_t to = at;
    size_t from = at;
    size_t count = 0;
    for (; at != std::string::npos; at = text.find(find, from)) {
      to = static_cast<size_t>(std::copy(text.begin() + static_cast<ptrdiff_t>(from),
                                         text.begin() + static_cast<ptrdiff_t>(at),
                                         text.begin() + static_cast<ptrdiff_t>(to)) -
                               text.begin());
      to = static_cast<size_t>(std::copy(with.begin(), with.end(), text.begin() + static_cast<ptrdiff_t>(to)) -
                               text.begin());
      from = at + find.size();
      ++count;
    }
    to = static_cast<size_t>(
        std::copy(text.begin() + static_cast<ptrdiff_t>(from), text.end(), text.begin() + static_cast<ptrdiff_t>(to)) -
        text.begin());
    text.resize(to);
    return count;
  }
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  size_t count = 0;
  for (; at != std::string::npos; at = text.find(find, from)) {
    out.append(text, from, at - from);
    out.append(with);
    from = at + find.size();
    ++count;
  }
  out.append(text, from, std::string::npos);
  text = std::move(out);
  return count;
}

}  // namespace vexo
