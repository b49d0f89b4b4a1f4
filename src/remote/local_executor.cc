#include "remote/local_executor.h"

#include "convert/converter_factories.h"
#include "remote/execution_error.h"

namespace vexo::remote {

// The engine's registry gets the markup reader and the RTF and PDF outputs,
// so that a run writes every format that its templates name.
CLocalExecutor::CLocalExecutor() : engine_(60, true, true, nullptr, nullptr) {
  engine_.SetConvertAddOnFactories(ConverterFactories());
}

CLocalExecutor::~CLocalExecutor() = default;

std::string CLocalExecutor::GetResultFile(size_t index) const {
  return index < result_files_.size() ? result_files_[index] : std::string();
}

bool CLocalExecutor::Run(const std::string& project_file, const std::string& ifs_name,
                         const std::string& prop_stones_xml, const std::string& db_stones_xml,
                         const std::string& parameters, bool dynamic, const std::string& log_file) {
  result_files_.clear();
  reason_handle_ = 0;
  reason_.clear();
  engine_.dynamic = dynamic;
  engine_.production = true;
  engine_.user_name = "User";
  engine_.session_id = "session";
  engine_.log().SetLogPath(log_file);
  if (!engine_.OpenProject(project_file)) {
    error_code_ = static_cast<int32_t>(ExecutionError::kProjectNotOpened);
    return false;
  }
  engine_.debug = false;
  engine_.SetParameters(parameters);
  engine_.SetPropStoneText(prop_stones_xml);
  engine_.SetDBStoneText(db_stones_xml);
  engine_.BeginExecution(this, static_cast<CTemplateResultSink*>(this), 0);
  Reset(true);
  const bool log_given = !log_file.empty();
  // The messages come always: a failed run tells its first error.
  const bool ran = engine_.RunIFS(true, log_given, ifs_name);
  if (!ran) error_code_ = static_cast<int32_t>(ExecutionError::kRunFailed);
  engine_.EndExecution();
  Reset(false);
  return ran;
}

bool CLocalExecutor::OnTemplateResult(const std::string& name, const std::string& content) {
  if (facade_ != nullptr) facade_->OnTemplateResult(name, content);
  return true;
}

// The engine's types of messages that report an error.
constexpr int32_t kErrorType = 0;
constexpr int32_t kCountedErrorType = 1;

uint32_t CLocalExecutor::OnMessage(uint32_t /*parent*/, const COutEntry& entry) {
  const uint32_t handle = ++last_handle_;
  if (reason_handle_ == 0 && (entry.type == kErrorType || entry.type == kCountedErrorType)) {
    reason_handle_ = handle;
    reason_text_ = entry.text;
    reason_description_ = entry.description;
    TakeReason();
  }
  return handle;
}

bool CLocalExecutor::SetMessageTexts(uint32_t handle, const CStringEx& text, const CStringEx& description) {
  if (handle != 0 && handle == reason_handle_) {
    reason_text_ = text;
    reason_description_ = description;
    TakeReason();
  }
  return true;
}

bool CLocalExecutor::AppendMessageText(uint32_t handle, const CStringEx& text) {
  if (handle != 0 && handle == reason_handle_) {
    reason_text_ += text;
    TakeReason();
  }
  return true;
}

void CLocalExecutor::TakeReason() {
  reason_ = reason_text_;
  if (!reason_description_.empty() && reason_description_ != reason_text_) {
    reason_ += (reason_.empty() ? "" : " ") + std::string("(") + reason_description_ + ")";
  }
}

bool CLocalExecutor::OnResultFile(const CStringEx& /*name*/, const CGeneratedFileInfo& file) {
  result_files_.push_back(file.full_name);
  return true;
}

void CLocalExecutor::OnBegin() {
  if (facade_ != nullptr) facade_->OnProgress(0, static_cast<int32_t>(ProgressPhase::kStart));
}

void CLocalExecutor::OnEnd() {
  if (facade_ != nullptr) facade_->OnProgress(1000, static_cast<int32_t>(ProgressPhase::kEnd));
}

void CLocalExecutor::OnStep(int32_t position, int32_t /*step_count*/) {
  if (facade_ != nullptr) facade_->OnProgress(position, static_cast<int32_t>(ProgressPhase::kStep));
}

}  // namespace vexo::remote
