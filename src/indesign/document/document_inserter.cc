/*
 * Turns one item of the panel's work papers into content of a layout document. InsertWorkPaperItem
 * looks the item up by element ID and hands it to the method for its kind. Templates and stones
 * pass through ProcessAndConvert, where a processor makes tag markup of them; columns and fields
 * build their markup directly from a marker and a column tag. Both routes end in
 * ConvertIntoDocument, which connects a markup reader to a CPlugInConvert and runs the two inside
 * one undo sequence. Rows are filled on copies, so the tag stone that serves as their pattern
 * keeps its placeholders.
 */
#include "indesign/document/document_inserter.h"

#include <strings.h>

#include <cstdio>
#include <memory>

#include "foundation/string_ex.h"
#include "indesign/document/convert/plug_in_convert.h"
#include "indesign/document/stone_action_executor.h"
#include "indesign/document/tagged_document.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/host_services.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/processors/work_paper_processor.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

constexpr int32_t kTagMarkupConverter = 3;
constexpr int32_t kConvertMode = 6;
constexpr int32_t kRowColumns = 10;
constexpr float kA4WidthMm = 210;
constexpr float kA4HeightMm = 297;

// The tests run from left to right, so a stone without worker or property data is turned down
// before its name is read. Case is ignored: "FIELDS" counts too.
bool IsFieldsStone(const CFormatWorkerWrapper& stone) {
  return stone.worker() != nullptr && stone.worker()->HasPropertyData() &&
         strcasecmp(stone.GetPropStoneName().c_str(), "Fields") == 0;
}

// Gives "$$COLUMN03" for 3 and "$$COLUMN10" for 10. The padding matters: an unpadded "$$COLUMN1"
// would also match the beginning of "$$COLUMN10" and spoil that field.
std::string ColumnToken(int32_t n) {
  char token[32];
  std::snprintf(token, sizeof token, "$$COLUMN%02ld", static_cast<long>(n));
  return token;
}

// What a column of a row source puts into the document: its picture, else
// the marker of its field, else its caption.
std::string ColumnValue(const CFormatWorkerWrapper& source, int32_t n, bool has_element) {
  std::string value = source.GetColumnPicture(n);
  if (!value.empty()) return value;
  return has_element ? source.GetColumnFieldMarker(n) : source.GetColumn(n);
}

// Fills a copy of the tag stone as one table row from the row source.
void FillRowStone(CFormatWorkerWrapper& row, const CFormatWorkerWrapper& source) {
  CFormatWorker* worker = row.worker();
  // The ten tokens are tried whatever number of columns the source has. A token above "$$COLUMN10"
  // in the tag stone is not replaced here.
  for (int32_t n = 1; n <= kRowColumns; ++n) {
    try {
      worker->ReplaceTextField(ColumnToken(n), ColumnValue(source, n, !source.GetColumnElementID(n).empty()));
    } catch (...) {
      // A column that cannot be filled leaves its field; the next is filled.
    }
  }
  // The element's markers go around the text after the columns are filled, so they enclose the
  // finished row and are not themselves searched for column tokens.
  if (!source.HasElementID()) return;
  try {
    worker->InsertText_Front(source.GetStartMarker());
    worker->InsertText_Tail(source.GetEndMarker());
  } catch (...) {
    // The row is inserted without its element.
  }
}

// The markup with its "$$Field" placeholders (any case) replaced by the value.
std::string WrapInTag(const std::string& tag, const std::string& value) {
  // Without markup the bare value is what gets inserted. With "Sum: $$FIELD net" and the value 42
  // the result is "Sum: 42 net".
  if (tag.empty()) return value;
  CStringEx wrapped(tag);
  wrapped.ReplaceNoCase("$$Field", value);
  return wrapped;
}

// The caret of the front document, when it has one in a story.
bool TextInsertionPoint(const host::CHostDocument& document, host::UID& story, int32_t& index) {
  const host::CSelection& selection = document.Selection();
  if (!document.text_focus || selection.kind != host::CSelection::Kind::kText) return false;
  // The selection names its story by UID, so the story is looked up before it is used. The two
  // output arguments are written only once every test has passed.
  if (document.Story(selection.story) == nullptr) return false;
  story = selection.story;
  // For a selected range the start counts: with 5 to 9 selected, the text goes in at 5.
  index = selection.start;
  return true;
}

}  // namespace

