// After the host pastes or replaces text, every tagged element of the
// document is evaluated again: the new text may lie in any of them.
#include "indesign/document/tagged_document.h"
#include "indesign/shell/registration.h"
#include "platform/host/host_services.h"
#include "platform/host/implementation_registry.h"

namespace vexo {
namespace {

class CTextPostProcess : public host::CTextCommandPostProcess {
 public:
  using host::CTextCommandPostProcess::CTextCommandPostProcess;
  void PostProcess(host::TextCommand command, host::CHostDocument& document, host::UID story, int32_t start,
                   int32_t end) override {
    (void)story;
    (void)start;
    (void)end;
    if (command == host::TextCommand::kPaste || command == host::TextCommand::kReplace) {
      CTaggedDocument(&document).WalkTaggedElements(true, true);
    }
  }
};

}  // namespace

VEXO_REGISTER_IMPLEMENTATION(CTextPostProcess, 0xE4325, nullptr);

}  // namespace vexo
