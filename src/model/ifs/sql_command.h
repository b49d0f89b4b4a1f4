#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/module_item.h"
#include "model/typed_object.h"

namespace vexo {

class CSQLCommandVariations;

// One SQL command variant of an entity. It writes onto the
// "SQLCommandVariation" element that its owner has added and entered.
class CSQLCommand : public CTypedObject, public CIFSItem {
 public:
  static constexpr int32_t kDefaultShowMethod = 1;

  // The owner is the variations list that holds the command; null for the
  // copy that a condition-lock document keeps.
  CSQLCommand(CModuleObject* module, CSQLCommandVariations* owner);
  CSQLCommand(const CSQLCommand&) = delete;
  CSQLCommand& operator=(const CSQLCommand&) = delete;
  ~CSQLCommand() override;

  // Same owner and the same four texts; the free selection and the display
  // settings are not compared.
  [[nodiscard]] bool IsEqual(const CSQLCommand* other) const;

  [[nodiscard]] CSQLCommandVariations* GetOwnerVariations() const { return owner_; }
  [[nodiscard]] CStringEx GetName() const { return name_; }
  void SetName(const CStringEx& name) { name_ = name; }
  [[nodiscard]] CStringEx GetDescriptionShort() const { return description_short_; }
  void SetDescriptionShort(const CStringEx& text) { description_short_ = text; }
  [[nodiscard]] CStringEx GetDescriptionLong() const { return description_long_; }
  void SetDescriptionLong(const CStringEx& text) { description_long_ = text; }
  [[nodiscard]] CStringEx GetSQLCommand() const { return sql_command_; }
  void SetSQLCommand(const CStringEx& command) { sql_command_ = command; }
  [[nodiscard]] CStringEx GetFreeSelectionData() const { return free_selection_data_; }
  void SetFreeSelectionData(const CStringEx& data) { free_selection_data_ = data; }
  [[nodiscard]] bool GetDontShowSQLCommand() const { return dont_show_sql_command_; }
  void SetDontShowSQLCommand(bool dont_show) { dont_show_sql_command_ = dont_show; }
  [[nodiscard]] int32_t GetSQLCommandShowMethod() const { return show_method_; }
  void SetSQLCommandShowMethod(int32_t method) { show_method_ = method; }

  bool WriteXML(CXmlDocument& document) const;
  // Without a "FreeSelectionData" child the free selection stays as it was.
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.name_);
    form.Text("DescriptionShort", self.description_short_);
    form.Text("DescriptionLong", self.description_long_);
    form.Text("SQLCommand", self.sql_command_);
    form.Bool("DontShowSQLCommand", self.dont_show_sql_command_);
    form.Int("SQLCommandShowMethod", self.show_method_);
    form.ElementText("FreeSelectionData", self.free_selection_data_);
  }

 private:
  CSQLCommandVariations* owner_;
  CStringEx name_;
  CStringEx description_short_;
  CStringEx description_long_;
  CStringEx sql_command_;
  CStringEx free_selection_data_;
  bool dont_show_sql_command_ = false;
  int32_t show_method_ = kDefaultShowMethod;
};

}  // namespace vexo
