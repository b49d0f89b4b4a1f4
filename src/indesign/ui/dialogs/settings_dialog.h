#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "indesign/ui/exec_entries.h"
#include "platform/host/host_services.h"

namespace vexo {

class CPluginData;

// The settings dialog's behaviour: synchronisation levels, workspace folder,
// login server, the download of remote catalogs and the execution settings
// of every project, edited in working copies that OK stores.
class CSettingsDialogObserver : public host::CDialogObserver {
 public:
  using host::CDialogObserver::CDialogObserver;

  void AutoAttach() override;
  void AutoDetach() override;
  void Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol, void* data) override;

  void LoadSettings();
  void FillPanelList();
  void ShowSelectedRow();
  void ChooseWorkspaceFolder();
  void GetProjectsFromLoginServer();
  void DeleteRemoteProjects();
  void ApplySettings();

  // The widgets of a project panel.
  struct ProjectPanel;

 private:
  [[nodiscard]] host::CWidget* Widget(uint32_t id) const;
  [[nodiscard]] CPluginData* Data() const;
  void AddRemoteRows();
  void AddLocalRows();
  void RemoveRemoteRows();
  void RemoveLocalRows();
  void SetPanelHeading(const CStringEx& text, bool translate = false);
  void ShowSettingsPanel(bool show);
  void ShowLoginServerPanel(bool show);
  void ShowRemoteProjectPanel(bool show);
  void ShowLocalProjectPanel(bool show);
  void LoadRemoteProjectPanel();
  void SaveRemoteProjectPanel();
  void LoadLocalProjectPanel();
  void SaveLocalProjectPanel();
  void StoreRemoteCatalogs();
  void StoreLocalCatalogs();
  void ShowPage(uint32_t page, bool show);
  template <class Catalog>
  void LoadProjectPanel(const ProjectPanel& panel, const std::vector<Catalog>& catalogs, int32_t catalog,
                        int32_t project);
  template <class Catalog>
  void SaveProjectPanel(const ProjectPanel& panel, std::vector<Catalog>& catalogs, int32_t catalog, int32_t project);
  void SaveCurrentProject();
  void ReloadRemoteCatalogs();
  void ReloadLocalCatalogs();
  [[nodiscard]] bool StoredCatalogsDiffer() const;

  std::vector<CRemoteCatalog> remote_;
  std::vector<CLocalCatalog> local_;
  int32_t remote_catalog_ = -1;
  int32_t remote_project_ = -1;
  int32_t local_catalog_ = -1;
  int32_t local_project_ = -1;
  bool catalogs_changed_ = false;
};

// The n-th visible parameter's index in the entry's list, or -1.
template <class Entry>
[[nodiscard]] int32_t GetVisibleParameterIndex(const Entry& entry, int32_t n) {
  const auto& parameters = entry.Parameters();
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].visible && n-- == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

template <class Entry>
[[nodiscard]] int32_t CountVisibleParameters(const Entry& entry) {
  int32_t count = 0;
  for (const CExecParameter& parameter : entry.Parameters()) count += parameter.visible ? 1 : 0;
  return count;
}

}  // namespace vexo
