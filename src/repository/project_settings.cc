/*
 * Holds the external editors, zoom factors and opened modules of a project and converts them to
 * and from XML. The editors use one shared description for both directions, while the two lists
 * handle their elements by hand. Reading the lists goes through Set and Add, which keep entries
 * unique.
 */
#include "repository/project_settings.h"

#include <algorithm>

#include "foundation/xml_document.h"
#include "model/xml_attributes.h"

namespace vexo {

bool CExternalEditors::CopyFrom(const CExternalEditors* other) {
  if (other == nullptr) return false;
  *this = *other;
  return true;
}

bool CExternalEditors::WriteXML(CXmlDocument& document) const {
  WriteDescribedElement(document, "ExternalEditors", *this);
  return true;
}

bool CExternalEditors::ReadXML(CXmlDocument& document) {
  // Clearing first means that a document without the element yields empty editors and not those of
  // the previous project.
  Clear();
  XmlReadForm form(document);
  form.Element("ExternalEditors", [&] { Describe(*this, form); });
  return true;
}

// One entry per module: setting "A" to 100 and then to 150 leaves a single entry with 150, at its
// first position. When a file repeats a name, the last value therefore wins.
bool CZoomFactors::Set(const CStringEx& module_name, int32_t zoom_factor) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.module_name == module_name; });
  if (found != entries_.end()) {
    found->zoom_factor = zoom_factor;
  } else {
    entries_.push_back({module_name, zoom_factor});
  }
  return true;
}

bool CZoomFactors::WriteXML(CXmlDocument& document) const {
  for (const Entry& entry : entries_) {
    // An element that cannot be added is skipped, and the others are still written.
    if (!document.AddChildElement("ZoomFactor", nullptr)) continue;
    document.EnterElement();
    document.SetAttribute("ZoomFactorModuleName", entry.module_name.c_str());
    document.SetAttribute("ZoomFactorZoomFactor", entry.zoom_factor);
    document.LeaveElement();
  }
  return true;
}

bool CZoomFactors::ReadXML(CXmlDocument& document) {
  while (document.FindChildElement("ZoomFactor")) {
    document.EnterElement();
    Set(document.GetAttribute("ZoomFactorModuleName"), document.GetAttributeInt("ZoomFactorZoomFactor"));
    document.LeaveElement();
  }
  return true;
}

bool COpenedModules::Add(int32_t type, const CStringEx& name) {
  // Type and name together identify a module, so the same name under two types gives two entries.
  // A repeated pair changes nothing and still returns true.
  const bool present = std::any_of(entries_.begin(), entries_.end(),
                                   [&](const Entry& entry) { return entry.type == type && entry.name == name; });
  if (!present) entries_.push_back({type, name});
  return true;
}

bool COpenedModules::WriteXML(CXmlDocument& document) const {
  // The active module goes into attributes of the current element, so the caller must have entered
  // the enclosing element first.
  document.SetAttribute("ActiveModuleType", ActiveModuleType);
  document.SetAttribute("ActiveModuleName", ActiveModuleName.c_str());
  for (const Entry& entry : entries_) {
    if (!document.AddChildElement("OpenedModule", nullptr)) continue;
    document.EnterElement();
    document.SetAttribute("Type", entry.type);
    document.SetAttribute("Name", entry.name.c_str());
    document.LeaveElement();
  }
  return true;
}

bool COpenedModules::ReadXML(CXmlDocument& document) {
  ActiveModuleType = document.GetAttributeInt("ActiveModuleType");
  ActiveModuleName = document.GetAttribute("ActiveModuleName");
  // Adds to the entries already held, in file order, because nothing is cleared here.
  while (document.FindChildElement("OpenedModule")) {
    document.EnterElement();
    Add(document.GetAttributeInt("Type"), document.GetAttribute("Name"));
    document.LeaveElement();
  }
  return true;
}

}  // namespace vexo
