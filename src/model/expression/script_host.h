#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"

namespace vexo {

// The hook through which calls of functions that are not built in would reach
// a script engine. The system has none: no operation sets the handle, a call
// succeeds and leaves its result untouched.
class CScriptHost {
 public:
  // 0 on success; otherwise GetLastErrorText says why.
  int32_t CallFunction(int32_t context_code, const CStringEx& module, const CStringEx& function,
                       const std::vector<CTypedValue>& arguments, CTypedValue& result);
  [[nodiscard]] CStringEx GetLastErrorText() const { return last_error_; }
  [[nodiscard]] bool HasEngine() const { return engine_ != nullptr; }

 private:
  const void* engine_ = nullptr;
  CStringEx last_error_;
};

}  // namespace vexo
