/*
 * Reads catalogs, projects and parameters from ini files into the plug-in data. TakeOverPluginIni
 * compares the version and copies the login-server settings; ReadCatalogsIni then goes through the
 * numbered catalog sections and has ReadProjectsIni fill each named catalog from its own projects
 * file. The numbering may have gaps: a section without a SymbolicName is skipped and the scan goes
 * on.
 */
#include "indesign/ui/catalog_ini.h"

#include <cctype>
#include <vector>

#include "indesign/ui/plugin_data.h"
#include "platform/os/ini_file.h"

namespace vexo {
namespace {

// Every text value is read as into a buffer of 2,048 characters.
constexpr size_t kValueBuffer = 2048;
constexpr int32_t kLastCatalog = 99;
constexpr int32_t kLastProject = 99;
constexpr int32_t kParameterSlots = 3;

std::string Section(const char* prefix, int32_t n) { return prefix + std::to_string(n); }

bool IsAbsolute(const std::string& path) {
  // A drive letter with a colon is enough, so "C:x" counts as absolute too. The cast is needed
  // because isalpha is undefined for negative char values.
  return path.starts_with("/") || path.starts_with("\\\\") ||
         (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
}

}  // namespace

// Both texts are cut into parts on one stack, so a ".." at the start of path removes the last part
// of folder: "/a/b/" with "..\c.xml" leaves the parts a and c.xml and gives "/a/c.xml". A ".." on
// an empty stack is dropped.
std::string CombineWithFolder(const std::string& folder, const std::string& path) {
  if (IsAbsolute(path)) return path;
  std::vector<std::string> parts;
  auto split = [&](const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = text.find_first_of("/\\", start);
      const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  };
  split(folder);
  split(path);
  std::string combined;
  for (const std::string& part : parts) combined += "/" + part;
  // The loop puts a slash before every part. For a folder such as "C:\x" the first slash is taken
  // off again, giving "C:/x" and not "/C:/x".
  if (!folder.starts_with("/") && combined.starts_with("/")) combined.erase(0, 1);
  return combined;
}

void ReadProjectsIni(CLocalCatalog& catalog, const std::string& plug_in_folder, const std::string& name) {
  CIniFile ini;
  // No separator is inserted here, so plug_in_folder has to end with one unless name starts with
  // one.
  ini.Load(plug_in_folder + name);
  for (int32_t n = 0; n <= kLastProject; ++n) {
    const std::string section = Section("Project", n);
    auto text = [&](const char* key) { return ini.GetString(section, key, "", kValueBuffer); };
    const std::string symbolic_name = text("SymbolicName");
    if (symbolic_name.empty()) continue;
    CLocalExecEntry entry;
    entry.Set(LocalText::kSymbolicName, symbolic_name);
    entry.Set(LocalText::kComment, text("Comment"));
    const std::string project_file = text("ProjectFile");
    // An empty name stays empty; joined to the folder it would become the path of the folder
    // itself.
    entry.Set(LocalText::kProjectFile,
              project_file.empty() ? project_file : CombineWithFolder(plug_in_folder, project_file));
    entry.Set(LocalText::kIFSName, text("IFSName"));
    entry.Set(LocalText::kXMLVersion, text("XMLVersion"));
    entry.Set(LocalText::kXMLFileName, text("XMLFileName"));
    entry.Set(LocalText::kDBForImport, text("DBForImport"));
    for (int32_t i = 1; i <= kParameterSlots; ++i) {
      const std::string suffix = std::to_string(i);
      CExecParameter parameter;
      parameter.name = text(("ParameterName" + suffix).c_str());
      // Slots without a name leave no hole in the list: if just slot 2 is named, it becomes the
      // first parameter of the entry.
      if (parameter.name.empty()) continue;
      parameter.value = text(("ParameterValue" + suffix).c_str());
      parameter.visible_name = text(("ParameterVisibleName" + suffix).c_str());
      parameter.visible = ini.GetInt(section, "ParameterVisible" + suffix, 1) != 0;
      parameter.panel_visible = ini.GetInt(section, "ParameterPanelVisible" + suffix, 0) != 0;
      entry.Parameters().push_back(parameter);
    }
    catalog.AddProject(entry);
  }
}

void ReadCatalogsIni(CPluginData& data, const std::string& ini_path, const std::string& plug_in_folder) {
  CIniFile ini;
  ini.Load(ini_path);
  // The new list is completed here before the stored one is cleared and refilled below.
  std::vector<CLocalCatalog> kept;
  for (int32_t n = 1; n <= kLastCatalog; ++n) {
    const std::string section = Section("Catalog", n);
    CLocalCatalog catalog;
    catalog.name = ini.GetString(section, "SymbolicName", "", kValueBuffer);
    if (catalog.name.empty()) continue;
    catalog.comment = ini.GetString(section, "Comment", "", kValueBuffer);
    ReadProjectsIni(catalog, plug_in_folder, ini.GetString(section, "ProjectsINI", "", kValueBuffer));
    if (catalog.GetProjectCount() > 0) kept.push_back(catalog);
  }
  data.ClearLocalCatalogs();
  for (const CLocalCatalog& catalog : kept) data.AddLocalCatalog(catalog);
}

bool TakeOverPluginIni(CPluginData& data, const std::string& ini_path, const std::string& plug_in_folder) {
  CIniFile ini;
  ini.Load(ini_path);
  const std::string version = ini.GetString("Common", "Version", "", kValueBuffer);
  // Any difference counts, an older version included. A missing Version reads as an empty text and
  // so equals a stored text that is still empty.
  if (version == data.GetText(PluginText::kIniVersion)) return false;
  data.SetText(PluginText::kIniVersion, version);
  if (ini.GetInt("Common", "RemoveRemoteProjects", 1) != 0) data.ClearRemoteCatalogs();
  // A login key that the ini lacks is stored as an empty text, replacing the earlier setting.
  data.SetText(PluginText::kLoginServerName, ini.GetString("Common", "LISName", "", kValueBuffer));
  data.SetText(PluginText::kLoginServerPort, ini.GetString("Common", "LISPort", "", kValueBuffer));
  data.SetText(PluginText::kLoginServerUser, ini.GetString("Common", "LISUser", "", kValueBuffer));
  data.SetText(PluginText::kLoginServerPassword, ini.GetString("Common", "LISPassword", "", kValueBuffer));
  ReadCatalogsIni(data, ini_path, plug_in_folder);
  return true;
}

}  // namespace vexo
