#pragma once

#include <string>

#include "foundation/xml_document.h"
#include "repository/module_file.h"

namespace vexo {

// A script module in "MODULE": plain source text whose module name is its
// file name without ".py".
class CPythonModuleFile : public CModuleFile {
 public:
  CPythonModuleFile(const CStringEx& name, bool eager);

  [[nodiscard]] CStringEx GetExtension() const override { return ".py"; }
  [[nodiscard]] CStringEx GetFolderName() const override { return "MODULE"; }

  bool LoadFromProject(const CStringEx& project_folder, CXmlDocument& project, const CStringEx& archive_path);
  bool SaveToProject(const CStringEx& project_folder, CXmlDocument* project);

  [[nodiscard]] const CStringEx& GetModuleName() const { return module_name_; }
  [[nodiscard]] const std::string& GetCode() const { return code_; }
  void SetCode(const std::string& code) {
    code_ = code;
    modified_ = true;
  }
  [[nodiscard]] bool IsModified() const { return modified_; }

 private:
  CStringEx module_name_;
  std::string code_;
  bool modified_ = false;
  bool eager_;
};

// The module name of a path: its last component cut at the last ".py".
[[nodiscard]] CStringEx ModuleNameOfPath(const CStringEx& path);
bool ReadModuleFile(const CStringEx& path, CStringEx& name, std::string& code);
bool ReadModuleFromArchive(const CStringEx& archive_path, const CStringEx& entry_name, CStringEx& name,
                           std::string& code);
bool WriteModuleFile(const CStringEx& path, const CStringEx& name, const std::string& code);

}  // namespace vexo
