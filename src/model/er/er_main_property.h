#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/module_item.h"
#include "model/node_display.h"
#include "model/rename_listener.h"
#include "model/typed_object.h"

namespace vexo {

// The settings of one ER model ("MainProperty" of the ER model file): its
// name, the database definitions of production and test runs, and the
// defaults of the model diagram. It is the main item of its module.
//
// The password is kept as the file holds it and is never logged.
class CERMainProperty : public CTypedObject, public CERModelItem, public CRenameListener2 {
 public:
  explicit CERMainProperty(CModuleObject* module);
  CERMainProperty(const CERMainProperty&) = delete;
  CERMainProperty& operator=(const CERMainProperty&) = delete;
  ~CERMainProperty() override;

  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetAutor() const { return autor_; }
  void SetAutor(const CStringEx& autor) { autor_ = autor; }
  [[nodiscard]] CStringEx GetPassword() const { return password_; }
  void SetPassword(const CStringEx& password) { password_ = password; }
  [[nodiscard]] CStringEx GetDBNameProduction() const { return db_name_production_; }
  void SetDBNameProduction(const CStringEx& name) { db_name_production_ = name; }
  [[nodiscard]] CStringEx GetDBNameTest() const { return db_name_test_; }
  void SetDBNameTest(const CStringEx& name) { db_name_test_ = name; }
  [[nodiscard]] bool GetShowRelNames() const { return show_rel_names_; }
  void SetShowRelNames(bool show) { show_rel_names_ = show; }
  [[nodiscard]] const CBoxDisplay& GetDisplay() const { return display_; }
  CBoxDisplay& MutableDisplay() { return display_; }

  // Adds "MainProperty" below the current element; false when it cannot.
  bool WriteXML(CXmlDocument& document) const;
  // Reads the current "MainProperty"; false when it has no "NodeUI", whose
  // values then stay as they were.
  bool ReadXML(CXmlDocument& document);
  // Only the "Name" of the current element, without building the object.
  static bool ReadName(CXmlDocument& document, CStringEx& name);

  [[nodiscard]] CStringEx ItemERModelName() const override { return name_; }
  [[nodiscard]] bool ItemShowRelNames() const override { return show_rel_names_; }
  [[nodiscard]] CStringEx ItemDBNameProduction() const override { return db_name_production_; }
  [[nodiscard]] CStringEx ItemDBNameTest() const override { return db_name_test_; }

  void SetModified() override { OnChanged(); }

  template <class Self, class Form>
  static bool Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("Autor", self.autor_);
    form.Text("Password", self.password_);
    form.Text("DBNameProduction", self.db_name_production_);
    form.Text("DBNameTest", self.db_name_test_);
    form.Bool("ShowRelNames", self.show_rel_names_);
    return form.Element("NodeUI", [&] { CBoxDisplay::Describe(self.display_, form); });
  }

  // Database names: "DBNameProduction" and "DBNameTest".
  void ApplyDatabaseRename(const CStringEx& old_name, const CStringEx& new_name, CReferenceHit& hit) override;
  void FindDatabaseRename(const CStringEx& old_name, const CStringEx& new_name, ReferenceHits& hits) override;
  void ApplyDatabaseDelete(const CStringEx& name, CReferenceHit& hit) override;
  void FindDatabaseDelete(const CStringEx& name, ReferenceHits& hits) override;

 private:
  // The model's change notification; nothing listens to it here.
  void OnChanged() {}

  bool show_rel_names_ = false;
  CStringEx name_;
  CStringEx autor_;
  CStringEx password_;
  CStringEx db_name_production_;
  CStringEx db_name_test_;
  CBoxDisplay display_;
};

}  // namespace vexo
