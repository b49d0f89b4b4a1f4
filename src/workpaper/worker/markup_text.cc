#include "workpaper/worker/markup_text.h"

#include <cstring>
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

// Whether the character has an entity: one test a byte, where a search for
// any of five would look at each byte five times.
constexpr bool IsEscaped(char c) { return c == '&' || c == '\'' || c == '<' || c == '>' || c == '"'; }

}  // namespace

// One pass over the text. A backslash right before a character that would be
// escaped is dropped and the character is kept as it is.
std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t from = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!IsEscaped(text[at])) continue;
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
    // The text behind a replaced token moves down, onto itself in part.
    const auto move_down = [&text, &to](size_t begin, size_t end) {
      if (end > begin && to != begin) std::memmove(text.data() + to, text.data() + begin, end - begin);
      to += end - begin;
    };
    for (; at != std::string::npos; at = text.find(find, from)) {
      move_down(from, at);
      if (!with.empty()) std::memcpy(text.data() + to, with.data(), with.size());
      to += with.size();
      from = at + find.size();
      ++count;
    }
    move_down(from, text.size());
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
