#include "workpaper/worker/markup_text.h"

namespace vexo {

namespace {

struct Entity {
  char character;
  const char* entity;
};

constexpr Entity kEntities[] = {{'&', "&amp;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}};

std::string EscapeOne(const std::string& text, const Entity& entity) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != entity.character) {
      out.push_back(c);
    } else if (!out.empty() && out.back() == '\\') {
      out.back() = c;
    } else {
      out += entity.entity;
    }
  }
  return out;
}

}  // namespace

std::string EscapeMarkup(std::string_view text) {
  std::string out(text);
  for (const Entity& entity : kEntities) out = EscapeOne(out, entity);
  return out;
}

size_t ReplaceAll(std::string& text, std::string_view find, std::string_view with) {
  if (find.empty()) return 0;
  size_t at = text.find(find);
  if (at == std::string::npos) return 0;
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
