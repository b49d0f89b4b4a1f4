// The panel's execution commands: the selected project, locally or on the
// execution service, with or without the front document's element data.
#include <charconv>

#include "indesign/document/action_stone_run.h"
#include "indesign/document/exec_error_text.h"
#include "indesign/document/tagged_document.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/panel_row_data.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/os/code_page.h"
#include "workpaper/worker/prop_format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

// Project runs and runs with document data use different endings, so their local logs do not
// overwrite each other when folder and name are the same.
constexpr const char* kMainLogEnding = ".Main.log";
constexpr const char* kSatelliteLogEnding = ".Satellite.log";

std::u16string Wide(const std::string& text) { return MultiByteToWide(text, CodePage::kUtf8); }

// The decimal number at the start of a text; 0 when there is none.
int32_t LeadingPort(const std::string& text) {
  // from_chars leaves the value alone when it finds no number or one too large for the type, so
  // the initial 0 is the fallback. "8080/x" gives 8080, " 80" gives 0 because blanks are not
  // skipped, and a negative number is turned into 0.
  int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value < 0 ? 0 : value;
}

// The workspace folder, a "\" when it is not empty, the name and the ending.
std::string LogPath(const CPluginData* data, const std::string& name, const char* ending) {
  // Missing plug-in data counts as an empty folder, which leaves a bare file name. With the folder
  // "C:\work" and the name "List", a project run logs to "C:\work\List.Main.log".
  std::string path = data == nullptr ? std::string() : data->GetText(PluginText::kWorkspaceFolder);
  if (!path.empty()) path += '\\';
  return path + name + ending;
}

std::string TextOf(CPropertyData& stone, const char* name) {
  CTypedValue value;
  return stone.GetPropertyValue(name, value) ? std::string(value.GetText()) : std::string();
}

// A missing or unreadable flag counts as off, the opposite of DynamicOf().
bool FlagOf(CPropertyData& stone, const char* name) {
  CTypedValue value;
  return stone.GetPropertyValue(name, value) && value.GetBool();
}

// "DynamicExecution" is on unless the stone says otherwise.
bool DynamicOf(CPropertyData& stone) {
  CTypedValue value;
  return !stone.HasProperty("DynamicExecution") || !stone.GetPropertyValue("DynamicExecution", value) ||
         value.GetBool();
}

}  // namespace

// Chooses between two kinds of run. With the document data option off, the selected catalog entry
// itself is executed; with it on, the action stones of the loaded work papers are, and the entry
// only supplies log settings.
void CPanelController::ExecuteSelectedProject() {
  host::CHostRoot* root = Shell().root;
  if (!attached_ || root == nullptr) return;
  if (selected_project_ < 0) {
    if (host::CAlert::ModalAlert(root->Translate("0xe4301kAlert_NoProjectExist_Key"), {"Yes", "No"}) == 1) {
      OpenSettingsDialog();
    }
    return;
  }
  // Has to come before the catalog entries are fetched below, so that a value stored here can
  // still reach this run.
  StoreParameterValue();
  CPluginData* data = Data();
  CWorkPaperHolder* holder = Holder();
  // ExecuteWithDocumentData() dereferences the holder, the work papers and the plug-in data
  // without testing them again; it relies on this check.
  if (data == nullptr || holder == nullptr || holder->GetAllWorkPapers() == nullptr || Widget(0xE4318) == nullptr) {
    return;
  }
  facade.callback = this;
  if (!IsDocumentDataOptionOn()) {
    const int32_t remote = data->GetRemoteCatalogCount();
    // Catalog indices run through the remote catalogs first and the local ones after them. With 3
    // remote catalogs, index 4 is local catalog 1. A negative index that is not local runs
    // nothing.
    if (IsLocalCatalog(selected_catalog_)) {
      const CLocalExecEntry entry = data->GetLocalCatalog(selected_catalog_ - remote).GetProject(selected_project_);
      ExecuteLocalEntry(entry, entry.Get(LocalText::kXMLFileName));
    } else if (selected_catalog_ >= 0) {
      ExecuteRemoteEntry(data->GetRemoteCatalog(selected_catalog_).GetProject(selected_project_));
    }
    return;
  }
  ExecuteWithDocumentData();
}

