#include "engine/run/parameter_text.h"

namespace vexo::engine {

namespace {

// The position of the first ";" that is not escaped by "\", or npos.
size_t FindItemEnd(const std::string& text) {
  for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1)) {
    if (at == 0 || text[at - 1] != '\\') return at;
  }
  return std::string::npos;
}

}  // namespace

ParameterMap ParseParameterText(const CStringEx& text) {
  ParameterMap parameters;
  CStringEx rest = text;
  rest.Trim();
  while (!rest.empty()) {
    const size_t end = FindItemEnd(rest);
    CStringEx item = rest.substr(0, end);
    rest = end == std::string::npos ? CStringEx() : CStringEx(rest.substr(end + 1));
    item.Trim();
    item.Replace("\\;", ";");
    const size_t equals = item.find('=');
    if (equals == std::string::npos) continue;
    CStringEx name = item.substr(0, equals);
    name.Trim();
    parameters[name] = item.substr(equals + 1);
  }
  return parameters;
}

}  // namespace vexo::engine
