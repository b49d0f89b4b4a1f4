#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string_ex.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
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

 private:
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
  [[nodiscard]] bool IsModified() const { return modified_; }

  bool DropTables = true;
  bool DeleteDBAfterNoHit = true;
  bool DeleteDBTablesAfterNoHit = true;

 private:
  CStringEx er_model_name_;
  std::vector<std::unique_ptr<CDBTemplateTable>> tables_;
  CTemplateMainProperty* owning_template_ = nullptr;
  bool modified_ = false;
};

}  // namespace vexo
