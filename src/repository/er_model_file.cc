/*
 * Keeps an ER model in two forms, the XML text and the objects read from it, and moves data
 * between them. Reload turns text into objects and RegenerateText turns objects into text. With
 * eager_ set, the objects lead and the text is rewritten from them. Without it the text leads, and
 * GetNode, FindNode and CollectNodeNames pull nodes out of walk_ into nodes_ as they are asked
 * for. New text must be preceded by ClearModel(false), or Reload would first overwrite it from the
 * old model.
 */
#include "repository/er_model_file.h"

#include "platform/os/file_system.h"
#include "repository/item_text.h"
#include "repository/whole_file.h"

namespace vexo {

namespace {

constexpr ItemShape kERShape{"Vexo-Layout-ER", "ER-Model"};
constexpr const char* kUnnamedModule = "SetGroupNameLater";

}  // namespace

CERModelFile::CERModelFile(const CStringEx& name, bool eager)
    : CModuleFile(ModuleFileKind::kERModel), module_(kUnnamedModule, ModuleType::kERModel), eager_(eager) {
  // Reload creates the main property even from empty text, so SetName has to come after it to
  // reach that property.
  Reload();
  ResetFingerprints();
  SetName(name);
}

CERModelFile::~CERModelFile() {
  // Items leave the module before it goes.
  nodes_.clear();
  main_property_.reset();
  loose_properties_.clear();
}

void CERModelFile::SetName(const CStringEx& name) {
  CModuleFile::SetName(name);
  module_.SetName(name);
  if (main_property_ != nullptr) main_property_->SetName(name);
}

CStringEx CERModelFile::ReadNameFromText(const std::string& text) {
  CXmlDocument document;
  if (!EnterModelElement(document, text, kERShape) || !EnterMainProperty(document)) return {};
  return document.GetAttribute("Name");
}

CERMainProperty* CERModelFile::GetMainProperty() {
  if (main_property_ != nullptr) return main_property_.get();
  // While Reload runs the model is only partly read, and regenerating would replace the text with
  // that part.
  if (!reloading_) RegenerateText();
  CXmlDocument document;
  if (!EnterModelElement(document, xml_text_, kERShape) || !EnterMainProperty(document)) return nullptr;
  auto property = std::make_unique<CERMainProperty>(&module_);
  property->ReadXML(document);
  if (reloading_) return property.release();
  loose_properties_.push_back(std::move(property));
  return loose_properties_.back().get();
}

void CERModelFile::SetXMLText(const std::string& text) {
  // With main_property_ gone, the ClearModel(true) inside Reload finds nothing to write, so the
  // new text survives.
  if (main_property_ != nullptr) ClearModel(false);
  xml_text_ = text;
  Reload();
}

const std::string& CERModelFile::GetXMLText() {
  if (!reloading_) RegenerateText();
  return xml_text_;
}

void CERModelFile::RegenerateText() {
  // A lazy model may hold only the first few nodes, so writing it out would drop the rest. A
  // malformed text stays as it was read.
  if (main_property_ == nullptr || !eager_ || malformed_) return;
  CXmlDocument document;
  StartItemDocument(document, kERShape);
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
  // PutBack merges in the elements that the reading noted but the model has no place for.
  xml_text_ = kept_.PutBack(document.text());
}

void CERModelFile::ClearModel(bool regenerate) {
  if (regenerate) RegenerateText();
  main_property_.reset();
  nodes_.clear();
  // The index holds plain pointers into nodes_, so the two must be emptied together.
  first_by_name_.clear();
  walk_.reset();
  walk_done_ = false;
}

void CERModelFile::Reload() {
  // Unsaved edits of an eager model go into the text first and are then read back from it.
  ClearModel(true);
  reloading_ = true;
  auto document = std::make_unique<CXmlDocument>();
  // Only an eager model is written anew, so only its reading is watched.
  const bool has_model = EnterModelElement(*document, xml_text_, kERShape, &malformed_, eager_ ? &kept_ : nullptr);
  main_property_ = std::make_unique<CERMainProperty>(&module_);
  if (has_model && EnterMainProperty(*document)) {
    main_property_->ReadXML(*document);
    // Back in the model element, where "Nodes" is looked up as a sibling of "Properties".
    LeaveMainProperty(*document);
  }
  const bool has_nodes = has_model && document->FindChildElement("Nodes") && document->EnterElement();
  if (eager_) {
    while (has_nodes && document->FindChildElement("Node")) {
      document->EnterElement();
      auto node = std::make_unique<CERNode>(&module_);
      node->ReadXML(*document);
      AppendNode(std::move(node));
      document->LeaveElement();
    }
    kept_.Keep(*document);
  } else {
    // The same parse serves the lazy walk.
    walk_ = std::move(document);
    // The cursor now stands inside "Nodes", before the first node. Without that element the walk
    // counts as finished at once.
    walk_done_ = !has_nodes;
  }
  reloading_ = false;
}

void CERModelFile::StartNodeWalk() {
  walk_ = std::make_unique<CXmlDocument>();
  // Set first, so that each early return below leaves a finished walk and not one that reads from
  // a wrong position.
  walk_done_ = true;
  if (!EnterModelElement(*walk_, xml_text_, kERShape)) return;
  if (!walk_->FindChildElement("Nodes")) return;
  walk_->EnterElement();
  // Steps over the nodes that the cache already holds.
  for (size_t i = 0; i < nodes_.size(); ++i) {
    // With three nodes cached, three are passed here and the next read yields the node of index 3.
    if (!walk_->FindChildElement("Node")) return;
  }
  walk_done_ = false;
}

bool CERModelFile::ReadNextNode() {
  if (walk_ == nullptr) StartNodeWalk();
  if (walk_done_ || !walk_->FindChildElement("Node")) {
    // Remembered, so that later calls return at once without moving the cursor again.
    walk_done_ = true;
    return false;
  }
  walk_->EnterElement();
  auto node = std::make_unique<CERNode>(&module_);
  node->ReadXML(*walk_);
  walk_->LeaveElement();
  AppendNode(std::move(node));
  return true;
}

void CERModelFile::AppendNode(std::unique_ptr<CERNode> node) {
  // emplace leaves an existing entry alone, so of two nodes with one name the earlier stays
  // indexed. The pointer is taken before the move below empties the argument.
  first_by_name_.emplace(node->GetName(), node.get());
  nodes_.push_back(std::move(node));
}

CERNode* CERModelFile::FindCached(const CStringEx& name) {
  const auto found = first_by_name_.find(name);
  // A node indexed as "A" and since renamed "B" fails this check when "A" is sought. When "B" is
  // sought, the index has no entry for it and the scan finds the node.
  if (found != first_by_name_.end() && found->second->GetName() == name) return found->second;
  for (const auto& node : nodes_) {
    if (node->GetName() == name) return node.get();
  }
  return nullptr;
}

CERNode* CERModelFile::GetNode(size_t index) {
  if (index < nodes_.size()) return nodes_[index].get();
  if (eager_) return nullptr;
  // With two nodes cached, index 4 reads three more. Pointers handed out earlier stay valid as the
  // vector grows, since it holds owners and not the nodes themselves.
  while (nodes_.size() <= index) {
    if (!ReadNextNode()) return nullptr;
  }
  return nodes_[index].get();
}

CERNode* CERModelFile::FindNode(const CStringEx& name) {
  if (name.empty()) return nullptr;
  if (CERNode* cached = FindCached(name)) return cached;
  if (eager_) return nullptr;
  // Nodes passed on the way stay cached, so a later search for them needs no reading.
  while (ReadNextNode()) {
    if (nodes_.back()->GetName() == name) return nodes_.back().get();
  }
  return nullptr;
}

CERNode* CERModelFile::CreateNode() {
  // A lazy model's text is not regenerated, so a node added there would never be saved.
  if (!eager_) return nullptr;
  AppendNode(std::make_unique<CERNode>(&module_));
  return nodes_.back().get();
}

void CERModelFile::CollectNodeNames(std::vector<CStringEx>& names) {
  if (reloading_) return;
  if (!eager_) {
    // The names must cover the whole file, so the rest of the walk is read into the cache first.
    while (ReadNextNode()) {
    }
  }
  for (const auto& node : nodes_) names.push_back(node->GetName());
}

void CERModelFile::CopyFrom(CERModelFile* other) {
  if (other == nullptr) return;
  CModuleFile::CopyFrom(other);
  // GetXMLText regenerates an eager source first, so its unsaved edits are copied too.
  SetXMLText(other->GetXMLText());
}

bool CERModelFile::LoadFromProject(const CStringEx& project_folder, CXmlDocument& project,
                                   const CStringEx& archive_path) {
  base_folder_ = project_folder;
  file_name_ = project.GetAttribute("FileName");
  if (file_name_.empty()) return false;
  const CStringEx relative = GetFolderName() + "/" + file_name_;
  // The folder is joined without a separator and must bring its own: "p/" and "a.er" give
  // "p/ERMOD/a.er". Inside an archive the entry is "ERMOD/a.er".
  const CStringEx main_path = archive_path.empty() ? CStringEx(project_folder + relative) : relative;
  std::string text;
  const bool read =
      archive_path.empty() ? ReadWholeFile(main_path, text) : ExtractZipEntryToString(archive_path, main_path, text);
  if (!read) {
    NoteUnreadFile(main_path, archive_path);
    return false;
  }
  if (main_property_ != nullptr) ClearModel(false);
  xml_text_ = std::move(text);
  Reload();
  // An empty file holds no document, as much as a cut one.
  malformed_ = malformed_ || xml_text_.empty();
  if (malformed_) NoteMalformedText(main_path, xml_text_);
  main_fingerprint_ = ContentFingerprint(xml_text_);
  content_fingerprint_ = ContentFingerprint({});
  main_file_time_ = ModificationTimeOf(main_path);
  content_file_time_ = 0;
  SetName(main_property_ != nullptr ? main_property_->GetName() : CStringEx());
  return true;
}

bool CERModelFile::SaveToProject(const CStringEx& project_folder, CXmlDocument* project) {
  base_folder_ = project_folder;
  CallHook(project_folder);
  if (file_name_.empty()) return false;
  const CStringEx main_path = project_folder + GetFolderName() + "/" + file_name_;
  if (!reloading_) RegenerateText();
  // The file on disk is compared as well, so a file deleted or changed since loading is written
  // again even when the model is unchanged.
  const bool changed = ContentFingerprint(xml_text_) != main_fingerprint_ || DiffersFromFile(xml_text_, main_path);
  if (changed) {
    if (main_property_ != nullptr) {
      main_property_->SetAutor(GetEnvUserName());
      // The user name is set only once a change is found, so it does not cause a write by itself.
      // The text has to be built again to contain it.
      if (!reloading_) RegenerateText();
    }
    // The fingerprint is left as it was on failure, so the next save does not take the text for
    // written.
    if (!WriteWholeFile(main_path, xml_text_)) return false;
    main_fingerprint_ = ContentFingerprint(xml_text_);
    main_file_time_ = ModificationTimeOf(main_path);
  }
  if (project != nullptr && project->AddChildElement("ER-File", nullptr)) {
    project->EnterElement();
    project->SetAttribute("FileName", file_name_.c_str());
    project->LeaveElement();
  }
  return true;
}

}  // namespace vexo
