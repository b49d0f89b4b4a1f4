/*
 * Copies database definitions and moves them to and from XML, one at a time or as a list. The list
 * owns its definitions: Add stores a copy, while GetAt and FindByName lend pointers that end with
 * Clear, CopyFrom or ReadXML.
 */
#include "model/database_definitions.h"

#include "model/xml_attributes.h"

namespace vexo {

bool CDBDefinition::CopyFrom(const CDBDefinition* other, bool& changed) {
  changed = false;
  if (other == nullptr) return false;
  // Compared before the assignment, after which both sides would be equal.
  changed = !(*this == *other);
  if (other != this) *this = *other;
  return true;
}

bool CDBDefinition::WriteXML(CXmlDocument& document) const {
  WriteDescribed(document, *this);
  return true;
}

bool CDBDefinition::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

CDBDefinition* CDBDefinitions::GetAt(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= definitions_.size()) return nullptr;
  return definitions_[static_cast<size_t>(index)].get();
}

// The match is exact and the first one wins, so a later definition of the same name is reached
// only through GetAt.
CDBDefinition* CDBDefinitions::FindByName(const CStringEx& name) const {
  for (const auto& definition : definitions_) {
    if (definition->Name == name) return definition.get();
  }
  return nullptr;
}

bool CDBDefinitions::Add(const CDBDefinition* definition) {
  if (definition == nullptr) return false;
  definitions_.push_back(std::make_unique<CDBDefinition>(*definition));
  return true;
}

bool CDBDefinitions::CopyFrom(const CDBDefinitions* other) {
  if (other == nullptr) return false;
  // Without this check Clear would empty the source as well.
  if (other == this) return true;
  Clear();
  bool all = true;
  // Add stands left of && so that it still runs after an earlier failure.
  for (const auto& definition : other->definitions_) all = Add(definition.get()) && all;
  return all;
}

bool CDBDefinitions::WriteXML(CXmlDocument& document) const {
  XmlWriteForm form(document);
  form.ListOfRecords(
      "DBDefinitions", "DBDefinition", definitions_, [] { return nullptr; }, [](auto) {});
  return true;
}

bool CDBDefinitions::ReadXML(CXmlDocument& document) {
  // Reading replaces the list, even when the document holds no definitions.
  Clear();
  XmlReadForm form(document);
  form.ListOfRecords(
      "DBDefinitions", "DBDefinition", definitions_, [] { return std::make_unique<CDBDefinition>(); },
      [&](std::unique_ptr<CDBDefinition> definition) { definitions_.push_back(std::move(definition)); });
  return true;
}

}  // namespace vexo