void ResetPanelTreeStartVariables() {
  if (CWorkPaperHolder* holder = GetPanelWorkPaperHolder()) holder->ResetTreeStartVariables();
}

bool CDocumentInserter::InsertWorkPaperItem(const std::string& element_id, bool with_columns) {
  CAllWorkPapers* papers = GetPanelWorkPapers();
  if (papers == nullptr) return false;
  CFormatWorkerWrapper_Stone* stone = nullptr;
  CFormatWorkerWrapper* wrapper = papers->FindByElementID(element_id, &stone);
  // The lookup can answer in two ways: an item that has the ID itself, or the stone row in which a
  // column has it. The item goes first; a kind that the switch does not name falls through to the
  // column test.
  if (wrapper != nullptr) {
    switch (wrapper->kind()) {
      case WrapperKind::kTemplate:
        return InsertTemplate(wrapper, with_columns);
      case WrapperKind::kStone:
        return InsertStone(wrapper, with_columns);
      case WrapperKind::kField:
        return InsertField(wrapper);
    }
  }
  if (stone != nullptr && stone->kind() == WrapperKind::kStone) return InsertStoneColumn(stone, element_id);
  return false;
}

bool CDocumentInserter::InsertTemplate(CFormatWorkerWrapper* wrapper, bool with_columns) {
  if (wrapper == nullptr || wrapper->kind() != WrapperKind::kTemplate) return false;
  // Has to come before ProcessAndConvert, which sets the tree-start values on the wrapper;
  // resetting afterwards would wipe them before they are used.
  ResetPanelTreeStartVariables();
  if (!with_columns) return ProcessAndConvert(*wrapper, "Template");
  CFormatWorkerWrapper_Stone* tag = wrapper->FindTagStone();
  if (tag == nullptr) return false;
  // The cast relies on the kind test at the top. The changes below are made to the copy, so the
  // template in the panel keeps its property stones and gains no rows.
  auto copy = std::make_unique<CFormatWorkerWrapper_Template>(static_cast<CFormatWorkerWrapper_Template&>(*wrapper));
  if (copy->worker() == nullptr) return false;
  copy->RemovePropStones();
  // Reads the original, because the copy has just lost its property stones and the "Fields" stones
  // need property data to be recognised. Three such stones give three rows, in their order in the
  // template.
  for (size_t i = 0; i < wrapper->GetStoneCount(); ++i) {
    const CFormatWorkerWrapper_Stone* source = wrapper->GetStone(i);
    if (!IsFieldsStone(*source)) continue;
    auto row = std::make_unique<CFormatWorkerWrapper_Stone>(*tag);
    if (row->worker() == nullptr) return false;
    FillRowStone(*row, *source);
    copy->AddStone(std::move(row));
  }
  return ProcessAndConvert(*copy, "Template");
}

bool CDocumentInserter::InsertStone(CFormatWorkerWrapper* stone, bool with_columns) {
  if (stone == nullptr || stone->kind() != WrapperKind::kStone) return false;
  ResetPanelTreeStartVariables();
  if (!with_columns) return ProcessAndConvert(*stone, "Stone");
  CFormatWorkerWrapper* parent = stone->parent();
  // The row pattern belongs to the template, so a stone under any other parent has none and is
  // refused before a document is touched.
  if (parent == nullptr || parent->kind() != WrapperKind::kTemplate) return false;
  CFormatWorkerWrapper_Stone* tag = parent->FindTagStone();
  if (tag == nullptr) return false;
  auto row = std::make_unique<CFormatWorkerWrapper_Stone>(*tag);
  if (row->worker() == nullptr) return false;
  FillRowStone(*row, *stone);
  return ProcessAndConvert(*row, "Stone");
}

bool CDocumentInserter::InsertStoneColumn(CFormatWorkerWrapper* stone, const std::string& element_id) {
  if (stone == nullptr) return false;
  // Zero is the first index tried and also what remains when no column has the ID.
  int32_t column = 0;
  const int32_t count = stone->GetColumnCount();
  // The upper bound is included: with a count of 3, the indexes 0, 1, 2 and 3 are compared.
  for (int32_t n = 0; n <= count; ++n) {
    if (stone->GetColumnElementID(n) == element_id) {
      column = n;
      break;
    }
  }
  const std::string value = ColumnValue(*stone, column, !element_id.empty());
  ConvertIntoDocument(WrapInTag(stone->GetColumnTag(column), value));
  return true;
}

