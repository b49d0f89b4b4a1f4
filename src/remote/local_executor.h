#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/execution_listener.h"
#include "engine/run/executor.h"
#include "remote/execution_callback.h"
#include "remote/progress_stack.h"
#include "workpaper/worker/template_result_sink.h"

namespace vexo::remote {

// Runs one IFS of a project on this machine with the engine, and turns
// what the engine reports into the facade's language: work papers kept in
// memory become results, reported files a list, nested progress ranges a
// position from 0 to 1000.
class CLocalExecutor : public CTemplateResultSink, public engine::CExecutionListener, public CProgressStack {
 public:
  CLocalExecutor();
  ~CLocalExecutor() override;

  // Arguments in UTF-8. False with error code 100 when the project cannot
  // be opened (nothing reported), 2 when the run of the IFS failed.
  bool Run(const std::string& project_file, const std::string& ifs_name, const std::string& prop_stones_xml,
           const std::string& db_stones_xml, const std::string& parameters, bool dynamic, const std::string& log_file);

  [[nodiscard]] size_t GetResultFileCount() const { return result_files_.size(); }
  [[nodiscard]] std::string GetResultFile(size_t index) const;
  // The code of the last failed run; a later success leaves it.
  [[nodiscard]] int32_t GetErrorCode() const { return error_code_; }
  // The text of the first error that the last run reported, with its
  // description; empty when it reported none.
  [[nodiscard]] const std::string& GetErrorReason() const { return reason_; }
  void SetFacade(CExecutionCallback* facade) { facade_ = facade; }
  [[nodiscard]] engine::CExecutor& engine() { return engine_; }

  bool OnTemplateResult(const std::string& name, const std::string& content) override;

  bool OnRunStart() override { return true; }
  uint32_t OnMessage(uint32_t parent, const COutEntry& entry) override;
  bool SetMessageSource(uint32_t, int32_t) override { return true; }
  bool SetMessageTexts(uint32_t handle, const CStringEx& text, const CStringEx& description) override;
  bool AppendMessageText(uint32_t handle, const CStringEx& text) override;
  bool OnHit(const CHitEntry&, bool) override { return true; }
  bool OnResultFile(const CStringEx& name, const CGeneratedFileInfo& file) override;
  void OnIFSStart(const CStringEx&) override {}
  void OnIFSEnd(const CStringEx&) override {}
  void PushProgressRange(int32_t steps) override { PushRange(static_cast<uint32_t>(steps)); }
  void PopProgressRange() override { PopRange(); }
  void StepProgress() override { Step(); }
  void OnProgressStatus(uint32_t, uint32_t, const CStringEx&, const CStringEx&, const CStringEx&) override {}

 protected:
  void OnBegin() override;
  void OnEnd() override;
  void OnStep(int32_t position, int32_t step_count) override;

 private:
  void TakeReason();

  int32_t error_code_ = 0;
  // The first error of the run, while its texts may still change.
  uint32_t last_handle_ = 0;
  uint32_t reason_handle_ = 0;
  std::string reason_text_;
  std::string reason_description_;
  std::string reason_;
  engine::CExecutor engine_;
  CExecutionCallback* facade_ = nullptr;
  std::vector<std::string> result_files_;
};

}  // namespace vexo::remote
