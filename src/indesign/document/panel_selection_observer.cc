// The panel follows the document's selection: the insert button is on while
// the caret stands outside every tagged element.
#include "indesign/document/selection_suite.h"
#include "indesign/shell/registration.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/implementation_registry.h"
#include "platform/host/selection.h"

namespace vexo {
namespace {

class CPanelSelectionObserver : public host::CActiveSelectionObserver {
 public:
  using host::CActiveSelectionObserver::CActiveSelectionObserver;

 protected:
  void HandleSelectionChanged() override {
    CPanelController* controller = FindPanelController();
    host::CHostRoot* root = Shell().root;
    if (controller == nullptr || root == nullptr) return;
    controller->SetOptionWidgetState(false);
    controller->UpdateButtonStates();
    CElementSelectionSuite* suite = ActiveSelectionSuite();
    XMLReference element;
    if (suite != nullptr && !suite->GetTaggedElementAtSelection(&root->GetActiveSelection(), element)) {
      controller->SetOptionWidgetState(true);
      controller->UpdateButtonStates();
    }
  }

  bool HandleSelectionAttributeChanged(const host::SelectionAttributeMessage* message) override {
    if (message == nullptr) return false;
    return message->WasInterfaceChanged(host::InterfaceID{0x277}) ||
           message->WasInterfaceChanged(host::InterfaceID{0x2B2});
  }
};

}  // namespace

VEXO_REGISTER_IMPLEMENTATION(CPanelSelectionObserver, 0xE4320, nullptr);

}  // namespace vexo
