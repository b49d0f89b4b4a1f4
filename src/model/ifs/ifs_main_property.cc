/*
 * Sets up, saves and loads the header record of an IFS. Reading and writing go through the same
 * description of its values in the header.
 */
#include "model/ifs/ifs_main_property.h"

#include "model/xml_attributes.h"

namespace vexo {

namespace {

constexpr ListenerCode kMainPropertyListener = 2;

}  // namespace

CIFSMainProperty::CIFSMainProperty(CModuleObject* module)
    : CTypedObject(ObjectType::kMainProperty),
      CIFSItem(IFSItemKind::kMainProperty, module),
      CRenameListener3(kMainPropertyListener) {}

CIFSMainProperty::~CIFSMainProperty() = default;

bool CIFSMainProperty::WriteXML(CXmlDocument& document) const {
  return WriteDescribedElement(document, "MainProperty", *this);
}

bool CIFSMainProperty::ReadXML(CXmlDocument& document) { return ReadDescribed(document, *this); }

bool CIFSMainProperty::ReadName(CXmlDocument& document, CStringEx& name) {
  // The result is true whatever the attribute holds, so a caller must check the name itself.
  name = document.GetAttribute("Name");
  return true;
}

}  // namespace vexo
