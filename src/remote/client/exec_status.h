#pragma once

#include <cstdint>

namespace vexo::remote {

// One answer of GetExecIFSStatus.
struct CExecStatus {
  bool running = false;
  int32_t percentage = 0;
  int32_t absolute = 0;
  bool exec_result = false;
  int32_t warnings = 0;
  int32_t errors = 0;
  int32_t disk_file_count = 0;
  int32_t memory_file_count = 0;
};

}  // namespace vexo::remote
