// The panel's commands that hand its element values to the work paper's
// action stones: the database update and the status report.
#include <cstdio>

#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/panel_row_data.h"
#include "indesign/ui/shell_state.h"
#include "indesign/ui/tree/execute_action_stone.h"
#include "indesign/ui/tree/panel_tree_node.h"
#include "platform/host/host_root.h"
#include "platform/host/tree_view.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

// Variants are looked up under the numbers 0 to 99.
constexpr int32_t kVariantCount = 100;
constexpr int32_t kGermanLanguage = 3;

// The two statuses with which a field passes RowFilter::kModifiedFields.
enum ElementStatus : int32_t { kTakenOver = 3, kUnplacedTakenOver = 7 };

// The action stone of an action: the remote one when the template has both.
CFormatWorkerWrapper_Stone* ActionStoneFor(const CFormatWorkerWrapper_Template& top, const std::string& action) {
  CFormatWorkerWrapper_Stone* remote = top.FindExecuteActionRemote(action);
  return remote != nullptr ? remote : top.FindExecuteActionLocal(action);
}

// The description is what the filter dialog offers; the parameter is what the report action
// receives for it.
struct ReportVariant {
  std::string description;
  std::string parameter;
};

// The variants that the ReportFilter stone offers, in their order: those
// with both a description in the user's language and a parameter text.
std::vector<ReportVariant> ReportVariants(const CPropStone& filter, int32_t language) {
  // Languages other than German all get the "US" texts.
  const char* suffix = language == kGermanLanguage ? "DE" : "US";
  std::vector<ReportVariant> variants;
  for (int32_t n = 0; n < kVariantCount; ++n) {
    char description[32];
    char parameter[32];
    std::snprintf(description, sizeof description, "Description%d%s", static_cast<int>(n), suffix);
    std::snprintf(parameter, sizeof parameter, "Parameter%d", static_cast<int>(n));
    CTypedValue text;
    CTypedValue value;
    // A gap in the numbering is skipped and does not end the search. If only numbers 0 and 2 are
    // complete, number 2 becomes variants[1], so a position in the result is not the number in the
    // stone.
    if (!filter.GetPropertyValue(description, text) || !filter.GetPropertyValue(parameter, value)) continue;
    if (text.GetText().empty() || value.GetText().empty()) continue;
    variants.push_back({text.GetText(), value.GetText()});
  }
  return variants;
}

enum class RowFilter { kModifiedFields, kAllFieldsWithLanguage };

// Template and stone rows always; field rows as the filter says. Returns the
// number of field rows.
int32_t AddElementRows(CAllWorkPapers& papers, CPanelRowData& rows, RowFilter filter, int32_t language) {
  std::vector<CElementRecord> templates;
  std::vector<CElementRecord> stones;
  std::vector<CElementRecord> fields;
  papers.CollectElementIDs(templates, stones, fields);
  auto add = [&](const CElementRecord& record, const char* type) {
    CPanelRowData::Row row;
    row.element_id = record.ElementID;
    row.status = record.Status;
    row.type = type;
    row.value = record.Value;
    // Value and generated text travel together, so the receiver gets the current content as well
    // as the one it replaces.
    row.old_value = record.GeneratedText;
    // The string_view makes this a comparison of characters; comparing the two pointers would not
    // be reliable.
    if (filter == RowFilter::kAllFieldsWithLanguage && std::string_view(type) == "Field") row.language = language;
    rows.Add(row);
  };
  for (const CElementRecord& record : templates) add(record, "Template");
  for (const CElementRecord& record : stones) add(record, "Stone");
  int32_t field_rows = 0;
  for (const CElementRecord& record : fields) {
    if (filter == RowFilter::kModifiedFields && record.Status != kTakenOver && record.Status != kUnplacedTakenOver) {
      continue;
    }
    add(record, "Field");
    ++field_rows;
  }
  // Template and stone rows are left out of the count, so a caller can tell that no field
  // qualified even though rows were added.
  return field_rows;
}

}  // namespace

// Finds the template at the top of the panel's tree, the first child of the root. Null when the
// tree is missing or empty, or when its first node wraps something other than a template; the kind
// is tested because the static_cast would not notice.
CFormatWorkerWrapper_Template* CPanelController::TopTemplate() const {
  host::CWidget* tree = Widget(0xE431A);
  auto* adapter =
      tree == nullptr ? nullptr : tree->FindAs<host::CTreeViewHierarchyAdapter>(host::ids::kTreeAdapterInterface);
  if (adapter == nullptr) return nullptr;
  // Held in a local so that the root node outlives the raw pointers taken from it below.
  host::NodeID root = adapter->GetRoot();
  const CPanelTreeNode* node = AsPanelTreeNode(root.get());
  if (node == nullptr || node->GetChildCount() == 0) return nullptr;
  const CPanelTreeNode* top = node->PeekChild(0);
  CFormatWorkerWrapper* wrapper = top == nullptr ? nullptr : top->GetWrapper();
  return wrapper != nullptr && wrapper->kind() == WrapperKind::kTemplate
             ? static_cast<CFormatWorkerWrapper_Template*>(wrapper)
             : nullptr;
}

