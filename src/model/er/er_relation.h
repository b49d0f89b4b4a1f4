#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/module_item.h"
#include "model/typed_object.h"

namespace vexo {

class CERNode;

// Referential rule codes of a relation, as the database layer applies them.
enum class ERRule : int32_t { kNoAction = 0, kCascade = 1, kSetNull = 2, kSetDefault = 3 };

// A relation or hierarchy between two ER tables by pairs of columns: the
// i-th parent field pairs with the i-th child field ("Relation" element).
class CERRelation : public CTypedObject, public CERModelItem {
 public:
  static constexpr int32_t kDefaultType = 1;

  // parent_side is true for the entries of a node's "Relations" and
  // "Hierarchies", false for those of the two lists "...ToChild".
  CERRelation(bool parent_side, CModuleObject* module);
  CERRelation(const CERRelation&) = delete;
  CERRelation& operator=(const CERRelation&) = delete;
  ~CERRelation() override;

  // Everything but the side and the owner; nothing for null.
  void CopyFrom(const CERRelation* other);
  // Equal in everything that CopyFrom copies.
  [[nodiscard]] bool IsEqual(const CERRelation* other) const;

  [[nodiscard]] bool IsParentSide() const { return parent_side_; }
  [[nodiscard]] CERNode* GetOwnerNode() const { return owner_node_; }
  [[nodiscard]] int32_t GetType() const { return type_; }
  void SetType(int32_t type) { type_ = type; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetComment() const { return comment_; }
  void SetComment(const CStringEx& comment) { comment_ = comment; }
  [[nodiscard]] CStringEx GetParentTable() const { return parent_table_; }
  void SetParentTable(const CStringEx& table) { parent_table_ = table; }
  [[nodiscard]] CStringEx GetChildTable() const { return child_table_; }
  void SetChildTable(const CStringEx& table) { child_table_ = table; }
  [[nodiscard]] int32_t GetParentUpdateRule() const { return parent_update_rule_; }
  void SetParentUpdateRule(int32_t rule) { parent_update_rule_ = rule; }
  [[nodiscard]] int32_t GetParentDeleteRule() const { return parent_delete_rule_; }
  void SetParentDeleteRule(int32_t rule) { parent_delete_rule_ = rule; }
  [[nodiscard]] int32_t GetChildUpdateRule() const { return child_update_rule_; }
  void SetChildUpdateRule(int32_t rule) { child_update_rule_ = rule; }
  [[nodiscard]] int32_t GetChildDeleteRule() const { return child_delete_rule_; }
  void SetChildDeleteRule(int32_t rule) { child_delete_rule_ = rule; }
  [[nodiscard]] int32_t GetFlags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }
  [[nodiscard]] CStringEx GetPersistentData() const { return persistent_data_; }
  void SetPersistentData(const CStringEx& data) { persistent_data_ = data; }

  // The number of field pairs (0 when the lists differ in length).
  [[nodiscard]] int32_t GetFieldPairCount() const;
  // False, leaving the outputs alone, when i is not a pair's index.
  bool GetFieldPair(int32_t i, CStringEx& parent_field, CStringEx& child_field) const;
  // Appends the pairs of two "@"-separated lists; the longer list's extra
  // names are dropped, so the lists keep one length.
  void SetFieldLists(const CStringEx& parent_fields, const CStringEx& child_fields);
  void AddFieldPair(const CStringEx& parent_field, const CStringEx& child_field);
  void ClearFieldPairs();

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  void ItemRenameTable(const CStringEx& old_name, const CStringEx& new_name) override;
  void ItemRenameField(const CStringEx& table, const CStringEx& old_name, const CStringEx& new_name) override;
  void ItemRenameRelation(const CStringEx& child_table, const CStringEx& parent_table, const CStringEx& old_name,
                          const CStringEx& new_name) override;
  [[nodiscard]] bool ItemCheckRelationName(const CStringEx& child_table, const CStringEx& parent_table,
                                           const CStringEx& unused, const CStringEx& name) const override;

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("Comment", self.comment_);
    form.Int("Type", self.type_);
    form.Text("ParentTable", self.parent_table_);
    form.Text("ChildTable", self.child_table_);
    form.Int("ParentUpdateRule", self.parent_update_rule_);
    form.Int("ParentDeleteRule", self.parent_delete_rule_);
    form.Int("ChildUpdateRule", self.child_update_rule_);
    form.Int("ChildDeleteRule", self.child_delete_rule_);
    if constexpr (Form::kReading) {
      CStringEx parent_fields;
      CStringEx child_fields;
      form.Text("ParentFields", parent_fields);
      form.Text("ChildFields", child_fields);
      self.ClearFieldPairs();
      self.SetFieldLists(parent_fields, child_fields);
    } else {
      form.Text("ParentFields", JoinFieldNames(self.parent_fields_));
      form.Text("ChildFields", JoinFieldNames(self.child_fields_));
    }
    form.Int("Flags", self.flags_);
    form.Text("PersistentData", self.persistent_data_);
  }

 private:
  friend class CERNode;

  [[nodiscard]] static CStringEx JoinFieldNames(const std::vector<CStringEx>& names);

  CERNode* owner_node_ = nullptr;
  bool parent_side_;
  int32_t type_ = kDefaultType;
  CStringEx name_;
  CStringEx comment_;
  CStringEx parent_table_ = "ParentTable";
  CStringEx child_table_ = "ChildTable";
  int32_t parent_update_rule_ = static_cast<int32_t>(ERRule::kNoAction);
  int32_t parent_delete_rule_ = static_cast<int32_t>(ERRule::kCascade);
  int32_t child_update_rule_ = static_cast<int32_t>(ERRule::kNoAction);
  int32_t child_delete_rule_ = static_cast<int32_t>(ERRule::kNoAction);
  std::vector<CStringEx> parent_fields_;
  std::vector<CStringEx> child_fields_;
  int32_t flags_ = 0;
  CStringEx persistent_data_;
};

}  // namespace vexo
