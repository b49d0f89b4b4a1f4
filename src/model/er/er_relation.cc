#include "model/er/er_relation.h"

#include <algorithm>
#include <string_view>

#include "model/xml_attributes.h"

namespace vexo {

namespace {

constexpr char kFieldSeparator = '@';

// The "@"-separated parts of a text; none for an empty text.
std::vector<std::string_view> SplitFieldNames(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(kFieldSeparator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

CERRelation::CERRelation(bool parent_side, CModuleObject* module)
    : CTypedObject(ObjectType::kERRelation),
      CERModelItem(ERModelItemKind::kRelation, module),
      parent_side_(parent_side) {}

CERRelation::~CERRelation() = default;

void CERRelation::CopyFrom(const CERRelation* other) {
  if (other == nullptr || other == this) return;
  type_ = other->type_;
  name_ = other->name_;
  comment_ = other->comment_;
  parent_table_ = other->parent_table_;
  child_table_ = other->child_table_;
  parent_update_rule_ = other->parent_update_rule_;
  parent_delete_rule_ = other->parent_delete_rule_;
  child_update_rule_ = other->child_update_rule_;
  child_delete_rule_ = other->child_delete_rule_;
  flags_ = other->flags_;
  persistent_data_ = other->persistent_data_;
  parent_fields_ = other->parent_fields_;
  child_fields_ = other->child_fields_;
}

bool CERRelation::IsEqual(const CERRelation* other) const {
  if (other == nullptr) return false;
  return type_ == other->type_ && name_ == other->name_ && comment_ == other->comment_ &&
         parent_table_ == other->parent_table_ && child_table_ == other->child_table_ &&
         parent_update_rule_ == other->parent_update_rule_ && parent_delete_rule_ == other->parent_delete_rule_ &&
         child_update_rule_ == other->child_update_rule_ && child_delete_rule_ == other->child_delete_rule_ &&
         flags_ == other->flags_ && persistent_data_ == other->persistent_data_ &&
         parent_fields_ == other->parent_fields_ && child_fields_ == other->child_fields_;
}

int32_t CERRelation::GetFieldPairCount() const {
  if (parent_fields_.size() != child_fields_.size()) return 0;
  return static_cast<int32_t>(parent_fields_.size());
}

bool CERRelation::GetFieldPair(int32_t i, CStringEx& parent_field, CStringEx& child_field) const {
  if (i < 0 || i >= GetFieldPairCount()) return false;
  parent_field = parent_fields_[static_cast<size_t>(i)];
  child_field = child_fields_[static_cast<size_t>(i)];
  return true;
}

void CERRelation::SetFieldLists(const CStringEx& parent_fields, const CStringEx& child_fields) {
  const std::vector<std::string_view> parents = SplitFieldNames(parent_fields);
  const std::vector<std::string_view> children = SplitFieldNames(child_fields);
  const size_t count = std::min(parents.size(), children.size());
  for (size_t i = 0; i < count; ++i) AddFieldPair(CStringEx(parents[i]), CStringEx(children[i]));
}

void CERRelation::AddFieldPair(const CStringEx& parent_field, const CStringEx& child_field) {
  parent_fields_.push_back(parent_field);
  child_fields_.push_back(child_field);
}

void CERRelation::ClearFieldPairs() {
  parent_fields_.clear();
  child_fields_.clear();
}

CStringEx CERRelation::JoinFieldNames(const std::vector<CStringEx>& names) {
  CStringEx text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += kFieldSeparator;
    text += names[i];
  }
  return text;
}

bool CERRelation::WriteXML(CXmlDocument& document) const { return WriteDescribedElement(document, "Relation", *this); }

bool CERRelation::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

void CERRelation::ItemRenameTable(const CStringEx& old_name, const CStringEx& new_name) {
  if (parent_table_ == old_name) parent_table_ = new_name;
  if (child_table_ == old_name) child_table_ = new_name;
}

void CERRelation::ItemRenameField(const CStringEx& table, const CStringEx& old_name, const CStringEx& new_name) {
  if (parent_table_ == table) std::replace(parent_fields_.begin(), parent_fields_.end(), old_name, new_name);
  if (child_table_ == table) std::replace(child_fields_.begin(), child_fields_.end(), old_name, new_name);
}

void CERRelation::ItemRenameRelation(const CStringEx& child_table, const CStringEx& parent_table,
                                     const CStringEx& old_name, const CStringEx& new_name) {
  if (child_table_ == child_table && parent_table_ == parent_table && name_ == old_name) name_ = new_name;
}

bool CERRelation::ItemCheckRelationName(const CStringEx& child_table, const CStringEx& parent_table,
                                        const CStringEx& /*unused*/, const CStringEx& name) const {
  return !(parent_side_ && child_table_ == child_table && parent_table_ == parent_table && name_ == name);
}

}  // namespace vexo
