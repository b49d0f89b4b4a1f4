#include "repository/work_paper_file.h"

#include "platform/os/file_system.h"
#include "repository/item_text.h"
#include "repository/whole_file.h"

namespace vexo {

namespace {

constexpr const char* kUnnamedModule = "SetGroupNameLater";
constexpr int32_t kNoDataFormat = -1;

const char* ContentExtension(int32_t data_format) {
  switch (static_cast<DataFormatCode>(data_format)) {
    case DataFormatCode::kPlainText:
      return ".txt";
    case DataFormatCode::kHtml:
      return ".html";
    case DataFormatCode::kRtf:
      return ".rtf";
    case DataFormatCode::kTagMarkup:
      return ".vexotag";
    case DataFormatCode::kDatabase:
      return ".db";
    case DataFormatCode::kProperty:
      return ".prop";
    case DataFormatCode::kXml:
      return ".xml";
  }
  return ".unknown";
}

// With the model element entered: the "DataFormat" of the main property, or
// -1 without one. The cursor is left inside "MainProperty" when it is there.
int32_t ReadDataFormat(CXmlDocument& document, bool has_model, bool& in_main_property) {
  in_main_property = has_model && EnterMainProperty(document);
  return in_main_property ? document.GetAttributeInt("DataFormat") : kNoDataFormat;
}

}  // namespace

CWorkPaperFile::CWorkPaperFile(ModuleFileKind kind, ModuleType module_type, const char* root, const char* model,
                               bool eager)
    : CModuleFile(kind), module_(kUnnamedModule, module_type), eager_(eager), root_(root), model_(model) {}

CWorkPaperFile::~CWorkPaperFile() = default;

void CWorkPaperFile::Start(const CStringEx& name) {
  Reload();
  ResetFingerprints();
  SetName(name);
}

void CWorkPaperFile::SetName(const CStringEx& name) {
  CModuleFile::SetName(name);
  module_.SetName(name);
  if (MainProperty() != nullptr) MainProperty()->SetName(name);
}

CStringEx CWorkPaperFile::ReadNameFromText(const std::string& text) const {
  CXmlDocument document;
  if (!EnterModelElement(document, text, {root_, model_}) || !EnterMainProperty(document)) return {};
  return document.GetAttribute("Name");
}

CStringEx CWorkPaperFile::ContentFileNameFor(int32_t data_format) const {
  return GetFileStem() + ContentExtension(data_format);
}

CStringEx CWorkPaperFile::GetContentFileName(const std::string* text) {
  if (text == nullptr) {
    if (!reloading_) RegenerateText();
    text = &xml_text_;
  }
  CXmlDocument document;
  bool in_main_property = false;
  const bool has_model = EnterModelElement(document, *text, {root_, model_});
  return ContentFileNameFor(ReadDataFormat(document, has_model, in_main_property));
}

void CWorkPaperFile::RegenerateText() {
  if (MainProperty() == nullptr) return;
  if (!malformed_) {
    CXmlDocument document;
    StartItemDocument(document, {root_, model_});
    if (document.AddChildElement("Properties", nullptr)) {
      document.EnterElement();
      WriteMainProperty(document);
      document.LeaveElement();
    }
    document.LeaveElement();
    xml_text_ = kept_.PutBack(document.text());
  }
  if (!content_malformed_) SaveContentModel();
}

void CWorkPaperFile::Reload() {
  RegenerateText();
  if (MainProperty() != nullptr) DropModel();
  CXmlDocument document;
  const bool has_model = EnterModelElement(document, xml_text_, {root_, model_}, &malformed_, &kept_);
  bool in_main_property = false;
  ReadDataFormat(document, has_model, in_main_property);
  BuildModel(document, in_main_property);
}

void CWorkPaperFile::BuildModel(CXmlDocument& document, bool in_main_property, bool from_file) {
  reloading_ = true;
  CreateMainProperty();
  if (in_main_property) ReadMainProperty(document);
  kept_.Keep(document);
  content_malformed_ = false;
  const auto format = static_cast<DataFormatCode>(MainProperty()->DataFormat);
  if (format == DataFormatCode::kDatabase || format == DataFormatCode::kProperty) {
    CXmlDocument content;
    content_malformed_ = (from_file || !content_text_.empty()) && !content.SetDocument(content_text_);
  }
  LoadContentModel();
  reloading_ = false;
}

void CWorkPaperFile::SetXMLText(const std::string& text) {
  if (MainProperty() != nullptr) {
    RegenerateText();
    DropModel();
  }
  xml_text_ = text;
  Reload();
}

bool CWorkPaperFile::LoadFromProject(const CStringEx& project_folder, CXmlDocument& project,
                                     const CStringEx& archive_path) {
  base_folder_ = project_folder;
  file_name_ = project.GetAttribute("FileName");
  if (file_name_.empty()) return false;
  const CStringEx prefix = archive_path.empty() ? project_folder : CStringEx();
  const CStringEx main_path = prefix + GetFolderName() + "/" + file_name_;
  const auto read = [&](const CStringEx& path, std::string& text) {
    return archive_path.empty() ? ReadWholeFile(path, text) : ExtractZipEntryToString(archive_path, path, text);
  };
  std::string text;
  if (!read(main_path, text)) {
    NoteUnreadFile(main_path, archive_path);
    return false;
  }
  // One parse of the main text names the content file and builds the model.
  CXmlDocument document;
  bool malformed = false;
  const bool has_model = EnterModelElement(document, text, {root_, model_}, &malformed, &kept_);
  // An empty file holds no document, as much as a cut one.
  malformed = malformed || text.empty();
  bool in_main_property = false;
  const int32_t data_format = ReadDataFormat(document, has_model, in_main_property);
  if (malformed) NoteMalformedText(main_path, text);
  const CStringEx content_path = prefix + GetFolderName() + "/" + ContentFileNameFor(data_format);
  std::string content;
  if (!read(content_path, content)) {
    // Without a main property the item cannot name its content file.
    if (!in_main_property) NoteLoadProblem(main_path, CStringEx("no ") + model_ + " main property");
    NoteUnreadFile(content_path, archive_path);
    NoteLoadProblem(content_path, "the content file is missing");
    return false;
  }
  // The model of the empty text that construction built is replaced.
  if (MainProperty() != nullptr) DropModel();
  SetContentText(content);
  content_fingerprint_ = ContentFingerprint(content_text_);
  xml_text_ = std::move(text);
  malformed_ = malformed;
  BuildModel(document, in_main_property, true);
  if (content_malformed_) NoteMalformedText(content_path, content_text_);
  main_fingerprint_ = ContentFingerprint(xml_text_);
  main_file_time_ = ModificationTimeOf(main_path);
  content_file_time_ = ModificationTimeOf(content_path);
  SetName(MainProperty()->GetName());
  return true;
}

bool CWorkPaperFile::SaveToProject(const CStringEx& project_folder, CXmlDocument* project) {
  base_folder_ = project_folder;
  CallHook(project_folder);
  if (file_name_.empty()) return false;
  const CStringEx folder = project_folder + GetFolderName() + "/";
  const CStringEx main_path = folder + file_name_;
  const CStringEx content_path = folder + GetContentFileName(nullptr);
  if (!reloading_) RegenerateText();
  const bool fingerprints_differ =
      ContentFingerprint(xml_text_) != main_fingerprint_ && ContentFingerprint(content_text_) != content_fingerprint_;
  const bool disk_differs = DiffersFromFile(xml_text_, main_path) || DiffersFromFile(content_text_, content_path);
  if (fingerprints_differ || disk_differs) {
    if (MainProperty() != nullptr) {
      MainProperty()->SetAutor(GetEnvUserName());
      if (!reloading_) RegenerateText();
    }
    if (!WriteWholeFile(main_path, xml_text_)) return false;
    main_fingerprint_ = ContentFingerprint(xml_text_);
    if (!WriteWholeFile(content_path, content_text_)) return false;
    content_fingerprint_ = ContentFingerprint(content_text_);
    main_file_time_ = ModificationTimeOf(main_path);
    content_file_time_ = ModificationTimeOf(content_path);
  }
  if (project != nullptr && project->AddChildElement(ItemElementName(), nullptr)) {
    project->EnterElement();
    project->SetAttribute("FileName", file_name_.c_str());
    project->LeaveElement();
  }
  return true;
}

// Stone

CStoneFile::CStoneFile(const CStringEx& name, bool eager)
    : CWorkPaperFile(ModuleFileKind::kStone, ModuleType::kStone, "Vexo-Layout-Stone", "Stone", eager) {
  Start(name);
}

CStoneFile::~CStoneFile() {
  DropModel();
  loose_property_.reset();
}

CStoneMainProperty* CStoneFile::GetMainProperty() {
  if (main_property_ != nullptr) return main_property_.get();
  if (!reloading_) RegenerateText();
  CXmlDocument document;
  if (!EnterModelElement(document, xml_text_, {"Vexo-Layout-Stone", "Stone"}) || !EnterMainProperty(document)) {
    return nullptr;
  }
  loose_property_ = std::make_unique<CStoneMainProperty>(&module_);
  loose_property_->ReadXML(document);
  return loose_property_.get();
}

void CStoneFile::CreateMainProperty() { main_property_ = std::make_unique<CStoneMainProperty>(&module_); }
void CStoneFile::ReadMainProperty(CXmlDocument& document) { main_property_->ReadXML(document); }
bool CStoneFile::WriteMainProperty(CXmlDocument& document) const { return main_property_->WriteXML(document); }

void CStoneFile::DropModel() {
  db_stone_.reset();
  prop_stone_file_.reset();
  main_property_.reset();
}

void CStoneFile::LoadContentModel() {
  const auto format = static_cast<DataFormatCode>(main_property_->DataFormat);
  if (format == DataFormatCode::kDatabase) {
    db_stone_ = std::make_unique<CDBStone>(&module_);
    db_stone_->SetStoneMainProperty(main_property_.get());
    db_stone_->LoadFromString(content_text_);
  } else if (format == DataFormatCode::kProperty) {
    prop_stone_file_ = std::make_unique<CPropStoneFile>(&module_);
    prop_stone_file_->LoadFromString(content_text_);
  }
}

void CStoneFile::SaveContentModel() {
  if (db_stone_ != nullptr) db_stone_->SaveToString(content_text_);
  if (prop_stone_file_ != nullptr) prop_stone_file_->SaveToString(content_text_);
}

// Template

CTemplateFile::CTemplateFile(const CStringEx& name, bool eager)
    : CWorkPaperFile(ModuleFileKind::kTemplate, ModuleType::kTemplate, "Vexo-Layout-Template", "Template", eager) {
  Start(name);
}

CTemplateFile::~CTemplateFile() {
  DropModel();
  loose_property_.reset();
}

CTemplateMainProperty* CTemplateFile::GetMainProperty() {
  if (main_property_ != nullptr) return main_property_.get();
  if (!reloading_) RegenerateText();
  CXmlDocument document;
  if (!EnterModelElement(document, xml_text_, {"Vexo-Layout-Template", "Template"}) || !EnterMainProperty(document)) {
    return nullptr;
  }
  loose_property_ = std::make_unique<CTemplateMainProperty>(&module_);
  loose_property_->ReadXML(document);
  return loose_property_.get();
}

void CTemplateFile::CreateMainProperty() { main_property_ = std::make_unique<CTemplateMainProperty>(&module_); }
void CTemplateFile::ReadMainProperty(CXmlDocument& document) { main_property_->ReadXML(document); }
bool CTemplateFile::WriteMainProperty(CXmlDocument& document) const { return main_property_->WriteXML(document); }

void CTemplateFile::DropModel() {
  db_template_.reset();
  main_property_.reset();
}

void CTemplateFile::LoadContentModel() {
  if (static_cast<DataFormatCode>(main_property_->DataFormat) != DataFormatCode::kDatabase) return;
  db_template_ = std::make_unique<CDBTemplateFile>(&module_);
  db_template_->SetOwningTemplate(main_property_.get());
  db_template_->LoadFromString(content_text_);
}

void CTemplateFile::SaveContentModel() {
  if (db_template_ != nullptr) db_template_->SaveToString(content_text_);
}

}  // namespace vexo
