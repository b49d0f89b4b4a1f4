/*
 * Reads what an action stone says about its run and carries the run out through the facade of an
 * execution host. The settings are read once; the run object then offers upload, remote or local
 * execution, and download as separate steps, whose order is up to the caller. It keeps only a
 * reference to the settings, so they must outlive it. Local runs first look for the project file
 * near the project selected in the panel, while remote runs send the project name as stored.
 */
#include "indesign/document/action_stone_run.h"

#include "foundation/string_ex_w.h"
#include "foundation/typed_value.h"
#include "indesign/document/exec_error_text.h"
#include "indesign/resources/plug_in_ids.h"
#include "indesign/ui/panel_controller.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/os/file_system.h"
#include "platform/os/native_path.h"
#include "workpaper/worker/prop_format_worker.h"

namespace vexo {
namespace {

std::u16string Wide(const std::string& text) { return CStringExW(std::string_view(text)); }

// When the property is missing, the output keeps what it held, which is how the defaults of the
// settings survive.
bool ReadText(CPropertyData& stone, const char* name, std::string& out) {
  CTypedValue value;
  if (!stone.GetPropertyValue(name, value)) return false;
  out = value.GetText();
  return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder part of a stored path, with its last separator; empty for a
// bare name.
std::string FolderPartOf(const std::string& path) {
  size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  return path.substr(0, at);
}

}  // namespace

// The home folder must end with a separator, since names are appended to it directly. With the
// home "D:\copy\", the stored "C:\jobs\a.x" becomes "D:\copy\a.x" if that file exists and stays as
// it is if not. A relative name is joined without a look at the disk.
std::string ResolveActionProject(const std::string& stored, const std::string& home_folder) {
  if (stored.empty() || home_folder.empty()) return stored;
  const std::string folder = FolderPartOf(stored);
  const std::string name = stored.substr(folder.size());
  // A stored path that ends in a separator names no file, so there is nothing to look for
  // elsewhere.
  if (name.empty()) return stored;
  const bool absolute = IsSeparator(stored[0]) || (stored.size() >= 2 && stored[1] == ':');
  if (!absolute) return home_folder + stored;
  if (NativePath(folder) == NativePath(home_folder)) return stored;
  const std::string at_home = home_folder + name;
  return PathExists(at_home) ? at_home : stored;
}

std::string PanelProjectFolder() {
  const CPanelController* panel = FindPanelController();
  return panel == nullptr ? std::string() : FolderPartOf(panel->GetSelectedLocalProjectFile());
}

std::string ActionProjectHome() {
  const std::string panel = PanelProjectFolder();
  return panel.empty() ? Shell().plug_in_folder : panel;
}

CActionStoneSettings ReadActionStoneSettings(CPropertyData& stone) {
  CActionStoneSettings settings;
  ReadText(stone, "Server", settings.server);
  CTypedValue value;
  if (stone.GetPropertyValue("Port", value)) settings.port = value.GetLong();
  ReadText(stone, "User", settings.user);
  ReadText(stone, "Password", settings.password);
  ReadText(stone, "Project", settings.project);
  ReadText(stone, "IFS", settings.ifs);
  ReadText(stone, "Parameter", settings.parameter);
  if (stone.GetPropertyValue("CreateLogFile", value)) settings.create_log = value.GetBool();
  if (stone.GetPropertyValue("DynamicExecution", value)) settings.dynamic = value.GetBool();
  // Both names of a transfer are read before either is asked for.
  const bool has_upload_remote = ReadText(stone, "UploadRemoteFile", settings.upload_remote);
  const bool has_upload_local = ReadText(stone, "UploadLocalFile", settings.upload_local);
  // The test is for the presence of both properties, not for their text.
  settings.upload = has_upload_remote && has_upload_local;
  const bool has_download_remote = ReadText(stone, "DownloadRemoteFile", settings.download_remote);
  const bool has_download_local = ReadText(stone, "DownloadLocalFile", settings.download_local);
  settings.download = has_download_remote && has_download_local;
  return settings;
}

bool ReadWorkspaceFolder(std::string& folder) {
  host::CHostRoot* root = Shell().root;
  const auto* data = root == nullptr ? nullptr : root->GetWorkspace()->FindAs<CPluginData>(ids::kPluginDataInterface);
  if (data == nullptr) return false;
  folder = data->GetText(PluginText::kWorkspaceFolder);
  return true;
}

std::string StoneRunLogPath(const std::string& workspace, const std::string& log_name) {
  return workspace + (workspace.empty() ? "" : "\\") + log_name + ".Exec.log";
}

// The result is always false, so that a failing step can show the error and return in one
// statement.
bool CActionStoneRun::ShowRemoteFailure() {
  ExecErrorText(host.facade.GetRemoteError());
  return false;
}

bool CActionStoneRun::Upload() {
  if (!settings_.upload) return true;
  if (host.facade.UploadFile(Wide(settings_.server), settings_.port, Wide(settings_.user), Wide(settings_.password),
                             Wide(settings_.upload_local), Wide(settings_.upload_remote))) {
    return true;
  }
  return ShowRemoteFailure();
}

ActionRunOutcome CActionStoneRun::OutcomeOf(bool ran, int32_t error, const std::string& reason) {
  if (ran) return ActionRunOutcome::kSucceeded;
  // Cancelling is asked about before the error is shown; in the other order a user who stopped the
  // run would still get a message.
  if (host.cancelled) return ActionRunOutcome::kCancelled;
  ExecErrorText(error, reason);
  return ActionRunOutcome::kFailed;
}

// Whether a log is made is decided by the argument; the create_log of the settings is not
// consulted here.
ActionRunOutcome CActionStoneRun::ExecuteRemote(const std::string& prop_stones, const std::string& db_stones,
                                                const std::string& parameters, bool create_log) {
  host.Reset();
  // The facade is a part of the host it calls back, and the pointer is set before each run so that
  // it names this object's own host.
  host.facade.callback = &host;
  const bool ran = host.facade.ExecuteRemote(
      Wide(settings_.server), settings_.port, Wide(settings_.user), Wide(settings_.password), Wide(settings_.project),
      Wide(settings_.ifs), Wide(prop_stones), Wide(db_stones), Wide(parameters), settings_.dynamic, create_log);
  // The progress ends whether or not the run succeeded, and before OutcomeOf, which may show a
  // message.
  host.EndProgress();
  return OutcomeOf(ran, host.facade.GetRemoteError());
}

ActionRunOutcome CActionStoneRun::ExecuteLocal(const std::string& prop_stones, const std::string& db_stones,
                                               const std::string& parameters, const std::string& log_path) {
  host.Reset();
  host.facade.callback = &host;
  // The project is looked up at the moment of the run, so the selection in the panel at that time
  // counts. Unlike a remote run, a local one also hands on a reason text for its error.
  const std::string project = ResolveActionProject(settings_.project, ActionProjectHome());
  const bool ran = host.facade.ExecuteLocal(Wide(project), Wide(settings_.ifs), Wide(prop_stones), Wide(db_stones),
                                            Wide(parameters), settings_.dynamic, Wide(log_path));
  host.EndProgress();
  return OutcomeOf(ran, host.facade.GetLocalResult(), CStringEx(host.facade.GetLocalErrorReason()));
}

bool CActionStoneRun::Download() {
  if (!settings_.download) return true;
  if (host.facade.DownloadFile(Wide(settings_.server), settings_.port, Wide(settings_.user), Wide(settings_.password),
                               Wide(settings_.download_local), Wide(settings_.download_remote))) {
    return true;
  }
  return ShowRemoteFailure();
}

}  // namespace vexo
