#pragma once

#include <string_view>

namespace vexo {

// Hands a file to the desktop's opener, xdg-open, as one absolute argument
// and without a shell. The opener runs on its own; whether it can open the
// file is not reported. False only when no process could be started.
bool OpenWithDesktop(std::string_view stored_path);

}  // namespace vexo
