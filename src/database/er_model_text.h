#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/string_ex.h"
#include "model/er/er_node.h"
#include "model/module_object.h"

namespace vexo {

// An ER model that a database receives as XML text ("Vexo-Layout-ER" >
// "ER-Model" > "Nodes" > "Node"); its nodes are read from the text on first
// use, in model order.
class CERModelText {
 public:
  explicit CERModelText(const CStringEx& name);
  CERModelText(const CERModelText&) = delete;
  CERModelText& operator=(const CERModelText&) = delete;
  ~CERModelText();

  // Replaces the text and drops the nodes read so far.
  void SetXMLText(const CStringEx& text);
  [[nodiscard]] const CStringEx& GetXMLText() const { return text_; }

  // The i-th node, or null past the end.
  [[nodiscard]] CERNode* GetNode(int32_t index);
  // The node of exactly that name, or null.
  [[nodiscard]] CERNode* FindNode(const CStringEx& name);
  [[nodiscard]] int32_t GetNodeCount();

 private:
  void Load();

  CModuleObject module_;
  CStringEx text_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<CERNode>> nodes_;
  std::unordered_map<std::string, CERNode*> by_name_;
};

}  // namespace vexo
