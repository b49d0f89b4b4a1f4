#include "model/er/er_node.h"

#include <algorithm>

#include "model/xml_attributes.h"

namespace vexo {

namespace {

constexpr ListenerCode kNodeListener = 14;

CStringEx FreeSelectAttributeName(size_t position) {
  CStringEx name;
  name.Format("TableForFreeSelect%ld", static_cast<long>(position));
  return name;
}

template <class T>
T* ItemAt(const std::vector<std::unique_ptr<T>>& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace

CERFreeSelectTables::CERFreeSelectTables(CModuleObject* module)
    : CTypedObject(ObjectType::kERFreeSelectTables), CERModelItem(ERModelItemKind::kFreeSelectTables, module) {}

CERFreeSelectTables::~CERFreeSelectTables() = default;

CStringEx CERFreeSelectTables::GetTable(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= tables_.size()) return {};
  return tables_[static_cast<size_t>(index)];
}

bool CERFreeSelectTables::Contains(const CStringEx& name) const {
  return std::find(tables_.begin(), tables_.end(), name) != tables_.end();
}

bool CERFreeSelectTables::WriteXML(CXmlDocument& document) const {
  for (size_t i = 0; i < tables_.size(); ++i) {
    document.SetAttribute(FreeSelectAttributeName(i).c_str(), tables_[i].c_str());
  }
  return true;
}

bool CERFreeSelectTables::ReadXML(CXmlDocument& document) {
  tables_.clear();
  for (size_t i = 0;; ++i) {
    CStringEx table = document.GetAttribute(FreeSelectAttributeName(i).c_str());
    if (table.empty()) break;
    tables_.push_back(std::move(table));
  }
  return true;
}

void CERFreeSelectTables::ItemRenameTable(const CStringEx& old_name, const CStringEx& new_name) {
  const auto found = std::find(tables_.begin(), tables_.end(), old_name);
  if (found != tables_.end()) *found = new_name;
}

void CERFreeSelectTables::ItemRemoveTable(const CStringEx& name) {
  const auto found = std::find(tables_.begin(), tables_.end(), name);
  if (found != tables_.end()) tables_.erase(found);
}

CERNode::CERNode(CModuleObject* module)
    : CTypedObject(ObjectType::kERNode),
      CERModelItem(ERModelItemKind::kNode, module),
      CRenameListener1(kNodeListener),
      free_select_(module) {}

CERNode::~CERNode() = default;

CERField* CERNode::GetField(int32_t index) const { return ItemAt(fields_, index); }

CERField* CERNode::FindField(const CStringEx& name) const {
  const auto found = field_map_.find(name);
  return found == field_map_.end() ? nullptr : found->second.back();
}

void CERNode::AddField(const CERField* field) {
  if (field == nullptr) return;
  auto copy = std::make_unique<CERField>(*field);
  JoinModule(*copy);
  AdoptField(std::move(copy));
}

void CERNode::JoinModule(CModuleItem& copy) const {
  // A copy has just joined its source's module at the end; when that is the
  // node's module it stands where attaching would put it.
  if (copy.GetOwner() != GetOwner()) copy.AttachToModule(GetOwner());
}

void CERNode::AdoptField(std::unique_ptr<CERField> field) {
  field->owner_node_ = this;
  EnterInMap(field.get(), field->name_);
  fields_.push_back(std::move(field));
}

void CERNode::EnterInMap(CERField* field, const CStringEx& key) {
  field->map_key_ = key;
  field_map_[key].push_back(field);
}

void CERNode::RemoveFromMap(CERField* field) {
  const auto found = field_map_.find(field->map_key_);
  if (found == field_map_.end()) return;
  std::vector<CERField*>& entries = found->second;
  const auto entry = std::find(entries.begin(), entries.end(), field);
  if (entry != entries.end()) entries.erase(entry);
  if (entries.empty()) field_map_.erase(found);
}

bool CERNode::RemoveField(int32_t index) {
  CERField* field = GetField(index);
  if (field == nullptr) return false;
  RemoveFromMap(field);
  fields_.erase(fields_.begin() + index);
  return true;
}

void CERNode::RemoveAllFields() {
  field_map_.clear();
  fields_.clear();
}

CERParam* CERNode::GetParam(int32_t index) const { return ItemAt(params_, index); }

CERParam* CERNode::FindParam(const CStringEx& name) const {
  for (const auto& param : params_) {
    if (param->name_ == name) return param.get();
  }
  return nullptr;
}

void CERNode::AddParam(const CERParam* param) {
  if (param == nullptr) return;
  auto copy = std::make_unique<CERParam>(*param);
  JoinModule(*copy);
  AdoptParam(std::move(copy));
}

void CERNode::AdoptParam(std::unique_ptr<CERParam> param) {
  param->owner_node_ = this;
  params_.push_back(std::move(param));
}

bool CERNode::RemoveParam(int32_t index) {
  if (GetParam(index) == nullptr) return false;
  params_.erase(params_.begin() + index);
  return true;
}

void CERNode::RemoveAllParams() { params_.clear(); }

void CERNode::AddRelationCopy(Relations& list, bool parent_side, const CERRelation* relation) {
  if (relation == nullptr) return;
  auto copy = std::make_unique<CERRelation>(parent_side, GetOwner());
  copy->CopyFrom(relation);
  AdoptRelation(list, std::move(copy));
}

void CERNode::AdoptRelation(Relations& list, std::unique_ptr<CERRelation> relation) {
  relation->owner_node_ = this;
  list.push_back(std::move(relation));
}

void CERNode::AddRelation(const CERRelation* relation) { AddRelationCopy(relations_, true, relation); }
void CERNode::AddRelationToChild(const CERRelation* relation) { AddRelationCopy(relations_to_child_, false, relation); }
void CERNode::AddHierarchy(const CERRelation* relation) { AddRelationCopy(hierarchies_, true, relation); }
void CERNode::AddHierarchyToChild(const CERRelation* relation) {
  AddRelationCopy(hierarchies_to_child_, false, relation);
}

bool CERNode::RemoveEqual(Relations& list, const CERRelation* relation) {
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->IsEqual(relation); });
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

bool CERNode::RemoveRelation(const CERRelation* relation) { return RemoveEqual(relations_, relation); }
bool CERNode::RemoveRelationToChild(const CERRelation* relation) { return RemoveEqual(relations_to_child_, relation); }
bool CERNode::RemoveHierarchy(const CERRelation* relation) { return RemoveEqual(hierarchies_, relation); }
bool CERNode::RemoveHierarchyToChild(const CERRelation* relation) {
  return RemoveEqual(hierarchies_to_child_, relation);
}

CERRelation* CERNode::FindRelation(const CStringEx& name) const {
  for (const auto& relation : relations_) {
    if (relation->name_ == name) return relation.get();
  }
  return nullptr;
}

CERRelation* CERNode::FindRelationToChild(const CStringEx& name, const CStringEx& child_table) const {
  for (const auto& relation : relations_to_child_) {
    if (relation->name_ == name && relation->child_table_ == child_table) return relation.get();
  }
  return nullptr;
}

void CERNode::RenameTable(const CStringEx& old_name, const CStringEx& new_name) {
  if (name_ == old_name) name_ = new_name;
  for (Relations* list : {&relations_, &relations_to_child_, &hierarchies_, &hierarchies_to_child_}) {
    for (const auto& relation : *list) relation->ItemRenameTable(old_name, new_name);
  }
}

void CERNode::ItemRenameField(const CStringEx& table, const CStringEx& old_name, const CStringEx& new_name) {
  if (name_ != table || field_map_.find(old_name) == field_map_.end()) return;
  const auto field = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f->name_ == old_name; });
  if (field == fields_.end()) return;
  // The field is entered under the new name at once; its own name is the
  // caller's to change.
  RemoveFromMap(field->get());
  EnterInMap(field->get(), new_name);
}

void CERNode::ItemSetDisplayText(const CStringEx& text, int32_t number) {
  if (!display_.Synchronize) return;
  display_text_ = text;
  display_number_ = number;
}

bool CERNode::WriteXML(CXmlDocument& document) const { return WriteDescribedElement(document, "Node", *this); }

bool CERNode::ReadXML(CXmlDocument& document) { return ReadDescribed(document, *this); }

}  // namespace vexo
