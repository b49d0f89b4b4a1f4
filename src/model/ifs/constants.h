#pragma once

#include <cstdint>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"
#include "model/expression/expression.h"

namespace vexo {

class CERParam;

// How a constant of a condition or of a parameter list is offered to the
// user. Defaults apply to new objects only: a stored element without an
// attribute reads as empty text or 0.
struct CConstantDisplay {
  static constexpr int32_t kDefaultBackground = 0xFFFFFF;
  static constexpr int32_t kDefaultFontHeight = -13;

  int32_t FieldType = 0;
  CStringEx Format;
  int32_t MaxChars = -1;
  int32_t Background = kDefaultBackground;
  int32_t Foreground = 0;
  bool AllowNull = false;
  bool Border = true;
  CStringEx DefaultText;
  CStringEx FontName = "Arial";
  int32_t FontHeight = kDefaultFontHeight;
  CStringEx Value;

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Int("FieldType", self.FieldType);
    form.Text("Format", self.Format);
    form.Int("MaxChars", self.MaxChars);
    form.Int("Background", self.Background);
    form.Int("Foreground", self.Foreground);
    form.Bool("AllowNull", self.AllowNull);
    form.Bool("Border", self.Border);
    form.Text("DefaultText", self.DefaultText);
    form.Text("FontName", self.FontName);
    form.Int("FontHeight", self.FontHeight);
    form.Text("Value", self.Value);
  }
};

// A constant of a condition variation. It writes onto the "Constant"
// element that the condition has added and entered.
class CConditionConstant {
 public:
  CConditionConstant() = default;

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.Name);
    CConstantDisplay::Describe(self.Display, form);
    form.Int("CompIndInSymbValOffs", self.CompIndInSymbValOffs);
  }

  CStringEx Name;
  CConstantDisplay Display;
  // The constant's component in the offsets of the condition's expression.
  int32_t CompIndInSymbValOffs = -1;
};

// A parameter of an entity's parameter list. It writes onto the
// "ParameterConstant" element that the list has added and entered.
class CParameterConstant {
 public:
  CParameterConstant() = default;

  // Everything, the expression included; false for null.
  bool CopyFrom(const CParameterConstant* source);
  // A new constant for an ER parameter: its name, type and default value.
  bool InitFromERParam(const CERParam* param);
  // Follows the ER parameter's type and default value; keeps the rest.
  bool UpdateFromERParam(const CERParam* param);

  bool WriteXML(CXmlDocument& document) const;
  bool ReadXML(CXmlDocument& document);

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Text("Name", self.Name);
    form.Bool("ShowParameter", self.ShowParameter);
    form.Object(self.TextForm);
    CConstantDisplay::Describe(self.Display, form);
  }

  CStringEx Name;
  bool ShowParameter = true;
  CExpression TextForm{ExpressionKind::kParameterForTextFormAssignment};
  CConstantDisplay Display;
};

}  // namespace vexo
