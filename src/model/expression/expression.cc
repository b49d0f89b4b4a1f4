#include "model/expression/expression.h"

#include <array>

#include "foundation/xml_document.h"

namespace vexo {
namespace {

struct KindNames {
  const char* element;
  const char* text;
  const char* values;
  const char* symbols;
};

// Indexed by kind.
constexpr std::array<KindNames, 27> kKindNames = {{
    {"Main_Condition", "Condition", "ExpressionValues", "ExpressionSymbols"},
    {"Port_Condition", "PortCondition", "PortConditionExprValues", "PortConditionExprSymbols"},
    {"ERTableRealName_Condition", "ERTableRealName", "ERTableRealNameExprValues", "ERTableRealNameExprSymbols"},
    {"HitName_Assignment", "HitNameText", "HitNameTextExprValues", "HitNameTextExprSymbols"},
    {"Hit_Condition", "HitCondition", "HitConditionExprValues", "HitConditionExprSymbols"},
    {"Tag_Assignment", "TagText", "TagTextExprValues", "TagTextExprSymbols"},
    {"TemplateFileShowName_Assignment", "TemplateFileShowNameText", "TemplateFileShowNameTextExprValues",
     "TemplateFileShowNameTextExprSymbols"},
    {"TemplateFile_Assignment", "TemplateFileText", "TemplateFileTextExprValues", "TemplateFileTextExprSymbols"},
    {"TemplateFolder_Assignment", "TemplateFolderText", "TemplateFolderTextExprValues",
     "TemplateFolderTextExprSymbols"},
    {"TemplateDBName_Assignment", "TemplateDBNameText", "TemplateDBNameTextExprValues",
     "TemplateDBNameTextExprSymbols"},
    {"Visibility_Condition", "VisibilityText", "VisibilityTextExprValues", "VisibilityTextExprSymbols"},
    {"Content_Assignment", "ContentText", "ContentTextExprValues", "ContentTextExprSymbols"},
    {"Address_Assignment", "Address", "AddressExprValues", "AddressExprSymbols"},
    {"QuickInfo_Assignment", "QuickInfoText", "QuickInfoTextExprValues", "QuickInfoTextExprSymbols"},
    {"PicFileNameLocal_Assignment", "PicFileNameLocalText", "PicFileNameLocalTextExprValues",
     "PicFileNameLocalTextExprSymbols"},
    {"PicFileName_Assignment", "PicFileNameText", "PicFileNameTextExprValues", "PicFileNameTextExprSymbols"},
    {"Assignment_Assignment", "AssignmentText", "AssignmentTextExprValues", "AssignmentTextExprSymbols"},
    {"AssignField_Assignment", "AssignFieldText", "AssignFieldTextExprValues", "AssignFieldTextExprSymbols"},
    {"AssignValue_Assignment", "AssignValueText", "AssignValueTextExprValues", "AssignValueTextExprSymbols"},
    {"ProjConstant_Assignment", "Expression", "ExprValues", "ExprSymbols"},
    {"PropStoneProperty_Assignment", "Expression", "ExpressionValues", "ExpressionSymbols"},
    {"DBStoneValue_Assignment", "Value", "ValueExprValues", "ValueExprSymbols"},
    {"DBTemplateValue_Assignment", "Value", "ValueExprValues", "ValueExprSymbols"},
    {"OneConditionVariation_Condition", "Expression", "ExprValues", "ExprSymbols"},
    {"ParameterForTextForm_Assignment", "ExprText", "ExprValues", "ExprSymbols"},
    {"KeyFieldValue_Assignment", "KeyValueText", "KeyValueTextExprValues", "KeyValueTextExprSymbols"},
    {"HierarchyItem_Condition", "ConditionExpression", "ConditionExprValues", "ConditionExprSymbols"},
}};

constexpr const char* kUnknownKindElement = "WhatIsIt";
// An older element name of the hit name's kind, still read.
constexpr const char* kLegacyHitNameElement = "HitName_Condition";

constexpr const char* kTextAttribute = "Expression";
constexpr const char* kValuesAttribute = "ExpressionValues";
constexpr const char* kSymbolsAttribute = "ExpressionSymbols";
constexpr const char* kOffsetsAttribute = "ExpressionOffsets";
constexpr const char* kLastUsedIFSAttribute = "LastUsedIFS";
constexpr const char* kLastUsedEntityAttribute = "LastUsedEntity";
constexpr const char* kUseEntityAttribute = "LastUsedUseEntityInExpression";

const KindNames* NamesOf(int32_t kind) {
  if (kind < 0 || kind >= static_cast<int32_t>(kKindNames.size())) return nullptr;
  return &kKindNames[static_cast<size_t>(kind)];
}

}  // namespace

void CExpression::Clear() {
  text_.clear();
  values_.clear();
  symbols_.clear();
  offsets_.clear();
  last_used_ifs_.clear();
  last_used_entity_.clear();
  use_entity_in_expression = true;
}

void CExpression::Assign(const CExpression* other) {
  if (other == nullptr || other == this) return;
  text_ = other->text_;
  values_ = other->values_;
  symbols_ = other->symbols_;
  offsets_ = other->offsets_;
  last_used_ifs_ = other->last_used_ifs_;
  last_used_entity_ = other->last_used_entity_;
  use_entity_in_expression = other->use_entity_in_expression;
}

bool CExpression::operator==(const CExpression& other) const {
  return text_ == other.text_ && values_ == other.values_ && symbols_ == other.symbols_ && offsets_ == other.offsets_ &&
         last_used_ifs_ == other.last_used_ifs_ && last_used_entity_ == other.last_used_entity_ &&
         use_entity_in_expression == other.use_entity_in_expression;
}

void CExpression::GetKindName(CStringEx& name) const {
  const KindNames* names = NamesOf(kind);
  name = names != nullptr ? names->element : kUnknownKindElement;
}

void CExpression::GetLegacyAttributeNames(CStringEx& text_name, CStringEx& values_name, CStringEx& symbols_name) const {
  const KindNames* names = NamesOf(kind);
  if (names == nullptr) return;
  text_name = names->text;
  values_name = names->values;
  symbols_name = names->symbols;
}

bool CExpression::WriteXML(CXmlDocument& document) const {
  CStringEx element;
  GetKindName(element);
  if (!document.AddChildElement(element.c_str(), "")) return true;
  document.EnterElement();
  document.SetAttribute(kTextAttribute, text_.c_str());
  document.SetAttribute(kValuesAttribute, values_.c_str());
  document.SetAttribute(kSymbolsAttribute, symbols_.c_str());
  document.SetAttribute(kOffsetsAttribute, offsets_.c_str());
  document.SetAttribute(kLastUsedIFSAttribute, last_used_ifs_.c_str());
  document.SetAttribute(kLastUsedEntityAttribute, last_used_entity_.c_str());
  document.SetAttribute(kUseEntityAttribute, use_entity_in_expression ? 1 : 0);
  document.LeaveElement();
  return true;
}

void CExpression::ReadElement(CXmlDocument& document) {
  document.EnterElement();
  text_ = document.GetAttribute(kTextAttribute);
  values_ = document.GetAttribute(kValuesAttribute);
  symbols_ = document.GetAttribute(kSymbolsAttribute);
  offsets_ = document.GetAttribute(kOffsetsAttribute);
  last_used_ifs_ = document.GetAttribute(kLastUsedIFSAttribute);
  last_used_entity_ = document.GetAttribute(kLastUsedEntityAttribute);
  use_entity_in_expression = document.GetAttributeInt(kUseEntityAttribute) != 0;
  document.LeaveElement();
}

bool CExpression::ReadXML(CXmlDocument& document) {
  Clear();
  CStringEx element;
  GetKindName(element);
  if (document.FindChildElement(element.c_str())) {
    ReadElement(document);
    return true;
  }
  if (kind == static_cast<int32_t>(ExpressionKind::kHitNameAssignment) &&
      document.FindChildElement(kLegacyHitNameElement)) {
    ReadElement(document);
    return true;
  }
  const KindNames* names = NamesOf(kind);
  if (names == nullptr) return true;
  text_ = document.GetAttribute(names->text);
  values_ = document.GetAttribute(names->values);
  symbols_ = document.GetAttribute(names->symbols);
  return true;
}

}  // namespace vexo
