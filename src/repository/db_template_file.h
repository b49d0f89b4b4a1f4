#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_kept_elements.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

class CDBTemplateFile;
class CTemplateMainProperty;
class CXmlDocument;

// One table that a database template fills ("Table").
class CDBTemplateTable : public CTypedObject,
                         public CWorkPaperItem,
                         public CRenameListener2,
                         public CRenameListener3,
                         public CRenameListener4 {
 public:
  CDBTemplateTable(CDBTemplateFile* parent, CModuleObject* module);
  // Joins the source's module.
  CDBTemplateTable(const CDBTemplateTable& other);
  CDBTemplateTable& operator=(const CDBTemplateTable&) = delete;
  ~CDBTemplateTable() override;

  void CopyFrom(const CDBTemplateTable* source);
  [[nodiscard]] CStringEx GetTableName() const { return TableName; }
  void SetTableName(const CStringEx& name);
  [[nodiscard]] bool IsModified() const { return modified_; }

  bool WriteXML(CXmlDocument& document);
  bool ReadXML(CXmlDocument& document);

  CDBTemplateFile* parent;
  CStringEx TableName;
  bool CreateTable = true;
  CExpression value{ExpressionKind::kDBTemplateValueAssignment};

  // Constants, ER fields, entities and variables in the value expression;
  // the entry's table follows a rename of its ER table.
  void ApplyProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindProjectConstantRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyProjectConstantDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindProjectConstantDelete(const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& new_name,
                          CReferenceHit& hit) override;
  void FindERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& new_name,
                         ReferenceHits& hits) override;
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

 private:
  [[nodiscard]] HitHeader MakeHitHeader(ListenerIdentity owner) const;
  // The IFS view of the template that holds the entry; empty without one.
  [[nodiscard]] CStringEx TemplateIFSView() const;
  void FindInValue(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToValue(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                    const CStringEx& new_name);

  bool modified_ = false;
};

// The content of a database template: the ER model and the tables that a
// run fills ("DBTemplateFile").
class CDBTemplateFile : public CTypedObject, public CWorkPaperItem, public CRenameListener3 {
 public:
  explicit CDBTemplateFile(CModuleObject* module);
  CDBTemplateFile(const CDBTemplateFile&) = delete;
  CDBTemplateFile& operator=(const CDBTemplateFile&) = delete;
  ~CDBTemplateFile() override;

  // The text is set also when the result is false.
  bool SaveToString(std::string& text);
  // Replaces the whole content; any text is accepted.
  bool LoadFromString(const std::string& text);

  void SetERModelName(const CStringEx& name);
  [[nodiscard]] CStringEx GetERModelName() const { return er_model_name_; }
  void AddTable(const CDBTemplateTable& table);
  [[nodiscard]] CDBTemplateTable* GetTable(size_t index) const;
  [[nodiscard]] size_t GetTableCount() const { return tables_.size(); }
  [[nodiscard]] CDBTemplateTable* FindTable(const CStringEx& name) const;
  // True for a name that no entry has.
  [[nodiscard]] bool GetCreateTable(const CStringEx& name) const;
  bool RemoveTable(size_t index);
  bool RemoveTable(const CStringEx& name);
  bool RemoveAllTables();

  void SetOwningTemplate(CTemplateMainProperty* owner) { owning_template_ = owner; }
  [[nodiscard]] CTemplateMainProperty* GetOwningTemplate() const { return owning_template_; }
  // The template main property that holds the database template, or null.
  [[nodiscard]] CTemplateMainProperty* GetTemplate() const { return owning_template_; }
  [[nodiscard]] bool IsModified() const { return modified_; }

  bool DropTables = true;
  bool DeleteDBAfterNoHit = true;
  bool DeleteDBTablesAfterNoHit = true;

  // The ER model that the template fills, and its tables as ER tables that
  // can be deleted.
  void ApplyERModelRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERModelRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERModelDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindERModelDelete(const CStringEx& name, ReferenceHits& hits) override;
  void ApplyERTableDelete(const CStringEx& model, const CStringEx& name, CReferenceHit& hit) override;
  void FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) override;

 private:
  CStringEx er_model_name_;
  std::vector<std::unique_ptr<CDBTemplateTable>> tables_;
  CTemplateMainProperty* owning_template_ = nullptr;
  bool modified_ = false;
  // What the content file holds that the model does not know; written back
  // with it.
  CKeptElements kept_;
};

}  // namespace vexo
