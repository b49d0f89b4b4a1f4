// The plug-in object, its one export and the load-time steps.
#include <unistd.h>

#include <string>

#include "indesign/resources/plug_in_resources.h"
#include "indesign/shell/registration.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"

namespace vexo {
namespace {

class CVexoPlugIn : public host::CHostPlugIn {
 public:
  // Keeps the root even if the registry is missing, because menu actions and observers reach the
  // host through Shell().root. The cast yields null for a root of another type. Implementations
  // arrive in reverse order of their static initialisation.
  void Register(host::IHostUnknown* root) override {
    Shell().root = dynamic_cast<host::CHostRoot*>(root);
    host::InterfacePtr<host::CImplementationRegistry> registry(root, host::ids::kRegistryInterface);
    if (!registry) return;
    for (const RegistrationNode* node = FirstRegistrationNode(); node != nullptr; node = node->next) {
      registry->RegisterImplementation(this, node->id, node->construct, node->destroy, node->size, node->persist,
                                       node->reserved);
    }
  }
  [[nodiscard]] const host::PlugInResources& GetResources() const override { return PlugInResources(); }
};

std::string ExecutableFolder() {
  std::string path(4096, '\0');
  // readlink writes no terminating zero, so its return value sets the length. A failure gives an
  // empty folder, which PutFolderInFrontOfPath turns down.
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return {};
  path.resize(static_cast<size_t>(length));
  return FolderOf(path);
}

// A local static exists from its first use, whatever the order of static initialisation across
// files.
CVexoPlugIn& ThePlugIn() {
  static CVexoPlugIn plug_in;
  return plug_in;
}

// The host program's folder goes in front of PATH when the library loads.
const bool kPathExtended = [] {
  // Constructs the plug-in object at load time, before the host calls GetPlugIn.
  static_cast<void>(ThePlugIn());
  return PutFolderInFrontOfPath(ExecutableFolder());
}();

}  // namespace
}  // namespace vexo

// C linkage keeps the name unmangled, so the host can look it up as GetPlugIn.
extern "C" __attribute__((visibility("default"))) vexo::host::CHostPlugIn* GetPlugIn() { return &vexo::ThePlugIn(); }
