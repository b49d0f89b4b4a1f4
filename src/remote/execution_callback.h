#pragma once

#include <cstdint>
#include <string>

namespace vexo::remote {

// Phases of a progress report. Positions run from 0 to 1000; receivers
// ignore the position of the end phase.
enum class ProgressPhase : int32_t { kStart = 0, kStep = 1, kEnd = 2 };

// What a run reports to its caller, always on the thread that started it.
class CExecutionCallback {
 public:
  virtual ~CExecutionCallback() = default;

  // One finished work paper: its name and its whole XML text (UTF-8).
  virtual void OnTemplateResult(const std::string& name, const std::string& content) = 0;
  // `phase` is a ProgressPhase value.
  virtual void OnProgress(int32_t position, int32_t phase) = 0;
  // The local folder, without a trailing separator, that takes the disk
  // files of a remote run.
  virtual std::string GetTargetFolder() = 0;
};

}  // namespace vexo::remote
