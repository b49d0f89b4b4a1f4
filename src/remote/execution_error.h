#pragma once

#include <cstdint>

namespace vexo::remote {

// The one failure value that leaves the execution facade. Remote failures
// are kRemoteBase plus the web-service client's code (1 to 62).
enum class ExecutionError : int32_t {
  kNone = 0,
  kUnspecified = 1,
  kRunFailed = 2,
  kProjectNotOpened = 100,
  kRemoteBase = 200,
};

inline constexpr int32_t kHighestClientCode = 62;

// 0 stays 0, a client code from 1 to 62 gives 200 + code, anything else 1.
[[nodiscard]] constexpr int32_t ExecutionErrorFromClientCode(int32_t client_code) {
  if (client_code == 0) return static_cast<int32_t>(ExecutionError::kNone);
  if (client_code >= 1 && client_code <= kHighestClientCode) {
    return static_cast<int32_t>(ExecutionError::kRemoteBase) + client_code;
  }
  return static_cast<int32_t>(ExecutionError::kUnspecified);
}

}  // namespace vexo::remote
