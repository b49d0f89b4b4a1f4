#pragma once

#include <memory>
#include <string>

#include "platform/host/host_services.h"
#include "remote/execution_callback.h"
#include "remote/execution_facade.h"

namespace vexo {

class CAllWorkPapers;
class CFormatWorkerWrapper_Template;

// The receiver of one project execution: it shows the host's progress bar,
// turns a cancel on the bar into a cancellation request, keeps the run's
// first work paper and names the folder for downloaded files. Every run
// follows one order: Reset, register as the facade's callback, run,
// EndProgress, then look at the result.
class CExecutionHost : public remote::CExecutionCallback {
 public:
  CExecutionHost();
  ~CExecutionHost() override;
  CExecutionHost(const CExecutionHost&) = delete;
  CExecutionHost& operator=(const CExecutionHost&) = delete;

  bool Reset();
  void EndProgress();
  void OnTemplateResult(const std::string& name, const std::string& content) override;
  void OnProgress(int32_t position, int32_t phase) override;
  // The workspace folder, without a trailing separator; empty without the
  // plug-in data.
  std::string GetTargetFolder() override;
  // Document 0 of the run made active, or null.
  [[nodiscard]] CFormatWorkerWrapper_Template* GetFirstResultWrapper();

  remote::CExecutionFacade facade;
  std::unique_ptr<CAllWorkPapers> work_papers;
  bool cancelled = false;

 private:
  std::unique_ptr<host::RangeProgressBar> progress_bar_;
};

}  // namespace vexo
