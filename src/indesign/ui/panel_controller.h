#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/string_ex.h"
#include "indesign/document/execution_host.h"
#include "indesign/ui/exec_entries.h"
#include "platform/host/subject.h"

namespace vexo {

class CPluginData;
class CPropertyData;
class CWorkPaperHolder;
namespace host {
class CWidget;
}

// The panel's controller: catalogs, projects, the parameter field and the
// panel's commands. It is attached while the panel is shown, and it is the
// execution host of the panel's own runs for its whole life.
class CPanelController : public host::CObserver, public CExecutionHost {
 public:
  // From now on the XML classes take local strings as UTF-8.
  explicit CPanelController(host::CHostObject* owner);

  void AutoAttach() override;
  void AutoDetach() override;
  void Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol, void* data) override;

  [[nodiscard]] bool IsAttached() const { return attached_; }
  [[nodiscard]] int32_t GetSelectedCatalog() const { return selected_catalog_; }
  [[nodiscard]] int32_t GetSelectedProject() const { return selected_project_; }
  [[nodiscard]] const CStringEx& GetWorkPaperPath() const { return work_paper_path_; }

  // Refills the catalog and project lists from the stored catalogs.
  void RefreshCatalogs();
  void FillCatalogList();
  void ClearCatalogList();
  void ClearProjectList();
  void OnCatalogSelected(bool save_first);
  void FillProjectList();
  void OnProjectSelected(bool save_first);
  void SaveProjectWorkPapers();
  void StoreParameterValue();
  void ShowWorkPapers(bool project_mode);
  void LayoutPanel();
  // A new tree generation from the holder's active work paper, with the
  // nodes expanded that were expanded when it was stored.
  void RebuildTree();
  void ExpandMarkedNodes();
  // Redraws every changed row, children before their parent; the reset also
  // clears the status maps below each changed row.
  void ResetTreeStatus();
  void RefreshChangedTreeNodes();
  // Redraws the row of one element and its ancestors.
  void RedrawTreeNodeByElementID(const std::string& element_id);
  void OpenSettingsDialog();
  void OpenImportDialog();
  void ToggleTaggedFrames();
  void ToggleTagMarkers();
  [[nodiscard]] bool IsDocumentDataOptionOn() const;

  // --- tree display and command-button states ---
  void ClearTree();
  // Whether the selected project writes a log, and its work-paper file name.
  void GetSelectedProjectLogInfo(bool& log_file_on, CStringEx& name) const;
  void UpdateButtonStates();
  void SetReportButtonsState(bool disable);
  // The insert button, and whether tree nodes insert into the document.
  void SetOptionWidgetState(bool state);
  void EnableWriteReportButton(bool enabled);
  void EnableUpdateDocumentButton(bool enabled);
  void EnableUpdateDatabaseButton(bool enabled);
  void ToggleDocumentData();
  // Evaluates every tagged element of the front document again.
  void SyncDocumentElements();
  // Set while a tree node is inserted into the document.
  [[nodiscard]] bool IsInserting() const { return inserting_; }
  void SetInserting(bool inserting) { inserting_ = inserting; }
  // The selected project's log-file flag and work-paper file name, which
  // action-stone runs take as their default log flag and log name; false and
  // empty without a selection.
  void GetSelectedProjectLogInfo(bool& log_flag, std::string& log_name) const;
  // The project file of the selected local project; empty for none or for a
  // remote one.
  [[nodiscard]] std::string GetSelectedLocalProjectFile() const;

  // The panel's commands: execution, document and panel synchronisation,
  // the status report and the database update.
  void ExecuteSelectedProject();
  void ExecuteRemoteEntry(const CRemoteExecEntry& entry);
  void ExecuteLocalEntry(const CLocalExecEntry& entry, const CStringEx& log_name);
  // Runs an action stone's project with the front document's element data;
  // the result becomes the holder's second document.
  void ExecuteRemoteEntryWithDocumentData(CPropertyData* stone, const std::string& prop_stones,
                                          const std::string& db_stones, bool default_log);
  void ExecuteLocalEntryWithDocumentData(CPropertyData* stone, const std::string& prop_stones,
                                         const std::string& db_stones, bool default_log, const CStringEx& log_name);
  // The nodes selected in the tree go into the document, in one undo step.
  void InsertSelectedNodes();
  // Replaces the front document's elements whose panel values changed (all
  // of the enabled levels while Ctrl is held) by their new content.
  void UpdatePanelToDocument();
  // Field texts changed in the front document become the panel's values.
  void UpdateDocumentToPanel();
  // Removes the front document's elements that lie in unplaced stories and
  // whose IDs the panel lists as unused.
  void DeleteUnusedTaggedFields();
  // True when the "UpdateData" stone ran and was not cancelled.
  bool UpdatePanelToDatabase();
  void WriteStatusReport();

  // What the report-filter dialog shows and what the user chose there:
  // the row (-1 for none) and the output kinds (1 PDF, 2 RTF).
  std::vector<std::string> report_filter_texts;
  bool report_filter_confirmed = false;
  int32_t report_filter_index = -1;
  uint32_t report_output_type = 0;

 private:
  [[nodiscard]] host::CWidget* Panel() const;
  [[nodiscard]] host::CWidget* Widget(uint32_t id) const;
  [[nodiscard]] CPluginData* Data() const;
  [[nodiscard]] CWorkPaperHolder* Holder() const;
  [[nodiscard]] bool IsLocalCatalog(int32_t catalog) const;
  [[nodiscard]] int32_t PanelParameterOfSelection(CStringEx& import_file) const;
  void AttachWidgetObserver(uint32_t widget, host::ProtocolID protocol, bool attach);
  void WalkTree(bool clear);
  void ExecuteWithDocumentData();
  enum class TakeOverMode { kProject, kDocument };
  // `reason`: what a failed local run reported.
  void TakeOverResult(bool ran, int32_t error, TakeOverMode mode, const std::string& reason = {});
  [[nodiscard]] CFormatWorkerWrapper_Template* TopTemplate() const;
  void EnableButton(uint32_t id, bool enabled);

  bool attached_ = false;
  int32_t selected_catalog_ = -1;
  int32_t selected_project_ = -1;
  CStringEx work_paper_path_;
  CStringEx xml_version_;
  bool inserting_ = false;
};

// The first parameter of an entry that is visible and shown in the panel, or
// -1.
template <class Entry>
[[nodiscard]] int32_t FindPanelParameter(const Entry& entry) {
  const auto& parameters = entry.Parameters();
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].visible && parameters[i].panel_visible) return static_cast<int32_t>(i);
  }
  return -1;
}

// The panel's controller, when the panel exists.
[[nodiscard]] CPanelController* FindPanelController();

// What the panel's buttons and the menu's actions are enabled by; false
// without the panel, its tree or the front document.
[[nodiscard]] bool FrontDocumentHasTaggedElements();
[[nodiscard]] bool IsDocumentDataOptionOn();
// The work paper's top template offers the action stone, remote or local,
// and the ValueAndStatus stone, while the front document is tagged.
[[nodiscard]] bool HasWriteReportAction();
[[nodiscard]] bool HasUpdateDataAction();
// The panel, when it exists, refills its catalog and project lists.
void RefreshPanelCatalogs();
// Re-evaluates every tagged element of the front document, clearing the
// panel's element values and its tree's statuses first; nothing without a
// front document.
void RefreshPanelFromDocument();

}  // namespace vexo
