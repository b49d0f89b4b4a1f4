#include "remote/remote_executor.h"

#include "remote/execution_error.h"

namespace vexo::remote {

void CRemoteExecutor::SetServer(const std::string& server_name, int32_t port) {
  server_name_ = server_name;
  port_ = port;
}

void CRemoteExecutor::SetCredentials(const std::string& user_name, const std::string& password) {
  user_name_ = user_name;
  password_ = password;
}

std::string CRemoteExecutor::GetResultFile(size_t index) const {
  return index < result_files_.size() ? result_files_[index] : std::string();
}

void CRemoteExecutor::SetClientError(int32_t client_code) { error_code_ = ExecutionErrorFromClientCode(client_code); }

void CRemoteExecutor::Fail(int32_t client_code) {
  SetClientError(client_code);
  client_.LogOut();
}

void CRemoteExecutor::Progress(int32_t position, ProgressPhase phase) {
  if (facade_ != nullptr) facade_->OnProgress(position, static_cast<int32_t>(phase));
}

bool CRemoteExecutor::Run(const std::string& project_name, const std::string& ifs_name,
                          const std::string& prop_stones_xml, const std::string& db_stones_xml,
                          const std::string& parameters, bool dynamic, bool create_log_file) {
  result_files_.clear();
  client_.SetEndpoint(server_name_, port_);
  if (!client_.LogIn(user_name_, password_)) {
    SetClientError(client_.error().code);
    return false;
  }
  client_.SetProject(project_name);
  Progress(0, ProgressPhase::kStart);
  if (!client_.ExecIFS(true, this, dynamic, create_log_file, ifs_name, parameters, prop_stones_xml, db_stones_xml,
                       std::string())) {
    Fail(client_.error().code);
    return false;
  }
  CExecStatus status;
  if (!client_.CheckExecStatus(status)) {
    Fail(client_.error().code);
    return false;
  }
  if (!status.exec_result || status.errors != 0) {
    error_code_ = static_cast<int32_t>(ExecutionError::kRunFailed);
    client_.LogOut();
    return false;
  }
  if (facade_ != nullptr) {
    // A file that does not arrive fails the run, and the server keeps its
    // copies for another try.
    if (!DeliverMemoryFiles() || !StoreDiskFiles()) {
      client_.LogOut();
      return false;
    }
    Progress(0, ProgressPhase::kEnd);
  }
  (void)client_.DeleteGeneratedFiles();
  client_.LogOut();
  return true;
}

bool CRemoteExecutor::DeliverMemoryFiles() {
  const size_t count = client_.GetMemoryFileCount();
  for (size_t index = 0; index < count; ++index) {
    std::string content;
    if (!client_.DownloadGeneratedMemoryFile(client_.GetMemoryFileId(index), content)) {
      SetClientError(client_.error().code);
      return false;
    }
    facade_->OnTemplateResult(client_.GetMemoryFileName(index), content);
    const auto position = static_cast<uint32_t>(500 + (500 * (index + 1)) / count);
    Progress(static_cast<int32_t>(position), ProgressPhase::kStep);
  }
  return true;
}

bool CRemoteExecutor::StoreDiskFiles() {
  const std::string folder = facade_->GetTargetFolder() + "\\";
  const size_t count = client_.GetDiskFileCount();
  for (size_t index = 0; index < count; ++index) {
    const std::string local_path = folder + client_.GetDiskFileName(index);
    if (!client_.DownloadGeneratedDiskFile(client_.GetDiskFileId(index), local_path)) {
      SetClientError(client_.error().code);
      return false;
    }
    result_files_.push_back(local_path);
  }
  return true;
}

bool CRemoteExecutor::DownloadFile(const std::string& local_path, const std::string& remote_name) {
  client_.SetEndpoint(server_name_, port_);
  if (!client_.LogIn(user_name_, password_) || !client_.DownloadSingleFile(remote_name, local_path)) {
    SetClientError(client_.error().code);
    return false;
  }
  return true;
}

bool CRemoteExecutor::UploadFile(const std::string& local_path, const std::string& remote_name) {
  client_.SetEndpoint(server_name_, port_);
  if (!client_.LogIn(user_name_, password_) || !client_.UploadSingleFile(remote_name, local_path)) {
    SetClientError(client_.error().code);
    return false;
  }
  return true;
}

bool CRemoteExecutor::GetLoginServerProjects(const std::string& server_name, int32_t port, const std::string& user_name,
                                             const std::string& password, CLisCatalogList& catalogs) {
  catalogs.clear();
  CLisCatalogList downloaded;
  if (!client_.DownloadLoginServerCatalogs(server_name, port, user_name, password, downloaded)) {
    SetClientError(client_.error().code);
    return false;
  }
  catalogs = std::move(downloaded);
  return true;
}

void CRemoteExecutor::OnExecStarted() { Progress(0, ProgressPhase::kStep); }

void CRemoteExecutor::OnExecProgress(int32_t percentage, int32_t /*absolute*/) {
  Progress(percentage / 2, ProgressPhase::kStep);
}

void CRemoteExecutor::OnExecFinished(int32_t /*exec_result*/, int32_t /*warnings*/, int32_t /*errors*/) {
  Progress(500, ProgressPhase::kStep);
}

}  // namespace vexo::remote