bool CDocumentInserter::InsertField(CFormatWorkerWrapper* field) {
  if (field == nullptr || !field->HasElementID()) return false;
  const std::string id = field->GetElementID();
  std::string tag;
  if (const CFormatWorkerWrapper* parent = field->parent()) {
    const int32_t count = parent->GetFieldsColumnCount();
    // The search ends at the first tag that is not empty, so a matching column with an empty tag
    // does not stop it. If none is found, the marker is inserted bare.
    for (int32_t n = 1; n <= count && tag.empty(); ++n) {
      if (parent->GetFieldsColumnElementID(n) == id) tag = parent->GetFieldsColumnTag(n);
    }
  }
  ConvertIntoDocument(WrapInTag(tag, FieldMarkerFor(id)));
  return true;
}

bool CDocumentInserter::ProcessAndConvert(CFormatWorkerWrapper& wrapper, const char* element_type) {
  wrapper.SetTreeStartActiontyp(treeStartActionType);
  wrapper.SetTreeStartElementtyp(element_type);
  wrapper.SetTextFocusActive(textFocusActive);
  CWorkPaperProcessor processor;
  processor.SetFlags(true, true, true);
  if (wrapper.kind() == WrapperKind::kStone) {
    processor.SetStoneWrapper(&wrapper);
  } else {
    processor.SetTemplateWrapper(&wrapper);
  }
  std::string text;
  if (!processor.Process(text)) {
    std::string messages;
    for (const std::string& message : processor.messages()) messages += message + "\n";
    host::CAlert::WarningAlert(messages);
  }
  // The text, partial as it may be, is converted whatever the outcome.
  ConvertIntoDocument(text);
  // True means that the text was handed on for conversion, not that processing succeeded; failures
  // reach the user through the alert.
  return true;
}

void CDocumentInserter::ConvertIntoDocument(const std::string& text) {
  CWorkPaperHolder* holder = GetPanelWorkPaperHolder();
  host::CHostRoot* root = Shell().root;
  if (holder == nullptr || root == nullptr || holder->GetAddOnManager() == nullptr ||
      holder->GetAllWorkPapers() == nullptr) {
    return;
  }
  CAddOnManager& registry = *holder->GetAddOnManager();
  // The registry lends the converter, so past the null test it has to go back through
  // ReleaseConvertWorkerFrom.
  CConvertWorkerFrom* from = registry.CreateConvertWorkerFrom(kTagMarkupConverter);
  if (from == nullptr) return;
  from->SetProgress(nullptr);

  CPlugInConvert to;
  CStoneActionExecutor pictures(holder->GetAllWorkPapers());
  to.picture_resolver = &pictures;
  host::CDocumentList& documents = root->GetDocuments();
  if (!documents.All().empty()) {
    // Documents can be open without one being in front; the first in the list is taken then.
    host::CHostDocument* front = documents.Front() != nullptr ? documents.Front() : documents.All().front().get();
    to.SetDocument(front);
    host::UID story = host::kInvalidUID;
    int32_t index = 0;
    if (textFocusActive && TextInsertionPoint(*front, story, index)) to.BindToTextPosition(story, index);
  } else {
    to.CreateDocument(kA4WidthMm, kA4HeightMm, documents);
  }
  // Asked after both branches because CreateDocument supplies the document by itself. A new
  // document is thus made before the undo sequence begins.
  host::CHostDocument* document = to.GetDocument();
  {
    // Statuses of the elements written are recomputed once, at the end.
    CElementStatusBatch statuses;
    if (document != nullptr) document->BeginSequence("Insert work paper");
    from->Connect(&to);
    from->Convert(text, "", kConvertMode);
    // The converter has to let go of the worker before it returns to the registry, since the
    // worker is a local that ends with this function.
    from->Disconnect();
    registry.ReleaseConvertWorkerFrom(from);
    to.FinishDocument();
    if (document != nullptr) document->EndSequence();
  }
}

}  // namespace vexo
