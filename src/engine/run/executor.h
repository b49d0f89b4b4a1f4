#pragma once

#include <cstdint>
#include <memory>

#include "engine/run/execution_listener.h"
#include "engine/run/execution_log.h"
#include "engine/run/parameter_text.h"
#include "foundation/string_ex.h"
#include "platform/os/named_semaphore.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/template_result_sink.h"

namespace vexo {
class CProject;
class CAddOnManager;
}  // namespace vexo

namespace vexo::engine {

class CDataPool;

// The duration of a run as its end message shows it: "1 St. 2 Min. 5 Sek.",
// "1 Min. 5 Sek.", "5 Sek." or empty under one second.
[[nodiscard]] CStringEx FormatRunDuration(int64_t seconds);

// The engine's entry: opens a project, runs one IFS of it by name and
// closes it again, reporting through the caller's listener.
class CExecutor {
 public:
  CExecutor(int32_t bridge_parameter, bool dynamic, bool production, const char* registry_semaphore_name,
            const char* database_semaphore_name);
  ~CExecutor();
  CExecutor(const CExecutor&) = delete;
  CExecutor& operator=(const CExecutor&) = delete;

  bool OpenProject(const CStringEx& path);
  bool SetParameters(const CStringEx& text);
  bool SetPropStoneText(const CStringEx& text);
  bool SetDBStoneText(const CStringEx& text);
  // `owner_handle` receives the work papers kept in memory.
  void BeginExecution(CExecutionListener* listener, CTemplateResultSink* owner_handle, int32_t owner_value);
  bool RunIFS(bool messages, bool hits, const CStringEx& ifs_name);
  bool EndExecution();
  // The converter add-ons that every run's registry loads.
  void SetConvertAddOnFactories(const CConvertAddOnFactories& factories) { factories_ = factories; }

  [[nodiscard]] CExecutionLog& log() { return log_; }
  [[nodiscard]] const ParameterMap& parameters() const { return parameters_; }

  // Set by the caller before each run.
  bool dynamic = false;
  bool production = false;
  bool debug = false;
  CStringEx user_name;
  CStringEx session_id;
  CStringEx overridden_conditions;

 private:
  bool BuildDataPool();
  void TearDownDataPool();
  void PostMessage(int32_t type, int32_t code, const CStringEx& module, const CStringEx& keyword, const CStringEx& text,
                   const CStringEx& description);

  bool messages_ = false;
  bool hits_ = false;
  std::unique_ptr<CProject> project_;
  CListenerForwarder forwarder_;
  CExecutionLog log_;
  CTemplateResultSink* owner_handle_ = nullptr;
  int32_t owner_value_ = 0;
  bool project_open_ = false;
  int32_t bridge_parameter_;
  ParameterMap parameters_;
  CStringEx prop_stone_text_;
  CStringEx db_stone_text_;
  CStringEx registry_semaphore_name_;
  CStringEx database_semaphore_name_;
  std::unique_ptr<CDataPool> data_pool_;
  std::unique_ptr<CAddOnManager> registry_;
  CNamedSemaphore semaphore_;
  CConvertAddOnFactories factories_;
};

}  // namespace vexo::engine
