#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string_ex.h"
#include "indesign/ui/exec_entries.h"
#include "platform/host/host_object.h"

namespace vexo {

// The indexed texts of the persistent plug-in data.
enum class PluginText : int32_t {
  kImportDatabase = 0,
  kImportFile = 1,
  kSyncByField = 12,
  kSyncByStone = 13,
  kSyncByTemplate = 14,
  kWorkspaceFolder = 15,
  kLoginServerName = 16,
  kLoginServerPort = 17,
  kLoginServerUser = 18,
  kLoginServerPassword = 19,
  kSelectedCatalog = 20,
  kSelectedProject = 21,
  kIniVersion = 22,
};

// The settings that survive a restart of the host: indexed texts and the
// remote and local catalogs. Every change marks the workspace dirty.
class CPluginData : public host::CHostInterface {
 public:
  static constexpr int32_t kStreamVersion = 212;
  static constexpr int32_t kDefaultTextCount = 23;

  using host::CHostInterface::CHostInterface;

  [[nodiscard]] int32_t GetRemoteCatalogCount() const { return static_cast<int32_t>(remote_.size()); }
  [[nodiscard]] int32_t GetRemoteProjectCount() const;
  void AddRemoteCatalog(const CRemoteCatalog& catalog);
  void SetRemoteCatalog(int32_t n, const CRemoteCatalog& catalog);
  [[nodiscard]] CRemoteCatalog GetRemoteCatalog(int32_t n) const;
  void ClearRemoteCatalogs(bool unused = false);
  [[nodiscard]] CStringEx GetRemoteXMLVersion(int32_t catalog, int32_t project) const;
  [[nodiscard]] CStringEx GetRemoteWorkPaperPath(int32_t catalog, int32_t project) const;
  [[nodiscard]] CStringEx GetRemoteWorkPaperFileName(int32_t catalog, int32_t project) const;
  [[nodiscard]] bool IsRemoteLogFileOn(int32_t catalog, int32_t project) const;

  [[nodiscard]] int32_t GetLocalCatalogCount() const { return static_cast<int32_t>(local_.size()); }
  [[nodiscard]] int32_t GetLocalProjectCount() const;
  void AddLocalCatalog(const CLocalCatalog& catalog);
  void SetLocalCatalog(int32_t n, const CLocalCatalog& catalog);
  [[nodiscard]] CLocalCatalog GetLocalCatalog(int32_t n) const;
  void ClearLocalCatalogs(bool unused = false);
  [[nodiscard]] CStringEx GetLocalXMLVersion(int32_t catalog, int32_t project) const;
  [[nodiscard]] CStringEx GetLocalWorkPaperPath(int32_t catalog, int32_t project) const;
  [[nodiscard]] CStringEx GetLocalWorkPaperFileName(int32_t catalog, int32_t project) const;
  [[nodiscard]] bool IsLocalLogFileOn(int32_t catalog, int32_t project) const;

  void SetIndexedString(const CStringEx& text, int32_t index);
  void SetIndexedInt(int32_t value, int32_t index);
  [[nodiscard]] CStringEx GetIndexedString(int32_t index) const;
  [[nodiscard]] int32_t GetIndexedInt(int32_t index) const;
  void SetText(PluginText index, const CStringEx& text) { SetIndexedString(text, static_cast<int32_t>(index)); }
  [[nodiscard]] CStringEx GetText(PluginText index) const { return GetIndexedString(static_cast<int32_t>(index)); }
  [[nodiscard]] int32_t GetTextCount() const { return static_cast<int32_t>(texts_.size()); }

  // The default content: 23 empty texts and no catalogs.
  void ResetToDefaults();
  void ReadWrite(host::CHostStream& stream, host::ImplementationID id);
  static void Persist(host::CHostInterface* implementation, host::CHostStream* stream, host::ImplementationID id);

 private:
  [[nodiscard]] const CLocalExecEntry* FindLocal(int32_t catalog, int32_t project) const;
  [[nodiscard]] const CRemoteExecEntry* FindRemote(int32_t catalog, int32_t project) const;
  void MarkChanged();

  std::vector<CStringEx> texts_;
  std::vector<CRemoteCatalog> remote_;
  std::vector<CLocalCatalog> local_;
};

// A work-paper file name that stays inside the workspace folder: no
// separator, no "..", not empty.
[[nodiscard]] bool IsPlainFileName(const CStringEx& name);

}  // namespace vexo
