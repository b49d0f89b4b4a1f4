#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/typed_value.h"
#include "foundation/xml_kept_elements.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

class CDBStone;
class CStoneMainProperty;
class CXmlDocument;

// One field of a database stone: name, key flag, typed value and the
// expression that can compute it ("Field").
class CDBStoneField : public CTypedObject,
                      public CWorkPaperItem,
                      public CRenameListener2,
                      public CRenameListener3,
                      public CRenameListener4 {
 public:
  CDBStoneField(CDBStone* owner, CModuleObject* module);
  // Joins the source's module.
  CDBStoneField(const CDBStoneField& other);
  CDBStoneField& operator=(const CDBStoneField&) = delete;
  ~CDBStoneField() override;

  void CopyFrom(const CDBStoneField* source);
  bool WriteXML(CXmlDocument& document);
  bool ReadXML(CXmlDocument& document);

  void SetFieldName(const CStringEx& name);
  void SetValue(const CTypedValue& value);
  [[nodiscard]] CTypedValue GetValue() const { return value_; }
  [[nodiscard]] bool HasExpression() const { return !expression.text().empty(); }
  [[nodiscard]] CStringEx GetFieldName() const { return FieldName; }
  [[nodiscard]] CDBStone* GetOwnerStone() const { return owner_; }
  void SetOwnerStone(CDBStone* owner) { owner_ = owner; }
  [[nodiscard]] bool IsModified() const { return modified_; }
  // Whether a run has given the field its value; never stored.
  [[nodiscard]] bool IsAssigned() const { return assigned_; }
  void SetAssigned(bool assigned) { assigned_ = assigned; }
  // What the rename listeners call when a name in the field changed.
  void SetModified() override { modified_ = true; }

  // Constants, ER fields, entities and variables in the value expression;
  // the field's own name follows a rename of its ER field.
  void ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                          const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERFieldRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                         const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                          CReferenceHit& hit) override;
  void FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                         ReferenceHits& hits) override;
  void ApplyEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                         CReferenceHit& hit) override;
  void FindEntityRename(const CStringEx& ifs, const CStringEx& old_name, const CStringEx& new_name,
                        ReferenceHits& hits) override;
  void ApplyEntityDelete(const CStringEx& ifs, const CStringEx& name, CReferenceHit& hit) override;
  void FindEntityDelete(const CStringEx& ifs, const CStringEx& name, ReferenceHits& hits) override;
  void ApplyVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                           const CStringEx& new_name, CReferenceHit& hit) override;
  void FindVariableRename(const CStringEx& ifs, const CStringEx& entity, const CStringEx& old_name,
                          const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                           CReferenceHit& hit) override;
  void FindVariableDelete(const CStringEx& ifs, const CStringEx& entity, const CStringEx& name,
                          ReferenceHits& hits) override;

  CStringEx FieldName;
  bool FieldIsKey = false;
  CExpression expression{ExpressionKind::kDBStoneValueAssignment};

 private:
  [[nodiscard]] HitHeader MakeHitHeader(ListenerIdentity owner) const;
  [[nodiscard]] std::vector<ExpressionSite> ValueSites();
  // The IFS that the owning stone works on; empty when it names none.
  [[nodiscard]] CStringEx StoneIFSView() const;
  void FindInValue(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToValue(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                    const CStringEx& new_name);

  CDBStone* owner_;
  CTypedValue value_;
  bool modified_ = false;
  bool assigned_ = false;
};

// One row to be written into a table of a source database ("DBStone").
class CDBStone : public CTypedObject, public CWorkPaperItem, public CRenameListener3 {
 public:
  explicit CDBStone(CModuleObject* module);
  CDBStone(const CDBStone&) = delete;
  CDBStone& operator=(const CDBStone&) = delete;
  ~CDBStone() override;

  // Adds "DBStone" below the current element.
  bool WriteXML(CXmlDocument& document);
  // Reads the child "DBStone" of the current element; false without one.
  bool ReadXML(CXmlDocument& document);
  // A "DBStoneFile" document.
  bool SaveToString(std::string& text);
  // Empties the stone, then reads a "DBStoneFile" text; another root or a
  // text that does not parse leaves it empty and answers true.
  bool LoadFromString(const std::string& text);

  void AddField(const CDBStoneField& field);
  [[nodiscard]] CDBStoneField* FindField(const CStringEx& name) const;
  [[nodiscard]] CDBStoneField* GetField(size_t index) const;
  [[nodiscard]] size_t GetFieldCount() const { return fields_.size(); }
  bool RemoveFieldAt(size_t index);
  bool RemoveField(const CStringEx& name);
  bool DeleteAllFields();
  void CopyFrom(const CDBStone* source);

  void SetERModelName(const CStringEx& name);
  void SetTableName(const CStringEx& name);
  [[nodiscard]] CStringEx GetERModelName() const { return ERModel; }
  [[nodiscard]] CStringEx GetTableName() const { return Table; }
  [[nodiscard]] int32_t GetProcessingType() const { return ProcessingType; }
  void SetProcessingType(int32_t type) { ProcessingType = type; }
  [[nodiscard]] bool IsModified() const { return modified_; }
  void SetModified() override { modified_ = true; }

  // The ER model, table and fields that the stone writes.
  void ApplyERModelRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERModelRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERModelDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindERModelDelete(const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& new_name,
                          CReferenceHit& hit) override;
  void FindERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& new_name,
                         ReferenceHits& hits) override;
  void ApplyERTableDelete(const CStringEx& model, const CStringEx& name, CReferenceHit& hit) override;
  void FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                          CReferenceHit& hit) override;
  void FindERFieldDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                         ReferenceHits& hits) override;

  // The main property of the stone whose content this is; not owned.
  void SetStoneMainProperty(CStoneMainProperty* property) { stone_main_property_ = property; }
  [[nodiscard]] CStoneMainProperty* GetStoneMainProperty() const { return stone_main_property_; }

 private:
  void ReadStone(CXmlDocument& document);

  CStringEx ERModel;
  CStringEx Table;
  int32_t ProcessingType = 1;
  std::vector<std::unique_ptr<CDBStoneField>> fields_;
  bool modified_ = false;
  CStoneMainProperty* stone_main_property_ = nullptr;
  // What the content file holds that the model does not know; written back
  // with it.
  CKeptElements kept_;
};

// One named entry of a database-stone container, with its own stone.
struct CDBStoneEntry {
  CDBStoneEntry() : stone(std::make_unique<CDBStone>(nullptr)) {}
  CDBStoneEntry(const CDBStoneEntry& other);

  CStringEx name;
  std::unique_ptr<CDBStone> stone;
};

// Database stones under names ("DBStones"); names need not be unique.
class CDBStoneContainer {
 public:
  bool SaveToString(std::string& text) const;
  // Appends the entries of a "DBStones" text; always true.
  bool LoadFromString(const std::string& text);
  bool AddEntry(const CDBStoneEntry& entry);
  bool DeleteAll();
  [[nodiscard]] const std::vector<std::unique_ptr<CDBStoneEntry>>& entries() const { return entries_; }

 private:
  std::vector<std::unique_ptr<CDBStoneEntry>> entries_;
};

}  // namespace vexo
