#pragma once

#include "platform/host/host_services.h"

namespace vexo {

// Sets the dialog's document kinds to RTF only, after the host's own
// initialisation.
class CReportFilterDialogController : public host::CDialogController {
 public:
  using host::CDialogController::CDialogController;
  void InitializeDialogFields() override;
};

// The report-filter dialog's behaviour: it lists the panel controller's
// report descriptions and records the chosen row and document kinds in the
// panel controller; the status-report command reads them after it closed.
class CReportFilterDialogObserver : public host::CDialogObserver {
 public:
  using host::CDialogObserver::CDialogObserver;

  void AutoAttach() override;
  void AutoDetach() override;
  void Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol, void* data) override;

  void StoreSelectedRow();

 private:
  [[nodiscard]] host::CWidget* Widget(uint32_t id) const;
};

}  // namespace vexo
