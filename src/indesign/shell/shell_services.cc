// The small implementations through which the host reaches the plug-in
// outside the panel's widgets: start-up, menu actions, the add-in observer,
// the panel's view and dialog controller, and the workspace's data.
#include <dlfcn.h>
#include <magick/api.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/regional_settings.h"
#include "indesign/document/tagged_document.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/shell/registration.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/host_stream.h"

namespace vexo {
namespace {

// Given to the image library as the client's name; it is not used to find the module, whose path
// comes from the loader.
constexpr const char* kPlugInFileName = "VexoInDesignPlugIn.pln";
constexpr const char* kIniFileName = "VexoInDesignPlugIn.ini";

// The file of this module, from the loader.
std::string ModulePath() {
  // The address of a function in this library makes dladdr report this library and not the host
  // program. The result is empty if the loader knows no file, and the loader's own spelling if
  // realpath fails.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  char* resolved = ::realpath(info.dli_fname, nullptr);
  if (resolved == nullptr) return info.dli_fname;
  std::string path = resolved;
  // realpath allocated this buffer with malloc, so it has to go back through free.
  std::free(resolved);
  return path;
}

void InitImageLibrary(const std::string& module_path, const char* client_name) {
  // Static, so that the pointer given to SetClientFilename stays valid after this function
  // returns.
  static std::string client;
  client = client_name;
  const std::string folder = FolderOf(module_path);
  // This library's logging must stand before it takes the client's name.
  InitializeMagick(folder.c_str());
  SetClientFilename(client.c_str());
  PutFolderInFrontOfPath(folder);
}

void ExitImageLibrary() { DestroyMagick(); }

// Returns null before Register has stored the root, or when the root has no such interface; both
// callers test for that.
host::CObserver* FindAddInObserver() {
  host::CHostRoot* root = Shell().root;
  return root == nullptr ? nullptr : root->FindAs<host::CObserver>(ids::kAddInObserverInterface);
}

class CStartupService : public host::CStartupShutdownService {
 public:
  using host::CStartupShutdownService::CStartupShutdownService;

  // The order matters: the ini path is built from the folder, and the observer attaches last, when
  // the image library and the regional settings exist. The folder ends in its separator, so
  // "/opt/app/" gives "/opt/app/VexoInDesignPlugIn.ini".
  void PluginStartup() override {
    const std::string module = ModulePath();
    Shell().plug_in_folder = FolderOf(module);
    Shell().ini_path = Shell().plug_in_folder + kIniFileName;
    InitImageLibrary(module, kPlugInFileName);
    CreateRegionalSettings();
    if (host::CObserver* observer = FindAddInObserver()) observer->AutoAttach();
  }

  void PluginShutdown() override {
    DestroyRegionalSettings();
    ExitImageLibrary();
    if (host::CObserver* observer = FindAddInObserver()) observer->AutoDetach();
  }
};

// Follows the host's document list: a change of the front document brings
// the panel up to date.
class CAddInObserver : public host::CObserver {
 public:
  // The protocol under which the observer attaches; Update checks it again together with the
  // message.
  static constexpr host::ProtocolID kDocumentListProtocol{0xE01};
  static constexpr host::MessageID kFrontDocumentChanged{0xE0A};

