#pragma once

#include <string>

#include "indesign/ui/exec_entries.h"

namespace vexo {

class CPluginData;

// A relative path joined to a folder, "." and ".." resolved; "\" and "/"
// both separate. An absolute path is returned unchanged.
[[nodiscard]] std::string CombineWithFolder(const std::string& folder, const std::string& path);

// Appends the projects of one projects ini (the plug-in folder followed by
// the name) to the catalog.
void ReadProjectsIni(CLocalCatalog& catalog, const std::string& plug_in_folder, const std::string& name);

// Replaces the local catalogs by those of the plug-in ini that hold projects.
void ReadCatalogsIni(CPluginData& data, const std::string& ini_path, const std::string& plug_in_folder);

// Takes the plug-in ini over when its [Common] Version differs from the one
// taken over last; true when it was read.
bool TakeOverPluginIni(CPluginData& data, const std::string& ini_path, const std::string& plug_in_folder);

}  // namespace vexo
