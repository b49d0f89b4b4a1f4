#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/ifs/constants.h"
#include "model/module_item.h"
#include "model/reference_procedure.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

class CIFSNode;

// A parameter's name as it stands in the text form of a parameter list.
[[nodiscard]] CStringEx MakeBracketedName(const CStringEx& name);

// The named constants of an entity, whose values the engine puts into the
// SQL text wherever their names occur ("Parameters"), with the text form in
// which the user reads them.
class CParameters : public CTypedObject,
                    public CIFSItem,
                    public CRenameListener2,
                    public CRenameListener3,
                    public CRenameListener4 {
 public:
  explicit CParameters(CModuleObject* module);
  CParameters(const CParameters&) = delete;
  CParameters& operator=(const CParameters&) = delete;
  ~CParameters() override;

  [[nodiscard]] CIFSNode* GetOwnerNode() const { return owner_node_; }
  void SetOwnerNode(CIFSNode* node) { owner_node_ = node; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetTextFormOfParameters() const { return text_form_; }
  void SetTextFormOfParameters(const CStringEx& text) { text_form_ = text; }

  [[nodiscard]] int32_t GetParameterConstantCount() const { return static_cast<int32_t>(constants_.size()); }
  [[nodiscard]] CParameterConstant* GetParameterConstant(int32_t index) const;
  [[nodiscard]] CParameterConstant* FindParameterConstant(const CStringEx& name) const;
  // Appends a copy; false for null.
  bool AddParameterConstant(const CParameterConstant* constant);
  bool RemoveParameterConstant(int32_t index);
  bool RemoveParameterConstantByName(const CStringEx& name);
  void DeleteAllParameterConstants() { constants_.clear(); }

  // The other's texts, flags and copies of its constants; this object keeps
  // its own owner. False for null.
  bool CopyFrom(const CParameters* other);

  // The first occurrence of the text in the text form: its offset and
  // length, or -1 and 0 (then false).
  bool FindInTextForm(const CStringEx& text, int32_t& position, int32_t& length) const;
  // The inner text inside the first occurrence of the outer text.
  bool FindNameInTextForm(const CStringEx& outer, const CStringEx& inner, int32_t& position, int32_t& length) const;

  // Adds "Parameters" below the current element (the node's).
  bool WriteXML(CXmlDocument& document) const;
  // Reads the "Parameters" child of the current element; without one
  // nothing changes.
  bool ReadXML(CXmlDocument& document);

  // The name of the owning entity; empty without one.
  [[nodiscard]] CStringEx GetNodeName() const;
  void SetModified() override;

  // The names in the constants' expressions, and the ER parameters that the
  // constants and the text form mirror.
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
  void ApplyERParamRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                          const CStringEx& new_name, CReferenceHit& hit) override;
  void FindERParamRename(const CStringEx& model, const CStringEx& table, const CStringEx& old_name,
                         const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyERParamDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                          CReferenceHit& hit) override;
  void FindERParamDelete(const CStringEx& model, const CStringEx& table, const CStringEx& name,
                         ReferenceHits& hits) override;
  void ApplyERParamInsert(const CStringEx& model, const CStringEx& table, const CStringEx& name, const CERParam* param,
                          CReferenceHit& hit) override;
  void FindERParamInsert(const CStringEx& model, const CStringEx& table, const CStringEx& name, const CERParam* param,
                         ReferenceHits& hits) override;
  void ApplyERParamUpdate(const CStringEx& model, const CStringEx& table, const CStringEx& name, const CERParam* param,
                          CReferenceHit& hit) override;
  void FindERParamUpdate(const CStringEx& model, const CStringEx& table, const CStringEx& name, const CERParam* param,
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

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("TextFormOfParameters", self.text_form_);
    form.Bool("ShowTextForm", self.ShowTextForm);
    form.Bool("SPSQLAttached", self.SPSQLAttached);
    if constexpr (Form::kReading) self.DeleteAllParameterConstants();
    form.ListOfRecords(
        "ParameterConstants", "ParameterConstant", self.constants_,
        [] { return std::make_unique<CParameterConstant>(); },
        [&](auto constant) { self.constants_.push_back(std::move(constant)); });
  }

  bool ShowTextForm = true;
  bool SPSQLAttached = false;

 private:
  [[nodiscard]] HitHeader MakeHitHeader(const CStringEx& object_name, ListenerIdentity owner) const;
  void FindInConstants(const NameQuery& query, ListenerIdentity owner, ReferenceHits& hits);
  void ApplyToConstant(const CReferenceHit& hit, ListenerIdentity owner, const CStringEx& old_name,
                       const CStringEx& new_name);
  // The ER-parameter finds go ahead: attached, same model, owned by an
  // entity that reads the table.
  [[nodiscard]] bool ReadsTable(const CStringEx& model, const CStringEx& table) const;
  void AppendPlainHit(const CStringEx& object_name, int32_t place, int32_t index, const CStringEx& matched,
                      int32_t offset, ReferenceHits& hits) const;

  CIFSNode* owner_node_ = nullptr;
  CStringEx name_;
  CStringEx text_form_;
  std::vector<std::unique_ptr<CParameterConstant>> constants_;
};

}  // namespace vexo
