#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "remote/execution_callback.h"
#include "remote/execution_error.h"
#include "remote/lis_catalog.h"

namespace vexo::remote {

class CLocalExecutor;
class CRemoteExecutor;

// The one entry through which the host side runs an IFS locally or on the
// web service, moves single files to and from the server and fetches the
// login server's catalogue. Text arguments are UTF-16; the executors get
// UTF-8. Results and progress come back through `callback`, which the user
// sets before each run. A false result leaves its reason in
// GetLocalResult() or GetRemoteError(); each keeps the last failure's code
// through later successes.
class CExecutionFacade : public CExecutionCallback {
 public:
  using ResultFunction = void (*)(const char* name, const char* content);

  CExecutionFacade();
  ~CExecutionFacade() override;
  CExecutionFacade(const CExecutionFacade&) = delete;
  CExecutionFacade& operator=(const CExecutionFacade&) = delete;

  bool ExecuteLocal(const std::u16string& project_file, const std::u16string& ifs_name,
                    const std::u16string& prop_stones_xml, const std::u16string& db_stones_xml,
                    const std::u16string& parameters, bool dynamic, const std::u16string& log_file);
  [[nodiscard]] int32_t GetLocalResult() const;
  // The first error that the last local run reported; empty for none.
  [[nodiscard]] std::u16string GetLocalErrorReason() const;
  [[nodiscard]] uint32_t GetLocalResultFileCount() const;
  // Empty when `index` is out of range.
  [[nodiscard]] std::u16string GetLocalResultFile(uint32_t index) const;

  bool ExecuteRemote(const std::u16string& server, int32_t port, const std::u16string& user,
                     const std::u16string& password, const std::u16string& project_name, const std::u16string& ifs_name,
                     const std::u16string& prop_stones_xml, const std::u16string& db_stones_xml,
                     const std::u16string& parameters, bool dynamic, bool create_log_file);
  [[nodiscard]] int32_t GetRemoteError() const;
  [[nodiscard]] uint32_t GetRemoteResultFileCount() const;
  [[nodiscard]] std::u16string GetRemoteResultFile(uint32_t index) const;
  // Asks the server to end the current remote run; safe to call from
  // OnProgress during any run.
  void CancelRemoteExecution();

  bool DownloadFile(const std::u16string& server, int32_t port, const std::u16string& user,
                    const std::u16string& password, const std::u16string& local_path,
                    const std::u16string& remote_name);
  bool UploadFile(const std::u16string& server, int32_t port, const std::u16string& user,
                  const std::u16string& password, const std::u16string& local_path, const std::u16string& remote_name);
  // Seconds that the server may stay silent before a call to it fails (60
  // unless set; at most 0 restores that).
  void SetServiceTimeout(int32_t seconds);

  // Makes no callback.
  bool GetLoginServerProjects(const std::u16string& server, int32_t port, const std::u16string& user,
                              const std::u16string& password, CLisCatalogList& catalogues);

  // Forwarding from the executors to `callback` (and `result_function`).
  void OnTemplateResult(const std::string& name, const std::string& content) override;
  void OnProgress(int32_t position, int32_t phase) override;
  // The callback's answer, or "c:\" without a callback.
  std::string GetTargetFolder() override;

  CExecutionCallback* callback = nullptr;  // not owned
  ResultFunction result_function = nullptr;

 private:
  std::unique_ptr<CLocalExecutor> local_executor_;
  std::unique_ptr<CRemoteExecutor> remote_executor_;
};

}  // namespace vexo::remote
