/*
 * Reads an IFS item's XML text into a main property and a list of entities, and writes that text
 * anew from them. Reload and RegenerateText are the two directions, and both leave the model and
 * the text in step. The lookups answer from nodes_ when it holds anything. Otherwise they parse
 * the text afresh and hand out copies that loose_nodes_ owns until the next Reload. Text replaced
 * from outside needs ClearModel(false) before Reload, which otherwise regenerates it from the old
 * objects.
 */
#include "repository/ifs_file.h"

#include "platform/os/file_system.h"
#include "repository/item_text.h"
#include "repository/whole_file.h"

namespace vexo {

namespace {

constexpr ItemShape kIFSShape{"Vexo-Layout-IFS", "IFS-Entity"};
constexpr const char* kUnnamedModule = "SetGroupNameLater";

}  // namespace

CIFSFile::CIFSFile(const CStringEx& name, bool eager)
    : CModuleFile(ModuleFileKind::kIFS), module_(kUnnamedModule, ModuleType::kIFS), eager_(eager) {
  Reload();
  ResetFingerprints();
  // Follows Reload, which has just made the main property that is to carry the name.
  SetName(name);
}

CIFSFile::~CIFSFile() {
  loose_nodes_.clear();
  loose_properties_.clear();
  ClearModel(false);
}

void CIFSFile::SetName(const CStringEx& name) {
  CModuleFile::SetName(name);
  module_.SetName(name);
  if (main_property_ != nullptr) main_property_->SetName(name);
}

CStringEx CIFSFile::ReadNameFromText(const std::string& text) {
  CXmlDocument document;
  if (!EnterModelElement(document, text, kIFSShape) || !EnterMainProperty(document)) return {};
  return document.GetAttribute("Name");
}

CIFSMainProperty* CIFSFile::GetMainProperty() {
  if (main_property_ != nullptr) return main_property_.get();
  // Not during a reload, when the objects hold just part of what the text says.
  if (!reloading_) RegenerateText();
  CXmlDocument document;
  if (!EnterModelElement(document, xml_text_, kIFSShape) || !EnterMainProperty(document)) return nullptr;
  // The copy is owned here because the caller gets a plain pointer. Changes made to it do not
  // reach the text, which is written from main_property_ alone.
  loose_properties_.push_back(std::make_unique<CIFSMainProperty>(&module_));
  loose_properties_.back()->ReadXML(document);
  return loose_properties_.back().get();
}

void CIFSFile::RegenerateText() {
  // Without a main property there is no model to write, and a text that failed to parse is kept
  // for the file instead of being replaced by an empty model.
  if (main_property_ == nullptr || malformed_) return;
  CXmlDocument document;
  StartItemDocument(document, kIFSShape);
  if (document.AddChildElement("Properties", nullptr)) {
    document.EnterElement();
    main_property_->WriteXML(document);
    document.LeaveElement();
  }
  if (document.AddChildElement("Nodes", nullptr)) {
    document.EnterElement();
    for (const auto& node : nodes_) node->WriteXML(document);
    document.LeaveElement();
  }
  document.LeaveElement();
  // Elements that the model does not know return to the text here, after the known ones are
  // written.
  xml_text_ = kept_.PutBack(document.text());
}

void CIFSFile::ClearModel(bool regenerate) {
  // Must run while the objects still exist. Callers that bring new text pass false.
  if (regenerate) RegenerateText();
  nodes_.clear();
  main_property_.reset();
}

void CIFSFile::Reload() {
  ClearModel(true);
  // Ends the life of the entities and properties handed out as copies, so pointers to them must
  // not be kept across a reload.
  loose_nodes_.clear();
  loose_properties_.clear();
  reloading_ = true;
  CXmlDocument document;
  const bool has_model = EnterModelElement(document, xml_text_, kIFSShape, &malformed_, &kept_);
  // Made even when the text has no model element, so a main property exists after each reload.
  main_property_ = std::make_unique<CIFSMainProperty>(&module_);
  if (has_model && EnterMainProperty(document)) {
    main_property_->ReadXML(document);
    LeaveMainProperty(document);
  }
  if (has_model && document.FindChildElement("Nodes")) {
    document.EnterElement();
    while (document.FindChildElement("Node")) {
      document.EnterElement();
      auto node = std::make_unique<CIFSNode>(&module_);
      node->ReadXML(document);
      nodes_.push_back(std::move(node));
      document.LeaveElement();
    }
    document.LeaveElement();
  }
  // Comes after the last node, when it is settled which elements the reading has used.
  kept_.Keep(document);
  reloading_ = false;
}

std::vector<std::unique_ptr<CIFSNode>> CIFSFile::ReadAllEntities() {
  std::vector<std::unique_ptr<CIFSNode>> read;
  CXmlDocument document;
  // Works on the text as it stands, without regenerating it. A missing "Nodes" element gives an
  // empty list.
  if (!EnterModelElement(document, xml_text_, kIFSShape) || !document.FindChildElement("Nodes")) return read;
  document.EnterElement();
  while (document.FindChildElement("Node")) {
    document.EnterElement();
    read.push_back(std::make_unique<CIFSNode>(&module_));
    read.back()->ReadXML(document);
    document.LeaveElement();
  }
  return read;
}

CIFSNode* CIFSFile::GetEntity(size_t index) {
  // A filled cache is the whole answer: an index past its end gives null and does not lead to the
  // text.
  if (!nodes_.empty()) return index < nodes_.size() ? nodes_[index].get() : nullptr;
  auto read = ReadAllEntities();
  if (index >= read.size()) return nullptr;
  // For index 1 of three entities, all three are parsed, the second is kept and the others go with
  // the local list. Asking again makes another copy, so two calls return different objects.
  loose_nodes_.push_back(std::move(read[index]));
  return loose_nodes_.back().get();
}

CIFSNode* CIFSFile::FindEntity(const CStringEx& name) {
  if (name.empty()) return nullptr;
  if (!nodes_.empty()) {
    for (const auto& node : nodes_) {
      if (node->GetName() == name) return node.get();
    }
    // The cache holds every entity once it holds one, so a miss needs no look at the text.
    return nullptr;
  }
  for (auto& node : ReadAllEntities()) {
    // Of several entities with the same name the first in file order is returned, as in the cached
    // search.
    if (node->GetName() == name) {
      loose_nodes_.push_back(std::move(node));
      return loose_nodes_.back().get();
    }
  }
  return nullptr;
}

CIFSNode* CIFSFile::GetMainEntity() {
  if (!nodes_.empty()) {
    for (const auto& node : nodes_) {
      // If several entities are marked, the first one counts.
      if (node->Main) return node.get();
    }
    return nullptr;
  }
  for (auto& node : ReadAllEntities()) {
    if (node->Main) {
      loose_nodes_.push_back(std::move(node));
      return loose_nodes_.back().get();
    }
  }
  return nullptr;
}

bool CIFSFile::LoadFromProject(const CStringEx& project_folder, CXmlDocument& project, const CStringEx& archive_path) {
  base_folder_ = project_folder;
  file_name_ = project.GetAttribute("FileName");
  if (file_name_.empty()) return false;
  const CStringEx relative = GetFolderName() + "/" + file_name_;
  // The project folder has to end with its separator, as nothing is put between it and "INFO". An
  // archive entry is named by the relative path alone.
  const CStringEx main_path = archive_path.empty() ? CStringEx(project_folder + relative) : relative;
  std::string text;
  const bool read =
      archive_path.empty() ? ReadWholeFile(main_path, text) : ExtractZipEntryToString(archive_path, main_path, text);
  if (!read) {
    NoteUnreadFile(main_path, archive_path);
    return false;
  }
  // Keeps Reload from regenerating the old model over the text that was just read.
  if (main_property_ != nullptr) ClearModel(false);
  xml_text_ = std::move(text);
  Reload();
  // An empty file holds no document, as much as a cut one.
  malformed_ = malformed_ || xml_text_.empty();
  if (malformed_) NoteMalformedText(main_path, xml_text_);
  // Taken from the text exactly as read, so a save that regenerates it differently sees a change.
  main_fingerprint_ = ContentFingerprint(xml_text_);
  content_fingerprint_ = ContentFingerprint({});
  main_file_time_ = ModificationTimeOf(main_path);
  content_file_time_ = 0;
  // The name inside the file replaces the one the item had before.
  SetName(main_property_->GetName());
  return true;
}

bool CIFSFile::SaveToProject(const CStringEx& project_folder, CXmlDocument* project) {
  base_folder_ = project_folder;
  CallHook(project_folder);
  if (file_name_.empty()) return false;
  const CStringEx main_path = project_folder + GetFolderName() + "/" + file_name_;
  if (!reloading_) RegenerateText();
  // The fingerprint tells whether the model changed since the last load or save, and the
  // comparison with the disk whether the file did. Either is enough to write.
  if (ContentFingerprint(xml_text_) != main_fingerprint_ || DiffersFromFile(xml_text_, main_path)) {
    if (main_property_ != nullptr) {
      main_property_->SetAutor(GetEnvUserName());
      // The first text lacks the user name just set, so it is built a second time before writing.
      if (!reloading_) RegenerateText();
    }
    if (!WriteWholeFile(main_path, xml_text_)) return false;
    main_fingerprint_ = ContentFingerprint(xml_text_);
    main_file_time_ = ModificationTimeOf(main_path);
  }
  // The project lists the item whether or not its file had to be written.
  if (project != nullptr && project->AddChildElement("IFS-File", nullptr)) {
    project->EnterElement();
    project->SetAttribute("FileName", file_name_.c_str());
    project->LeaveElement();
  }
  return true;
}

}  // namespace vexo
