#pragma once

#include <cstdint>
#include <string>

namespace vexo {

// The text of an execution error code; "Unknown error" for a code without one.
[[nodiscard]] std::string ExecErrorMessage(int32_t code);
// Shows the code's text in an information alert.
void ExecErrorText(int32_t code);

}  // namespace vexo
