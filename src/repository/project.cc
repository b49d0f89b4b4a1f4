/*
 * Loads, saves, resets and copies a project held as one XML file plus separately stored item
 * files. Load reads the text from disk or from a zip archive, takes the settings from the root
 * element, publishes the regional ones and then builds one item per listed file. Save rebuilds the
 * XML from an empty skeleton in the order in which Load reads it. Both set the folder and base
 * name before the GUI state is touched, because its path is made from them. Items that fail to
 * load are remembered by file name, so that the next save lists them again.
 */
#include "repository/project.h"

#include "foundation/xml_document.h"
#include "platform/os/file_system.h"
#include "repository/out_entry.h"
#include "repository/whole_file.h"

namespace vexo {

namespace {

// Must equal the root tag inside kEmptyProject: Save looks this name up in the skeleton, and Load
// rejects a document with another root.
constexpr const char* kProjectRoot = "Vexo-Layout-Project";
constexpr const char* kEmptyProject =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Vexo-Layout-Project></Vexo-Layout-Project>\r\n";
constexpr const char* kArchiveExtension = ".vexozip";
constexpr const char* kProjectExtension = ".vexoproj";
constexpr int32_t kDefaultLongDateFormat = 2;
constexpr int32_t kLowestLongDateFormat = 1;
constexpr int32_t kHighestLongDateFormat = 6;
constexpr int32_t kHighestPreviewType = 1;
// Published in place of an empty decimal symbol, so that numbers keep their
// fraction; the stored value stays empty.
constexpr const char* kFallbackDecimalSymbol = ",";

// Indexes unloaded_items_, whose array has five slots; a further kind needs a larger array as well
// as its own LoadItems and SaveItems calls.
enum ItemKindIndex : size_t { kERFiles = 0, kIFSFiles = 1, kStoneFiles = 2, kTemplateFiles = 3, kModuleFiles = 4 };

// Linear search that returns the first match or null. The vector keeps ownership, so the pointer
// dies with the item, at the latest when DeleteItemFiles runs in New, Load, Close or the
// destructor.
template <class Item>
Item* FindByName(const std::vector<std::unique_ptr<Item>>& items, const CStringEx& name) {
  for (const auto& item : items) {
    if (item->GetName() == name) return item.get();
  }
  return nullptr;
}

void AddItemElement(CXmlDocument& document, const char* entry, const CStringEx& file_name) {
  if (!document.AddChildElement(entry, nullptr)) return;
  // Entering the new child makes FileName land on it and not on the list element; leaving it lets
  // the next entry become a sibling.
  document.EnterElement();
  document.SetAttribute("FileName", file_name.c_str());
  document.LeaveElement();
}

}  // namespace

bool SplitProjectPath(const CStringEx& path, CStringEx& folder, CStringEx& file_name, CStringEx& base_name) {
  // Both separators count, so "C:/work\plan.v2.vexoproj" splits into "C:/work\",
  // "plan.v2.vexoproj" and "plan.v2". Without a separator the three outputs stay untouched.
  const size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return false;
  folder = path.substr(0, separator + 1);
  file_name = path.substr(separator + 1);
  const size_t dot = file_name.rfind('.');
  base_name = dot == std::string::npos ? file_name : CStringEx(file_name.substr(0, dot));
  return true;
}

CProject::CProject() = default;

CProject::~CProject() { DeleteItemFiles(); }

// Also drops the names of unloaded and unreadable items, since both describe the list that is
// being discarded; otherwise a later save would write entries of the former project.
void CProject::DeleteItemFiles() {
  er_model_files.clear();
  ifs_files.clear();
  stone_files.clear();
  template_files.clear();
  module_files.clear();
  for (auto& names : unloaded_items_) names.clear();
  unreadable_items_.clear();
}

void CProject::Report(const CStringEx& message) const {
  // Without a sink the message is dropped, and callers still signal failure through their return
  // value.
  if (message_sink_ == nullptr) return;
  COutEntry entry(1, 1);
  entry.error_code = 0;
  entry.module = ProjectName;
  entry.keyword = ProjectName;
  entry.text = message;
  message_sink_->OnMessage(0, entry);
}

void CProject::CopySettingsTo(CProject& other) const { other.CopySettingsFrom(*this); }

// Copies settings, constants, definitions and the project folder, but no item files, GUI state,
// file name or source path. The guard makes copying a project onto itself do nothing.
void CProject::CopySettingsFrom(const CProject& other) {
  if (&other == this) return;
  project_folder_ = other.project_folder_;
  ProjectName = other.ProjectName;
  ProjectSubject = other.ProjectSubject;
  ProjectVersion = other.ProjectVersion;
  TestFolder = other.TestFolder;
  LongDateFormat = other.LongDateFormat;
  YearWithCentury = other.YearWithCentury;
  DateSeparator = other.DateSeparator;
  TimeSeparator = other.TimeSeparator;
  UseSymbolsFromSystem = other.UseSymbolsFromSystem;
  DecimalSymbol = other.DecimalSymbol;
  DigitGroupingSymbol = other.DigitGroupingSymbol;
  UseCountOfDigitsAfterDecimal = other.UseCountOfDigitsAfterDecimal;
  CountOfDigitsAfterDecimal = other.CountOfDigitsAfterDecimal;
  UseTestConstantsForProduction = other.UseTestConstantsForProduction;
  test_constants.CopyFrom(other.test_constants);
  production_constants.CopyFrom(other.production_constants);
  db_definitions.CopyFrom(&other.db_definitions);
  external_editors.CopyFrom(&other.external_editors);
  PreviewType = other.PreviewType;
  TranslateCodeFile = other.TranslateCodeFile;
}

bool CProject::New() {
  // The flag is remembered before it is cleared, because WriteGuiState tests the member and would
  // otherwise take an archive project for a writable one.
  const bool was_read_from_archive = read_from_archive_;
  read_from_archive_ = false;
  // Has to come before the clearing below: it needs the old folder and base name for the path and
  // the old modules and zoom factors for the content.
  if (!was_read_from_archive) WriteGuiState();
  DeleteItemFiles();
  ProjectName.clear();
  ProjectSubject.clear();
  ProjectVersion.clear();
  project_folder_.clear();
  file_name_.clear();
  base_name_.clear();
  source_path_.clear();
  TestFolder.clear();
  LongDateFormat = kDefaultLongDateFormat;
  YearWithCentury = true;
  DateSeparator = ".";
  TimeSeparator = ":";
  UseSymbolsFromSystem = true;
  DecimalSymbol = ",";
  DigitGroupingSymbol = ".";
  UseCountOfDigitsAfterDecimal = false;
  CountOfDigitsAfterDecimal = 2;
  opened_modules.Clear();
  opened_modules.SetActiveModule(0, {});
  zoom_factors_er.Clear();
  zoom_factors_ifs.Clear();
  LastFilterIFS.clear();
  LastIFSForExec.clear();
  test_constants.Clear();
  production_constants.Clear();
  db_definitions.Clear();
  external_editors.Clear();
  UseTestConstantsForProduction = false;
  PreviewType = 0;
  TranslateCodeFile.clear();
  // An override runs with the default settings in place, while the text, fingerprint and file time
  // are still those from before the reset.
  OnLoaded();
  project_text_ = kEmptyProject;
  // The fingerprint is taken from the skeleton text, so a new project has one that matches its
  // GetProjectText; the file time of 0 goes with having no file yet.
  fingerprint_ = ContentFingerprint(project_text_);
  file_time_ = 0;
  return true;
}

void CProject::Close() {
  // Same order as in New: remember the archive flag, write the GUI state, then let the items go.
  const bool was_read_from_archive = read_from_archive_;
  read_from_archive_ = false;
  if (!was_read_from_archive) WriteGuiState();
  DeleteItemFiles();
  // The next Load creates the regional settings anew, since PublishRegionalSettings finds none.
  regional_settings_.reset();
}

// Reads from the current element, so the caller must already stand on the root.
void CProject::ReadRootSettings(CXmlDocument& document) {
  ProjectName = document.GetAttribute("ProjectName");
  ProjectSubject = document.GetAttribute("ProjectSubject");
  ProjectVersion = document.GetAttribute("ProjectVersion");
  TestFolder = document.GetAttribute("TestFolder");
  LongDateFormat = document.GetAttributeInt("LongDateFormat");
  // The accepted range is 1 to 6; a stored 0 or 7 therefore becomes 2.
  if (LongDateFormat < kLowestLongDateFormat || LongDateFormat > kHighestLongDateFormat) {
    LongDateFormat = kDefaultLongDateFormat;
  }
  YearWithCentury = document.GetAttributeInt("YearWithCentury") != 0;
  DateSeparator = document.GetAttribute("DateSeparator");
  TimeSeparator = document.GetAttribute("TimeSeparator");
  UseSymbolsFromSystem = document.GetAttributeInt("UseSymbolsFromSystem") != 0;
  DecimalSymbol = document.GetAttribute("DecimalSymbol");
  DigitGroupingSymbol = document.GetAttribute("DigitGroupingSymbol");
  UseCountOfDigitsAfterDecimal = document.GetAttributeInt("UseCountOfDigitsAfterDecimal") != 0;
  CountOfDigitsAfterDecimal = document.GetAttributeInt("CountOfDigitsAfterDecimal");
}

// The settings object is created on first use and reused by later loads until Close releases it.
// The setters only fill it, and Publish comes last so that it covers the complete set.
void CProject::PublishRegionalSettings() {
  if (regional_settings_ == nullptr) {
    regional_settings_ = std::make_unique<CRegionalSettings>(RegionalSettingsMode::kSource);
  }
  regional_settings_->SetLongDateFormat(LongDateFormat);
  regional_settings_->SetYearWithCentury(YearWithCentury);
  regional_settings_->SetDateSeparator(DateSeparator);
  regional_settings_->SetTimeSeparator(TimeSeparator);
  regional_settings_->SetDecimalSymbol(DecimalSymbol.empty() ? CStringEx(kFallbackDecimalSymbol) : DecimalSymbol);
  regional_settings_->SetDigitGroupingSymbol(DigitGroupingSymbol);
  regional_settings_->SetUseCountOfDigitsAfterDecimal(UseCountOfDigitsAfterDecimal);
  regional_settings_->SetCountOfDigitsAfterDecimal(CountOfDigitsAfterDecimal);
  regional_settings_->Publish();
}

// Reads one list of the project file into its vector. Each entry ends up either as an item in the
// vector or as a file name in unloaded_items_, so a single bad file does not stop the load.
template <class Item>
void CProject::LoadItems(CXmlDocument& document, const char* list, const char* entry, size_t kind,
                         std::vector<std::unique_ptr<Item>>& items, bool eager) {
  // A project without this list is valid; the vector then stays empty.
  if (!document.FindChildElement(list)) return;
  document.EnterElement();
  // Each search continues after the child found last, which is why every EnterElement in the loop
  // needs its LeaveElement before the next turn.
  while (document.FindChildElement(entry)) {
    document.EnterElement();
    auto item = std::make_unique<Item>(CStringEx(), eager);
    // The hook and the sink go in before the item loads, so that they are available during the
    // load.
    item->SetHookAndSink(folder_hook_, message_sink_);
    // The item gets the archive path only when the project comes from an archive; an empty path
    // stands for reading from the project folder.
    const bool loaded =
        item->LoadFromProject(project_folder_, document, read_from_archive_ ? source_path_ : CStringEx());
    // Checked apart from the result, so a problem is recorded whether or not the item counts as
    // loaded.
    if (!item->GetLoadProblem().empty()) unreadable_items_.push_back(item->GetLoadProblem());
    if (loaded) {
      items.push_back(std::move(item));
    } else {
      Report("File not loaded");
      // FileName belongs to the entry element, so it must be read before LeaveElement returns to
      // the list.
      unloaded_items_[kind].push_back(document.GetAttribute("FileName"));
    }
    document.LeaveElement();
  }
  document.LeaveElement();
}

bool CProject::Load(const CStringEx& path, bool eager) {
  // The old items go first, so a load that fails at any later step leaves the project without
  // items.
  DeleteItemFiles();
  // Brings the fingerprint in line with the text still held, which stays in place if the new file
  // cannot be read.
  fingerprint_ = ContentFingerprint(project_text_);
  file_time_ = 0;
  // Every read of this load takes its entries from one opening of the archive.
  const OpenArchiveScope archive(path);
  // Decided by the file itself and not by its extension. ReadGuiState and LoadItems use the flag
  // later to choose between archive and folder.
  read_from_archive_ = IsZipArchive(path);
  CStringEx folder;
  CStringEx file_name;
  CStringEx base_name;
  if (!SplitProjectPath(path, folder, file_name, base_name)) {
    Report("Project File: '" + path + "' kein Pfad!");
    return false;
  }
  CStringEx entry_name = file_name;
  const size_t archive_extension = file_name.rfind(kArchiveExtension);
  if (archive_extension != std::string::npos) {
    // The project file inside an archive is expected under the archive's own name: "plan.vexozip"
    // is searched for "plan.vexoproj". A name without the archive extension is used as it is.
    entry_name = file_name.substr(0, archive_extension) + kProjectExtension;
    const size_t dot = base_name.rfind('.');
    if (dot != std::string::npos) base_name.resize(dot);
  }
  std::string text;
  const bool read = read_from_archive_ ? ExtractZipEntryToString(path, entry_name, text) : ReadWholeFile(path, text);
  if (!read) {
    Report("Project File: '" + path + "' ReadFile failed.");
    return false;
  }
  // The held text is replaced only after a successful read; from here on it is the new file's
  // text, even if parsing it fails.
  project_text_ = std::move(text);
  fingerprint_ = ContentFingerprint(project_text_);
  file_time_ = ModificationTimeOf(path);
  CXmlDocument document;
  kept_.Clear();
  if (!document.SetDocument(project_text_)) {
    Report("Project File: SetDocument failed.");
    return false;
  }
  // Watching starts before the first read and Keep follows the last one, so that what the reads
  // left aside can be told apart and put back by Save.
  kept_.Watch(document);
  // Paths that the project computes from its folder stay right whatever
  // the current folder is when they are used.
  project_folder_ = AbsoluteFolderPath(folder);
  file_name_ = file_name;
  base_name_ = base_name;
  source_path_ = path;
  // The four path members above must be set first. The result is ignored, because a missing or
  // unusable GUI file must not stop the project from loading.
  ReadGuiState();
  // A wrong root is noticed after the paths and the GUI state have changed, so these already
  // belong to the new file when Load returns false.
  if (!document.FindElement(nullptr) || document.TagName(document.element()) != kProjectRoot) {
    Report("Project File: bad format");
    return false;
  }
  ReadRootSettings(document);
  PublishRegionalSettings();
  UseTestConstantsForProduction = document.GetAttributeInt("UseTestConstantsForProduction") != 0;
  if (document.FindChildElement("ProjectConstants")) {
    document.EnterElement();
    // The test set is read before the production set, the order in which Save writes them, because
    // each search goes on from the child found last.
    test_constants.ReadXML(document);
    production_constants.ReadXML(document);
    document.LeaveElement();
  }
  db_definitions.ReadXML(document);
  external_editors.ReadXML(document);
  PreviewType = document.GetAttributeInt("PreviewType");
  // Only 0 and 1 are accepted; a stored 2 becomes 0.
  if (PreviewType < 0 || PreviewType > kHighestPreviewType) PreviewType = 0;
  TranslateCodeFile = document.GetAttribute("TranslateCodeFile");
  LoadItems(document, "ER-Files", "ER-File", kERFiles, er_model_files, eager);
  LoadItems(document, "IFS-Files", "IFS-File", kIFSFiles, ifs_files, eager);
  LoadItems(document, "Stone-Files", "Stone-File", kStoneFiles, stone_files, eager);
  LoadItems(document, "Template-Files", "Template-File", kTemplateFiles, template_files, eager);
  LoadItems(document, "Python-Files", "Python-File", kModuleFiles, module_files, eager);
  kept_.Keep(document);
  // Reached only by a load that got through the whole document, so an override can rely on
  // settings and item lists being filled.
  OnLoaded();
  return true;
}

template <class Item>
bool CProject::SaveItems(CXmlDocument& document, const char* list, const char* entry, size_t kind,
                         std::vector<std::unique_ptr<Item>>& items) {
  bool saved = true;
  if (!document.AddChildElement(list, nullptr)) return false;
  document.EnterElement();
  for (auto& item : items) {
    // A failure does not end the loop; the remaining items are still saved and the result turns
    // false.
    if (!item->SaveToProject(project_folder_, &document)) {
      // The item stays listed, so that its files are not lost to the project.
      saved = false;
      AddItemElement(document, entry, item->GetFileName());
    }
  }
  // Names that did not load follow the loaded items, so in the saved list they move behind them.
  for (const CStringEx& file_name : unloaded_items_[kind]) AddItemElement(document, entry, file_name);
  document.LeaveElement();
  return saved;
}

bool CProject::Save(const CStringEx& path) {
  // An archive project is read-only: nothing is written, and the call still counts as a success.
  if (read_from_archive_) return true;
  CStringEx folder;
  CStringEx file_name;
  CStringEx base_name;
  if (!SplitProjectPath(path, folder, file_name, base_name)) return false;
  // Paths that the project computes from its folder stay right whatever
  // the current folder is when they are used.
  project_folder_ = AbsoluteFolderPath(folder);
  file_name_ = file_name;
  base_name_ = base_name;
  // Runs after the new folder and base name are set, so saving under another path puts the GUI
  // state beside the new project file.
  WriteGuiState();
  CXmlDocument document;
  document.SetDocument(kEmptyProject);
  // Makes the root the current element, so that the attributes and child lists below attach to it.
  document.FindElement(kProjectRoot);
  document.SetAttribute("ProjectName", ProjectName.c_str());
  document.SetAttribute("ProjectSubject", ProjectSubject.c_str());
  document.SetAttribute("ProjectVersion", ProjectVersion.c_str());
  document.SetAttribute("TestFolder", TestFolder.c_str());
  document.SetAttribute("LongDateFormat", LongDateFormat);
  document.SetAttribute("YearWithCentury", YearWithCentury ? 1 : 0);
  document.SetAttribute("DateSeparator", DateSeparator.c_str());
  document.SetAttribute("TimeSeparator", TimeSeparator.c_str());
  document.SetAttribute("UseSymbolsFromSystem", UseSymbolsFromSystem ? 1 : 0);
  document.SetAttribute("DecimalSymbol", DecimalSymbol.c_str());
  document.SetAttribute("DigitGroupingSymbol", DigitGroupingSymbol.c_str());
  document.SetAttribute("UseCountOfDigitsAfterDecimal", UseCountOfDigitsAfterDecimal ? 1 : 0);
  document.SetAttribute("CountOfDigitsAfterDecimal", CountOfDigitsAfterDecimal);
  document.SetAttribute("UseTestConstantsForProduction", UseTestConstantsForProduction ? 1 : 0);
  if (document.AddChildElement("ProjectConstants", nullptr)) {
    document.EnterElement();
    test_constants.WriteXML(document);
    production_constants.WriteXML(document);
    document.LeaveElement();
  }
  db_definitions.WriteXML(document);
  external_editors.WriteXML(document);
  document.SetAttribute("PreviewType", PreviewType);
  document.SetAttribute("TranslateCodeFile", TranslateCodeFile.c_str());
  bool items_saved = SaveItems(document, "ER-Files", "ER-File", kERFiles, er_model_files);
  // SaveItems stands left of the && so that it runs even after an earlier list failed; the other
  // way round, the remaining lists would be missing from the written file.
  items_saved = SaveItems(document, "IFS-Files", "IFS-File", kIFSFiles, ifs_files) && items_saved;
  items_saved = SaveItems(document, "Stone-Files", "Stone-File", kStoneFiles, stone_files) && items_saved;
  items_saved = SaveItems(document, "Template-Files", "Template-File", kTemplateFiles, template_files) && items_saved;
  items_saved = SaveItems(document, "Python-Files", "Python-File", kModuleFiles, module_files) && items_saved;
  // Merges the elements kept by the last Load into the new text; the merged text is what gets
  // written and fingerprinted.
  project_text_ = kept_.PutBack(document.text());
  if (!WriteWholeFile(path, project_text_)) return false;
  // Fingerprint and time follow only a successful write, so they describe a file that is on disk.
  fingerprint_ = ContentFingerprint(project_text_);
  file_time_ = ModificationTimeOf(path);
  // Can be false although the project file was written, namely when an item or a list failed.
  return items_saved;
}

CERModelFile* CProject::FindERModelFile(const CStringEx& name) const { return FindByName(er_model_files, name); }
CIFSFile* CProject::FindIFSFile(const CStringEx& name) const { return FindByName(ifs_files, name); }
CStoneFile* CProject::FindStoneFile(const CStringEx& name) const { return FindByName(stone_files, name); }
CTemplateFile* CProject::FindTemplateFile(const CStringEx& name) const { return FindByName(template_files, name); }

}  // namespace vexo
