#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "remote/client/exec_progress_sink.h"
#include "remote/client/exec_status.h"
#include "remote/client/generated_file_lists.h"
#include "remote/client/remote_exec_thread.h"
#include "remote/client/service_timeout.h"
#include "remote/client/web_service_error.h"
#include "remote/lis_catalog.h"

namespace vexo::remote {

// The layer over the generated proxy of the web service "VexoWEBService".
// Every operation makes its calls with a fresh runtime context, checks the
// answer, keeps what later calls need (the session's user id, the lists of
// generated files) and records each failure in error(). Not for two callers
// at once; only the run thread's block is touched by its worker thread.
class CWebServiceClient {
 public:
  CWebServiceClient() = default;
  virtual ~CWebServiceClient() = default;
  CWebServiceClient(const CWebServiceClient&) = delete;
  CWebServiceClient& operator=(const CWebServiceClient&) = delete;

  // The URL "http://%s:%d/VexoWEBService"; always true.
  bool SetEndpoint(const std::string& server_name, int32_t port);
  void SetProject(const std::string& project_name);
  // Seconds of silence after which a call to the service fails; at most 0
  // keeps the default.
  void SetTimeout(int32_t seconds);
  bool LogIn(const std::string& user_name, const std::string& password);
  void LogOut();

  bool UploadSingleFile(const std::string& remote_name, const std::string& local_path);
  // Writes to a neighbour file that replaces the local file only when the
  // whole content is there.
  bool DownloadSingleFile(const std::string& remote_name, const std::string& local_path);

  // Starts a run on the worker thread. With `wait`, reports to `sink` until
  // the run has ended and then fetches the lists of its generated files.
  bool ExecIFS(bool wait, CExecProgressSink* sink, bool dynamic, bool create_log_file, const std::string& ifs_name,
               const std::string& parameters, const std::string& prop_stones_xml, const std::string& db_stones_xml,
               const std::string& xml_overloads);
  // Also refreshes both lists of generated files, and fails when either
  // list cannot be had whole.
  bool CheckExecStatus(CExecStatus& status);
  // Ask for the description of each index below `count`. A count below 0,
  // an index that the server says it does not have and a call that does not
  // reach it fail the list; an index that fails otherwise is left out.
  bool DownloadGeneratedDiskFiles(int32_t count);
  bool DownloadGeneratedMemoryFiles(int32_t count);
  // A file answer whose data is missing or not whole base64 is a failure;
  // the local file is then kept as it was.
  bool DownloadGeneratedDiskFile(const std::string& file_id, const std::string& local_path);
  bool DownloadGeneratedMemoryFile(const std::string& file_id, std::string& content);
  // EndExecIFS; sends nothing before an endpoint is set.
  bool StopExecIFS();
  bool DeleteGeneratedFiles();

  bool DownloadLoginServerCatalogs(const std::string& server_name, int32_t port, const std::string& user_name,
                                   const std::string& password, CLisCatalogList& catalogs);

  [[nodiscard]] size_t GetDiskFileCount() const { return disk_files_.size(); }
  [[nodiscard]] size_t GetMemoryFileCount() const { return memory_files_.size(); }
  [[nodiscard]] std::string GetDiskFileId(size_t index) const;
  [[nodiscard]] std::string GetDiskFileIFSName(size_t index) const;
  [[nodiscard]] std::string GetDiskFileName(size_t index) const;
  [[nodiscard]] std::string GetMemoryFileId(size_t index) const;
  [[nodiscard]] std::string GetMemoryFileName(size_t index) const;

  [[nodiscard]] const CWebServiceError& error() const { return error_; }
  [[nodiscard]] const std::string& user_id() const { return user_id_; }
  [[nodiscard]] const std::string& endpoint() const { return endpoint_; }
  [[nodiscard]] int32_t timeout() const { return timeout_seconds_; }
  [[nodiscard]] const std::string& project_name() const { return project_name_; }
  [[nodiscard]] CRemoteExecThread& run_thread() { return run_thread_; }

 private:
  [[nodiscard]] std::string LongOperationId() const { return run_thread_.GetResultText(); }
  // Records a failed call; true when the call succeeded.
  bool Check(const char* label, int32_t soap_error, int32_t result);

  CWebServiceError error_;
  std::string user_id_;
  CGeneratedDiskFileList disk_files_;
  CGeneratedMemoryFileList memory_files_;
  std::string project_name_;
  std::string endpoint_;
  int32_t timeout_seconds_ = kDefaultServiceTimeoutSeconds;
  CRemoteExecThread run_thread_;
};

// "http://%s:%d/VexoWEBService".
[[nodiscard]] std::string ServiceUrl(const std::string& server_name, int32_t port);

// The file-name part of a path: the text after the last "/" or "\".
[[nodiscard]] std::string FileNamePart(const std::string& path);

}  // namespace vexo::remote
