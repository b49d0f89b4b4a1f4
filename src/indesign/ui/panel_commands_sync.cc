// The panel's commands that move values between the front document's tagged
// elements and the panel's work papers.
#include <unordered_set>

#include "indesign/document/document_inserter.h"
#include "indesign/document/tagged_document.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "indesign/ui/tree/panel_tree_node.h"
#include "platform/host/host_root.h"
#include "platform/host/tree_view.h"
#include "platform/os/code_page.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

enum ElementStatus : int32_t {
  kChanged = 2,
  kTakenOver = 3,
  kUnplacedSame = 5,
  kUnplacedChanged = 6,
  kUnplacedTakenOver = 7,
};

constexpr const char* kElementIdAttribute = "ElementID";
constexpr int32_t kTreeStartFromPanel = 1;

// The synchronisation levels of the plug-in data, in the order the update
// goes through the element lists.
constexpr PluginText kTemplateLevel = PluginText::kSyncByTemplate;
constexpr PluginText kStoneLevel = PluginText::kSyncByStone;
constexpr PluginText kFieldLevel = PluginText::kSyncByField;

host::CHostDocument* FrontDocument() {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr : root->GetDocuments().Front();
}

// The command sequence that one undo takes back whole. The document's
// observers hear it as one bulk change: they evaluate the tagged elements
// once, at its end, not after each element.
class CommandSequence {
 public:
  CommandSequence(host::CHostDocument& document, const char* name) : document_(document) {
    document_.BeginBulkChange(name);
  }
  ~CommandSequence() { document_.EndBulkChange(); }
  CommandSequence(const CommandSequence&) = delete;
  CommandSequence& operator=(const CommandSequence&) = delete;

 private:
  host::CHostDocument& document_;
};

}  // namespace

void CPanelController::UpdateDocumentToPanel() {
  host::CHostDocument* document = FrontDocument();
  CWorkPaperHolder* holder = Holder();
  CAllWorkPapers* papers = holder == nullptr ? nullptr : holder->GetAllWorkPapers();
  if (!attached_ || document == nullptr || papers == nullptr) return;
  // The fields are read in place as the walk finds them, and only a changed
  // one's text is copied: only the document is read during the walk.
  std::u16string text;
  CTaggedDocument(document).VisitElementSpans("Field", [papers, &text](const CTaggedElementSpan& element) {
    const std::string& id = *element.elementID;
    intptr_t stored = 0;
    if (!papers->GetDataByElementID(id, stored)) stored = 0;
    int32_t units = 0;
    const uint32_t checksum = element.Checksum(units);
    // An emptied field is never taken over.
    if (units == 0 || static_cast<uint32_t>(stored) == checksum) return;
    text.clear();
    int32_t length = 0;
    uint32_t unused = 0;
    element.ReadText(text, length, unused);
    papers->SetValueByElementID(id, WideToMultiByte(text, CodePage::kUtf8));
    papers->SetStatusByElementID(id, element.storyFlag ? kTakenOver : kUnplacedTakenOver);
  });
  papers->UpdateStatus();
  RefreshChangedTreeNodes();
}

void CPanelController::InsertSelectedNodes() {
  host::CWidget* tree = Widget(0xE431A);
  auto* manager = tree == nullptr ? nullptr : tree->FindAs<host::CTreeViewMgr>(host::ids::kTreeViewManagerInterface);
  if (!attached_ || manager == nullptr) return;
  std::vector<host::NodeID> selected;
  for (const host::NodeID& node : manager->GetSelection()) selected.push_back(node);
  if (selected.empty()) {
    // The button stays enabled without a picked row; say why nothing happens.
    if (host::CHostRoot* root = Shell().root) {
      host::CAlert::InformationAlert(root->Translate("0xe4301kAlert_NoRowSelected_Key"));
    }
    return;
  }
  // Without a document there is no undo history: the insertion makes the
  // document.
  host::CHostDocument* document = FrontDocument();
  if (document != nullptr) document->BeginSequence("0xe4301kUndoRedo_InsertFields_Key");
  for (const host::NodeID& node : selected) {
    const CPanelTreeNode* panel_node = AsPanelTreeNode(node.get());
    if (panel_node == nullptr) break;
    panel_node->InsertIntoDocumentFromPanel(true);
  }
  if (document != nullptr) document->EndSequence();
}

