#include "repository/python_module_file.h"

#include "repository/whole_file.h"

namespace vexo {

CStringEx ModuleNameOfPath(const CStringEx& path) {
  const size_t separator = path.find_last_of("/\\");
  CStringEx name = separator == std::string::npos ? path : CStringEx(path.substr(separator + 1));
  const size_t extension = name.rfind(".py");
  if (extension != std::string::npos) name.resize(extension);
  return name;
}

bool ReadModuleFile(const CStringEx& path, CStringEx& name, std::string& code) {
  name.clear();
  code.clear();
  if (!ReadWholeFile(path, code)) return false;
  name = ModuleNameOfPath(path);
  return true;
}

bool ReadModuleFromArchive(const CStringEx& archive_path, const CStringEx& entry_name, CStringEx& name,
                           std::string& code) {
  name.clear();
  code.clear();
  if (!ExtractZipEntryToString(archive_path, entry_name, code)) return false;
  name = ModuleNameOfPath(entry_name);
  return true;
}

bool WriteModuleFile(const CStringEx& path, const CStringEx& /*name*/, const std::string& code) {
  return WriteWholeFile(path, code);
}

CPythonModuleFile::CPythonModuleFile(const CStringEx& name, bool eager)
    : CModuleFile(ModuleFileKind::kPythonModule), eager_(eager) {
  ResetFingerprints();
  SetName(name);
}

bool CPythonModuleFile::LoadFromProject(const CStringEx& project_folder, CXmlDocument& project,
                                        const CStringEx& archive_path) {
  base_folder_ = project_folder;
  file_name_ = project.GetAttribute("FileName");
  if (file_name_.empty()) return false;
  const CStringEx relative = GetFolderName() + "/" + file_name_;
  const CStringEx path = archive_path.empty() ? CStringEx(project_folder + relative) : relative;
  CStringEx name;
  std::string code;
  const bool read =
      archive_path.empty() ? ReadModuleFile(path, name, code) : ReadModuleFromArchive(archive_path, path, name, code);
  if (!read) {
    NoteUnreadFile(path, archive_path);
    return false;
  }
  code_ = std::move(code);
  content_fingerprint_ = ContentFingerprint(code_);
  module_name_ = name;
  modified_ = false;
  main_fingerprint_ = ContentFingerprint(module_name_);
  main_file_time_ = ModificationTimeOf(path);
  content_file_time_ = main_file_time_;
  SetName(module_name_);
  return true;
}

bool CPythonModuleFile::SaveToProject(const CStringEx& project_folder, CXmlDocument* project) {
  base_folder_ = project_folder;
  CallHook(project_folder);
  if (file_name_.empty()) return false;
  const CStringEx path = project_folder + GetFolderName() + "/" + file_name_;
  bool changed =
      ContentFingerprint(module_name_) != main_fingerprint_ && ContentFingerprint(code_) != content_fingerprint_;
  CStringEx name_on_disk;
  std::string code_on_disk;
  if (!ReadModuleFile(path, name_on_disk, code_on_disk)) name_on_disk.clear();
  changed = changed || name_on_disk != module_name_ || code_on_disk != code_ || code_on_disk.empty();
  if (changed) {
    if (!WriteModuleFile(path, module_name_, code_)) return false;
    main_fingerprint_ = ContentFingerprint(module_name_);
    content_fingerprint_ = ContentFingerprint(code_);
    main_file_time_ = ModificationTimeOf(path);
    content_file_time_ = main_file_time_;
  }
  if (project != nullptr && project->AddChildElement("Python-File", nullptr)) {
    project->EnterElement();
    project->SetAttribute("FileName", file_name_.c_str());
    project->LeaveElement();
  }
  return true;
}

}  // namespace vexo