  using host::CObserver::CObserver;
  void AutoAttach() override {
    if (Shell().root == nullptr) return;
    host::CSubject& subject = Shell().root->GetDocumentList();
    // The test makes repeated calls harmless: the observer is attached at most once, and a single
    // AutoDetach undoes it.
    if (!subject.IsAttached(this, kDocumentListProtocol)) subject.AttachObserver(this, kDocumentListProtocol);
  }
  void AutoDetach() override {
    if (Shell().root == nullptr) return;
    host::CSubject& subject = Shell().root->GetDocumentList();
    if (subject.IsAttached(this, kDocumentListProtocol)) subject.DetachObserver(this, kDocumentListProtocol);
  }
  // Reacts to one message of one protocol and leaves all others alone. When the last document has
  // closed there is no front document, and nothing is walked.
  void Update(host::MessageID change, host::CSubject* subject, host::ProtocolID protocol, void* data) override {
    (void)subject;
    (void)data;
    if (protocol != kDocumentListProtocol || change != kFrontDocumentChanged || Shell().root == nullptr) return;
    if (host::CHostDocument* front = Shell().root->GetDocuments().Front()) {
      CTaggedDocument(front).WalkTaggedElements(true, true);
    }
  }
};

// The panel's size stays within 310 x 290 and 800 x 600.
class CPanelView : public host::CPanelView {
 public:
  using host::CPanelView::CPanelView;
  // Keeps the top left corner and moves just the right and bottom edges. A wish of 200 x 700 at
  // (10, 20) becomes 310 x 600, with right = 320 and bottom = 620.
  host::Frame ConstrainFrame(const host::Frame& wanted) override {
    host::Frame frame = wanted;
    frame.right = frame.left + std::clamp(wanted.Width(), 310, 800);
    frame.bottom = frame.top + std::clamp(wanted.Height(), 290, 600);
    return frame;
  }
};

// Adds nothing to the host's controller, but gives the plug-in a class to register under 0xE4302,
// which the panel's class row asks for.
class CPanelDialogController : public host::CDialogController {
 public:
  using host::CDialogController::CDialogController;
};

// Collected per action and turned into two flags at the end of the loop: kEnabledChecked sets both
// enabled and checked, kEnabled just the first.
enum class ActionStateCode : int32_t { kDisabled = 0, kEnabled = 1, kEnabledChecked = 3 };

class CMenuActionComponent : public host::CActionComponent {
 public:
  using host::CActionComponent::CActionComponent;

  // The order of the tests sets what an action needs. About and refresh run without a panel
  // controller, settings and the three toggles need a controller, and everything below the
  // IsAttached test also needs it to be attached. Moving a branch across one of these points
  // changes when it may run. An unknown action does nothing.
  void DoAction(host::ActionID action) override {
    if (action == ids::kAboutAction || action == ids::kAboutMenuAction) {
      ShowAboutBox();
      return;
    }
    if (action == ids::kRefreshPanelAction) {
      RefreshPanelFromDocument();
      return;
    }
    CPanelController* controller = FindPanelController();
    if (controller == nullptr) return;
    if (action == ids::kSettingsAction) {
      controller->OpenSettingsDialog();
    } else if (action == ids::kShowHideFramesAction) {
      controller->ToggleTaggedFrames();
    } else if (action == ids::kShowHideMarkersAction) {
      controller->ToggleTagMarkers();
    } else if (action == ids::kShowPanelWithDocumentAction) {
      controller->ToggleDocumentData();
    } else if (!controller->IsAttached()) {
      // A gate rather than an action: the commands that follow are dropped silently while the
      // controller is not attached.
      return;
    } else if (action == ids::kWriteReportAction) {
      controller->WriteStatusReport();
    } else if (action == ids::kDeleteUnusedAction) {
      controller->DeleteUnusedTaggedFields();
    } else if (action == ids::kUpdateDocumentToPanelAction) {
      controller->UpdateDocumentToPanel();
    } else if (action == ids::kUpdatePanelToDatabaseAction) {
      // Runs like the panel's button.
      controller->UpdatePanelToDatabase();
    } else if (action == ids::kUpdatePanelToDocumentAction) {
      controller->UpdatePanelToDocument();
    } else if (action == ids::kExecAction) {
      controller->ExecuteSelectedProject();
    }
  }

