// The panel's commands that move values between the front document's tagged
// elements and the panel's work papers.
#include <unordered_set>

#include "indesign/document/tagged_document.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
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

host::CHostDocument* FrontDocument() {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr : root->GetDocuments().Front();
}

// The command sequence that one undo takes back whole.
class CommandSequence {
 public:
  CommandSequence(host::CHostDocument& document, const char* name) : document_(document) {
    document_.BeginSequence(name);
  }
  ~CommandSequence() { document_.EndSequence(); }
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
  std::vector<CTaggedElementInfo> elements;
  CTaggedDocument(document).VisitElements(elements);
  for (const CTaggedElementInfo& element : elements) {
    if (element.type != "Field") continue;
    intptr_t stored = 0;
    if (!papers->GetDataByElementID(element.elementID, stored)) stored = 0;
    // An emptied field is never taken over.
    if (element.text.empty() || static_cast<uint32_t>(stored) == element.checksum) continue;
    papers->SetValueByElementID(element.elementID, WideToMultiByte(element.text, CodePage::kUtf8));
    papers->SetStatusByElementID(element.elementID, element.storyFlag ? kTakenOver : kUnplacedTakenOver);
  }
  papers->UpdateStatus();
  RefreshChangedTreeNodes();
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