// Gathers one row per tagged element of the front document and passes the rows as text to the
// action stones. One of the two stones is enough, but the value stone is required because it is
// the pattern for the rows.
void CPanelController::ExecuteWithDocumentData() {
  host::CHostRoot* root = Shell().root;
  CPluginData* data = Data();
  CAllWorkPapers* papers = Holder()->GetAllWorkPapers();
  CFormatWorkerWrapper_Stone* remote_stone = papers->GetAllUsedRemoteStone();
  CFormatWorkerWrapper_Stone* local_stone = papers->GetAllUsedLocalStone();
  CFormatWorkerWrapper_Stone* value_stone = papers->GetValueAndStatusStone();
  if ((remote_stone == nullptr && local_stone == nullptr) || value_stone == nullptr) return;
  host::CHostDocument* document = root->GetDocuments().Front();
  std::vector<CTaggedElementInfo> elements;
  if (document != nullptr) CTaggedDocument(document).VisitElements(elements);
  CPanelRowData rows(*value_stone);
  for (const CTaggedElementInfo& element : elements) {
    // The ID is the key for both lookups below, so an element without one cannot be matched to the
    // work papers.
    if (element.elementID.empty()) continue;
    CPanelRowData::Row row;
    row.element_id = element.elementID;
    row.type = element.type;
    // An element that the work papers do not know is still sent, with status 0 and an empty value.
    // The generated text and the mask are fetched only because the call returns them together with
    // the value.
    if (!papers->GetStatusByElementID(element.elementID, row.status)) row.status = 0;
    std::string generated;
    std::string mask;
    if (!papers->GetFieldInfoByElementID(element.elementID, generated, mask, row.value)) row.value.clear();
    rows.Add(row);
  }
  // Covers a missing document too, since the element list then stayed empty.
  if (rows.GetCount() == 0) {
    host::CAlert::ModalAlert(root->Translate("0xe4301kAlert_NoDocumentOrNoElementInDocument_Key"), {"OK"});
    return;
  }
  bool default_log = false;
  CStringEx log_name;
  const int32_t remote = data->GetRemoteCatalogCount();
  if (IsLocalCatalog(selected_catalog_)) {
    const CLocalExecEntry entry = data->GetLocalCatalog(selected_catalog_ - remote).GetProject(selected_project_);
    // Only the text "0" switches the log off; an empty setting counts as on. The flag is a default
    // that a stone's own "CreateLogFile" can turn on but not off.
    default_log = entry.Get(LocalText::kLogFile) != "0";
    log_name = entry.Get(LocalText::kXMLFileName);
  } else if (selected_catalog_ >= 0) {
    const CRemoteExecEntry entry = data->GetRemoteCatalog(selected_catalog_).GetProject(selected_project_);
    default_log = entry.Get(RemoteText::kLogFile) != "0";
    log_name = entry.Get(RemoteText::kXMLFileName);
  }
  const std::string prop_stones = rows.GetText();
  // With both stones both run; the second result replaces the first.
  if (remote_stone != nullptr) {
    ExecuteRemoteEntryWithDocumentData(remote_stone->GetExecuteActionRemote(), prop_stones, "", default_log);
  }
  if (local_stone != nullptr) {
    ExecuteLocalEntryWithDocumentData(local_stone->GetExecuteActionLocal(), prop_stones, "", default_log, log_name);
  }
}

// Runs a catalog entry on the server it names, without element data: the two stone arguments stay
// empty. The parameters count as dynamic only when there are some.
void CPanelController::ExecuteRemoteEntry(const CRemoteExecEntry& entry) {
  if (!attached_) return;
  // Must precede the run: TakeOverResult() picks document 0 of the collection, and a cancelled run
  // may have left its document there.
  Reset();
  const std::string parameters = entry.GetParameterString();
  const bool ran =
      facade.ExecuteRemote(Wide(entry.Get(RemoteText::kServerName)), LeadingPort(entry.Get(RemoteText::kServerPort)),
                           Wide(entry.Get(RemoteText::kUser)), Wide(entry.Get(RemoteText::kPassword)),
                           Wide(entry.Get(RemoteText::kProject)), Wide(entry.Get(RemoteText::kIFSName)), u"", u"",
                           Wide(parameters), !parameters.empty(), entry.Get(RemoteText::kLogFile) != "0");
  TakeOverResult(ran, facade.GetRemoteError(), TakeOverMode::kProject);
}

