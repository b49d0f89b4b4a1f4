/*
 * Lets the user pick a report and its document kinds, and leaves the choice in the panel
 * controller. The dialog controller presets the two boxes; the observer fills the list, resets the
 * earlier result when it attaches, stores the row on each selection change and the kinds on OK.
 * The row is stored even if the dialog is cancelled later, so report_filter_confirmed decides
 * whether the result counts.
 */
#include "indesign/ui/dialogs/report_filter_dialog.h"

#include "indesign/shell/registration.h"
#include "indesign/ui/panel_controller.h"
#include "platform/host/implementation_registry.h"

namespace vexo {
namespace {

constexpr uint32_t kReportList = 0xE4377;
constexpr uint32_t kPdfBox = 0xE435C;
constexpr uint32_t kRtfBox = 0xE435D;

// The values are single bits that are combined in report_output_type: both boxes ticked give 1 | 2
// = 3, none gives 0.
enum OutputKind : uint32_t { kPdf = 1, kRtf = 2 };

host::CWidget* FindIn(host::CWidget* dialog, uint32_t id) {
  return dialog == nullptr ? nullptr : dialog->FindWidget(host::WidgetID{id});
}

}  // namespace

void CReportFilterDialogController::InitializeDialogFields() {
  host::CDialogController::InitializeDialogFields();
  if (host::CWidget* pdf = FindIn(GetDialogWidget(), kPdfBox)) {
    // The presets are made without notification, so they do not reach an observer as if the user
    // had clicked.
    pdf->SetTriState(host::TriState::kUnselected, host::Notify::kNo);
  }
  if (host::CWidget* rtf = FindIn(GetDialogWidget(), kRtfBox)) {
    rtf->SetTriState(host::TriState::kSelected, host::Notify::kNo);
  }
}

host::CWidget* CReportFilterDialogObserver::Widget(uint32_t id) const { return FindIn(GetDialogWidget(), id); }

void CReportFilterDialogObserver::AutoAttach() {
  host::CDialogObserver::AutoAttach();
  AttachToWidget(host::WidgetID{kReportList}, host::ids::kListDataProtocol);
  AttachToWidget(host::WidgetID{kRtfBox}, host::ids::kTriStateProtocol);
  AttachToWidget(host::WidgetID{kPdfBox}, host::ids::kTriStateProtocol);
  CPanelController* controller = FindPanelController();
  if (host::CWidget* list = Widget(kReportList)) {
    // The descriptions come from the work paper: they are shown as they are.
    list->SetEntries(controller == nullptr ? std::vector<std::string>() : controller->report_filter_texts);
    // The list opens with no row selected, matching the index -1 set below.
    list->Select(-1, host::Notify::kNo);
  }
  if (controller == nullptr) return;
  // The result outlives the dialog, so what an earlier run left behind is reset here. The output
  // type has to start at 0 because OK just adds bits to it.
  controller->report_filter_confirmed = false;
  controller->report_filter_index = -1;
  controller->report_output_type = 0;
}

void CReportFilterDialogObserver::AutoDetach() {
  DetachFromWidget(host::WidgetID{kReportList}, host::ids::kListDataProtocol);
  DetachFromWidget(host::WidgetID{kRtfBox}, host::ids::kTriStateProtocol);
  DetachFromWidget(host::WidgetID{kPdfBox}, host::ids::kTriStateProtocol);
  host::CDialogObserver::AutoDetach();
}

void CReportFilterDialogObserver::Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol,
                                         void* data) {
  auto* widget = dynamic_cast<host::CWidget*>(subject->GetOwner());
  // An id of 0 stands for a subject that is not a widget and matches none of the ids tested below.
  const uint32_t id = widget == nullptr ? 0 : widget->GetID().value();
  if (change == host::ids::kSelectionChanged && id == kReportList) {
    StoreSelectedRow();
  } else if (change == host::ids::kTurnedOn && widget != nullptr && widget->GetID() == host::ids::kOkButton) {
    if (CPanelController* controller = FindPanelController()) {
      const host::CWidget* pdf = Widget(kPdfBox);
      const host::CWidget* rtf = Widget(kRtfBox);
      if (pdf != nullptr && pdf->IsSelected()) controller->report_output_type |= kPdf;
      if (rtf != nullptr && rtf->IsSelected()) controller->report_output_type |= kRtf;
      // OK without a selected row is recorded as well; the index is then still -1.
      controller->report_filter_confirmed = true;
    }
  }
  // The host's part closes the dialog on OK and Cancel.
  host::CDialogObserver::Update(change, subject, protocol, data);
}

void CReportFilterDialogObserver::StoreSelectedRow() {
  CPanelController* controller = FindPanelController();
  const host::CWidget* list = Widget(kReportList);
  if (controller == nullptr || list == nullptr) return;
  controller->report_filter_index = list->GetSelection();
}

VEXO_REGISTER_IMPLEMENTATION(CReportFilterDialogController, 0xE4323, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CReportFilterDialogObserver, 0xE4324, nullptr);

}  // namespace vexo
