#include "model/er/er_main_property.h"

#include "model/xml_attributes.h"

namespace vexo {

namespace {

constexpr ListenerCode kMainPropertyListener = 1;

}  // namespace

CERMainProperty::CERMainProperty(CModuleObject* module)
    : CTypedObject(ObjectType::kMainProperty),
      CERModelItem(ERModelItemKind::kMainProperty, module),
      CRenameListener2(kMainPropertyListener) {}

CERMainProperty::~CERMainProperty() = default;

bool CERMainProperty::WriteXML(CXmlDocument& document) const {
  return WriteDescribedElement(document, "MainProperty", *this);
}

bool CERMainProperty::ReadXML(CXmlDocument& document) { return ReadDescribed(document, *this); }

bool CERMainProperty::ReadName(CXmlDocument& document, CStringEx& name) {
  name = document.GetAttribute("Name");
  return true;
}

}  // namespace vexo
