// The panel's command buttons and the queries behind them, the document-data
// option, the selected project's log settings and the document walk.
#include <map>

#include "indesign/document/tagged_document.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "indesign/ui/tree/panel_tree_node.h"
#include "platform/host/host_root.h"
#include "platform/host/tree_view.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

constexpr uint32_t kInsertButton = 0xE4369;
constexpr uint32_t kReportButton = 0xE436A;
constexpr uint32_t kUpdateDocumentButton = 0xE436B;
constexpr uint32_t kUpdateDatabaseButton = 0xE436C;
constexpr uint32_t kDocumentDataOption = 0xE4318;
constexpr uint32_t kTree = 0xE431A;

host::CWidget* PanelWidget(uint32_t id) {
  host::CHostRoot* root = Shell().root;
  host::CWidget* panel = root == nullptr ? nullptr : root->FindPanel(ids::kPanelWidget);
  return panel == nullptr ? nullptr : panel->FindWidget(host::WidgetID{id});
}

// The top template of the panel's tree offers the action and ValueAndStatus.
bool TopTemplateHasAction(const std::string& action) {
  if (!FrontDocumentHasTaggedElements()) return false;
  host::CWidget* tree = PanelWidget(kTree);
  auto* manager = tree == nullptr ? nullptr : tree->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface);
  auto* adapter =
      tree == nullptr ? nullptr : tree->FindAs<host::CTreeViewHierarchyAdapter>(host::ids::kTreeAdapterInterface);
  if (manager == nullptr || adapter == nullptr) return false;
  const host::NodeID root = adapter->GetRoot();
  const CPanelTreeNode* node = AsPanelTreeNode(root.get());
  if (node == nullptr || node->GetChildCount() == 0) return false;
  const CPanelTreeNode* first = node->PeekChild(0);
  const auto* top = first == nullptr ? nullptr : dynamic_cast<CFormatWorkerWrapper_Template*>(first->GetWrapper());
  if (top == nullptr) return false;
  // Asked at every change of the selection: the answers are kept while the
  // work paper stays as it is, as the template may hold a stone for each row.
  struct Answers {
    const CFormatWorkerWrapper_Template* top = nullptr;
    uint64_t changes = 0;
    std::map<std::string, bool> actions;
  };
  static Answers answers;
  if (answers.top != top || answers.changes != WrapperChangeCount()) answers = {top, WrapperChangeCount(), {}};
  const auto known = answers.actions.find(action);
  if (known != answers.actions.end()) return known->second;
  const bool runs = top->FindExecuteActionRemote(action) != nullptr || top->FindExecuteActionLocal(action) != nullptr;
  return answers.actions[action] = top->FindValueAndStatus() != nullptr && runs;
}

}  // namespace

bool FrontDocumentHasTaggedElements() {
  host::CHostRoot* root = Shell().root;
  if (root == nullptr || FindPanelController() == nullptr) return false;
  host::CHostDocument* front = root->GetDocuments().Front();
  return front != nullptr && CTaggedDocument(front).HasTaggedElements();
}

void RefreshPanelFromDocument() {
  host::CHostRoot* root = Shell().root;
  host::CHostDocument* front = root == nullptr ? nullptr : root->GetDocuments().Front();
  if (front != nullptr) CTaggedDocument(front).WalkTaggedElements(true, true);
}

bool IsDocumentDataOptionOn() {
  const host::CWidget* option = PanelWidget(kDocumentDataOption);
  return option != nullptr && option->GetTriState() == host::TriState::kSelected;
}

bool HasWriteReportAction() { return TopTemplateHasAction("WriteReport"); }

bool HasUpdateDataAction() { return TopTemplateHasAction("UpdateData"); }

void CPanelController::GetSelectedProjectLogInfo(bool& log_file_on, CStringEx& name) const {
  log_file_on = false;
  name.clear();
  const CPluginData* data = Data();
  if (selected_catalog_ < 0 || selected_project_ < 0 || Shell().root == nullptr || Holder() == nullptr ||
      data == nullptr || Panel() == nullptr) {
    return;
  }
  const int32_t remote = data->GetRemoteCatalogCount();
  if (selected_catalog_ >= remote) {
    log_file_on = data->IsLocalLogFileOn(selected_catalog_ - remote, selected_project_);
    name = data->GetLocalWorkPaperFileName(selected_catalog_ - remote, selected_project_);
  } else {
    log_file_on = data->IsRemoteLogFileOn(selected_catalog_, selected_project_);
    name = data->GetRemoteWorkPaperFileName(selected_catalog_, selected_project_);
  }
}

void CPanelController::EnableButton(uint32_t id, bool enabled) {
  host::CWidget* button = Widget(id);
  if (attached_ && button != nullptr) button->Enable(enabled);
}

void CPanelController::EnableWriteReportButton(bool enabled) { EnableButton(kReportButton, enabled); }

void CPanelController::EnableUpdateDocumentButton(bool enabled) { EnableButton(kUpdateDocumentButton, enabled); }

void CPanelController::EnableUpdateDatabaseButton(bool enabled) { EnableButton(kUpdateDatabaseButton, enabled); }

void CPanelController::UpdateButtonStates() {
  const bool tagged = FrontDocumentHasTaggedElements();
  EnableWriteReportButton(tagged && HasWriteReportAction());
  EnableUpdateDocumentButton(tagged);
  EnableUpdateDatabaseButton(HasUpdateDataAction());
}

void CPanelController::SetReportButtonsState(bool disable) {
  if (!attached_) return;
  EnableWriteReportButton(!disable && HasWriteReportAction());
  EnableUpdateDatabaseButton(!disable && HasUpdateDataAction());
}

void CPanelController::SetOptionWidgetState(bool state) {
  if (!attached_) return;
  EnableButton(kInsertButton, state);
  PanelInsertEnabled() = state;
}

void CPanelController::ToggleDocumentData() {
  host::CWidget* option = Widget(kDocumentDataOption);
  if (!attached_ || option == nullptr) return;
  // Set quietly: the box's own handler would show the work papers again.
  if (IsDocumentDataOptionOn()) {
    option->SetTriState(host::TriState::kUnselected, host::Notify::kNo);
    ShowWorkPapers(true);
  } else {
    option->SetTriState(host::TriState::kSelected, host::Notify::kNo);
    ShowWorkPapers(false);
  }
}

void CPanelController::SyncDocumentElements() {
  host::CHostRoot* root = Shell().root;
  host::CHostDocument* front = root == nullptr ? nullptr : root->GetDocuments().Front();
  if (!attached_ || front == nullptr) return;
  CTaggedDocument(front).WalkTaggedElements(true, true);
}

}  // namespace vexo
