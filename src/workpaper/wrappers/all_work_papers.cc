#include "workpaper/wrappers/all_work_papers.h"

#include <strings.h>

#include "foundation/xml_document.h"
#include "workpaper/addons/add_on_manager.h"

namespace vexo {

namespace {

constexpr const char* kStoreSkeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<AllWorkPapers></AllWorkPapers>\r\n";
constexpr const char* kRoot = "AllWorkPapers";
constexpr const char* kDocumentElement = "TopTemplate";
constexpr const char* kAllUsed = "GetAllUsed";

// An element ID with a "/"-separated field that reads "readonly" in any
// case takes no values and no status.
bool IsReadOnlyElement(std::string_view id) {
  constexpr std::string_view kReadOnly = "readonly";
  // Asked for every status stored: the fields are compared in place.
  for (size_t start = 0;;) {
    const size_t slash = id.find('/', start);
    const std::string_view field =
        id.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (field.size() == kReadOnly.size() && strncasecmp(field.data(), kReadOnly.data(), kReadOnly.size()) == 0) {
      return true;
    }
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

std::vector<CElementRecord> Listed(std::map<std::string, CElementRecord>& map) {
  std::vector<CElementRecord> list;
  list.reserve(map.size());
  for (auto& [id, record] : map) list.push_back(std::move(record));
  return list;
}

}  // namespace

void CFormatWorkerWrapper_Document::CopyInfo(const CFormatWorkerWrapper_Document* source) {
  if (source == nullptr) return;
  Name = source->Name;
  Comment = source->Comment;
  FileShowName = source->FileShowName;
  wrapper_text_ = source->wrapper_text_;
}

bool CFormatWorkerWrapper_Document::WriteXML(CXmlDocument& xml) {
  xml.SetAttribute("Index", Index);
  xml.SetAttribute("Name", Name.c_str());
  xml.SetAttribute("Comment", Comment.c_str());
  xml.SetAttribute("FileShowName", FileShowName.c_str());
  xml.SetData(wrapper_text_.c_str(), 0);
  return true;
}

bool CFormatWorkerWrapper_Document::ReadXML(CXmlDocument& xml) {
  Index = xml.GetAttributeInt("Index");
  Name = xml.GetAttribute("Name");
  Comment = xml.GetAttribute("Comment");
  FileShowName = xml.GetAttribute("FileShowName");
  wrapper_text_ = xml.GetData();
  return true;
}

bool CFormatWorkerWrapper_Document::LoadTemplate() {
  loaded_ = true;
  template_ = std::make_unique<CFormatWorkerWrapper_Template>(owner_, nullptr);
  load_failed_ = !template_->LoadFromText(wrapper_text_);
  return !load_failed_;
}

void CFormatWorkerWrapper_Document::Unload(bool write_back) {
  // A template that read only in part would overwrite the stored text with
  // what little it holds.
  if (write_back && template_ != nullptr && !load_failed_) {
    std::string text;
    if (template_->SaveToText(text)) wrapper_text_ = std::move(text);
  }
  template_.reset();
  loaded_ = false;
  load_failed_ = false;
}

CAllWorkPapers::~CAllWorkPapers() { Clear(); }

CFormatWorkerWrapper_Document* CAllWorkPapers::GetDocument(size_t index) const {
  return index < documents_.size() ? documents_[index].get() : nullptr;
}

void CAllWorkPapers::SetActive(CFormatWorkerWrapper_Template* active) {
  active_ = active;
  index_.Clear();
  index_ready_ = false;
}

bool CAllWorkPapers::Clear() {
  SetActive(nullptr);
  documents_.clear();
  remote_stone_.reset();
  local_stone_.reset();
  value_stone_.reset();
  return true;
}

bool CAllWorkPapers::AddDocument(const std::string& work_paper_text) {
  if (registry_ == nullptr) return false;
  std::unique_ptr<CFormatWorkerWrapper_Template> paper(registry_->CreateTemplateWrapper(this, work_paper_text));
  if (paper == nullptr) return false;
  auto document = std::make_unique<CFormatWorkerWrapper_Document>(static_cast<int32_t>(documents_.size()), this);
  document->Name = paper->GetWorkerName();
  document->Comment = paper->GetWorkerComment();
  document->FileShowName = paper->GetWorkerFileShowName();
  paper->GUITreeStatus = 2;
  std::string text;
  if (!paper->SaveToText(text)) return false;
  document->SetWrapperText(std::move(text));
  paper.reset();
  return InsertDocument(std::move(document), Placement::kAppend);
}

bool CAllWorkPapers::InsertDocument(std::unique_ptr<CFormatWorkerWrapper_Document> document, Placement placement) {
  const bool was_empty = documents_.empty();
  CFormatWorkerWrapper_Document* added = document.get();
  if (placement == Placement::kReplaceFirst && !was_empty) {
    if (active_ != nullptr && active_ == documents_[0]->GetTemplate()) SetActive(nullptr);
    documents_[0] = std::move(document);
  } else {
    documents_.push_back(std::move(document));
  }
  if (was_empty || placement == Placement::kReplaceFirst) RebuildStones(*added);
  return true;
}

void CAllWorkPapers::RebuildStones(CFormatWorkerWrapper_Document& document) {
  remote_stone_.reset();
  local_stone_.reset();
  value_stone_.reset();
  if (document.GetTemplate() == nullptr) document.LoadTemplate();
  CFormatWorkerWrapper_Template* paper = document.GetTemplate();
  if (paper->GetExecuteActionRemotePropStone(kAllUsed) != nullptr)
    remote_stone_ = std::make_unique<CFormatWorkerWrapper_Stone>(*paper->FindExecuteActionRemote(kAllUsed));
  if (paper->GetExecuteActionLocalPropStone(kAllUsed) != nullptr)
    local_stone_ = std::make_unique<CFormatWorkerWrapper_Stone>(*paper->FindExecuteActionLocal(kAllUsed));
  if (CFormatWorkerWrapper_Stone* stone = paper->FindValueAndStatus())
    value_stone_ = std::make_unique<CFormatWorkerWrapper_Stone>(*stone);
  if (active_ == paper) SetActive(nullptr);
  document.Unload(false);
}

bool CAllWorkPapers::SetMainDocument(const CFormatWorkerWrapper_Document* source) {
  auto document = std::make_unique<CFormatWorkerWrapper_Document>(0, this);
  document->CopyInfo(source);
  return InsertDocument(std::move(document), Placement::kReplaceFirst);
}

bool CAllWorkPapers::AppendDocument(const CFormatWorkerWrapper_Document* source) {
  auto document = std::make_unique<CFormatWorkerWrapper_Document>(1, this);
  document->CopyInfo(source);
  RemoveSecondaryDocuments();
  return InsertDocument(std::move(document), Placement::kAppend);
}

bool CAllWorkPapers::RemoveSecondaryDocuments() {
  for (size_t i = 1; i < documents_.size(); ++i) {
    if (active_ != nullptr && active_ == documents_[i]->GetTemplate()) SetActive(nullptr);
  }
  if (documents_.size() > 1) documents_.resize(1);
  return true;
}

bool CAllWorkPapers::UnloadDocuments(bool write_back) {
  SetActive(nullptr);
  for (auto& document : documents_) {
    if (document->loaded()) document->Unload(write_back);
  }
  return true;
}

bool CAllWorkPapers::ActivateDocument(size_t index, bool write_back) {
  UnloadDocuments(write_back);
  if (index >= documents_.size() || documents_[index] == nullptr) return false;
  documents_[index]->LoadTemplate();
  SetActive(documents_[index]->GetTemplate());
  return true;
}

bool CAllWorkPapers::Save(std::string& text, bool write_back) {
  UnloadDocuments(write_back);
  CXmlDocument xml;
  if (!xml.SetDocument(kStoreSkeleton) || !xml.FindElement(kRoot)) return false;
  xml.SetAttribute("XMLVersion", XMLVersion.c_str());
  for (auto& document : documents_) {
    if (!xml.AddChildElement(kDocumentElement, nullptr)) return false;
    xml.EnterElement();
    document->WriteXML(xml);
    xml.LeaveElement();
  }
  text = xml.text();
  return true;
}

bool CAllWorkPapers::Load(const std::string& text) {
  CXmlDocument xml;
  if (!xml.SetDocument(text)) return false;
  if (!xml.FindElement(nullptr) || xml.GetNodeName() != kRoot) return true;
  XMLVersion = xml.GetAttribute("XMLVersion");
  xml.EnterElement();
  while (xml.FindElement(kDocumentElement)) {
    const bool was_empty = documents_.empty();
    auto document = std::make_unique<CFormatWorkerWrapper_Document>(static_cast<int32_t>(documents_.size()), this);
    document->ReadXML(xml);
    documents_.push_back(std::move(document));
    if (was_empty) RebuildStones(*documents_.back());
  }
  return true;
}

const CElementIndex& CAllWorkPapers::ElementIndex() {
  // A wrapper made, bound, reparented or destroyed anywhere since the index
  // was built may have left it pointing at a wrapper that is gone.
  if (index_ready_ && index_changes_ != WrapperChangeCount()) {
    index_.Clear();
    index_ready_ = false;
  }
  if (index_ready_ || active_ == nullptr) return index_;
  index_changes_ = WrapperChangeCount();
  // Visiting order with the first match kept: own elements with an ID,
  // then the columns of a stone that carries named property data.
  active_->VisitTree([this](CFormatWorkerWrapper& w) {
    if (w.HasElementID()) index_.Add(w.ElementID, ElementPlace{&w, 0});
    if (w.kind() != WrapperKind::kStone || w.GetNamedPropertyData() == nullptr) return;
    const int32_t columns = w.GetColumnCount();
    for (int32_t n = 1; n <= columns; ++n) index_.Add(w.GetColumnElementID(n), ElementPlace{&w, n});
  });
  index_.Seal();
  index_ready_ = true;
  return index_;
}

const CAllWorkPapers::ElementPlace* CAllWorkPapers::FindElementPlace(const std::string& id) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool stale = false;
    found_ = ElementIndex().Find(id, stale);
    if (found_.wrapper != nullptr) return &found_;
    if (!stale) return nullptr;
    // An ID of the tree was changed since the index was built.
    index_.Clear();
    index_ready_ = false;
  }
  return nullptr;
}

CFormatWorkerWrapper* CAllWorkPapers::FindByElementID(const std::string& id, CFormatWorkerWrapper_Stone** stone) {
  if (active_ == nullptr) return nullptr;
  // Without a stone to answer, columns do not count, which the index does not know.
  if (stone == nullptr) return active_->FindByElementID(id, stone);
  // The index keeps the first match in the search's own order.
  const ElementPlace* place = FindElementPlace(id);
  if (place == nullptr || place->column == 0) return place == nullptr ? nullptr : place->wrapper;
  *stone = static_cast<CFormatWorkerWrapper_Stone*>(place->wrapper);
  return nullptr;
}

std::string CAllWorkPapers::GetClientAddressByElementID(const std::string& id) {
  bool found = false;
  return active_ == nullptr ? std::string() : active_->GetClientAddressByElementID(id, found);
}

bool CAllWorkPapers::GetStatusByElementID(const std::string& id, int32_t& status) {
  if (active_ == nullptr) return false;
  const ElementPlace* place = FindElementPlace(id);
  if (place == nullptr) return false;
  status = place->column == 0 ? place->wrapper->status : place->wrapper->GetColumnStatus(id);
  return true;
}

bool CAllWorkPapers::GetFieldInfoByElementID(const std::string& id, std::string& generated, std::string& mask,
                                             std::string& value) {
  if (active_ == nullptr) return false;
  const ElementPlace* place = FindElementPlace(id);
  if (place == nullptr) return false;
  // The first element with the ID is a stone's or a template's own: the
  // first field or column with it lies further on.
  if (place->column == 0 && place->wrapper->kind() != WrapperKind::kField) {
    return active_->GetFieldInfoByElementID(id, generated, mask, value);
  }
  if (place->column == 0) {
    generated = place->wrapper->GetFieldContentTextResult();
    mask = place->wrapper->GetFieldContentTextMask();
  } else {
    generated = place->wrapper->GetColumn(place->column);
    mask = place->wrapper->GetColumnMask(place->column);
  }
  value = place->wrapper->GetElementValue(id);
  return true;
}

bool CAllWorkPapers::GetDataByElementID(const std::string& id, intptr_t& data) {
  const ElementPlace* place = active_ == nullptr ? nullptr : FindElementPlace(id);
  if (place == nullptr) return false;
  if (place->column == 0) {
    data = place->wrapper->element_data;
  } else if (auto it = place->wrapper->column_data.find(id); it != place->wrapper->column_data.end()) {
    data = it->second;
  }
  return true;
}

bool CAllWorkPapers::SetDataByElementID(const std::string& id, intptr_t data) {
  const ElementPlace* place = active_ == nullptr ? nullptr : FindElementPlace(id);
  if (place == nullptr) return false;
  if (place->column == 0)
    place->wrapper->element_data = data;
  else
    place->wrapper->column_data[id] = data;
  return true;
}

bool CAllWorkPapers::SetStatusByElementID(const std::string& id, int32_t status) {
  if (active_ == nullptr) return false;
  const int32_t stored = IsReadOnlyElement(id) ? 0 : status;
  const ElementPlace* place = FindElementPlace(id);
  if (place == nullptr) return false;
  if (place->column == 0)
    place->wrapper->status = stored;
  else
    place->wrapper->column_statuses[id] = stored;
  return true;
}

bool CAllWorkPapers::SetValueByElementID(const std::string& id, const std::string& value) {
  if (active_ == nullptr || IsReadOnlyElement(id)) return false;
  // An ID that no element of the tree carries is refused here: the tree's
  // own search would walk the whole tree for it.
  if (FindElementPlace(id) == nullptr) return false;
  return active_->SetValueByElementID(id, value);
}

void CAllWorkPapers::UpdateStatus() {
  if (active_ != nullptr) active_->UpdateStatus();
}

void CAllWorkPapers::ClearElementValues() {
  if (active_ != nullptr) active_->ClearElementValues();
}

void CAllWorkPapers::CollectElementIDs(std::vector<CElementRecord>& templates, std::vector<CElementRecord>& stones,
                                       std::vector<CElementRecord>& fields) {
  templates.clear();
  stones.clear();
  fields.clear();
  if (active_ == nullptr) return;
  std::map<std::string, CElementRecord> template_map;
  std::map<std::string, CElementRecord> stone_map;
  std::map<std::string, CElementRecord> field_map;
  active_->CollectElements(template_map, stone_map, field_map);
  templates = Listed(template_map);
  stones = Listed(stone_map);
  fields = Listed(field_map);
}

bool CAllWorkPapers::GetElementOutput(const std::string& id, const std::string& element_type, bool text_focus,
                                      std::string& text) {
  if (active_ == nullptr) return false;
  return active_->GetElementOutput(id, element_type, text_focus, active_->HasFlatHeader(), text);
}

}  // namespace vexo
