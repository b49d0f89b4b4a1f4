/*
 * Holds what the item files have in common: their paths, the record of their last known state and
 * the first problem met in loading. Derived classes supply the folder and extension, and set the
 * fingerprints and times as they load and save.
 */
#include "repository/module_file.h"

#include "foundation/xml_document.h"
#include "platform/os/file_system.h"
#include "platform/os/native_path.h"
#include "repository/whole_file.h"

namespace vexo {

void CModuleFile::GetFileTimes(CStringEx& created, CStringEx& modified, bool with_seconds) const {
  GetFileTimesText(GetMainPath(), created, modified, with_seconds);
}

void CModuleFile::CopyFrom(const CModuleFile* other) {
  if (other == nullptr) return;
  file_name_ = other->file_name_;
  base_folder_ = other->base_folder_;
  kind_ = other->kind_;
  hook_ = other->hook_;
  sink_ = other->sink_;
  // Virtual and last, so a derived class passes the name on to its own objects.
  SetName(other->GetName());
}

CStringEx CModuleFile::GetFileStem() const {
  const CStringEx extension = GetExtension();
  // The first match counts: with ".er", "my.errors.er" gives "my".
  const size_t at = file_name_.find(extension);
  return at == std::string::npos ? file_name_ : CStringEx(file_name_.substr(0, at));
}

CStringEx CModuleFile::GetMainPath() const { return base_folder_ + GetFolderName() + "/" + file_name_; }

void CModuleFile::ResetFingerprints() {
  // An item not yet loaded compares as empty, so its first non-empty text counts as changed.
  main_fingerprint_ = ContentFingerprint({});
  content_fingerprint_ = main_fingerprint_;
  main_file_time_ = 0;
  content_file_time_ = 0;
}

void CModuleFile::NoteLoadProblem(const CStringEx& path, const CStringEx& reason) {
  // The file as it lies on disk, not in the letter case the project keeps.
  if (load_problem_.empty()) load_problem_ = NativePath(path) + ": " + reason;
}

void CModuleFile::NoteUnreadFile(const CStringEx& path, const CStringEx& archive_path) {
  // A file that is simply absent is no load problem.
  if (archive_path.empty() && PathExists(path)) NoteLoadProblem(path, "the file cannot be read");
}

void CModuleFile::NoteMalformedText(const CStringEx& path, const std::string& text) {
  CXmlDocument document;
  // Parses again only to get the parser's message, and text that parses is not noted.
  if (document.SetDocument(text)) return;
  NoteLoadProblem(
      path, document.result_text().empty() ? CStringEx("not well-formed XML") : CStringEx(document.result_text()));
}

void CModuleFile::CallHook(const CStringEx& project_folder) const {
  if (hook_ != nullptr) hook_->OnSaveFolder(project_folder, GetFolderName());
}

bool DiffersFromFile(const std::string& text, const CStringEx& path) {
  std::string on_disk;
  // With a missing file, non-empty text differs and is written, while empty text does not.
  if (!ReadWholeFile(path, on_disk)) on_disk.clear();
  return on_disk != text;
}

}  // namespace vexo
