#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "remote/client/exec_progress_sink.h"
#include "remote/client/web_service_client.h"
#include "remote/execution_callback.h"
#include "remote/lis_catalog.h"

namespace vexo::remote {

// Carries out the server-side requests of the facade: a whole remote run,
// one file in either direction, and the login server's catalogue. The
// password stays in memory only.
class CRemoteExecutor : public CExecProgressSink {
 public:
  CRemoteExecutor() = default;

  void SetServer(const std::string& server_name, int32_t port);
  void SetCredentials(const std::string& user_name, const std::string& password);

  // Logs in, runs the IFS on the server while reporting progress, hands
  // each generated work paper to the facade, stores the generated disk
  // files in the facade's target folder, and logs out.
  bool Run(const std::string& project_name, const std::string& ifs_name, const std::string& prop_stones_xml,
           const std::string& db_stones_xml, const std::string& parameters, bool dynamic, bool create_log_file);
  // Neither logs out: the session is left to the server.
  bool DownloadFile(const std::string& local_path, const std::string& remote_name);
  bool UploadFile(const std::string& local_path, const std::string& remote_name);
  bool GetLoginServerProjects(const std::string& server_name, int32_t port, const std::string& user_name,
                              const std::string& password, CLisCatalogList& catalogs);

  [[nodiscard]] size_t GetResultFileCount() const { return result_files_.size(); }
  [[nodiscard]] std::string GetResultFile(size_t index) const;
  [[nodiscard]] int32_t GetErrorCode() const { return error_code_; }
  // 0 for 0, 200 + code for 1 to 62, 1 for anything else.
  void SetClientError(int32_t client_code);
  void SetFacade(CExecutionCallback* facade) { facade_ = facade; }
  [[nodiscard]] CWebServiceClient& client() { return client_; }

  void OnExecStarted() override;
  void OnExecProgress(int32_t percentage, int32_t absolute) override;
  void OnExecFinished(int32_t exec_result, int32_t warnings, int32_t errors) override;

 private:
  void Progress(int32_t position, ProgressPhase phase);
  // False after a failed download, with the error code set.
  bool DeliverMemoryFiles();
  bool StoreDiskFiles();
  void Fail(int32_t client_code);

  int32_t error_code_ = 0;
  CWebServiceClient client_;
  CExecutionCallback* facade_ = nullptr;
  std::vector<std::string> result_files_;
  std::string server_name_;
  int32_t port_ = 0;
  std::string user_name_;
  std::string password_;
};

}  // namespace vexo::remote
