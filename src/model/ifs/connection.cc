#include "model/ifs/connection.h"

#include <algorithm>

#include "model/er/er_relation.h"
#include "model/xml_attributes.h"

namespace vexo {

CRelationToUse::~CRelationToUse() = default;

bool CRelationToUse::WriteXML(CXmlDocument& document) const {
  WriteDescribed(document, *this);
  return true;
}

bool CRelationToUse::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

bool CRelationToUse::UsesAnyField() const {
  return std::any_of(fields_.begin(), fields_.end(), [](const CFieldInRelation& field) { return field.UseField; });
}

bool CRelationToUse::UsesField(const CStringEx& parent_field, const CStringEx& child_field) const {
  for (const CFieldInRelation& field : fields_) {
    if (field.ParentField == parent_field && field.ChildField == child_field) return field.UseField;
  }
  return false;
}

void CRelationToUse::InitFromRelation(const CERRelation& relation) {
  RelationName = relation.GetName();
  ParentTable = relation.GetParentTable();
  ChildTable = relation.GetChildTable();
  fields_.clear();
  const int32_t count = relation.GetFieldPairCount();
  for (int32_t i = 0; i < count; ++i) {
    CFieldInRelation& field = fields_.emplace_back();
    relation.GetFieldPair(i, field.ParentField, field.ChildField);
  }
}

void CRelationToUse::MergeFrom(const CRelationToUse& other) {
  CRelationToUse merged = other;
  for (CFieldInRelation& field : merged.fields_) {
    const auto kept = std::find_if(fields_.begin(), fields_.end(), [&](const CFieldInRelation& own) {
      return own.ChildField == field.ChildField && own.ParentField == field.ParentField;
    });
    if (kept != fields_.end()) field.UseField = kept->UseField;
  }
  *this = std::move(merged);
}

void CRelationToUse::UpdateFromRelation(const CERRelation& relation) {
  CRelationToUse fresh;
  fresh.InitFromRelation(relation);
  MergeFrom(fresh);
}

CAllRelationsToUse::~CAllRelationsToUse() = default;

void CAllRelationsToUse::CopyFrom(const CAllRelationsToUse& other) {
  if (&other == this) return;
  entries_.clear();
  for (const auto& entry : other.entries_) {
    if (entry != nullptr) Add(*entry);
  }
}

bool CAllRelationsToUse::WriteXML(CXmlDocument& document) const {
  XmlWriteForm form(document);
  form.ListOfRecords(
      "AllRelationsToUse", "RelationToUse", entries_, [] { return std::make_unique<CRelationToUse>(); }, [](auto) {});
  return true;
}

bool CAllRelationsToUse::ReadXML(CXmlDocument& document) {
  entries_.clear();
  XmlReadForm form(document);
  form.ListOfRecords(
      "AllRelationsToUse", "RelationToUse", entries_, [] { return std::make_unique<CRelationToUse>(); },
      [&](std::unique_ptr<CRelationToUse> entry) { entries_.push_back(std::move(entry)); });
  return true;
}

CRelationToUse* CAllRelationsToUse::GetAt(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  return entries_[static_cast<size_t>(index)].get();
}

CRelationToUse* CAllRelationsToUse::FindRelationToUse(const CStringEx& name) const {
  for (const auto& entry : entries_) {
    if (entry->RelationName == name) return entry.get();
  }
  return nullptr;
}

void CAllRelationsToUse::RemoveRelationToUse(const CStringEx& name) {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry->RelationName == name; });
  if (found != entries_.end()) entries_.erase(found);
}

void CAllRelationsToUse::UpdateFromRelation(const CERRelation& relation) {
  if (CRelationToUse* entry = FindRelationToUse(relation.GetName())) entry->UpdateFromRelation(relation);
}

bool CAllRelationsToUse::UsesAnyField() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) { return entry->UsesAnyField(); });
}

CConnection::CConnection(CModuleObject* module)
    : CTypedObject(ObjectType::kConnection), CIFSItem(IFSItemKind::kConnection, module) {}

CConnection::CConnection(const CConnection& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CIFSItem(other),
      type_(other.type_),
      name_(other.name_),
      comment_(other.comment_),
      parent_table_(other.parent_table_),
      child_table_(other.child_table_),
      parent_type_(other.parent_type_),
      child_type_(other.child_type_),
      relations_(other.relations_) {}

CConnection::~CConnection() = default;

bool CConnection::Equals(const CConnection& other) const {
  return type_ == other.type_ && name_ == other.name_ && comment_ == other.comment_ &&
         parent_table_ == other.parent_table_ && child_table_ == other.child_table_;
}

bool CConnection::WriteXML(CXmlDocument& document) const {
  return WriteDescribedElement(document, "Connection", *this);
}

bool CConnection::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

void CConnection::ItemRenameTable(const CStringEx& old_name, const CStringEx& new_name) {
  if (parent_table_ == old_name) parent_table_ = new_name;
  if (child_table_ == old_name) child_table_ = new_name;
}

}  // namespace vexo
