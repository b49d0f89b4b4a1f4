#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/er/er_field.h"
#include "model/er/er_relation.h"
#include "model/module_item.h"
#include "model/node_display.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

// How the rows of an ER node are obtained.
enum class ERObjectType : int32_t {
  kTable = 0,      // a table of the source database
  kProcedure = 1,  // a procedure, called with the node's parameters
  kStatement = 2,  // the node's stored statement
  kLibrary = 3,    // a table served by a data-bridge library
};

// The tables that a node offers for free selection ("NodeTablesForFreeSelect").
class CERFreeSelectTables : public CTypedObject, public CERModelItem {
 public:
  explicit CERFreeSelectTables(CModuleObject* module);
  CERFreeSelectTables(const CERFreeSelectTables&) = delete;
  CERFreeSelectTables& operator=(const CERFreeSelectTables&) = delete;
  ~CERFreeSelectTables() override;

  [[nodiscard]] int32_t GetCount() const { return static_cast<int32_t>(tables_.size()); }
  // Empty when the index is out of range.
  [[nodiscard]] CStringEx GetTable(int32_t index) const;
  [[nodiscard]] bool Contains(const CStringEx& name) const;
  void AddTable(const CStringEx& name) { tables_.push_back(name); }
  void Clear() { tables_.clear(); }

  // Attributes TableForFreeSelect0, 1, ... of the current element; reading
  // stops at the first one that is missing or empty.
  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  void ItemRenameTable(const CStringEx& old_name, const CStringEx& new_name) override;
  void ItemRemoveTable(const CStringEx& name) override;

 private:
  std::vector<CStringEx> tables_;
};

// One table (or procedure, statement, library table) of an ER model, stored
// as a "Node" element. The node owns copies of what is added to it.
class CERNode : public CTypedObject, public CERModelItem, public CRenameListener1 {
 public:
  explicit CERNode(CModuleObject* module);
  CERNode(const CERNode&) = delete;
  CERNode& operator=(const CERNode&) = delete;
  ~CERNode() override;

  // How the rows are obtained (ERObjectType); hides the class's type code,
  // which CTypedObject::GetObjectType still answers.
  [[nodiscard]] int32_t GetObjectType() const { return object_type_; }
  void SetObjectType(int32_t type) { object_type_ = type; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetComment() const { return comment_; }
  void SetComment(const CStringEx& comment) { comment_ = comment; }
  [[nodiscard]] CStringEx GetSQLCommand() const { return sql_command_; }
  void SetSQLCommand(const CStringEx& command) { sql_command_ = command; }
  [[nodiscard]] CStringEx GetFreeSelectionData() const { return free_selection_data_; }
  void SetFreeSelectionData(const CStringEx& data) { free_selection_data_ = data; }
  [[nodiscard]] CStringEx GetDLLName() const { return dll_name_; }
  void SetDLLName(const CStringEx& name) { dll_name_ = name; }
  [[nodiscard]] CStringEx GetDLLInterface() const { return dll_interface_; }
  void SetDLLInterface(const CStringEx& name) { dll_interface_ = name; }
  [[nodiscard]] CStringEx GetXMLFile() const { return xml_file_; }
  void SetXMLFile(const CStringEx& file) { xml_file_ = file; }
  [[nodiscard]] CStringEx GetXMLPath() const { return xml_path_; }
  void SetXMLPath(const CStringEx& path) { xml_path_ = path; }
  [[nodiscard]] int32_t GetFlags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }
  [[nodiscard]] CStringEx GetPersistentData() const { return persistent_data_; }
  void SetPersistentData(const CStringEx& data) { persistent_data_ = data; }
  [[nodiscard]] CStringEx GetImportTableDefFile() const { return import_table_def_file_; }
  void SetImportTableDefFile(const CStringEx& file) { import_table_def_file_ = file; }
  [[nodiscard]] CStringEx GetImportTableDefName() const { return import_table_def_name_; }
  void SetImportTableDefName(const CStringEx& name) { import_table_def_name_ = name; }

  // Fields. The name map holds, for each name, the field added last under
  // it among those still in the list.
  [[nodiscard]] int32_t GetFieldCount() const { return static_cast<int32_t>(fields_.size()); }
  [[nodiscard]] CERField* GetField(int32_t index) const;
  [[nodiscard]] CERField* FindField(const CStringEx& name) const;
  // Stores a copy; nothing for null. The caller keeps what it passed.
  void AddField(const CERField* field);
  bool RemoveField(int32_t index);
  void RemoveAllFields();

