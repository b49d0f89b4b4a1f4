#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/module_item.h"
#include "model/typed_object.h"

namespace vexo {

class CERRelation;

// One field pair of an ER relation, and whether it takes part in the join
// ("FieldInRelation").
struct CFieldInRelation {
  CStringEx ParentField;
  CStringEx ChildField;
  bool UseField = false;

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("ParentField", self.ParentField);
    form.Text("ChildField", self.ChildField);
    form.Bool("UseField", self.UseField);
  }
};

// The field pairs of one ER relation that join a connection's entities
// ("RelationToUse").
class CRelationToUse {
 public:
  CRelationToUse() = default;
  CRelationToUse(const CRelationToUse&) = default;
  CRelationToUse& operator=(const CRelationToUse&) = default;
  ~CRelationToUse();

  void ClearFields() { fields_.clear(); }

  // Writes onto the current element, with one "FieldInRelation" child per pair.
  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  [[nodiscard]] bool UsesAnyField() const;
  // The flag of the first pair of these two fields; false without one.
  [[nodiscard]] bool UsesField(const CStringEx& parent_field, const CStringEx& child_field) const;

  // Everything from the relation, with no pair in use.
  void InitFromRelation(const CERRelation& relation);
  void CopyFrom(const CRelationToUse& other) { *this = other; }
  // The other's texts and pairs; pairs that this one has keep its flags.
  void MergeFrom(const CRelationToUse& other);
  // Follows the relation's pairs; the chosen flags survive.
  void UpdateFromRelation(const CERRelation& relation);

  [[nodiscard]] const std::vector<CFieldInRelation>& GetFields() const { return fields_; }
  std::vector<CFieldInRelation>& MutableFields() { return fields_; }

  template <class Self, class Form>
  static void Describe(Self& self, Form& form);

  CStringEx RelationName;
  CStringEx ParentTable;
  CStringEx ChildTable;

 private:
  std::vector<CFieldInRelation> fields_;
};

// The relations-to-use of one connection ("AllRelationsToUse").
class CAllRelationsToUse {
 public:
  CAllRelationsToUse() = default;
  CAllRelationsToUse(const CAllRelationsToUse& other) { CopyFrom(other); }
  CAllRelationsToUse& operator=(const CAllRelationsToUse& other) {
    CopyFrom(other);
    return *this;
  }
  ~CAllRelationsToUse();

  void Clear() { entries_.clear(); }
  // Deep copies of the other's entries.
  void CopyFrom(const CAllRelationsToUse& other);

  // Adds "AllRelationsToUse" below the current element, also when empty.
  bool WriteXML(CXmlDocument& document) const;
  // Empties the list and reads the "AllRelationsToUse" child, when present.
  bool ReadXML(CXmlDocument& document);

  [[nodiscard]] int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
  [[nodiscard]] CRelationToUse* GetAt(int32_t index) const;
  void Add(const CRelationToUse& entry) { entries_.push_back(std::make_unique<CRelationToUse>(entry)); }
  [[nodiscard]] CRelationToUse* FindRelationToUse(const CStringEx& name) const;
  void RemoveRelationToUse(const CStringEx& name);
  void UpdateFromRelation(const CERRelation& relation);
  [[nodiscard]] bool UsesAnyField() const;

 private:
  std::vector<std::unique_ptr<CRelationToUse>> entries_;
};

// The link between a parent and a child entity of an IFS ("Connection").
class CConnection : public CTypedObject, public CIFSItem {
 public:
  static constexpr int32_t kMinEntityType = 2;
  static constexpr int32_t kMaxEntityType = 4;
  static constexpr int32_t kDefaultParentType = 3;
  static constexpr int32_t kDefaultChildType = 2;

  explicit CConnection(CModuleObject* module);
  // Joins the other's module; copies the relations deeply.
  CConnection(const CConnection& other);
  CConnection& operator=(const CConnection&) = delete;
  ~CConnection() override;

  // Same type, name, comment and tables.
  [[nodiscard]] bool Equals(const CConnection& other) const;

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
  [[nodiscard]] int32_t GetParentType() const { return parent_type_; }
  void SetParentType(int32_t type) { parent_type_ = type; }
  [[nodiscard]] int32_t GetChildType() const { return child_type_; }
  void SetChildType(int32_t type) { child_type_ = type; }
  [[nodiscard]] const CAllRelationsToUse& GetAllRelationsToUse() const { return relations_; }
  CAllRelationsToUse& MutableAllRelationsToUse() { return relations_; }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  void ItemRenameTable(const CStringEx& old_name, const CStringEx& new_name) override;

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("Comment", self.comment_);
    form.Int("Type", self.type_);
    form.Text("ParentTable", self.parent_table_);
    form.Text("ChildTable", self.child_table_);
    form.Clamped("ParentType", self.parent_type_, kMinEntityType, kMaxEntityType, kDefaultParentType);
    form.Clamped("ChildType", self.child_type_, kMinEntityType, kMaxEntityType, kDefaultChildType);
    form.Object(self.relations_);
  }

 private:
  int32_t type_ = 0;
  CStringEx name_ = "Connection";
  CStringEx comment_;
  CStringEx parent_table_ = "ParentEntity";
  CStringEx child_table_ = "ChildEntity";
  int32_t parent_type_ = kDefaultParentType;
  int32_t child_type_ = kDefaultChildType;
  CAllRelationsToUse relations_;
};

template <class Self, class Form>
void CRelationToUse::Describe(Self& self, Form& form) {
  form.Text("RelationName", self.RelationName);
  form.Text("ParentTable", self.ParentTable);
  form.Text("ChildTable", self.ChildTable);
  if constexpr (Form::kReading) {
    CXmlDocument& document = form.document();
    self.fields_.clear();
    while (document.FindChildElement("FieldInRelation")) {
      document.EnterElement();
      CFieldInRelation::Describe(self.fields_.emplace_back(), form);
      document.LeaveElement();
    }
  } else {
    for (const CFieldInRelation& field : self.fields_) {
      form.Element("FieldInRelation", [&] { CFieldInRelation::Describe(field, form); });
    }
  }
}

}  // namespace vexo
