#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/module_item.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

class CERNode;

// One column of an ER table ("Field" element).
class CERField : public CTypedObject, public CERModelItem, public CRenameListener1 {
 public:
  static constexpr int32_t kDefaultType = 200;
  static constexpr int32_t kDefaultDefinedSize = 255;

  explicit CERField(CModuleObject* module);
  // Joins the source's module; the copy belongs to no node.
  CERField(const CERField& other);
  CERField& operator=(const CERField&) = delete;
  ~CERField() override;

  [[nodiscard]] CERNode* GetOwnerNode() const { return owner_node_; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetComment() const { return comment_; }
  void SetComment(const CStringEx& comment) { comment_ = comment; }
  [[nodiscard]] int32_t GetAttributes() const { return attributes_; }
  void SetAttributes(int32_t attributes) { attributes_ = attributes; }
  [[nodiscard]] int32_t GetDefinedSize() const { return defined_size_; }
  void SetDefinedSize(int32_t size) { defined_size_ = size; }
  [[nodiscard]] int32_t GetType() const { return type_; }
  void SetType(int32_t type) { type_ = type; }
  [[nodiscard]] CStringEx GetImportTableDefStructName() const { return import_struct_name_; }
  void SetImportTableDefStructName(const CStringEx& name) { import_struct_name_ = name; }
  [[nodiscard]] int32_t GetImportTableDefStructFieldIndex() const { return import_struct_field_index_; }
  void SetImportTableDefStructFieldIndex(int32_t index) { import_struct_field_index_ = index; }
  [[nodiscard]] int32_t GetFlags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }
  [[nodiscard]] CStringEx GetPersistentData() const { return persistent_data_; }
  void SetPersistentData(const CStringEx& data) { persistent_data_ = data; }

  // The type as shown: VarChar(255), LongVarChar, UNKNOWN.
  [[nodiscard]] CStringEx GetTypeText() const;

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  [[nodiscard]] bool IsFieldNamed(const CStringEx& name) const override { return name_ == name; }

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("Comment", self.comment_);
    form.Int("Type", self.type_);
    form.Int("DefinedSize", self.defined_size_);
    form.Int("Attributes", self.attributes_);
    form.Text("ImportTableDefStructName", self.import_struct_name_);
    form.Int("ImportTableDefStructFieldIndex", self.import_struct_field_index_);
    form.Int("Flags", self.flags_);
    form.Text("PersistentData", self.persistent_data_);
  }

 private:
  friend class CERNode;

  CERNode* owner_node_ = nullptr;
  CStringEx name_;
  CStringEx comment_;
  int32_t attributes_ = 0;
  int32_t defined_size_ = kDefaultDefinedSize;
  int32_t type_ = kDefaultType;
  CStringEx import_struct_name_;
  int32_t import_struct_field_index_ = 0;
  int32_t flags_ = 0;
  CStringEx persistent_data_;
  // The name under which the owning node's field map holds this field.
  CStringEx map_key_;
};

// One parameter of an ER table or procedure ("Param" element).
class CERParam : public CTypedObject, public CERModelItem, public CRenameListener1 {
 public:
  static constexpr int32_t kDefaultType = 200;
  static constexpr int32_t kDefaultDefinedSize = 20;

  explicit CERParam(CModuleObject* module);
  CERParam(const CERParam& other);
  CERParam& operator=(const CERParam&) = delete;
  ~CERParam() override;

  [[nodiscard]] CERNode* GetOwnerNode() const { return owner_node_; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetComment() const { return comment_; }
  void SetComment(const CStringEx& comment) { comment_ = comment; }
  [[nodiscard]] CStringEx GetDefaultValue() const { return default_value_; }
  void SetDefaultValue(const CStringEx& value) { default_value_ = value; }
  [[nodiscard]] int32_t GetDefinedSize() const { return defined_size_; }
  void SetDefinedSize(int32_t size) { defined_size_ = size; }
  [[nodiscard]] int32_t GetType() const { return type_; }
  void SetType(int32_t type) { type_ = type; }
  [[nodiscard]] int32_t GetFlags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }
  [[nodiscard]] CStringEx GetPersistentData() const { return persistent_data_; }
  void SetPersistentData(const CStringEx& data) { persistent_data_ = data; }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("Comment", self.comment_);
    form.Int("Type", self.type_);
    form.Int("DefinedSize", self.defined_size_);
    form.Text("DefaultValue", self.default_value_);
    form.Int("Flags", self.flags_);
    form.Text("PersistentData", self.persistent_data_);
  }

 private:
  friend class CERNode;

  CERNode* owner_node_ = nullptr;
  CStringEx name_;
  CStringEx comment_;
  CStringEx default_value_;
  int32_t defined_size_ = kDefaultDefinedSize;
  int32_t type_ = kDefaultType;
  int32_t flags_ = 0;
  CStringEx persistent_data_;
};

}  // namespace vexo
