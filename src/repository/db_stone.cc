#include "repository/db_stone.h"

#include <algorithm>

#include "foundation/xml_document.h"

namespace vexo {

namespace {

constexpr ListenerCode kDBStoneFieldListener = 29;
constexpr ListenerCode kDBStoneListener = 28;
constexpr int32_t kLowestProcessingType = 1;
constexpr int32_t kHighestProcessingType = 3;
constexpr const char* kDBStoneSkeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DBStoneFile></DBStoneFile>\r\n";
constexpr const char* kDBStonesSkeleton = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<DBStones></DBStones>\r\n";

}  // namespace

CDBStoneField::CDBStoneField(CDBStone* owner, CModuleObject* module)
    : CTypedObject(ObjectType::kDBStoneField),
      CWorkPaperItem(WorkPaperItemKind::kDBStoneField, module),
      CRenameListener2(kDBStoneFieldListener),
      CRenameListener3(kDBStoneFieldListener),
      CRenameListener4(kDBStoneFieldListener),
      owner_(owner) {}

CDBStoneField::CDBStoneField(const CDBStoneField& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CWorkPaperItem(other),
      CRenameListener2(other),
      CRenameListener3(other),
      CRenameListener4(other),
      owner_(nullptr) {
  CopyFrom(&other);
}

CDBStoneField::~CDBStoneField() = default;

void CDBStoneField::CopyFrom(const CDBStoneField* source) {
  if (source == nullptr) return;
  modified_ = true;
  if (source == this) return;
  owner_ = source->owner_;
  FieldName = source->FieldName;
  FieldIsKey = source->FieldIsKey;
  value_ = source->value_;
  expression.Assign(&source->expression);
  assigned_ = source->assigned_;
}

bool CDBStoneField::WriteXML(CXmlDocument& document) {
  if (!document.AddChildElement("Field", nullptr)) return false;
  document.EnterElement();
  AdoType type = AdoType::kEmpty;
  CStringEx text;
  value_.GetTextAndType(type, text);
  document.SetAttribute("FieldName", FieldName.c_str());
  document.SetAttribute("FieldIsKey", FieldIsKey ? 1 : 0);
  document.SetAttribute("VariantType", static_cast<int32_t>(type));
  document.SetAttribute("VariantValue", text.c_str());
  expression.WriteXML(document);
  document.LeaveElement();
  modified_ = false;
  return true;
}

bool CDBStoneField::ReadXML(CXmlDocument& document) {
  FieldName = document.GetAttribute("FieldName");
  FieldIsKey = document.GetAttributeInt("FieldIsKey") != 0;
  value_.SetFromTypedText(static_cast<AdoType>(document.GetAttributeInt("VariantType")),
                          document.GetAttribute("VariantValue"));
  expression.ReadXML(document);
  modified_ = false;
  return true;
}

void CDBStoneField::SetFieldName(const CStringEx& name) {
  FieldName = name;
  modified_ = true;
}

void CDBStoneField::SetValue(const CTypedValue& value) {
  value_ = value;
  modified_ = true;
}

CDBStone::CDBStone(CModuleObject* module)
    : CTypedObject(ObjectType::kDBStone),
      CWorkPaperItem(WorkPaperItemKind::kDBStone, module),
      CRenameListener3(kDBStoneListener) {}

CDBStone::~CDBStone() { fields_.clear(); }

bool CDBStone::WriteXML(CXmlDocument& document) {
  if (!document.AddChildElement("DBStone", nullptr)) return false;
  document.EnterElement();
  document.SetAttribute("ERModel", ERModel.c_str());
  document.SetAttribute("Table", Table.c_str());
  document.SetAttribute("ProcessingType", ProcessingType);
  if (document.AddChildElement("Fields", nullptr)) {
    document.EnterElement();
    for (auto& field : fields_) field->WriteXML(document);
    document.LeaveElement();
  }
  document.LeaveElement();
  modified_ = false;
  return true;
}

void CDBStone::ReadStone(CXmlDocument& document) {
  ERModel = document.GetAttribute("ERModel");
  Table = document.GetAttribute("Table");
  ProcessingType = document.GetAttributeInt("ProcessingType");
  if (ProcessingType < kLowestProcessingType || ProcessingType > kHighestProcessingType) {
    ProcessingType = kLowestProcessingType;
  }
  if (document.FindChildElement("Fields")) {
    document.EnterElement();
    while (document.FindChildElement("Field")) {
      document.EnterElement();
      CDBStoneField read(this, GetOwner());
      read.ReadXML(document);
      AddField(read);
      document.LeaveElement();
    }
    document.LeaveElement();
  }
  modified_ = false;
}

bool CDBStone::ReadXML(CXmlDocument& document) {
  if (!document.FindChildElement("DBStone")) return false;
  document.EnterElement();
  ReadStone(document);
  document.LeaveElement();
  return true;
}

bool CDBStone::SaveToString(std::string& text) {
  CXmlDocument document;
  document.SetDocument(kDBStoneSkeleton);
  document.FindElement("DBStoneFile");
  const bool written = WriteXML(document);
  text = kept_.PutBack(document.text());
  return written;
}

bool CDBStone::LoadFromString(const std::string& text) {
  fields_.clear();
  ERModel.clear();
  Table.clear();
  ProcessingType = kLowestProcessingType;
  CXmlDocument document;
  kept_.Clear();
  if (!document.SetDocument(text)) return true;
  kept_.Watch(document);
  if (!document.FindElement("DBStoneFile")) return true;
  const bool read = ReadXML(document);
  kept_.Keep(document);
  return read;
}

void CDBStone::AddField(const CDBStoneField& field) {
  auto copy = std::make_unique<CDBStoneField>(field);
  copy->SetOwnerStone(this);
  if (GetOwner() != nullptr && copy->GetOwner() != GetOwner()) copy->AttachToModule(GetOwner());
  fields_.push_back(std::move(copy));
  modified_ = true;
}

CDBStoneField* CDBStone::FindField(const CStringEx& name) const {
  for (const auto& field : fields_) {
    if (field->FieldName == name) return field.get();
  }
  return nullptr;
}

CDBStoneField* CDBStone::GetField(size_t index) const {
  return index < fields_.size() ? fields_[index].get() : nullptr;
}

bool CDBStone::RemoveFieldAt(size_t index) {
  if (index >= fields_.size()) return false;
  fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(index));
  modified_ = true;
  return true;
}

bool CDBStone::RemoveField(const CStringEx& name) {
  const auto found =
      std::find_if(fields_.begin(), fields_.end(), [&](const auto& field) { return field->FieldName == name; });
  return found != fields_.end() && RemoveFieldAt(static_cast<size_t>(found - fields_.begin()));
}

bool CDBStone::DeleteAllFields() {
  fields_.clear();
  modified_ = true;
  return true;
}

void CDBStone::CopyFrom(const CDBStone* source) {
  if (source == nullptr) return;
  modified_ = true;
  if (source == this) return;
  ERModel = source->ERModel;
  Table = source->Table;
  ProcessingType = source->ProcessingType;
  fields_.clear();
  for (const auto& field : source->fields_) AddField(*field);
}

void CDBStone::SetERModelName(const CStringEx& name) {
  ERModel = name;
  modified_ = true;
}

void CDBStone::SetTableName(const CStringEx& name) {
  Table = name;
  modified_ = true;
}

CDBStoneEntry::CDBStoneEntry(const CDBStoneEntry& other) : CDBStoneEntry() {
  name = other.name;
  stone->CopyFrom(other.stone.get());
}

bool CDBStoneContainer::SaveToString(std::string& text) const {
  CXmlDocument document;
  document.SetDocument(kDBStonesSkeleton);
  document.FindElement("DBStones");
  for (const auto& entry : entries_) {
    if (!document.AddChildElement("DBStoneInContainer", nullptr)) continue;
    document.EnterElement();
    document.SetAttribute("DBStoneNameInContainer", entry->name.c_str());
    entry->stone->WriteXML(document);
    document.LeaveElement();
  }
  text = document.text();
  return true;
}

bool CDBStoneContainer::LoadFromString(const std::string& text) {
  CXmlDocument document;
  if (!document.SetDocument(text) || !document.FindElement("DBStones")) return true;
  while (document.FindChildElement("DBStoneInContainer")) {
    document.EnterElement();
    CDBStoneEntry read;
    read.name = document.GetAttribute("DBStoneNameInContainer");
    read.stone->ReadXML(document);
    AddEntry(read);
    document.LeaveElement();
  }
  return true;
}

bool CDBStoneContainer::AddEntry(const CDBStoneEntry& entry) {
  entries_.push_back(std::make_unique<CDBStoneEntry>(entry));
  return true;
}

bool CDBStoneContainer::DeleteAll() {
  entries_.clear();
  return true;
}

}  // namespace vexo
