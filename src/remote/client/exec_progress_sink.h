#pragma once

#include <cstdint>

namespace vexo::remote {

// How a waiting ExecIFS reports a remote run; always on the calling thread.
class CExecProgressSink {
 public:
  virtual ~CExecProgressSink() = default;
  virtual void OnExecStarted() = 0;
  virtual void OnExecProgress(int32_t percentage, int32_t absolute) = 0;
  virtual void OnExecFinished(int32_t exec_result, int32_t warnings, int32_t errors) = 0;
};

}  // namespace vexo::remote