void CPanelController::ExecuteLocalEntry(const CLocalExecEntry& entry, const CStringEx& log_name) {
  if (!attached_) return;
  const std::string parameters = entry.GetParameterString();
  // An empty path stands for a run without a log file. The folder comes from the plug-in data, the
  // name from the caller.
  const std::string log_file =
      entry.Get(LocalText::kLogFile) != "0" ? LogPath(Data(), log_name, kMainLogEnding) : std::string();
  Reset();
  const bool ran = facade.ExecuteLocal(Wide(entry.Get(LocalText::kProjectFile)), Wide(entry.Get(LocalText::kIFSName)),
                                       u"", u"", Wide(parameters), !parameters.empty(), Wide(log_file));
  TakeOverResult(ran, facade.GetLocalResult(), TakeOverMode::kProject, CStringEx(facade.GetLocalErrorReason()));
}

// Here the connection, project and parameters come from the stone's properties, not from the
// catalog entry. Missing properties go out as empty texts, and a missing port as 0.
void CPanelController::ExecuteRemoteEntryWithDocumentData(CPropertyData* stone, const std::string& prop_stones,
                                                          const std::string& db_stones, bool default_log) {
  if (!attached_ || stone == nullptr) return;
  const bool create_log = FlagOf(*stone, "CreateLogFile") || default_log;
  Reset();
  const bool ran = facade.ExecuteRemote(
      Wide(TextOf(*stone, "Server")), LeadingPort(TextOf(*stone, "Port")), Wide(TextOf(*stone, "User")),
      Wide(TextOf(*stone, "Password")), Wide(TextOf(*stone, "Project")), Wide(TextOf(*stone, "IFS")), Wide(prop_stones),
      Wide(db_stones), Wide(TextOf(*stone, "Parameter")), DynamicOf(*stone), create_log);
  TakeOverResult(ran, facade.GetRemoteError(), TakeOverMode::kDocument);
}

void CPanelController::ExecuteLocalEntryWithDocumentData(CPropertyData* stone, const std::string& prop_stones,
                                                         const std::string& db_stones, bool default_log,
                                                         const CStringEx& log_name) {
  if (!attached_ || stone == nullptr) return;
  const std::string log_file =
      FlagOf(*stone, "CreateLogFile") || default_log ? LogPath(Data(), log_name, kSatelliteLogEnding) : std::string();
  Reset();
  // The project text of the stone is resolved against ActionProjectHome() first, whereas a catalog
  // entry's project file is passed on as it stands.
  const bool ran = facade.ExecuteLocal(Wide(ResolveActionProject(TextOf(*stone, "Project"), ActionProjectHome())),
                                       Wide(TextOf(*stone, "IFS")), Wide(prop_stones), Wide(db_stones),
                                       Wide(TextOf(*stone, "Parameter")), DynamicOf(*stone), Wide(log_file));
  TakeOverResult(ran, facade.GetLocalResult(), TakeOverMode::kDocument, CStringEx(facade.GetLocalErrorReason()));
}

// Common end of the four execute methods. A failed run shows its error unless the user cancelled
// it; a successful one moves its first document into the panel's work papers and shows them. The
// progress display ends first, before an alert can open.
void CPanelController::TakeOverResult(bool ran, int32_t error, TakeOverMode mode, const std::string& reason) {
  EndProgress();
  if (!ran) {
    if (!cancelled) ExecErrorText(error, reason);
    return;
  }
  // A cancelled run's result stays in the host's collection until the next
  // run resets it.
  if (cancelled) return;
  CFormatWorkerWrapper_Document* result = work_papers->GetDocumentCount() > 0 ? work_papers->GetDocument(0) : nullptr;
  if (result == nullptr) {
    if (host::CHostRoot* root = Shell().root) {
      host::CAlert::InformationAlert(root->Translate("0xe4301kVexoNoDocumentFromExecKey"));
    }
    return;
  }
  CWorkPaperHolder* holder = Holder();
  if (CAllWorkPapers* papers = holder == nullptr ? nullptr : holder->GetAllWorkPapers()) {
    papers->SetXMLVersion(xml_version_);
    // The tree is emptied before the documents are unloaded, because its nodes hand out wrappers
    // that belong to the work papers.
    ClearTree();
    papers->UnloadDocuments(false);
    // A project run makes its document the main one; a run with document data adds its document to
    // the papers.
    if (mode == TakeOverMode::kProject) {
      papers->SetMainDocument(result);
    } else {
      papers->AppendDocument(result);
    }
  }
  // Comes after the handover, since the result was taken from this collection, and the pointer is
  // not used again.
  work_papers->Clear();
  ShowWorkPapers(mode == TakeOverMode::kProject);
}

}  // namespace vexo
