#include "remote/execution_facade.h"

#include <new>

#include "foundation/string_ex.h"
#include "foundation/string_ex_w.h"
#include "remote/local_executor.h"
#include "remote/remote_executor.h"

namespace vexo::remote {
namespace {

[[nodiscard]] std::string Utf8(const std::u16string& text) { return CStringEx(text); }

[[nodiscard]] std::u16string Utf16(const std::string& text) { return CStringExW(std::string_view(text)); }

}  // namespace

CExecutionFacade::CExecutionFacade()
    : local_executor_(new (std::nothrow) CLocalExecutor()), remote_executor_(new (std::nothrow) CRemoteExecutor()) {
  if (local_executor_) local_executor_->SetFacade(this);
  if (remote_executor_) remote_executor_->SetFacade(this);
}

CExecutionFacade::~CExecutionFacade() {
  local_executor_.reset();
  remote_executor_.reset();
}

bool CExecutionFacade::ExecuteLocal(const std::u16string& project_file, const std::u16string& ifs_name,
                                    const std::u16string& prop_stones_xml, const std::u16string& db_stones_xml,
                                    const std::u16string& parameters, bool dynamic, const std::u16string& log_file) {
  if (!local_executor_) return false;
  return local_executor_->Run(Utf8(project_file), Utf8(ifs_name), Utf8(prop_stones_xml), Utf8(db_stones_xml),
                              Utf8(parameters), dynamic, Utf8(log_file));
}

int32_t CExecutionFacade::GetLocalResult() const { return local_executor_ ? local_executor_->GetErrorCode() : 0; }

uint32_t CExecutionFacade::GetLocalResultFileCount() const {
  return local_executor_ ? static_cast<uint32_t>(local_executor_->GetResultFileCount()) : 0;
}

std::u16string CExecutionFacade::GetLocalErrorReason() const {
  return local_executor_ ? Utf16(local_executor_->GetErrorReason()) : std::u16string();
}

std::u16string CExecutionFacade::GetLocalResultFile(uint32_t index) const {
  return local_executor_ ? Utf16(local_executor_->GetResultFile(index)) : std::u16string();
}

bool CExecutionFacade::ExecuteRemote(const std::u16string& server, int32_t port, const std::u16string& user,
                                     const std::u16string& password, const std::u16string& project_name,
                                     const std::u16string& ifs_name, const std::u16string& prop_stones_xml,
                                     const std::u16string& db_stones_xml, const std::u16string& parameters,
                                     bool dynamic, bool create_log_file) {
  if (!remote_executor_) return false;
  remote_executor_->SetServer(Utf8(server), port);
  remote_executor_->SetCredentials(Utf8(user), Utf8(password));
  return remote_executor_->Run(Utf8(project_name), Utf8(ifs_name), Utf8(prop_stones_xml), Utf8(db_stones_xml),
                               Utf8(parameters), dynamic, create_log_file);
}

void CExecutionFacade::SetServiceTimeout(int32_t seconds) {
  if (remote_executor_) remote_executor_->client().SetTimeout(seconds);
}

int32_t CExecutionFacade::GetRemoteError() const { return remote_executor_ ? remote_executor_->GetErrorCode() : 0; }

uint32_t CExecutionFacade::GetRemoteResultFileCount() const {
  return remote_executor_ ? static_cast<uint32_t>(remote_executor_->GetResultFileCount()) : 0;
}

std::u16string CExecutionFacade::GetRemoteResultFile(uint32_t index) const {
  return remote_executor_ ? Utf16(remote_executor_->GetResultFile(index)) : std::u16string();
}

void CExecutionFacade::CancelRemoteExecution() {
  if (remote_executor_) (void)remote_executor_->client().StopExecIFS();
}

bool CExecutionFacade::DownloadFile(const std::u16string& server, int32_t port, const std::u16string& user,
                                    const std::u16string& password, const std::u16string& local_path,
                                    const std::u16string& remote_name) {
  if (!remote_executor_) return false;
  remote_executor_->SetServer(Utf8(server), port);
  remote_executor_->SetCredentials(Utf8(user), Utf8(password));
  return remote_executor_->DownloadFile(Utf8(local_path), Utf8(remote_name));
}

bool CExecutionFacade::UploadFile(const std::u16string& server, int32_t port, const std::u16string& user,
                                  const std::u16string& password, const std::u16string& local_path,
                                  const std::u16string& remote_name) {
  if (!remote_executor_) return false;
  remote_executor_->SetServer(Utf8(server), port);
  remote_executor_->SetCredentials(Utf8(user), Utf8(password));
  return remote_executor_->UploadFile(Utf8(local_path), Utf8(remote_name));
}

bool CExecutionFacade::GetLoginServerProjects(const std::u16string& server, int32_t port, const std::u16string& user,
                                              const std::u16string& password, CLisCatalogList& catalogues) {
  if (!remote_executor_) return false;
  return remote_executor_->GetLoginServerProjects(Utf8(server), port, Utf8(user), Utf8(password), catalogues);
}

void CExecutionFacade::OnTemplateResult(const std::string& name, const std::string& content) {
  if (callback != nullptr) callback->OnTemplateResult(name, content);
  if (result_function != nullptr) result_function(name.c_str(), content.c_str());
}

void CExecutionFacade::OnProgress(int32_t position, int32_t phase) {
  if (callback != nullptr) callback->OnProgress(position, phase);
}

std::string CExecutionFacade::GetTargetFolder() { return callback != nullptr ? callback->GetTargetFolder() : "c:\\"; }

}  // namespace vexo::remote
