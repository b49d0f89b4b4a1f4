#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/expression/expression.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

class CIFSNode;

// The small named entries of an IFS node's lists. Each writer adds its own
// element below the current element (the node's list element); each reader
// reads the element that its caller has found and entered. No value is
// range-tested.

// A field that the entity offers ("Field").
class CIFSField : public CTypedObject, public CIFSItem {
 public:
  explicit CIFSField(CModuleObject* module);
  CIFSField(const CIFSField& other);
  CIFSField& operator=(const CIFSField&) = delete;
  ~CIFSField() override;

  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetComment() const { return comment_; }
  void SetComment(const CStringEx& comment) { comment_ = comment; }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("Comment", self.comment_);
  }

 private:
  CStringEx name_ = "Field";
  CStringEx comment_;
};

// A variable of the entity ("Variable").
class CVariable : public CTypedObject, public CIFSItem, public CRenameListener1 {
 public:
  static constexpr int32_t kDefaultType = 3;
  static constexpr int32_t kDefaultDefinedSize = 20;

  explicit CVariable(CModuleObject* module);
  CVariable(const CVariable& other);
  CVariable& operator=(const CVariable&) = delete;
  ~CVariable() override;

  [[nodiscard]] CIFSNode* GetOwnerNode() const { return owner_node_; }
  void SetOwnerNode(CIFSNode* node) { owner_node_ = node; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetComment() const { return comment_; }
  void SetComment(const CStringEx& comment) { comment_ = comment; }
  [[nodiscard]] int32_t GetType() const { return type_; }
  void SetType(int32_t type) { type_ = type; }
  [[nodiscard]] int32_t GetDefinedSize() const { return defined_size_; }
  void SetDefinedSize(int32_t size) { defined_size_ = size; }

  [[nodiscard]] bool IsNamed(const CStringEx& name) const override { return name_ == name; }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("Comment", self.comment_);
    form.Int("Type", self.type_);
    form.Int("DefinedSize", self.defined_size_);
  }

 private:
  CIFSNode* owner_node_ = nullptr;
  CStringEx name_;
  CStringEx comment_;
  int32_t type_ = kDefaultType;
  int32_t defined_size_ = kDefaultDefinedSize;
};

// An assignment of the entity: a field of a table gets a value
// ("Assignment").
class CAssignment : public CTypedObject,
                    public CIFSItem,
                    public CRenameListener2,
                    public CRenameListener3,
                    public CRenameListener4 {
 public:
  explicit CAssignment(CModuleObject* module);
  CAssignment(const CAssignment& other);
  CAssignment& operator=(const CAssignment&) = delete;
  ~CAssignment() override;

  [[nodiscard]] CIFSNode* GetOwnerNode() const { return owner_node_; }
  void SetOwnerNode(CIFSNode* node) { owner_node_ = node; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetTable() const { return table_; }
  void SetTable(const CStringEx& table) { table_ = table; }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Object(self.Assignment);
    form.Text("Table", self.table_);
    form.Object(self.AssignField);
    form.Object(self.AssignValue);
  }

  CExpression Assignment{ExpressionKind::kAssignmentAssignment};
  CExpression AssignField{ExpressionKind::kAssignFieldAssignment};
  CExpression AssignValue{ExpressionKind::kAssignValueAssignment};

  // Constants, ER fields, entities and variables in the three expressions;
  // the entity in "Table".
  [[nodiscard]] CStringEx GetNodeName() const;
  void SetModified() override;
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

 private:
  [[nodiscard]] HitHeader MakeHitHeader(ListenerIdentity owner) const;
  [[nodiscard]] std::vector<ExpressionSite> Sites(int32_t first_index);
  void FindInExpressions(const NameQuery& query, int32_t first_index, ListenerIdentity owner, ReferenceHits& hits);

  CIFSNode* owner_node_ = nullptr;
  CStringEx name_;
  CStringEx table_;
};

// A stone that runs before (pre-process) or after (post-process) the entity
// ("PreProcess" or "PostProcess").
class CPrePostProcess : public CTypedObject,
                        public CIFSItem,
                        public CRenameListener2,
                        public CRenameListener3,
                        public CRenameListener4,
                        public CRenameListener5 {
 public:
  CPrePostProcess(bool pre, CModuleObject* module);
  // Keeps the source's side, with its type code, item kind and listener code.
  CPrePostProcess(const CPrePostProcess& other);
  CPrePostProcess& operator=(const CPrePostProcess&) = delete;
  ~CPrePostProcess() override;

  [[nodiscard]] bool IsPre() const { return pre_; }
  [[nodiscard]] CIFSNode* GetOwnerNode() const { return owner_node_; }
  void SetOwnerNode(CIFSNode* node) { owner_node_ = node; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetPrePostProcessStone() const { return stone_; }
  void SetPrePostProcessStone(const CStringEx& stone) { stone_ = stone; }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Object(self.Visibility);
    form.Text("PrePostProcessStone", self.stone_);
  }

  CExpression Visibility{ExpressionKind::kVisibilityCondition};

  // Constants, ER fields, entities and variables in the condition; the
  // stone that the process runs.
  [[nodiscard]] CStringEx GetNodeName() const;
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
  void ApplyStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindStoneOrTemplateRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyStoneOrTemplateDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindStoneOrTemplateDelete(const CStringEx& name, ReferenceHits& hits) override;

 private:
  [[nodiscard]] HitHeader MakeHitHeader(ListenerIdentity owner) const;
  void FindInCondition(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToCondition(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                        const CStringEx& new_name);

  CIFSNode* owner_node_ = nullptr;
  bool pre_;
  CStringEx name_;
  CStringEx stone_;
};

// A table that the IFS creates for a run ("GlobalERTable"). Entities name
// it as "__GTBL__:" + Name. The run table name and the ready flag belong to
// one run and are never stored.
class CGlobalERTable : public CTypedObject, public CIFSItem, public CRenameListener3 {
 public:
  explicit CGlobalERTable(CModuleObject* module);
  // Copies the run state too.
  CGlobalERTable(const CGlobalERTable& other);
  CGlobalERTable& operator=(const CGlobalERTable&) = delete;
  ~CGlobalERTable() override;

  [[nodiscard]] CIFSNode* GetOwnerNode() const { return owner_node_; }
  void SetOwnerNode(CIFSNode* node) { owner_node_ = node; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetGlobalERTableName() const { return global_er_table_name_; }
  void SetGlobalERTableName(const CStringEx& name) { global_er_table_name_ = name; }
  [[nodiscard]] CStringEx GetRunTableName() const { return run_table_name_; }
  void SetRunTableName(const CStringEx& name) { run_table_name_ = name; }

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("GlobalERTableName", self.global_er_table_name_);
    form.Bool("TableIsTemporary", self.TableIsTemporary);
  }

  // The ER table that the global table is based on.
  void SetModified() override;
  void ApplyERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& new_name,
                          CReferenceHit& hit) override;
  void FindERTableRename(const CStringEx& model, const CStringEx& old_name, const CStringEx& new_name,
                         ReferenceHits& hits) override;
  void ApplyERTableDelete(const CStringEx& model, const CStringEx& name, CReferenceHit& hit) override;
  void FindERTableDelete(const CStringEx& model, const CStringEx& name, ReferenceHits& hits) override;

  bool TableIsTemporary = false;
  // Set by the execution engine once the table exists for the run.
  bool Ready = false;

 private:
  CIFSNode* owner_node_ = nullptr;
  CStringEx name_;
  CStringEx global_er_table_name_;
  CStringEx run_table_name_;
};

}  // namespace vexo
