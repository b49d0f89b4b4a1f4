#include "model/ifs/constants.h"

#include "model/er/er_field.h"
#include "model/xml_attributes.h"

namespace vexo {

bool CConditionConstant::WriteXML(CXmlDocument& document) const {
  WriteDescribed(document, *this);
  return true;
}

bool CConditionConstant::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

bool CParameterConstant::CopyFrom(const CParameterConstant* source) {
  if (source == nullptr) return false;
  if (source == this) return true;
  Name = source->Name;
  ShowParameter = source->ShowParameter;
  TextForm.Assign(&source->TextForm);
  Display = source->Display;
  return true;
}

bool CParameterConstant::InitFromERParam(const CERParam* param) {
  if (param == nullptr) return false;
  Name = param->GetName();
  ShowParameter = true;
  TextForm.Clear();
  Display.FieldType = param->GetType();
  Display.Format.clear();
  Display.DefaultText = param->GetDefaultValue();
  Display.Value = param->GetDefaultValue();
  return true;
}

bool CParameterConstant::UpdateFromERParam(const CERParam* param) {
  if (param == nullptr) return false;
  Display.FieldType = param->GetType();
  Display.DefaultText = param->GetDefaultValue();
  Display.Value = param->GetDefaultValue();
  return true;
}

bool CParameterConstant::WriteXML(CXmlDocument& document) const {
  WriteDescribed(document, *this);
  return true;
}

bool CParameterConstant::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

}  // namespace vexo
