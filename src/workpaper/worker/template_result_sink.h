#pragma once

#include <string>

namespace vexo {

// The caller of a run that takes the templates kept in memory. The engine
// hands over each one as it is finished; false refuses it.
class CTemplateResultSink {
 public:
  virtual bool OnTemplateResult(const std::string& name, const std::string& content) = 0;

 protected:
  ~CTemplateResultSink() = default;
};

}  // namespace vexo
