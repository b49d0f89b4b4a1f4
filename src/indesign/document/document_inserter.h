#pragma once

#include <cstdint>
#include <string>

namespace vexo {

class CFormatWorkerWrapper;

// Places one item of the panel's work papers (a template, a stone, one
// column of a stone row or a field) into the front layout document: the item
// is processed into tag markup, and the markup is converted into the
// document's text, frames, tables, pictures and tagged elements. Made for
// one insertion.
class CDocumentInserter {
 public:
  CDocumentInserter(bool text_focus_active, int32_t tree_start_action_type)
      : textFocusActive(text_focus_active), treeStartActionType(tree_start_action_type) {}

  // The item with the element ID, of whatever kind; false when none.
  bool InsertWorkPaperItem(const std::string& element_id, bool with_columns);
  // With columns, the template's "Fields" stones become rows of its tag stone.
  bool InsertTemplate(CFormatWorkerWrapper* wrapper, bool with_columns);
  // With columns, the stone becomes one row of its template's tag stone.
  bool InsertStone(CFormatWorkerWrapper* stone, bool with_columns);
  // The column cell of a stone row that carries the element ID.
  bool InsertStoneColumn(CFormatWorkerWrapper* stone, const std::string& element_id);
  // The field's marker, wrapped in the tag of its column in the parent's
  // "Fields" stone when it has one; false for a field without element ID.
  bool InsertField(CFormatWorkerWrapper* field);
  // Into the front document, at the text insertion point when textFocusActive
  // is set and there is one; into a new A4 document when none is open. One
  // undo step.
  void ConvertIntoDocument(const std::string& text);

  bool textFocusActive;
  int32_t treeStartActionType;

 private:
  bool ProcessAndConvert(CFormatWorkerWrapper& wrapper, const char* element_type);
};

// Resets the tree-start variables of the panel's active template and all its
// children; nothing without the panel's work papers.
void ResetPanelTreeStartVariables();

}  // namespace vexo
