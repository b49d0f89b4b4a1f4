#pragma once

#include <string>
#include <vector>

#include "foundation/xml_document.h"

namespace vexo {

// The elements of a stored document that its reader never asked for: a
// newer program's additions, or a user's own. A model writes only what it
// knows, so a document written anew from the model would lose them; these
// are put back into it, each into the element that matches its old parent,
// after the sibling that stood before it.
//
//   CKeptElements kept;
//   kept.Watch(document);      // before the model reads the document
//   ... read the model ...
//   kept.Keep(document);       // after it
//   text = kept.PutBack(text); // on every text written from the model
class CKeptElements {
 public:
  // Notes from here on what the document's reader asks for.
  void Watch(CXmlDocument& document);
  // Takes the children of every element that the reader looked into whose
  // names it never asked for, and stops watching. What was kept before is
  // replaced.
  void Keep(CXmlDocument& document);
  // `text` with the kept elements put back; unchanged when nothing is kept,
  // when it cannot be parsed or is not UTF-8, and for each element whose old
  // parent it no longer holds (that parent was deleted with its content).
  [[nodiscard]] std::string PutBack(std::string text) const;

  void Clear() { kept_.clear(); }
  [[nodiscard]] bool empty() const { return kept_.empty(); }
  [[nodiscard]] size_t size() const { return kept_.size(); }

  // One element on the way from the top: its name, the value of its Name
  // attribute when it has one, and its place among the siblings that share
  // both; also its place among the siblings of its name, and their count.
  struct Step {
    std::string name;
    std::string name_attribute;
    bool has_name_attribute = false;
    int32_t ordinal = 0;
    int32_t tag_ordinal = 0;
    int32_t tag_count = 0;
  };

 private:
  struct Kept {
    std::vector<Step> parent;  // from the top-level element down
    bool after_sibling = false;
    Step sibling;        // the known sibling that stood before it
    std::string markup;  // the whole element, in UTF-8
  };

  XmlReadRecord record_;
  std::vector<Kept> kept_;
};

}  // namespace vexo
