#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"

namespace vexo::test {

// The text of a design file as its writers make it: the UTF-8 declaration,
// then one line per element, each ended by CR LF.
inline std::string XmlLines(std::initializer_list<std::string_view> lines) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// A document of the text, with the cursor entered into the root element so
// that a reader finds its element as the root's first child `element`.
// Returns false when the text is not well-formed or has no such child.
inline bool OpenChild(CXmlDocument& document, const std::string& text, const char* element) {
  if (!document.SetDocument(text)) return false;
  if (!document.FindElement(nullptr) || !document.EnterElement()) return false;
  if (!document.FindElement(element)) return false;
  return true;
}

// An empty document whose root element is current, ready for a writer.
inline void StartDocument(CXmlDocument& document, std::string_view root) {
  const std::string name(root);
  document.SetDocument(XmlLines({"<" + name + "></" + name + ">"}));
  document.FindElement(name.c_str());
}

}  // namespace vexo::test
