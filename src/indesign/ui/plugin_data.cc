#include "indesign/ui/plugin_data.h"

#include <charconv>

#include "indesign/ui/password_protection.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/host_stream.h"

namespace vexo {
namespace {

template <class Catalog>
int32_t SumProjects(const std::vector<Catalog>& catalogs) {
  int32_t sum = 0;
  for (const Catalog& catalog : catalogs) sum += catalog.GetProjectCount();
  return sum;
}

template <class Catalog>
auto FindEntry(const std::vector<Catalog>& catalogs, int32_t catalog, int32_t project)
    -> decltype(catalogs.front().FindProject(0)) {
  if (catalog < 0 || static_cast<size_t>(catalog) >= catalogs.size()) return nullptr;
  return catalogs[static_cast<size_t>(catalog)].FindProject(project);
}

CStringEx NumberedName(const char* prefix, int32_t project) {
  CStringEx name;
  name.Format("%s%d.xml", prefix, project);
  return name;
}

template <class Catalog>
bool ReadCatalogs(host::CHostStream& stream, std::vector<Catalog>& catalogs) {
  int32_t count = 0;
  stream.ReadWrite(count);
  catalogs.clear();
  bool sound = true;
  for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
    Catalog catalog;
    sound = catalog.ReadWrite(stream) && sound;
    catalogs.push_back(catalog);
  }
  return sound;
}

template <class Catalog>
void WriteCatalogs(host::CHostStream& stream, std::vector<Catalog>& catalogs) {
  int32_t count = static_cast<int32_t>(catalogs.size());
  stream.ReadWrite(count);
  for (Catalog& catalog : catalogs) catalog.ReadWrite(stream);
}

}  // namespace

bool IsPlainFileName(const CStringEx& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

void CPluginData::MarkChanged() {
  if (auto* workspace = dynamic_cast<host::CWorkspace*>(GetOwner())) {
    workspace->Dirty(host::ImplementationID{}, true);
  }
}

int32_t CPluginData::GetRemoteProjectCount() const { return SumProjects(remote_); }
int32_t CPluginData::GetLocalProjectCount() const { return SumProjects(local_); }

void CPluginData::AddRemoteCatalog(const CRemoteCatalog& catalog) {
  remote_.push_back(catalog);
  MarkChanged();
}

void CPluginData::SetRemoteCatalog(int32_t n, const CRemoteCatalog& catalog) {
  if (n < 0 || static_cast<size_t>(n) >= remote_.size() || remote_[static_cast<size_t>(n)] == catalog) return;
  remote_[static_cast<size_t>(n)] = catalog;
  MarkChanged();
}

CRemoteCatalog CPluginData::GetRemoteCatalog(int32_t n) const {
  if (n < 0 || static_cast<size_t>(n) >= remote_.size()) return {};
  return remote_[static_cast<size_t>(n)];
}

void CPluginData::ClearRemoteCatalogs(bool unused) {
  (void)unused;
  remote_.clear();
  MarkChanged();
}

void CPluginData::AddLocalCatalog(const CLocalCatalog& catalog) {
  local_.push_back(catalog);
  MarkChanged();
}

void CPluginData::SetLocalCatalog(int32_t n, const CLocalCatalog& catalog) {
  if (n < 0 || static_cast<size_t>(n) >= local_.size() || local_[static_cast<size_t>(n)] == catalog) return;
  local_[static_cast<size_t>(n)] = catalog;
  MarkChanged();
}

CLocalCatalog CPluginData::GetLocalCatalog(int32_t n) const {
  if (n < 0 || static_cast<size_t>(n) >= local_.size()) return {};
  return local_[static_cast<size_t>(n)];
}

void CPluginData::ClearLocalCatalogs(bool unused) {
  (void)unused;
  local_.clear();
  MarkChanged();
}

const CLocalExecEntry* CPluginData::FindLocal(int32_t catalog, int32_t project) const {
  return FindEntry(local_, catalog, project);
}

const CRemoteExecEntry* CPluginData::FindRemote(int32_t catalog, int32_t project) const {
  return FindEntry(remote_, catalog, project);
}

CStringEx CPluginData::GetLocalXMLVersion(int32_t catalog, int32_t project) const {
  const CLocalExecEntry* entry = FindLocal(catalog, project);
  return entry == nullptr ? CStringEx() : entry->Get(LocalText::kXMLVersion);
}

CStringEx CPluginData::GetRemoteXMLVersion(int32_t catalog, int32_t project) const {
  const CRemoteExecEntry* entry = FindRemote(catalog, project);
  return entry == nullptr ? CStringEx() : entry->Get(RemoteText::kXMLVersion);
}

CStringEx CPluginData::GetLocalWorkPaperFileName(int32_t catalog, int32_t project) const {
  const CLocalExecEntry* entry = FindLocal(catalog, project);
  if (entry != nullptr && !entry->Get(LocalText::kXMLFileName).empty()) return entry->Get(LocalText::kXMLFileName);
  return NumberedName("Local", project);
}

CStringEx CPluginData::GetRemoteWorkPaperFileName(int32_t catalog, int32_t project) const {
  // The name comes from the login server: one that would leave the workspace
  // folder is not taken.
  const CRemoteExecEntry* entry = FindRemote(catalog, project);
  if (entry != nullptr && IsPlainFileName(entry->Get(RemoteText::kXMLFileName))) {
    return entry->Get(RemoteText::kXMLFileName);
  }
  return NumberedName("Remote", project);
}

CStringEx CPluginData::GetLocalWorkPaperPath(int32_t catalog, int32_t project) const {
  return GetText(PluginText::kWorkspaceFolder) + "/" + GetLocalWorkPaperFileName(catalog, project);
}

CStringEx CPluginData::GetRemoteWorkPaperPath(int32_t catalog, int32_t project) const {
  return GetText(PluginText::kWorkspaceFolder) + "/" + GetRemoteWorkPaperFileName(catalog, project);
}

bool CPluginData::IsLocalLogFileOn(int32_t catalog, int32_t project) const {
  const CLocalExecEntry* entry = FindLocal(catalog, project);
  return entry != nullptr && entry->Get(LocalText::kLogFile) != "0";
}

bool CPluginData::IsRemoteLogFileOn(int32_t catalog, int32_t project) const {
  const CRemoteExecEntry* entry = FindRemote(catalog, project);
  return entry == nullptr || entry->Get(RemoteText::kLogFile) != "0";
}

void CPluginData::SetIndexedString(const CStringEx& text, int32_t index) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= texts_.size()) texts_.resize(static_cast<size_t>(index) + 1);
  CStringEx& stored = texts_[static_cast<size_t>(index)];
  if (stored == text) return;
  stored = text;
  MarkChanged();
}