// Sends the taken-over field values to the template's "UpdateData" action. True means that the
// action ran, whatever the user answers to the question afterwards; a missing stone, no modified
// field or a failed action give false.
bool CPanelController::UpdatePanelToDatabase() {
  host::CHostRoot* root = Shell().root;
  CWorkPaperHolder* holder = Holder();
  CAllWorkPapers* papers = holder == nullptr ? nullptr : holder->GetAllWorkPapers();
  if (!attached_ || root == nullptr || papers == nullptr) return false;
  CFormatWorkerWrapper_Template* top = TopTemplate();
  CFormatWorkerWrapper_Stone* stone = top == nullptr ? nullptr : ActionStoneFor(*top, "UpdateData");
  if (stone == nullptr) return false;
  std::string row_data;
  // Without a pattern stone no rows can be formed: the action then runs with empty row data, and
  // the test for modified fields does not apply.
  if (CFormatWorkerWrapper_Stone* pattern = top->FindValueAndStatus()) {
    CPanelRowData rows(*pattern);
    if (AddElementRows(*papers, rows, RowFilter::kModifiedFields, 0) == 0) {
      host::CAlert::ModalAlert(root->Translate("0xe4301kAlert_NoGreenElementInPanel_Key"), {"OK"});
      return false;
    }
    row_data = rows.GetText();
  }
  bool log_flag = false;
  std::string log_name;
  GetSelectedProjectLogInfo(log_flag, log_name);
  if (!ExecuteActionStone(true, stone, row_data, "", "", log_flag, log_name)) return false;
  // Asked only after a successful update. Answer 1 is "Yes" and executes the selected project
  // again.
  if (host::CAlert::ModalAlert(root->Translate("0xe4301kVexo_PanelDatabase_RepeatExec_Key"), {"Yes", "No"}) == 1) {
    ExecuteSelectedProject();
  }
  return true;
}

// Runs the template's "WriteReport" action with all field rows, modified or not. If the template
// has a report filter, the user first picks a variant in a dialog, and leaving it without a valid
// choice ends the command before the action runs.
void CPanelController::WriteStatusReport() {
  host::CHostRoot* root = Shell().root;
  CWorkPaperHolder* holder = Holder();
  CAllWorkPapers* papers = holder == nullptr ? nullptr : holder->GetAllWorkPapers();
  if (!attached_ || root == nullptr || papers == nullptr) return;
  CFormatWorkerWrapper_Template* top = TopTemplate();
  CFormatWorkerWrapper_Stone* stone = top == nullptr ? nullptr : ActionStoneFor(*top, "WriteReport");
  if (stone == nullptr) return;
  const int32_t language = root->GetLanguage();
  std::string row_data;
  if (CFormatWorkerWrapper_Stone* pattern = top->FindValueAndStatus()) {
    CPanelRowData rows(*pattern);
    // The count is not needed here: a report without field rows is still written.
    AddElementRows(*papers, rows, RowFilter::kAllFieldsWithLanguage, language);
    row_data = rows.GetText();
  }
  std::string extra;
  report_filter_texts.clear();
  if (const CPropStone* filter = top->GetReportFilterPropStone()) {
    host::HostDialog* dialog = root->CreateNewDialog(ids::kReportFilterDialogView);
    if (dialog == nullptr) return;
    const std::vector<ReportVariant> variants = ReportVariants(*filter, language);
    // The texts go in with the same order as the variants, so the index chosen in the dialog is
    // valid for both lists.
    for (const ReportVariant& variant : variants) report_filter_texts.push_back(variant.description);
    root->OpenDialog(dialog);
    // Reset before the wait, so that a confirmation from an earlier report does not count for this
    // one.
    report_filter_confirmed = false;
    root->WaitForDialog(dialog);
    if (!report_filter_confirmed || report_filter_index < 0 ||
        report_filter_index >= static_cast<int32_t>(variants.size())) {
      return;
    }
    extra = variants[static_cast<size_t>(report_filter_index)].parameter;
    // Output type 0 adds nothing. A parameter "A=1" with type 2 becomes "A=1;OUTTYPE=2".
    if (report_output_type != 0) extra += ";OUTTYPE=" + std::to_string(report_output_type);
  }
  bool log_flag = false;
  std::string log_name;
  GetSelectedProjectLogInfo(log_flag, log_name);
  ExecuteActionStone(true, stone, row_data, "", extra, log_flag, log_name);
}

}  // namespace vexo
