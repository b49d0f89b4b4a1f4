#pragma once

#include <cstdint>
#include <string>

#include "foundation/string_ex.h"

namespace vexo {

class CExecutionListener;

// The kinds of item files; the values are stored in nothing but compared.
enum class ModuleFileKind : int32_t { kERModel = 1, kIFS = 2, kStone = 3, kTemplate = 4, kPythonModule = 5 };

// Told the project folder and kind folder before an item file is saved.
class CSaveFolderHook {
 public:
  virtual ~CSaveFolderHook() = default;
  virtual void OnSaveFolder(const CStringEx& project_folder, const CStringEx& kind_folder) = 0;
};

// The common base of the five item-file classes: kind, the file name under
// which the project lists the item, its name, the folder it was last loaded
// from or saved to, and the fingerprints and times of its files, by which a
// save decides whether a file must be written at all.
class CModuleFile {
 public:
  explicit CModuleFile(ModuleFileKind kind) : kind_(kind) {}
  virtual ~CModuleFile() = default;
  CModuleFile(const CModuleFile&) = delete;
  CModuleFile& operator=(const CModuleFile&) = delete;

  virtual void GetFileTimes(CStringEx& created, CStringEx& modified, bool with_seconds) const;
  [[nodiscard]] virtual CStringEx GetName() const { return name_; }
  [[nodiscard]] virtual CStringEx GetExtension() const = 0;
  [[nodiscard]] virtual CStringEx GetFolderName() const = 0;
  virtual void SetName(const CStringEx& name) { name_ = name; }

  void SetHookAndSink(CSaveFolderHook* hook, CExecutionListener* sink) {
    hook_ = hook;
    sink_ = sink;
  }
  // The same file under the same name; fingerprints and times stay.
  void CopyFrom(const CModuleFile* other);

  [[nodiscard]] ModuleFileKind GetKind() const { return kind_; }
  [[nodiscard]] CStringEx GetFileName() const { return file_name_; }
  void SetFileName(const CStringEx& file_name) { file_name_ = file_name; }
  [[nodiscard]] CStringEx GetBaseFolder() const { return base_folder_; }
  [[nodiscard]] CStringEx GetMainFingerprint() const { return main_fingerprint_; }
  [[nodiscard]] CStringEx GetContentFingerprint() const { return content_fingerprint_; }
  [[nodiscard]] int64_t GetMainFileTime() const { return main_file_time_; }
  [[nodiscard]] int64_t GetContentFileTime() const { return content_file_time_; }
  [[nodiscard]] CSaveFolderHook* GetHook() const { return hook_; }
  [[nodiscard]] CExecutionListener* GetSink() const { return sink_; }

  // Why a file of the item that is there could not be read or parsed, as
  // "path: reason"; empty when the files read well or are missing.
  [[nodiscard]] const CStringEx& GetLoadProblem() const { return load_problem_; }

  // The file name up to the first occurrence of the extension, or all of it.
  [[nodiscard]] CStringEx GetFileStem() const;
  // Base folder + kind folder + "/" + file name.
  [[nodiscard]] CStringEx GetMainPath() const;

 protected:
  // Fingerprints of the empty text, file times 0.
  void ResetFingerprints();
  void CallHook(const CStringEx& project_folder) const;
  // Keeps the first problem of a load.
  void NoteLoadProblem(const CStringEx& path, const CStringEx& reason);
  // Notes a main or content file that could not be read although it is there
  // (never for an archive's entries, whose absence cannot be told apart).
  void NoteUnreadFile(const CStringEx& path, const CStringEx& archive_path);
  // Notes the parser's message for a text that is not well-formed.
  void NoteMalformedText(const CStringEx& path, const std::string& text);

  ModuleFileKind kind_;
  CSaveFolderHook* hook_ = nullptr;
  CExecutionListener* sink_ = nullptr;
  CStringEx main_fingerprint_;
  CStringEx content_fingerprint_;
  int64_t main_file_time_ = 0;
  int64_t content_file_time_ = 0;
  CStringEx file_name_;
  CStringEx name_;
  CStringEx base_folder_;
  CStringEx load_problem_;
};

// The change rule for one text against its fingerprint and its file: true
// when the text differs from what was last read or written, or from what is
// on disk now (a missing file counts as empty).
[[nodiscard]] bool DiffersFromFile(const std::string& text, const CStringEx& path);

}  // namespace vexo
