#include "model/expression/script_host.h"

namespace vexo {

int32_t CScriptHost::CallFunction(int32_t /*context_code*/, const CStringEx& /*module*/, const CStringEx& /*function*/,
                                  const std::vector<CTypedValue>& /*arguments*/, CTypedValue& /*result*/) {
  return 0;
}

}  // namespace vexo
