#pragma once

#include <cstdint>
#include <string>

namespace vexo {

// The text of an execution error code; "Unknown error" for a code without one.
[[nodiscard]] std::string ExecErrorMessage(int32_t code);
// The same in the interface's language (a host language code): English
// for English, the texts above for every other language.
[[nodiscard]] std::string ExecErrorMessage(int32_t code, int32_t language);
// A reason that a run reported in the engine's words, in the interface's
// language where the interface knows its form (a number parameter's refused
// value); otherwise as the engine gave it.
[[nodiscard]] std::string ExecErrorReason(const std::string& reason, int32_t language);
// Shows the code's text in the interface's language in an information
// alert, followed by `reason` (what the run reported, naming its value)
// when there is one.
void ExecErrorText(int32_t code, const std::string& reason = {});

}  // namespace vexo
