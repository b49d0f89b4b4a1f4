#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/regional_settings.h"
#include "foundation/string_ex.h"
#include "foundation/xml_kept_elements.h"
#include "model/database_definitions.h"
#include "repository/er_model_file.h"
#include "repository/ifs_file.h"
#include "repository/project_constants.h"
#include "repository/project_settings.h"
#include "repository/python_module_file.h"
#include "repository/work_paper_file.h"

namespace vexo {

class CExecutionListener;
class CSaveFolderHook;
class CXmlDocument;

// A project: the project file (".vexoproj") with its settings, constants and
// database definitions, the GUI state file beside it, and one item file per
// listed ER model, IFS, stone, template and script module. A project can
// also be read from a zip archive of its folder (".vexozip"); it is then
// read-only.
class CProject {
 public:
  CProject();
  // Deletes the item files and releases the regional settings of a project
  // that was not closed.
  virtual ~CProject();
  CProject(const CProject&) = delete;
  CProject& operator=(const CProject&) = delete;

  virtual void CopySettingsTo(CProject& other) const;
  virtual void CopySettingsFrom(const CProject& other);
  virtual bool New();
  // The eager flag goes to every item file; runs pass false.
  virtual bool Load(const CStringEx& path, bool eager);
  // False when the project file or an item file cannot be written; every
  // item stays listed.
  virtual bool Save(const CStringEx& path);
  virtual void Close();
  virtual void OnLoaded() {}

  [[nodiscard]] CStringEx GetProjectName() const { return ProjectName; }
  [[nodiscard]] CStringEx GetProjectSubject() const { return ProjectSubject; }
  [[nodiscard]] CStringEx GetProjectVersion() const { return ProjectVersion; }
  [[nodiscard]] CStringEx GetTestFolder() const { return TestFolder; }
  [[nodiscard]] CStringEx GetProjectFolder() const { return project_folder_; }
  [[nodiscard]] CStringEx GetFileName() const { return file_name_; }
  [[nodiscard]] CStringEx GetBaseName() const { return base_name_; }
  [[nodiscard]] CStringEx GetSourcePath() const { return source_path_; }
  [[nodiscard]] CStringEx GetDateSeparator() const { return DateSeparator; }
  [[nodiscard]] CStringEx GetTimeSeparator() const { return TimeSeparator; }
  [[nodiscard]] CStringEx GetDecimalSymbol() const { return DecimalSymbol; }
  [[nodiscard]] CStringEx GetDigitGroupingSymbol() const { return DigitGroupingSymbol; }
  [[nodiscard]] CStringEx GetTranslateCodeFile() const { return TranslateCodeFile; }
  void SetDateSeparator(const CStringEx& text) { DateSeparator = text; }
  void SetTimeSeparator(const CStringEx& text) { TimeSeparator = text; }
  void SetDecimalSymbol(const CStringEx& text) { DecimalSymbol = text; }
  void SetDigitGroupingSymbol(const CStringEx& text) { DigitGroupingSymbol = text; }

  [[nodiscard]] CERModelFile* FindERModelFile(const CStringEx& name) const;
  [[nodiscard]] CIFSFile* FindIFSFile(const CStringEx& name) const;
  [[nodiscard]] CStoneFile* FindStoneFile(const CStringEx& name) const;
  [[nodiscard]] CTemplateFile* FindTemplateFile(const CStringEx& name) const;

  bool ReadGuiState();
  bool WriteGuiState();

  // Neither is owned; the sink receives the load errors.
  void SetFolderHook(CSaveFolderHook* hook) { folder_hook_ = hook; }
  void SetMessageSink(CExecutionListener* sink) { message_sink_ = sink; }

  // The listed item files that are there but could not be read or parsed,
  // each as "path: reason", in the order of the project file.
  [[nodiscard]] const std::vector<CStringEx>& GetUnreadableItems() const { return unreadable_items_; }

  [[nodiscard]] bool IsReadFromArchive() const { return read_from_archive_; }
  [[nodiscard]] const CStringEx& GetFingerprint() const { return fingerprint_; }
  [[nodiscard]] int64_t GetFileTime() const { return file_time_; }
  [[nodiscard]] const std::string& GetProjectText() const { return project_text_; }
  [[nodiscard]] const CRegionalSettings* GetRegionalSettings() const { return regional_settings_.get(); }

  std::vector<std::unique_ptr<CERModelFile>> er_model_files;
  std::vector<std::unique_ptr<CIFSFile>> ifs_files;
  std::vector<std::unique_ptr<CStoneFile>> stone_files;
  std::vector<std::unique_ptr<CTemplateFile>> template_files;
  std::vector<std::unique_ptr<CPythonModuleFile>> module_files;

  CStringEx ProjectName;
  CStringEx ProjectSubject;
  CStringEx ProjectVersion;
  CStringEx TestFolder;
  int32_t LongDateFormat = 2;
  bool YearWithCentury = true;
  CStringEx DateSeparator;
  CStringEx TimeSeparator;
  bool UseSymbolsFromSystem = true;
  CStringEx DecimalSymbol;
  CStringEx DigitGroupingSymbol;
  bool UseCountOfDigitsAfterDecimal = false;
  int32_t CountOfDigitsAfterDecimal = 2;

  COpenedModules opened_modules;
  CZoomFactors zoom_factors_er;
  CZoomFactors zoom_factors_ifs;
  CStringEx LastFilterIFS;
  CStringEx LastIFSForExec;

  CProjectConstant test_constants{"ProjectConstantsTest"};
  CProjectConstant production_constants{"ProjectConstantsProduction"};
  bool UseTestConstantsForProduction = false;
  CDBDefinitions db_definitions;
  CExternalEditors external_editors;
  int32_t PreviewType = 0;
  CStringEx TranslateCodeFile;

 private:
  void DeleteItemFiles();
  void Report(const CStringEx& message) const;
  void ReadRootSettings(CXmlDocument& document);
  void PublishRegionalSettings();
  template <class Item>
  void LoadItems(CXmlDocument& document, const char* list, const char* entry, size_t kind,
                 std::vector<std::unique_ptr<Item>>& items, bool eager);
  template <class Item>
  bool SaveItems(CXmlDocument& document, const char* list, const char* entry, size_t kind,
                 std::vector<std::unique_ptr<Item>>& items);

  CStringEx fingerprint_;
  int64_t file_time_ = 0;
  std::string project_text_;
  // What the project file holds that the project does not know; written
  // back with it.
  CKeptElements kept_;
  CStringEx project_folder_;
  CStringEx file_name_;
  CStringEx base_name_;
  CStringEx source_path_;
  bool read_from_archive_ = false;
  CSaveFolderHook* folder_hook_ = nullptr;
  CExecutionListener* message_sink_ = nullptr;
  std::unique_ptr<CRegionalSettings> regional_settings_;
  // The file names of listed items that did not load, per kind, so that a
  // save keeps them in the project file.
  std::array<std::vector<CStringEx>, 5> unloaded_items_;
  std::vector<CStringEx> unreadable_items_;
};

// A project path split at the later of its last "/" and "\": the folder with
// its separator, the file name, and the file name without its last
// extension. False when the path holds no separator.
bool SplitProjectPath(const CStringEx& path, CStringEx& folder, CStringEx& file_name, CStringEx& base_name);

}  // namespace vexo
