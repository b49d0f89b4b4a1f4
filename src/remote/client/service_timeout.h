#pragma once

#include <cstdint>

namespace vexo::remote {

// Seconds that a connection to the service may stay silent (no connection
// made, no byte sent or received) before its call fails.
inline constexpr int32_t kDefaultServiceTimeoutSeconds = 60;

}  // namespace vexo::remote
