#pragma once

#include <cstdint>
#include <string>

namespace vexo {

// What workers and converters throw as a copy when they fail: the work-paper
// execution turns code and texts into a message.
class CErrorObject {
 public:
  CErrorObject() = default;
  CErrorObject(int32_t code, std::string caption, std::string text, std::string description)
      : code(code), caption(std::move(caption)), text(std::move(text)), description(std::move(description)) {}
  virtual ~CErrorObject() = default;
  CErrorObject(const CErrorObject&) = default;
  CErrorObject& operator=(const CErrorObject&) = default;

  int32_t code = 0;
  std::string caption;
  std::string text;
  std::string description;
};

}  // namespace vexo
