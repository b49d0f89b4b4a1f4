#include "engine/run/parameter_text.h"

namespace vexo::engine {

namespace {

// Cuts the next item off the front of the text, its escapes undone, and
// tells where the rest begins (npos after the last item).
CStringEx NextItem(const std::string& text, size_t& at) {
  CStringEx item;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ';') {
      ++at;
      return item;
    }
    if (c == '\\' && at + 1 < text.size() && (text[at + 1] == ';' || text[at + 1] == '\\')) {
      item += text[at + 1];
      at += 2;
      continue;
    }
    item += c;
    ++at;
  }
  at = std::string::npos;
  return item;
}

}  // namespace

ParameterMap ParseParameterText(const CStringEx& text) {
  ParameterMap parameters;
  CStringEx rest = text;
  rest.Trim();
  for (size_t at = 0; at != std::string::npos && at < rest.size();) {
    CStringEx item = NextItem(rest, at);
    item.Trim();
    const size_t equals = item.find('=');
    if (equals == std::string::npos) continue;
    CStringEx name = item.substr(0, equals);
    name.Trim();
    parameters[name] = item.substr(equals + 1);
  }
  return parameters;
}

CStringEx EscapeParameterValue(const CStringEx& value) {
  CStringEx escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    if (c == '\\' || c == ';') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace vexo::engine
