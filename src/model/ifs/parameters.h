#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/ifs/constants.h"
#include "model/module_item.h"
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
  CIFSNode* owner_node_ = nullptr;
  CStringEx name_;
  CStringEx text_form_;
  std::vector<std::unique_ptr<CParameterConstant>> constants_;
};

}  // namespace vexo
