#pragma once

#include <string>

#include "foundation/xml_document.h"
#include "foundation/xml_kept_elements.h"

namespace vexo {

// The shape shared by the main files of ER models, IFS, stones and
// templates: root > model element > "Properties" > "MainProperty", and for
// ER models and IFS "Nodes" > "Node" beside "Properties".
struct ItemShape {
  const char* root;
  const char* model;
};

// An empty main file of the shape, ready for the writers: the model element
// is entered.
void StartItemDocument(CXmlDocument& document, const ItemShape& shape);

// Parses the text and enters its model element; false when the text is not
// well-formed or lacks the root or model element. `malformed` tells whether
// a non-empty text failed to parse: such a file is kept as it was read
// rather than rewritten from an empty model. `kept`, when given, watches
// the reading from the parse on (see CKeptElements).
bool EnterModelElement(CXmlDocument& document, const std::string& text, const ItemShape& shape,
                       bool* malformed = nullptr, CKeptElements* kept = nullptr);

// With the model element entered: finds and enters "Properties" >
// "MainProperty"; false when either is missing (the cursor then stays in the
// model element).
bool EnterMainProperty(CXmlDocument& document);
// Leaves "MainProperty" and "Properties" again.
void LeaveMainProperty(CXmlDocument& document);

}  // namespace vexo
