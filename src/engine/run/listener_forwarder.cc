#include "engine/run/execution_listener.h"

namespace vexo::engine {

bool CListenerForwarder::OnRunStart() {
  ClearCounts();
  return target_ != nullptr && target_->OnRunStart();
}

uint32_t CListenerForwarder::OnMessage(uint32_t parent, const COutEntry& entry) {
  // Errors of type 0 are counted too: a run that met a database error must
  // not end as one without errors.
  if (entry.type == static_cast<int32_t>(MessageType::kError) ||
      entry.type == static_cast<int32_t>(MessageType::kCountedError)) {
    ++error_count_;
  } else if (entry.type == static_cast<int32_t>(MessageType::kWarning)) {
    ++warning_count_;
  }
  return target_ != nullptr ? target_->OnMessage(parent, entry) : 0;
}

bool CListenerForwarder::SetMessageSource(uint32_t handle, int32_t source) {
  return target_ != nullptr && target_->SetMessageSource(handle, source);
}

bool CListenerForwarder::SetMessageTexts(uint32_t handle, const CStringEx& text, const CStringEx& description) {
  return target_ != nullptr && target_->SetMessageTexts(handle, text, description);
}

bool CListenerForwarder::AppendMessageText(uint32_t handle, const CStringEx& text) {
  return target_ != nullptr && target_->AppendMessageText(handle, text);
}

bool CListenerForwarder::OnHit(const CHitEntry& hit, bool realised) {
  return target_ != nullptr && target_->OnHit(hit, realised);
}

bool CListenerForwarder::OnResultFile(const CStringEx& name, const CGeneratedFileInfo& file) {
  return target_ != nullptr && target_->OnResultFile(name, file);
}

void CListenerForwarder::OnIFSStart(const CStringEx& ifs_name) {
  if (target_ != nullptr) target_->OnIFSStart(ifs_name);
}

void CListenerForwarder::OnIFSEnd(const CStringEx& ifs_name) {
  if (target_ != nullptr) target_->OnIFSEnd(ifs_name);
}

void CListenerForwarder::PushProgressRange(int32_t steps) {
  if (target_ != nullptr) target_->PushProgressRange(steps);
}

void CListenerForwarder::PopProgressRange() {
  if (target_ != nullptr) target_->PopProgressRange();
}

void CListenerForwarder::StepProgress() {
  if (target_ != nullptr) target_->StepProgress();
}

void CListenerForwarder::OnProgressStatus(uint32_t value, uint32_t maximum, const CStringEx& text,
                                          const CStringEx& ifs_name, const CStringEx& ifs_name_for_third_party) {
  if (target_ != nullptr) target_->OnProgressStatus(value, maximum, text, ifs_name, ifs_name_for_third_party);
}

}  // namespace vexo::engine