  [[nodiscard]] int32_t GetParamCount() const { return static_cast<int32_t>(params_.size()); }
  [[nodiscard]] CERParam* GetParam(int32_t index) const;
  [[nodiscard]] CERParam* FindParam(const CStringEx& name) const;
  void AddParam(const CERParam* param);
  bool RemoveParam(int32_t index);
  void RemoveAllParams();

  // The four relation lists. Add stores a copy on the list's side; Remove
  // deletes the first entry equal to the given relation.
  void AddRelation(const CERRelation* relation);
  void AddRelationToChild(const CERRelation* relation);
  void AddHierarchy(const CERRelation* relation);
  void AddHierarchyToChild(const CERRelation* relation);
  bool RemoveRelation(const CERRelation* relation);
  bool RemoveRelationToChild(const CERRelation* relation);
  bool RemoveHierarchy(const CERRelation* relation);
  bool RemoveHierarchyToChild(const CERRelation* relation);
  void RemoveAllRelations() { relations_.clear(); }
  void RemoveAllRelationsToChild() { relations_to_child_.clear(); }
  void RemoveAllHierarchies() { hierarchies_.clear(); }
  void RemoveAllHierarchiesToChild() { hierarchies_to_child_.clear(); }
  [[nodiscard]] int32_t GetRelationCount() const { return static_cast<int32_t>(relations_.size()); }
  [[nodiscard]] int32_t GetRelationToChildCount() const { return static_cast<int32_t>(relations_to_child_.size()); }
  [[nodiscard]] int32_t GetHierarchyCount() const { return static_cast<int32_t>(hierarchies_.size()); }
  [[nodiscard]] int32_t GetHierarchyToChildCount() const { return static_cast<int32_t>(hierarchies_to_child_.size()); }
  [[nodiscard]] CERRelation* GetRelation(int32_t index) const { return At(relations_, index); }
  [[nodiscard]] CERRelation* GetRelationToChild(int32_t index) const { return At(relations_to_child_, index); }
  [[nodiscard]] CERRelation* GetHierarchy(int32_t index) const { return At(hierarchies_, index); }
  [[nodiscard]] CERRelation* GetHierarchyToChild(int32_t index) const { return At(hierarchies_to_child_, index); }
  [[nodiscard]] CERRelation* FindRelation(const CStringEx& name) const;
  [[nodiscard]] CERRelation* FindRelationToChild(const CStringEx& name, const CStringEx& child_table) const;

  // The node's own name, and the table names of its relations, that equal
  // old_name become new_name.
  void RenameTable(const CStringEx& old_name, const CStringEx& new_name);

  [[nodiscard]] const CNodeDisplay& GetDisplay() const { return display_; }
  CNodeDisplay& MutableDisplay() { return display_; }
  [[nodiscard]] CStringEx GetDisplayText() const { return display_text_; }
  [[nodiscard]] int32_t GetDisplayNumber() const { return display_number_; }

  [[nodiscard]] const CERFreeSelectTables& GetFreeSelectTables() const { return free_select_; }
  CERFreeSelectTables& MutableFreeSelectTables() { return free_select_; }

  // Adds a "Node" element below the current element; false when it cannot.
  bool WriteXML(CXmlDocument& document) const;
  // Reads the current "Node" element; false when it has no "NodeUI".
  bool ReadXML(CXmlDocument& document);

  [[nodiscard]] bool IsTableNamed(const CStringEx& name) const override { return name_ == name; }

  void ItemRenameField(const CStringEx& table, const CStringEx& old_name, const CStringEx& new_name) override;
  [[nodiscard]] CERNode* ItemERNode() override { return this; }
  void ItemSetDisplayText(const CStringEx& text, int32_t number) override;
  void ItemSetColor(int32_t value) override { Synchronized(display_.Color, value); }
  void ItemSetColorBack(int32_t value) override { Synchronized(display_.ColorBack, value); }
  void ItemSetColorHeader(int32_t value) override { Synchronized(display_.ColorHeader, value); }
  void ItemSetColorHeaderSel(int32_t value) override { Synchronized(display_.ColorHeaderSel, value); }
  void ItemSetColorHeaderText(int32_t value) override { Synchronized(display_.ColorHeaderText, value); }
  void ItemSetColorHeaderSelText(int32_t value) override { Synchronized(display_.ColorHeaderSelText, value); }
  void ItemSetColorSelectedItem(int32_t value) override { Synchronized(display_.ColorSelectedItem, value); }
  void ItemSetMoveable(bool value) override { Synchronized(display_.Moveable, value); }
  void ItemSetSelectable(bool value) override { Synchronized(display_.Selectable, value); }
  void ItemSetVisible(bool value) override { Synchronized(display_.Visible, value); }
  void ItemSetSizeable(bool value) override { Synchronized(display_.Sizeable, value); }

