// Parameter texts from a command line or a peer: reading stays within the
// bytes, and values split from the input at zero bytes and written with their
// escapes read back exactly, each under its own name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/parameter_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const vexo::engine::ParameterMap raw = vexo::engine::ParseParameterText(vexo::CStringEx(bytes));
  size_t total = 0;
  for (const auto& [name, value] : raw) total += name.size() + value.size();
  if (total > size) __builtin_trap();

  // Trimming an item takes blanks, tabs and line ends after its value.
  const auto trimmed = [](std::string value) {
    const size_t last = value.find_last_not_of(" \t\r\n");
    return last == std::string::npos ? std::string() : value.substr(0, last + 1);
  };
  std::vector<std::string> values;
  for (size_t start = 0;;) {
    const size_t zero = bytes.find('\0', start);
    values.push_back(bytes.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
    if (zero == std::string::npos) break;
    start = zero + 1;
  }
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    text += "p" + std::to_string(i) + "=" +
            std::string(vexo::engine::EscapeParameterValue(vexo::CStringEx(values[i]))) + ";";
  }
  const vexo::engine::ParameterMap read = vexo::engine::ParseParameterText(vexo::CStringEx(text));
  if (read.size() != values.size()) __builtin_trap();
  for (size_t i = 0; i < values.size(); ++i) {
    const auto found = read.find(vexo::CStringEx("p" + std::to_string(i)));
    if (found == read.end() || std::string(found->second) != trimmed(values[i])) __builtin_trap();
  }
  return 0;
}
