#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "remote/execution_callback.h"
#include "remote/execution_facade.h"

namespace vexo::test {

// An execution callback that keeps what it is told, and can cancel a
// remote run from inside a progress report, as the host's progress bar does.
class RecordingCallback : public remote::CExecutionCallback {
 public:
  void OnTemplateResult(const std::string& name, const std::string& content) override {
    results.emplace_back(name, content);
  }
  void OnProgress(int32_t position, int32_t phase) override {
    progress.emplace_back(position, phase);
    if (on_progress) on_progress(position, phase);
    if (cancel_facade != nullptr && phase == 1 && ++steps == cancel_after_steps) cancel_facade->CancelRemoteExecution();
  }
  std::string GetTargetFolder() override { return target_folder; }

  std::vector<std::pair<std::string, std::string>> results;
  std::vector<std::pair<int32_t, int32_t>> progress;
  std::function<void(int32_t, int32_t)> on_progress;  // told of each report after it is kept
  std::string target_folder;
  remote::CExecutionFacade* cancel_facade = nullptr;
  int cancel_after_steps = 0;
  int steps = 0;
};

}  // namespace vexo::test
