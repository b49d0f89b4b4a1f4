/*
 * Builds, compares and stores one SQL command, with a single Describe listing the fields for XML.
 */
#include "model/ifs/sql_command.h"

#include "model/xml_attributes.h"

namespace vexo {

CSQLCommand::CSQLCommand(CModuleObject* module, CSQLCommandVariations* owner)
    : CTypedObject(ObjectType::kSQLCommand), CIFSItem(IFSItemKind::kSQLCommand, module), owner_(owner) {}

CSQLCommand::~CSQLCommand() = default;

// Owners are compared by address, so a copy kept without an owner never equals a command in a
// list, even with identical texts.
bool CSQLCommand::IsEqual(const CSQLCommand* other) const {
  return other != nullptr && owner_ == other->owner_ && name_ == other->name_ &&
         description_short_ == other->description_short_ && description_long_ == other->description_long_ &&
         sql_command_ == other->sql_command_;
}

bool CSQLCommand::WriteXML(CXmlDocument& document) const {
  WriteDescribed(document, *this);
  return true;
}

bool CSQLCommand::ReadXML(CXmlDocument& document) {
  ReadDescribed(document, *this);
  return true;
}

}  // namespace vexo
