#include "remote/client/web_service_client.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/base64.h"
#include "platform/os/file_system.h"
#include "platform/os/native_path.h"
#include "platform/os/replace_file.h"
#include "remote/client/soap_context.h"

namespace vexo::remote {
namespace {

constexpr int kPollMilliseconds = 100;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// The service's error numbers for an answer whose file data is missing, and
// for one whose data is not whole base64.
constexpr int32_t kMissingMember = 34;
constexpr int32_t kTypeMismatch = 4;
// ... and for a count of files below 0.
constexpr int32_t kCountOutOfBounds = 7;

// The bytes of a file answer, or the error number of an answer that does
// not carry them whole. A present, empty member is an empty file.
[[nodiscard]] int32_t DecodeFileData(const char* data, std::string& bytes) {
  if (data == nullptr) return kMissingMember;
  std::optional<std::string> decoded = DecodeWholeBase64(data);
  if (!decoded) return kTypeMismatch;
  bytes = std::move(*decoded);
  return 0;
}

// A file-list answer that ends the walk over the claimed count: the index is
// not on the server, or the server could not be reached for it.
[[nodiscard]] bool EndsFileList(int32_t soap_error, int32_t result) {
  return soap_error != 0 || result == static_cast<int32_t>(ServiceResult::kIndexOutOfRange);
}

[[nodiscard]] std::string FolderPart(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Writes a downloaded file whole, through a neighbour that replaces the
// old file only once everything is written. 0 or the client code.
[[nodiscard]] int32_t WriteLocalFile(const std::string& local_path, std::string_view bytes) {
  const std::string folder = FolderPart(local_path);
  if (local_path.empty() || (!folder.empty() && !DirectoryExists(folder))) {
    return static_cast<int32_t>(ClientCode::kLocalFileNotOpened);
  }
  if (!ReplaceFile(local_path, bytes)) return static_cast<int32_t>(ClientCode::kLocalFileNotWritten);
  return 0;
}

}  // namespace

std::string FileNamePart(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool CWebServiceClient::Check(const char* label, int32_t soap_error, int32_t result) {
  return error_.Record(label, soap_error, result);
}

std::string ServiceUrl(const std::string& server_name, int32_t port) {
  return "http://" + server_name + ":" + std::to_string(port) + "/VexoWEBService";
}

bool CWebServiceClient::SetEndpoint(const std::string& server_name, int32_t port) {
  endpoint_ = ServiceUrl(server_name, port);
  return true;
}

void CWebServiceClient::SetProject(const std::string& project_name) { project_name_ = project_name; }

void CWebServiceClient::SetTimeout(int32_t seconds) {
  timeout_seconds_ = seconds > 0 ? seconds : kDefaultServiceTimeoutSeconds;
}

bool CWebServiceClient::LogIn(const std::string& user_name, const std::string& password) {
  CSoapContext context(timeout_seconds_);
  CArgument name(user_name);
  CArgument secret(password);
  VexoWEBService__LogIn_Return answer;
  const int32_t error = context.Call("VexoWEBService:LogIn-Return", [&](soap* s) {
    return soap_call_VexoWEBService__LogIn(s, endpoint_.c_str(), nullptr, name.get(), secret.get(), answer);
  });
  if (!Check("LogIn", error, answer.nResult)) return false;
  user_id_ = TextOf(answer.sUserID);
  return true;
}

void CWebServiceClient::LogOut() {
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  int result = 0;
  const int32_t error = context.Call("VexoWEBService:LogOutResponse", [&](soap* s) {
    return soap_call_VexoWEBService__LogOut(s, endpoint_.c_str(), nullptr, user.get(), result);
  });
  if (!Check("LogOut", error, result)) return;
  user_id_.clear();
  disk_files_.Clear();
  memory_files_.Clear();
}

bool CWebServiceClient::UploadSingleFile(const std::string& remote_name, const std::string& local_path) {
  int64_t time_changed = 0;
  (void)GetFileModificationTime(local_path, time_changed);
  int64_t size = 0;
  if (!GetFileSizeOf(local_path, size) || size < 0) {
    error_.SetClientError("UploadSingleFile", static_cast<int32_t>(ClientCode::kLocalFileInfoFailed));
    return false;
  }
  FilePointer file(std::fopen(NativePath(local_path).c_str(), "rb"));
  if (!file) {
    error_.SetClientError("UploadSingleFile", static_cast<int32_t>(ClientCode::kUploadFileNotOpened));
    return false;
  }
  // An empty file is sent as no bytes; a short read, or more than one
  // message can carry, is a failure.
  if (size > INT32_MAX) {
    error_.SetClientError("UploadSingleFile", static_cast<int32_t>(ClientCode::kLocalFileNotRead));
    return false;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    error_.SetClientError("UploadSingleFile", static_cast<int32_t>(ClientCode::kLocalFileNotRead));
    return false;
  }
  file.reset();

  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  CArgument remote(remote_name);
  xsd__base64Binary content;
  content.__ptr = reinterpret_cast<unsigned char*>(bytes.data());
  content.__size = static_cast<int>(bytes.size());
  int result = 0;
  const int32_t error = context.Call("VexoWEBService:UploadSingleFileResponse", [&](soap* s) {
    return soap_call_VexoWEBService__UploadSingleFile(s, endpoint_.c_str(), nullptr, user.get(), remote.get(), content,
                                                      static_cast<long>(time_changed), result);
  });
  if (Check("UploadSingleFile", error, result)) return true;
  // No partial copy may stay on the server.
  VexoWEBService& proxy = context.proxy();
  proxy.soap_endpoint_url = endpoint_.c_str();
  int removed = 0;
  (void)context.Call("VexoWEBService:RemoveFileResponse",
                     [&](soap*) { return proxy.VexoWEBService__RemoveFile(user.get(), remote.get(), removed); });
  return false;
}

bool CWebServiceClient::DownloadSingleFile(const std::string& remote_name, const std::string& local_path) {
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  CArgument remote(remote_name);
  VexoWEBService__DownloadSingleFile_Return answer;
  const int32_t error = context.Call("VexoWEBService:DownloadSingleFile-Return", [&](soap* s) {
    return soap_call_VexoWEBService__DownloadSingleFile(s, endpoint_.c_str(), nullptr, user.get(), remote.get(),
                                                        answer);
  });
  if (!Check("DownloadSingleFile", error, answer.nResult)) return false;
  std::string bytes;
  if (const int32_t broken = DecodeFileData(answer.file, bytes); broken != 0) {
    error_.SetSoapError("DownloadSingleFile", broken);
    return false;
  }
  if (const int32_t failure = WriteLocalFile(local_path, bytes); failure != 0) {
    error_.SetClientError("DownloadSingleFile", failure);
    return false;
  }
  (void)SetFileModificationTime(local_path, static_cast<int64_t>(answer.timeChanged));
  return true;
}

bool CWebServiceClient::ExecIFS(bool wait, CExecProgressSink* sink, bool dynamic, bool create_log_file,
                                const std::string& ifs_name, const std::string& parameters,
                                const std::string& prop_stones_xml, const std::string& db_stones_xml,
                                const std::string& xml_overloads) {
  disk_files_.Clear();
  memory_files_.Clear();
  if (run_thread_.IsRunning()) {
    error_.SetClientError("ExecIFS", static_cast<int32_t>(ClientCode::kExecRunning));
    return false;
  }
  CExecRequest request{endpoint_,  user_id_,        project_name_, dynamic,       create_log_file, ifs_name,
                       parameters, prop_stones_xml, db_stones_xml, xml_overloads, timeout_seconds_};
  if (!run_thread_.Start(request, sink)) {
    error_.SetClientError("ExecIFS", static_cast<int32_t>(ClientCode::kExecThreadNotStarted));
    return false;
  }
  while (run_thread_.GetPublication() == CRemoteExecThread::Publication::kNone) SleepMilliseconds(kPollMilliseconds);
  if (run_thread_.GetPublication() == CRemoteExecThread::Publication::kFailed) {
    run_thread_.Join();
    error_.SetClientError("ExecIFS", run_thread_.GetError().code);
    return false;
  }
  if (!wait) return true;

  if (sink != nullptr) {
    sink->OnExecStarted();
    sink->OnExecProgress(0, 0);
  }
  SleepMilliseconds(kPollMilliseconds);
  while (run_thread_.IsRunning()) {
    if (sink != nullptr) sink->OnExecProgress(run_thread_.GetPercentage(), run_thread_.GetAbsolute());
    SleepMilliseconds(kPollMilliseconds);
  }
  run_thread_.Join();
  if (sink != nullptr) sink->OnExecProgress(100, run_thread_.GetAbsolute());

  CExecStatus status;
  const bool known = run_thread_.CheckExecStatus(status);
  if (known) {
    DownloadGeneratedDiskFiles(status.disk_file_count);
    DownloadGeneratedMemoryFiles(status.memory_file_count);
  }
  if (sink != nullptr) {
    sink->OnExecFinished(known && status.exec_result ? 1 : 0, known ? status.warnings : 0, known ? status.errors : 0);
  }
  return true;
}

bool CWebServiceClient::CheckExecStatus(CExecStatus& status) {
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  CArgument operation(LongOperationId());
  VexoWEBService__ExecIFSStatus_Return answer;
  const int32_t error = context.Call("VexoWEBService:ExecIFSStatus-Return", [&](soap* s) {
    return soap_call_VexoWEBService__GetExecIFSStatus(s, endpoint_.c_str(), nullptr, user.get(), operation.get(),
                                                      answer);
  });
  if (!Check("CheckExecStatus", error, answer.nResult)) return false;
  status = StatusOf(answer);
  // Both lists are asked for, so that each holds what the server has.
  const bool disk_listed = DownloadGeneratedDiskFiles(status.disk_file_count);
  const bool memory_listed = DownloadGeneratedMemoryFiles(status.memory_file_count);
  return disk_listed && memory_listed;
}

bool CWebServiceClient::DownloadGeneratedDiskFiles(int32_t count) {
  disk_files_.Clear();
  if (count < 0) {
    error_.SetSoapError("DownloadGeneratedDiskFiles", kCountOutOfBounds);
    return false;
  }
  if (count == 0) return true;
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  CArgument operation(LongOperationId());
  for (int32_t index = 0; index < count; ++index) {
    VexoWEBService__GeneratedDiskFileInfo_Return answer;
    const int32_t error = context.Call("VexoWEBService:GeneratedDiskFileInfo-Return", [&](soap* s) {
      return soap_call_VexoWEBService__GetGeneratedDiskFileInfo(s, endpoint_.c_str(), nullptr, user.get(),
                                                                operation.get(), index, answer);
    });
    if (!Check("DownloadGeneratedDiskFiles", error, answer.nResult)) {
      if (EndsFileList(error, answer.nResult)) return false;
      continue;
    }
    disk_files_.ids.push_back(TextOf(answer.sDiskFileID));
    disk_files_.ifs_names.push_back(TextOf(answer.sIFSName));
    disk_files_.infos.push_back(CGeneratedFileInfo{TextOf(answer.sFullFileName), TextOf(answer.sFileShowName),
                                                   answer.nSavedInFormat, answer.nFileType, TextOf(answer.sTagProperty),
                                                   0});
  }
  return true;
}

bool CWebServiceClient::DownloadGeneratedMemoryFiles(int32_t count) {
  memory_files_.Clear();
  if (count < 0) {
    error_.SetSoapError("DownloadGeneratedMemoryFiles", kCountOutOfBounds);
    return false;
  }
  if (count == 0) return true;
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  CArgument operation(LongOperationId());
  for (int32_t index = 0; index < count; ++index) {
    VexoWEBService__GeneratedMemoryFileInfo_Return answer;
    const int32_t error = context.Call("VexoWEBService:GeneratedMemoryFileInfo-Return", [&](soap* s) {
      return soap_call_VexoWEBService__GetGeneratedMemoryFileInfo(s, endpoint_.c_str(), nullptr, user.get(),
                                                                  operation.get(), index, answer);
    });
    if (!Check("DownloadGeneratedMemoryFiles", error, answer.nResult)) {
      if (EndsFileList(error, answer.nResult)) return false;
      continue;
    }
    memory_files_.ids.push_back(TextOf(answer.sMemoryFileID));
    memory_files_.work_paper_names.push_back(TextOf(answer.sWorkPaperName));
  }
  return true;
}

bool CWebServiceClient::DownloadGeneratedDiskFile(const std::string& file_id, const std::string& local_path) {
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  CArgument operation(LongOperationId());
  CArgument id(file_id);
  VexoWEBService__GetGeneratedDiskFile_Return answer;
  const int32_t error = context.Call("VexoWEBService:GetGeneratedDiskFile-Return", [&](soap* s) {
    return soap_call_VexoWEBService__GetGeneratedDiskFile(s, endpoint_.c_str(), nullptr, user.get(), operation.get(),
                                                          id.get(), answer);
  });
  if (!Check("DownloadGeneratedDiskFile", error, answer.nResult)) return false;
  std::string bytes;
  if (const int32_t broken = DecodeFileData(answer.file, bytes); broken != 0) {
    error_.SetSoapError("DownloadGeneratedDiskFile", broken);
    return false;
  }
  if (const int32_t failure = WriteLocalFile(local_path, bytes); failure != 0) {
    error_.SetClientError("DownloadGeneratedDiskFile", failure);
    return false;
  }
  return true;
}

bool CWebServiceClient::DownloadGeneratedMemoryFile(const std::string& file_id, std::string& content) {
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  CArgument operation(LongOperationId());
  CArgument id(file_id);
  VexoWEBService__GetGeneratedMemoryFile_Return answer;
  const int32_t error = context.Call("VexoWEBService:GetGeneratedMemoryFile-Return", [&](soap* s) {
    return soap_call_VexoWEBService__GetGeneratedMemoryFile(s, endpoint_.c_str(), nullptr, user.get(), operation.get(),
                                                            id.get(), answer);
  });
  if (!Check("DownloadGeneratedMemoryFile", error, answer.nResult)) return false;
  content = TextOf(answer.sXMLMemoryContent);
  return true;
}

bool CWebServiceClient::StopExecIFS() {
  // Without an endpoint there is no server to ask, and the runtime would
  // take the standard streams for one.
  if (endpoint_.empty()) return false;
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  CArgument operation(LongOperationId());
  int result = 0;
  const int32_t error = context.Call("VexoWEBService:EndExecIFSResponse", [&](soap* s) {
    return soap_call_VexoWEBService__EndExecIFS(s, endpoint_.c_str(), nullptr, user.get(), operation.get(), result);
  });
  return Check("StopExecIFS", error, result);
}

bool CWebServiceClient::DeleteGeneratedFiles() {
  CSoapContext context(timeout_seconds_);
  CArgument user(user_id_);
  int result = 0;
  const int32_t error = context.Call("VexoWEBService:DeleteGeneratedFilesInSessionResponse", [&](soap* s) {
    return soap_call_VexoWEBService__DeleteGeneratedFilesInSession(s, endpoint_.c_str(), nullptr, user.get(), result);
  });
  return Check("DeleteGeneratedFiles", error, result);
}

std::string CWebServiceClient::GetDiskFileId(size_t index) const {
  return index < disk_files_.size() ? disk_files_.ids[index] : std::string();
}

std::string CWebServiceClient::GetDiskFileIFSName(size_t index) const {
  return index < disk_files_.size() ? disk_files_.ifs_names[index] : std::string();
}

std::string CWebServiceClient::GetDiskFileName(size_t index) const {
  return index < disk_files_.size() ? FileNamePart(disk_files_.infos[index].full_name) : std::string();
}

std::string CWebServiceClient::GetMemoryFileId(size_t index) const {
  return index < memory_files_.size() ? memory_files_.ids[index] : std::string();
}

std::string CWebServiceClient::GetMemoryFileName(size_t index) const {
  return index < memory_files_.size() ? memory_files_.work_paper_names[index] : std::string();
}

}  // namespace vexo::remote
