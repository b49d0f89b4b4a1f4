#pragma once

#include <cstdint>
#include <string>

#include "indesign/document/execution_host.h"

namespace vexo {

class CPropertyData;

// What an action stone's property set says about its run. A missing text
// property reads as empty and a missing flag as false, but a missing
// "DynamicExecution" as true.
struct CActionStoneSettings {
  std::string server;
  int32_t port = 0;  // the decimal number at the start of "Port"
  std::string user;
  std::string password;
  std::string project;
  std::string ifs;
  std::string parameter;
  bool create_log = false;
  bool dynamic = true;
  // Each transfer happens only when the stone names both of its files.
  bool upload = false;
  std::string upload_remote;
  std::string upload_local;
  bool download = false;
  std::string download_remote;
  std::string download_local;
};

[[nodiscard]] CActionStoneSettings ReadActionStoneSettings(CPropertyData& stone);

// The workspace folder of the plug-in data; false without the host's
// workspace or the data.
[[nodiscard]] bool ReadWorkspaceFolder(std::string& folder);

// The project file of a local action stone, found from the folder of the
// project whose work paper holds the stone (empty when unknown): a relative
// name lies in that folder, and an absolute one in another folder is taken
// from that folder when a file of its name lies there, so that a copy of a
// plug-in folder sends its edits to its own project. Otherwise as stored.
[[nodiscard]] std::string ResolveActionProject(const std::string& stored, const std::string& home_folder);

// The folder of the panel's selected local project, ending with a separator;
// empty without the panel or such a project.
[[nodiscard]] std::string PanelProjectFolder();

// The folder that a local action stone's project is found from: the panel's
// selected project's, else the plug-in's own folder, where the projects
// that its ini lists lie.
[[nodiscard]] std::string ActionProjectHome();

// The log of a local stone run: the workspace folder, a "\" when the folder
// is not empty, the log name and ".Exec.log".
[[nodiscard]] std::string StoneRunLogPath(const std::string& workspace, const std::string& log_name);

// How an execution ended. A run that failed after the user cancelled it
// shows no error.
enum class ActionRunOutcome { kSucceeded, kCancelled, kFailed };

// One execution of an action stone through a temporary execution host. Each
// step that fails shows the facade's error text.
class CActionStoneRun {
 public:
  explicit CActionStoneRun(const CActionStoneSettings& settings) : settings_(settings) {}

  // True when the stone names nothing to upload.
  bool Upload();
  ActionRunOutcome ExecuteRemote(const std::string& prop_stones, const std::string& db_stones,
                                 const std::string& parameters, bool create_log);
  ActionRunOutcome ExecuteLocal(const std::string& prop_stones, const std::string& db_stones,
                                const std::string& parameters, const std::string& log_path);
  // True when the stone names nothing to download.
  bool Download();

  CExecutionHost host;

 private:
  bool ShowRemoteFailure();
  [[nodiscard]] ActionRunOutcome OutcomeOf(bool ran, int32_t error, const std::string& reason = {});

  const CActionStoneSettings& settings_;
};

}  // namespace vexo
