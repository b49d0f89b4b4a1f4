#include "indesign/document/execution_host.h"

#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

constexpr int32_t kProgressRange = 1000;

}  // namespace

CExecutionHost::CExecutionHost() : work_papers(std::make_unique<CAllWorkPapers>()) {
  host::CHostRoot* root = Shell().root;
  auto* holder =
      root == nullptr ? nullptr : root->GetWorkspace()->FindAs<CWorkPaperHolder>(ids::kWorkPaperHolderInterface);
  if (holder != nullptr) work_papers->SetAddOnManager(holder->GetAddOnManager());
}

CExecutionHost::~CExecutionHost() {
  progress_bar_.reset();
  work_papers->Clear();
}

bool CExecutionHost::Reset() {
  cancelled = false;
  work_papers->Clear();
  return true;
}

void CExecutionHost::EndProgress() { OnProgress(kProgressRange, static_cast<int32_t>(remote::ProgressPhase::kEnd)); }

void CExecutionHost::OnProgress(int32_t position, int32_t phase) {
  switch (static_cast<remote::ProgressPhase>(phase)) {
    case remote::ProgressPhase::kStart: {
      host::CHostRoot* root = Shell().root;
      if (progress_bar_ != nullptr || root == nullptr) return;
      cancelled = false;
      progress_bar_ =
          std::make_unique<host::RangeProgressBar>(root->Translate("0xe4301kExecProgressCaption"),
                                                   root->Translate("0xe4301kExecProgressText"), 1, kProgressRange);
      return;
    }
    case remote::ProgressPhase::kStep:
      if (progress_bar_ == nullptr) return;
      progress_bar_->SetPosition(position);
      if (progress_bar_->WasCancelled()) {
        cancelled = true;
        facade.CancelRemoteExecution();
      }
      return;
    case remote::ProgressPhase::kEnd:
      if (progress_bar_ == nullptr) return;
      progress_bar_->Abort();
      progress_bar_.reset();
      return;
  }
}

void CExecutionHost::OnTemplateResult(const std::string& name, const std::string& content) {
  if (name.empty() || content.empty() || work_papers->GetDocumentCount() > 0) return;
  work_papers->AddDocument(content);
}

std::string CExecutionHost::GetTargetFolder() {
  host::CHostRoot* root = Shell().root;
  const auto* data = root == nullptr ? nullptr : root->GetWorkspace()->FindAs<CPluginData>(ids::kPluginDataInterface);
  return data == nullptr ? std::string() : data->GetText(PluginText::kWorkspaceFolder);
}

CFormatWorkerWrapper_Template* CExecutionHost::GetFirstResultWrapper() {
  if (work_papers->GetDocumentCount() == 0) return nullptr;
  work_papers->ActivateDocument(0, false);
  return work_papers->GetActiveTemplate();
}

}  // namespace vexo
