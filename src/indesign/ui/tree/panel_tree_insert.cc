// Inserting the work-paper item of one panel tree node into the document.
#include "indesign/document/document_inserter.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/shell_state.h"
#include "indesign/ui/tree/panel_tree_node.h"
#include "platform/host/host_root.h"

namespace vexo {
namespace {

// What the tree start variables tell the templates: a user's insertion.
constexpr int32_t kTreeStartFromPanel = 1;

}  // namespace

void CPanelTreeNode::InsertIntoDocument(bool flag) const {
  (void)flag;
  if (host::CHostRoot* root = Shell().root) {
    if (auto* holder = root->GetWorkspace()->FindAs<CWorkPaperHolder>(ids::kWorkPaperHolderInterface)) {
      holder->ResetTreeStartVariables();
    }
  }
  CDocumentInserter inserter(PanelInsertEnabled(), kTreeStartFromPanel);
  switch (kind_) {
    case Kind::kTemplate:
      inserter.InsertTemplate(wrapper_, IsFlat());
      break;
    case Kind::kStone:
      inserter.InsertStone(wrapper_, IsFlat());
      break;
    case Kind::kField:
      if (!IsFlat()) inserter.InsertField(wrapper_);
      break;
    case Kind::kRoot:
    case Kind::kGeneric:
      break;
  }
}

void CPanelTreeNode::InsertIntoDocumentFromPanel(bool flag) const {
  CPanelController* controller = FindPanelController();
  if (controller == nullptr) return;
  controller->SetInserting(true);
  InsertIntoDocument(flag);
  controller->SetInserting(false);
  controller->RefreshChangedTreeNodes();
}

}  // namespace vexo