void CPanelController::UpdatePanelToDocument() {
  host::CHostRoot* root = Shell().root;
  CPluginData* data = Data();
  CWorkPaperHolder* holder = Holder();
  CAllWorkPapers* papers = holder == nullptr ? nullptr : holder->GetAllWorkPapers();
  if (!attached_ || root == nullptr || data == nullptr || papers == nullptr) return;
  std::vector<CElementRecord> templates;
  std::vector<CElementRecord> stones;
  std::vector<CElementRecord> fields;
  papers->CollectElementIDs(templates, stones, fields);
  const bool all = root->GetPrompts().IsCtrlDown();
  std::unordered_set<std::string> update;
  auto take = [&](const std::vector<CElementRecord>& list, PluginText level) {
    if (data->GetIndexedInt(static_cast<int32_t>(level)) == 0) return;
    for (const CElementRecord& record : list) {
      if (all || record.Status == kChanged) update.insert(record.ElementID);
    }
  };
  take(templates, kTemplateLevel);
  take(stones, kStoneLevel);
  take(fields, kFieldLevel);
  if (update.empty()) return;
  host::CHostDocument* document = FrontDocument();
  if (document == nullptr) return;
  std::vector<XMLReference> elements;
  CTaggedDocument(document).CollectTaggedElements(elements);
  // The flat flag of the tree's arrangement: the rows of a flat work paper
  // go back as rows of its tag stone.
  bool with_columns = false;
  if (host::CWidget* tree = Widget(0xE431A)) {
    auto* adapter = tree->FindAs<host::CTreeViewHierarchyAdapter>(host::ids::kTreeAdapterInterface);
    host::NodeID tree_root = adapter == nullptr ? nullptr : adapter->GetRoot();
    const CPanelTreeNode* root_node = AsPanelTreeNode(tree_root.get());
    if (root_node != nullptr && root_node->GetChildCount() > 0) with_columns = root_node->PeekChild(0)->IsFlat();
  }
  CommandSequence sequence(*document, "0xe4301kUndoRedo_UpdateModifiedData_Key");
  // Statuses are recomputed and rows redrawn once, after the last element.
  CElementStatusBatch batch;
  for (const XMLReference& element : elements) {
    // Replacing a stone takes its child elements with it.
    const host::CElementData* data_of = element.Instantiate();
    if (data_of == nullptr) continue;
    const std::string id = document->ElementAttribute(element.uid, kElementIdAttribute);
    if (id.empty() || !update.contains(id) || !document->IsPlaced(data_of->story)) continue;
    const host::UID story = data_of->story;
    const int32_t start = data_of->start();
    // The element comes back when its new content cannot be placed.
    document->BeginSequence("0xe4301kUndoRedo_UpdateModifiedData_Key");
    if (!document->DeleteElement(element.uid)) {
      document->AbortSequence();
      continue;
    }
    document->Select({.kind = host::CSelection::Kind::kText, .story = story, .start = start, .end = start});
    CDocumentInserter inserter(true, kTreeStartFromPanel);
    if (inserter.InsertWorkPaperItem(id, with_columns)) {
      document->EndSequence();
    } else {
      document->AbortSequence();
    }
  }
}

void CPanelController::DeleteUnusedTaggedFields() {
  host::CHostRoot* root = Shell().root;
  CWorkPaperHolder* holder = Holder();
  CAllWorkPapers* papers = holder == nullptr ? nullptr : holder->GetAllWorkPapers();
  if (!attached_ || root == nullptr || papers == nullptr) return;
  std::vector<CElementRecord> lists[3];
  papers->CollectElementIDs(lists[0], lists[1], lists[2]);
  std::unordered_set<std::string> unused;
  for (const auto& list : lists) {
    for (const CElementRecord& record : list) {
      if (record.Status == kUnplacedSame || record.Status == kUnplacedChanged || record.Status == kUnplacedTakenOver) {
        unused.insert(record.ElementID);
      }
    }
  }
  if (unused.empty()) {
    host::CAlert::ModalAlert(root->Translate("0xe4301kUndoRedo_NoFieldsToSetUnused_Key"), {"OK"});
    return;
  }
  host::CHostDocument* document = FrontDocument();
  if (document == nullptr) return;
  std::vector<XMLReference> elements;
  CTaggedDocument(document).CollectTaggedElements(elements);
  CommandSequence sequence(*document, "0xe4301kUndoRedo_DeleteUnusedFields_Key");
  CElementStatusBatch batch;
  for (const XMLReference& element : elements) {
    // Deleting a stone takes its child elements with it.
    const host::CElementData* data = element.Instantiate();
    if (data == nullptr) continue;
    if (!unused.contains(document->ElementAttribute(element.uid, kElementIdAttribute))) continue;
    // A status is the highest of an ID's elements and their children: only
    // an element that itself lies in an unplaced story goes, never a placed
    // twin or a placed stone around one unplaced field.
    if (document->IsPlaced(data->story)) continue;
    ResetElementStatusInPanel(element);
    document->DeleteElement(element.uid);
  }
}

}  // namespace vexo
