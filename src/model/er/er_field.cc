#include "model/er/er_field.h"

#include "model/er/ado_types.h"
#include "model/xml_attributes.h"

namespace vexo {

namespace {

constexpr ListenerCode kFieldListener = 11;
constexpr ListenerCode kParamListener = 12;

}  // namespace

CERField::CERField(CModuleObject* module)
    : CTypedObject(ObjectType::kERField),
      CERModelItem(ERModelItemKind::kField, module),
      CRenameListener1(kFieldListener) {}

CERField::CERField(const CERField& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CERModelItem(other),
      CRenameListener1(other),
      name_(other.name_),
      comment_(other.comment_),
      attributes_(other.attributes_),
      defined_size_(other.defined_size_),
      type_(other.type_),
      import_struct_name_(other.import_struct_name_),
      import_struct_field_index_(other.import_struct_field_index_),
      flags_(other.flags_),
      persistent_data_(other.persistent_data_) {}

CERField::~CERField() = default;

CStringEx CERField::GetTypeText() const { return ADOTypeText(type_, defined_size_); }

bool CERField::WriteXML(CXmlDocument& document) const { return WriteDescribedElement(document, "Field", *this); }

bool CERField::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

CERParam::CERParam(CModuleObject* module)
    : CTypedObject(ObjectType::kERParam),
      CERModelItem(ERModelItemKind::kParam, module),
      CRenameListener1(kParamListener) {}

CERParam::CERParam(const CERParam& other)
    : CSyncEngineBase(),
      CModuleItem(),
      CTypedObject(other),
      CERModelItem(other),
      CRenameListener1(other),
      name_(other.name_),
      comment_(other.comment_),
      default_value_(other.default_value_),
      defined_size_(other.defined_size_),
      type_(other.type_),
      flags_(other.flags_),
      persistent_data_(other.persistent_data_) {}

CERParam::~CERParam() = default;

bool CERParam::WriteXML(CXmlDocument& document) const { return WriteDescribedElement(document, "Param", *this); }

bool CERParam::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

}  // namespace vexo
