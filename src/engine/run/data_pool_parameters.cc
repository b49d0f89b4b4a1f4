/*
 * Holds the values of the parameter table in two maps, one for dynamic runs and one for the
 * others, and converts them by the field types of the table's node. SetUpParameterTable has to
 * come first: without a node every name is unknown.
 */
#include <string_view>

#include "engine/run/data_pool.h"
#include "engine/run/number_parameter.h"
#include "model/er/ado_types.h"
#include "model/er/er_field.h"
#include "model/er/er_node.h"

namespace vexo::engine {

// The node is kept as a pointer and must outlive its use here, while the values are copied, so
// SetParameter leaves the sources unchanged.
void CDataPool::SetUpParameterTable(CERNode* node, const std::map<std::string, CStringEx>& static_values) {
  parameter_node_ = node;
  static_parameters_.clear();
  for (const auto& [name, value] : static_values) static_parameters_[name] = value;
  dynamic_parameters_ = parameters_ != nullptr ? *parameters_ : ParameterMap();
}

bool CDataPool::IsParameterTable(const CStringEx& name) const {
  return parameter_node_ != nullptr && parameter_node_->GetName() == name;
}

CDataPool::ParameterRead CDataPool::GetParameter(const CStringEx& name, CTypedValue& value) const {
  const CERField* field = parameter_node_ != nullptr ? parameter_node_->FindField(name) : nullptr;
  if (field == nullptr) return ParameterRead::kUnknown;
  const ParameterMap& values = settings_.dynamic ? dynamic_parameters_ : static_parameters_;
  const auto found = values.find(name);
  CStringEx text;
  if (found != values.end()) {
    text = found->second;
  } else if (!IsADOStringType(field->GetType()) && !IsADODateType(field->GetType())) {
    // A missing value reads as 0, except for strings and dates, which stay empty.
    text.push_back('0');
  }
  if (IsNumberParameterType(field->GetType()) && !ReadNumberParameter(std::string_view(text))) {
    // The raw text is handed back, so for "abc" in a number field the caller can name it.
    value = CTypedValue(text.c_str());
    return ParameterRead::kNotANumber;
  }
  value.SetFromText(text, static_cast<AdoType>(field->GetType()));
  return ParameterRead::kRead;
}

bool CDataPool::SetParameter(const CStringEx& name, const CTypedValue& value) {
  const CERField* field = parameter_node_ != nullptr ? parameter_node_->FindField(name) : nullptr;
  if (field == nullptr) return false;
  CTypedValue typed;
  // Converting to the field's type and back stores the text in the form of that type.
  typed.SetFromText(value.GetText(), static_cast<AdoType>(field->GetType()));
  (settings_.dynamic ? dynamic_parameters_ : static_parameters_)[name] = typed.GetText();
  return true;
}

}  // namespace vexo::engine
