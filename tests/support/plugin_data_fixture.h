/*
 * Gives a test a CPluginData inside a workspace, with the settings it reads pointed at a temporary
 * folder. The constructor sets the key file and the shell's paths first, then builds the workspace
 * and looks the data object up in it.
 */
#pragma once

#include <memory>

#include "indesign/ui/password_protection.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/implementation_registry.h"
#include "support/temp_folder.h"

namespace vexo::test {

// A workspace that carries one CPluginData, with the password key in a
// temporary folder and the plug-in folder set.
class PluginDataFixture {
 public:
  PluginDataFixture() {
    CPasswordProtection::SetKeyFile(folder / "keys/password.key");
    Shell().plug_in_folder = folder.path().string() + "/";
    Shell().ini_path = Shell().plug_in_folder + "VexoInDesignPlugIn.ini";
    workspace = MakeWorkspace();
    // The look-up uses the same interface ID under which MakeWorkspace registers CPluginData;
    // change both together.
    data = workspace->FindAs<CPluginData>(host::InterfaceID{0xE4301});
  }
  // The body runs before the members are destroyed, so the key file setting leaves the folder
  // while it still exists.
  ~PluginDataFixture() { CPasswordProtection::SetKeyFile(""); }

  // Static, so that a test can make further workspaces of the same kind beside the fixture's own.
  static std::unique_ptr<host::CWorkspace> MakeWorkspace() {
    auto made = std::make_unique<host::CWorkspace>(nullptr);
    made->AddImplementation(host::InterfaceID{0xE4301}, host::ImplementationID{0xE430A},
                            &host::ImplementationTraits<CPluginData>::Construct,
                            &host::ImplementationTraits<CPluginData>::Destroy,
                            &host::ImplementationTraits<CPluginData>::Size, &CPluginData::Persist);
    return made;
  }

  TempFolder folder;
  std::unique_ptr<host::CWorkspace> workspace;
  CPluginData* data = nullptr;
};

}  // namespace vexo::test
