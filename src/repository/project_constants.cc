/*
 * Keeps named constants in a map and moves them to and from XML. Reading goes through Insert, so a
 * name that is already present keeps its first entry, and the map's order by name decides the
 * order of writing.
 */
#include "repository/project_constants.h"

#include "foundation/xml_document.h"

namespace vexo {

bool CProjectConstantEntry::ReadXML(CXmlDocument& document) {
  Name = document.GetAttribute("Name");
  expression.ReadXML(document);
  return true;
}

bool CProjectConstant::GetConstant(const CStringEx& name, CExpression& expression) const {
  const auto found = entries_.find(name);
  if (found == entries_.end()) return false;
  // The caller receives the value through Assign into its own expression, not a pointer into the
  // set.
  expression.Assign(&found->second->expression);
  return true;
}

bool CProjectConstant::CopyFrom(const CProjectConstant& other) {
  if (&other == this) return true;
  // Follows the self-check, since clearing first would empty the source when a set is copied onto
  // itself.
  Clear();
  for (const auto& [name, entry] : other.entries_) {
    auto copy = std::make_unique<CProjectConstantEntry>();
    copy->Name = entry->Name;
    copy->expression.Assign(&entry->expression);
    entries_.emplace(name, std::move(copy));
  }
  return true;
}

bool CProjectConstant::Insert(std::unique_ptr<CProjectConstantEntry> entry) {
  // The key is copied out before ownership of the entry passes to the map. An entry with a
  // duplicate name is destroyed.
  const CStringEx name = entry->Name;
  return entries_.emplace(name, std::move(entry)).second;
}

bool CProjectConstant::WriteXML(CXmlDocument& document) const {
  if (!document.AddChildElement(element_name_.c_str(), nullptr)) return true;
  document.EnterElement();
  for (const auto& [name, entry] : entries_) {
    if (!document.AddChildElement("ProjectConstant", nullptr)) continue;
    document.EnterElement();
    document.SetAttribute("Name", entry->Name.c_str());
    entry->expression.WriteXML(document);
    document.LeaveElement();
  }
  document.LeaveElement();
  return true;
}

bool CProjectConstant::ReadXML(CXmlDocument& document) {
  Clear();
  // A missing element is no error; the set just stays empty.
  if (!document.FindChildElement(element_name_.c_str())) return true;
  document.EnterElement();
  while (document.FindChildElement("ProjectConstant")) {
    document.EnterElement();
    auto entry = std::make_unique<CProjectConstantEntry>();
    entry->ReadXML(document);
    Insert(std::move(entry));
    document.LeaveElement();
  }
  document.LeaveElement();
  return true;
}

}  // namespace vexo
