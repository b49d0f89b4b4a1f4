#pragma once

#include <cstdint>

namespace vexo {

// Whether a process of that id still runs. A process that has ended but
// whose parent has not yet collected it does not run.
[[nodiscard]] bool ProcessRuns(int64_t pid);

}  // namespace vexo