  // Gathers the state of panel and document once, then applies it to every action the host asks
  // about. The results are written back into the given list.
  void UpdateActionStates(std::vector<host::ActionState>& states) override {
    host::CHostRoot* root = Shell().root;
    CPanelController* controller = FindPanelController();
    const bool panel = controller != nullptr;
    // The && keeps the document from being searched when there is no panel, since the answer would
    // be false anyway.
    const bool tagged = panel && FrontDocumentHasTaggedElements();
    const bool report = panel && HasWriteReportAction();
    const bool update = panel && HasUpdateDataAction();
    const host::CHostDocument* front = root == nullptr ? nullptr : root->GetDocuments().Front();
    // False only while the front document's structure view has the focus.
    const bool text_focus = front == nullptr || front->text_focus;
    for (host::ActionState& state : states) {
      // The starting value for an action that the switch does not name: it follows the presence of
      // the panel.
      ActionStateCode code = panel ? ActionStateCode::kEnabled : ActionStateCode::kDisabled;
      const uint32_t id = state.action.value();
      switch (id) {
        // These five stay enabled even without a panel. For settings and exec, DoAction then finds
        // no controller and returns without doing anything.
        case 0xE4301:
        case 0xE4304:
        case 0xE430C:
        case 0xE430D:
        case 0xE430E:
          code = ActionStateCode::kEnabled;
          break;
        // Writing a report needs a panel, tagged elements in the front document and an available
        // report action; one missing condition disables it.
        case 0xE4305:
          code = tagged && report ? ActionStateCode::kEnabled : ActionStateCode::kDisabled;
          break;
        case 0xE4306:
        case 0xE4309:
          code = tagged ? ActionStateCode::kEnabled : ActionStateCode::kDisabled;
          break;
        case 0xE430A:
          code = tagged && update ? ActionStateCode::kEnabled : ActionStateCode::kDisabled;
          break;
        // With tagged elements present, this entry still goes grey while the structure view has
        // the focus.
        case 0xE430B:
          code = tagged && text_focus ? ActionStateCode::kEnabled : ActionStateCode::kDisabled;
          break;
        // Both show/hide toggles read the host root, not the controller, and are never disabled
        // here. Without a root they appear unchecked.
        case 0xE4307:
          code = root != nullptr && root->show_tagged_frames ? ActionStateCode::kEnabledChecked
                                                             : ActionStateCode::kEnabled;
          break;
        case 0xE4308:
          code =
              root != nullptr && root->show_tag_markers ? ActionStateCode::kEnabledChecked : ActionStateCode::kEnabled;
          break;
        case 0xE430F:
          // The panel test comes first, because controller is null without a panel and must not be
          // used.
          code = !panel                                 ? ActionStateCode::kDisabled
                 : controller->IsDocumentDataOptionOn() ? ActionStateCode::kEnabledChecked
                                                        : ActionStateCode::kEnabled;
          break;
        default:
          break;
      }
      // Both flags are written for every action, so nothing from an earlier query stays behind.
      state.enabled = code != ActionStateCode::kDisabled;
      state.checked = code == ActionStateCode::kEnabledChecked;
    }
  }

 private:
  // Needs just the host root, which is why the about entries work with no panel open. Without a
  // root, no box appears.
  static void ShowAboutBox() {
    if (host::CHostRoot* root = Shell().root) {
      root->GetPrompts().Alert(root->Translate("0xe4301kVexoAboutBoxStringKey"), {"OK"});
    }
  }
};

// Reads and writes nothing. It gives CPanelView and CWorkPaperHolder a persist function where the
// stateless services register nullptr, and it leaves the stream where it was.
void PersistNothing(host::CHostInterface* implementation, host::CHostStream* stream, host::ImplementationID id) {
  (void)implementation;
  (void)stream;
  (void)id;
}

}  // namespace

// The numbers are the link to the class table: startup is 0xE430B both here and in kStartup. A
// mismatch compiles but leaves the class without its code.
VEXO_REGISTER_IMPLEMENTATION(CStartupService, 0xE430B, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CAddInObserver, 0xE431F, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CPanelView, 0xE4315, &PersistNothing);
VEXO_REGISTER_IMPLEMENTATION(CPanelDialogController, 0xE4302, nullptr);
VEXO_REGISTER_IMPLEMENTATION(CMenuActionComponent, 0xE4309, nullptr);
// The one implementation here with a persist function of its own class.
VEXO_REGISTER_IMPLEMENTATION(CPluginData, 0xE430A, &CPluginData::Persist);
VEXO_REGISTER_IMPLEMENTATION(CWorkPaperHolder, 0xE430C, &PersistNothing);

}  // namespace vexo