void CPluginData::SetIndexedInt(int32_t value, int32_t index) {
  CStringEx text;
  text.Format("%d", value);
  SetIndexedString(text, index);
}

CStringEx CPluginData::GetIndexedString(int32_t index) const {
  CStringEx text;
  if (index >= 0 && static_cast<size_t>(index) < texts_.size()) text = texts_[static_cast<size_t>(index)];
  // The workspace folder always has its default, also on fresh data.
  if (index == static_cast<int32_t>(PluginText::kWorkspaceFolder) && text.empty()) {
    text = Shell().plug_in_folder + "Workspace";
  }
  return text;
}

int32_t CPluginData::GetIndexedInt(int32_t index) const {
  const CStringEx text = GetIndexedString(index);
  const bool sync = index >= static_cast<int32_t>(PluginText::kSyncByField) &&
                    index <= static_cast<int32_t>(PluginText::kSyncByTemplate);
  if (text.empty()) return sync ? 1 : 0;
  int32_t value = 0;
  const char* first = text.data();
  if (*first == '+') ++first;
  std::from_chars(first, text.data() + text.size(), value);
  return value;
}

void CPluginData::ResetToDefaults() {
  texts_.assign(kDefaultTextCount, CStringEx());
  remote_.clear();
  local_.clear();
}

void CPluginData::ReadWrite(host::CHostStream& stream, host::ImplementationID id) {
  (void)id;
  if (stream.IsWriting()) {
    int32_t version = kStreamVersion;
    stream.ReadWrite(version);
    int32_t count = static_cast<int32_t>(texts_.size());
    stream.ReadWrite(count);
    for (size_t i = 0; i < texts_.size(); ++i) {
      std::string value = texts_[i];
      if (i == static_cast<size_t>(PluginText::kLoginServerPassword)) {
        std::string sealed;
        if (!CPasswordProtection::Protect(value, sealed)) sealed.clear();
        value = sealed;
      }
      stream.ReadWrite(value);
    }
    WriteCatalogs(stream, remote_);
    WriteCatalogs(stream, local_);
    return;
  }
  int32_t version = 0;
  stream.ReadWrite(version);
  if (version != kStreamVersion) {
    ResetToDefaults();
    return;
  }
  int32_t count = 0;
  stream.ReadWrite(count);
  texts_.clear();
  for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
    std::string value;
    stream.ReadWrite(value);
    if (i == static_cast<int32_t>(PluginText::kLoginServerPassword)) {
      std::string clear;
      CPasswordProtection::Unprotect(value, clear);
      value = clear;
    }
    texts_.emplace_back(value);
  }
  ReadCatalogs(stream, remote_);
  ReadCatalogs(stream, local_);
}

void CPluginData::Persist(host::CHostInterface* implementation, host::CHostStream* stream, host::ImplementationID id) {
  if (auto* data = dynamic_cast<CPluginData*>(implementation)) data->ReadWrite(*stream, id);
}

}  // namespace vexo
