#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/module_item.h"
#include "model/node_display.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

// The header record of one IFS ("MainProperty" of the IFS file): its name,
// the ER model that its entities read, its parameter table, its property
// and database stones as embedded XML texts, and its display settings. It
// is the main item of its module.
//
// The password is kept as the file holds it and is never logged.
class CIFSMainProperty : public CTypedObject, public CIFSItem, public CRenameListener3 {
 public:
  static constexpr int32_t kMaxIFSTypeForThirdParty = 2;
  static constexpr int32_t kMaxShowBehaviour = 4;

  explicit CIFSMainProperty(CModuleObject* module);
  CIFSMainProperty(const CIFSMainProperty&) = delete;
  CIFSMainProperty& operator=(const CIFSMainProperty&) = delete;
  ~CIFSMainProperty() override;

  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetERModelName() const { return er_model_name_; }
  void SetERModelName(const CStringEx& name) { er_model_name_ = name; }
  [[nodiscard]] CStringEx GetParamTable() const { return param_table_; }
  void SetParamTable(const CStringEx& table) { param_table_ = table; }
  [[nodiscard]] CStringEx GetIFSPropertyStones() const { return ifs_property_stones_; }
  void SetIFSPropertyStones(const CStringEx& text) { ifs_property_stones_ = text; }
  [[nodiscard]] CStringEx GetIFSDBStones() const { return ifs_db_stones_; }
  void SetIFSDBStones(const CStringEx& text) { ifs_db_stones_ = text; }
  [[nodiscard]] CStringEx GetAutor() const { return autor_; }
  void SetAutor(const CStringEx& autor) { autor_ = autor; }
  [[nodiscard]] CStringEx GetPassword() const { return password_; }
  void SetPassword(const CStringEx& password) { password_ = password; }
  [[nodiscard]] CStringEx GetIFSNameForThirdParty() const { return ifs_name_for_third_party_; }
  void SetIFSNameForThirdParty(const CStringEx& name) { ifs_name_for_third_party_ = name; }
  [[nodiscard]] bool GetShowRelNames() const { return ShowRelNames; }
  [[nodiscard]] bool GetShowHitLines() const { return ShowHitLines; }
  [[nodiscard]] const CBoxDisplay& GetDisplay() const { return display_; }
  CBoxDisplay& MutableDisplay() { return display_; }

  // Adds "MainProperty" below the current element; false when it cannot.
  bool WriteXML(CXmlDocument& document) const;
  // Reads the current "MainProperty"; false when it has no "NodeUI", whose
  // values then stay as they were.
  bool ReadXML(CXmlDocument& document);
  // Only the "Name" of the current element, without building the object.
  static bool ReadName(CXmlDocument& document, CStringEx& name);

  [[nodiscard]] CStringEx ItemIFSName() const override { return name_; }
  [[nodiscard]] CStringEx ItemIFSERModelName() const override { return er_model_name_; }
  [[nodiscard]] CStringEx ItemParamTable() const override { return param_table_; }
  void ItemSetParamTable(const CStringEx& table) override { param_table_ = table; }
  [[nodiscard]] bool ItemShowRelNames() const override { return ShowRelNames; }
  [[nodiscard]] bool ItemShowHitLines() const override { return ShowHitLines; }

  void SetModified() override { OnChanged(); }

  template <class Self, class Form>
  static bool Describe(Self& self, Form& form);

  // Read by the execution engine.
  bool ShowRelNames = true;
  bool ShowHitLines = true;
  int32_t IFSTypeForThirdParty = 0;
  bool ShowOpenedEntitiesHierarchical = true;
  bool ShowOpenedNameAlways = true;
  bool ShowExpanded = true;
  int32_t ShowBehaviour = 0;

  // The ER model that the IFS reads, and its parameter table.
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

 private:
  // The IFS's change notification; nothing listens to it here.
  void OnChanged() {}

  CStringEx param_table_;
  CStringEx ifs_property_stones_;
  CStringEx ifs_db_stones_;
  CStringEx name_;
  CStringEx autor_;
  CStringEx password_;
  CStringEx ifs_name_for_third_party_;
  CStringEx er_model_name_;
  CBoxDisplay display_;
};

template <class Self, class Form>
bool CIFSMainProperty::Describe(Self& self, Form& form) {
  form.Text("ParamTable", self.param_table_);
  if constexpr (Form::kReading) {
    // Older files name the property stones "IFSStones".
    self.ifs_property_stones_.clear();
    if (!form.ElementText("IFSPropertyStones", self.ifs_property_stones_)) {
      form.ElementText("IFSStones", self.ifs_property_stones_);
    }
    self.ifs_db_stones_.clear();
  } else {
    form.ElementText("IFSPropertyStones", self.ifs_property_stones_);
  }
  form.ElementText("IFSDBStones", self.ifs_db_stones_);
  form.Text("Name", self.name_);
  form.Text("Autor", self.autor_);
  form.Text("Password", self.password_);
  form.Clamped("IFSTypeForThirdParty", self.IFSTypeForThirdParty, 0, kMaxIFSTypeForThirdParty, 0);
  form.Text("IFSNameForThirdParty", self.ifs_name_for_third_party_);
  form.Bool("ShowOpenedEntitiesHierarchical", self.ShowOpenedEntitiesHierarchical);
  form.Bool("ShowOpenedNameAlways", self.ShowOpenedNameAlways);
  form.Bool("ShowExpanded", self.ShowExpanded);
  form.Clamped("ShowBehaviour", self.ShowBehaviour, 0, kMaxShowBehaviour, 0);
  form.Text("ERModelName", self.er_model_name_);
  form.Bool("ShowRelNames", self.ShowRelNames);
  form.Bool("ShowHitLines", self.ShowHitLines);
  return form.Element("NodeUI", [&] { CBoxDisplay::Describe(self.display_, form); });
}

}  // namespace vexo