  // Returns whether "NodeUI" was there (reading) or written.
  template <class Self, class Form>
  static bool Describe(Self& self, Form& form);

 private:
  using Relations = std::vector<std::unique_ptr<CERRelation>>;

  static CERRelation* At(const Relations& list, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
  }
  void JoinModule(CModuleItem& copy) const;
  void AdoptField(std::unique_ptr<CERField> field);
  void AdoptParam(std::unique_ptr<CERParam> param);
  void AdoptRelation(Relations& list, std::unique_ptr<CERRelation> relation);
  void AddRelationCopy(Relations& list, bool parent_side, const CERRelation* relation);
  static bool RemoveEqual(Relations& list, const CERRelation* relation);
  void EnterInMap(CERField* field, const CStringEx& key);
  void RemoveFromMap(CERField* field);
  template <class T>
  void Synchronized(T& member, T value) {
    if (display_.Synchronize) member = value;
  }

  int32_t object_type_ = static_cast<int32_t>(ERObjectType::kTable);
  CStringEx name_;
  CStringEx comment_;
  CStringEx sql_command_;
  CStringEx free_selection_data_;
  CStringEx dll_name_;
  CStringEx dll_interface_;
  CStringEx xml_file_;
  CStringEx xml_path_;
  int32_t flags_ = 0;
  CStringEx persistent_data_;
  CStringEx import_table_def_file_;
  CStringEx import_table_def_name_;
  std::vector<std::unique_ptr<CERField>> fields_;
  // Fields by the name they were entered under, oldest first.
  std::unordered_map<std::string, std::vector<CERField*>> field_map_;
  std::vector<std::unique_ptr<CERParam>> params_;
  Relations relations_;
  Relations relations_to_child_;
  Relations hierarchies_;
  Relations hierarchies_to_child_;
  CNodeDisplay display_;
  CStringEx display_text_;
  int32_t display_number_ = 0;
  CERFreeSelectTables free_select_;
};

template <class Self, class Form>
bool CERNode::Describe(Self& self, Form& form) {
  form.Clamped("ObjectType", self.object_type_, static_cast<int32_t>(ERObjectType::kTable),
               static_cast<int32_t>(ERObjectType::kLibrary), static_cast<int32_t>(ERObjectType::kTable));
  form.Text("Name", self.name_);
  form.Text("Comment", self.comment_);
  form.Text("SQLCommand", self.sql_command_);
  form.Text("DLLName", self.dll_name_);
  form.Text("DLLInterface", self.dll_interface_);
  form.Text("XMLFile", self.xml_file_);
  form.Text("XMLPath", self.xml_path_);
  form.Int("Flags", self.flags_);
  form.Text("PersistentData", self.persistent_data_);
  form.Text("ImportTableDefFile", self.import_table_def_file_);
  form.Text("ImportTableDefName", self.import_table_def_name_);
  form.ElementText("FreeSelectionData", self.free_selection_data_);

  CModuleObject* module = self.GetOwner();
  if constexpr (Form::kReading) {
    self.RemoveAllFields();
    self.RemoveAllParams();
    self.RemoveAllRelations();
    self.RemoveAllRelationsToChild();
    self.RemoveAllHierarchies();
    self.RemoveAllHierarchiesToChild();
  }
  form.List(
      "Fields", "Field", self.fields_, [&] { return std::make_unique<CERField>(module); },
      [&](auto field) { self.AdoptField(std::move(field)); });
  form.List(
      "Params", "Param", self.params_, [&] { return std::make_unique<CERParam>(module); },
      [&](auto param) { self.AdoptParam(std::move(param)); });
  const auto relations = [&](const char* container, auto& list, bool parent_side) {
    form.List(
        container, "Relation", list, [&] { return std::make_unique<CERRelation>(parent_side, module); },
        [&](auto relation) { self.AdoptRelation(list, std::move(relation)); });
  };
  relations("Relations", self.relations_, true);
  relations("RelationsToChild", self.relations_to_child_, false);
  relations("Hierarchies", self.hierarchies_, true);
  relations("HierarchiesToChild", self.hierarchies_to_child_, false);

  const bool display = form.Element("NodeUI", [&] { CNodeDisplay::Describe(self.display_, form); });
  form.Element("NodeTablesForFreeSelect", [&] { form.Object(self.free_select_); });
  return display;
}

}  // namespace vexo
