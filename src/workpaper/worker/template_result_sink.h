#pragma once

#include <string>

namespace vexo {

// Receives each work paper that a template keeps in memory: its name and
// its finished XML text. The answer says whether it was taken.
class CTemplateResultSink {
 public:
  virtual bool OnTemplateResult(const std::string& name, const std::string& content) = 0;

 protected:
  ~CTemplateResultSink() = default;
};

}  // namespace vexo
