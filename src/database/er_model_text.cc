/*
 * Parsing is put off until a node or the count is asked for; the vector then owns the nodes, while
 * the name map only points into them, so pointers handed out earlier die when new text arrives.
 */
#include "database/er_model_text.h"

#include "foundation/xml_document.h"

namespace vexo {

CERModelText::CERModelText(const CStringEx& name) : module_(name, ModuleType::kERModel) {}

CERModelText::~CERModelText() = default;

void CERModelText::SetXMLText(const CStringEx& text) {
  text_ = text;
  loaded_ = false;
  by_name_.clear();
  nodes_.clear();
}

CERNode* CERModelText::GetNode(int32_t index) {
  Load();
  if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return nullptr;
  return nodes_[static_cast<size_t>(index)].get();
}

CERNode* CERModelText::FindNode(const CStringEx& name) {
  Load();
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

int32_t CERModelText::GetNodeCount() {
  Load();
  return static_cast<int32_t>(nodes_.size());
}

void CERModelText::Load() {
  if (loaded_) return;
  // Set before parsing, so an empty text or one without the expected elements is tried once and
  // then stays at zero nodes.
  loaded_ = true;
  if (text_.empty()) return;
  CXmlDocument document;
  document.SetDocument(text_);
  if (!document.FindElement("Vexo-Layout-ER")) return;
  if (!document.FindChildElement("ER-Model") || !document.EnterElement()) return;
  if (!document.FindChildElement("Nodes") || !document.EnterElement()) return;
  while (document.FindChildElement("Node")) {
    document.EnterElement();
    auto node = std::make_unique<CERNode>(&module_);
    const bool read = node->ReadXML(document);
    document.LeaveElement();
    if (!read) continue;
    // With duplicate names the first node keeps the entry, while GetNode still reaches both. The
    // map is filled before the move, which leaves `node` null.
    by_name_.emplace(node->GetName(), node.get());
    nodes_.push_back(std::move(node));
  }
}

}  // namespace vexo
