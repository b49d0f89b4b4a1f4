/*
 * Moves the cursor of an XML document through the levels that the item files share. The functions
 * build on each other: StartItemDocument or EnterModelElement first, then EnterMainProperty, and
 * LeaveMainProperty only after that one succeeded.
 */
#include "repository/item_text.h"

namespace vexo {

void StartItemDocument(CXmlDocument& document, const ItemShape& shape) {
  const std::string root(shape.root);
  document.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<" + root + "></" + root + ">\r\n");
  // The cursor must be on the root, so that the model element is added inside it.
  document.FindElement(shape.root);
  document.AddChildElement(shape.model, nullptr);
  document.EnterElement();
}

bool EnterModelElement(CXmlDocument& document, const std::string& text, const ItemShape& shape, bool* malformed,
                       CKeptElements* kept) {
  const bool parsed = document.SetDocument(text);
  // Well-formed text with another root returns false below but is not malformed.
  if (malformed != nullptr) *malformed = !parsed && !text.empty();
  if (!parsed) return false;
  if (kept != nullptr) kept->Watch(document);
  if (!document.FindElement(shape.root) || !document.FindChildElement(shape.model)) return false;
  return document.EnterElement();
}

bool EnterMainProperty(CXmlDocument& document) {
  if (!document.FindChildElement("Properties")) return false;
  document.EnterElement();
  if (!document.FindChildElement("MainProperty")) {
    // Undoes the one step already taken, so the caller can go on to "Nodes".
    document.LeaveElement();
    return false;
  }
  document.EnterElement();
  return true;
}

void LeaveMainProperty(CXmlDocument& document) {
  document.LeaveElement();
  document.LeaveElement();
}

}  // namespace vexo
