#pragma once

#include <string>

namespace vexo {

class CFormatWorkerWrapper;
class CPropertyData;

// Runs the execution that an action stone describes, with the caller's
// property-stone and DB-stone texts as the run's data and the extra
// parameters after the stone's own "Parameter" (";" between). The stone's
// "CreateLogFile" falls back to `default_log`; a local run logs to the
// workspace folder under `log_name` with ".Exec.log". No work paper is taken
// over; with `open_results` every file of the run goes to the desktop's
// opener. True when the run succeeded and no download failed; failures show
// their execution error text, but a run that failed after the user cancelled
// it shows nothing.
bool ExecuteActionStone(bool open_results, CFormatWorkerWrapper* stone, const std::string& prop_stones,
                        const std::string& db_stones, const std::string& extra_parameters, bool default_log,
                        const std::string& log_name);
bool ExecuteActionStoneRemote(bool open_results, CPropertyData* stone, const std::string& prop_stones,
                              const std::string& db_stones, const std::string& extra_parameters, bool default_log);
bool ExecuteActionStoneLocal(bool open_results, CPropertyData* stone, const std::string& prop_stones,
                             const std::string& db_stones, const std::string& extra_parameters, bool default_log,
                             const std::string& log_name);

// The data that an action stone's child stones hand to its run: their
// property stones as a "PropStones" text and their DB stones as a "DBStones"
// text, with the names "YourName" and "MyName" exchanged for the run.
struct CActionPayload {
  std::string prop_stones;
  std::string db_stones;
};
[[nodiscard]] CActionPayload GatherActionPayload(const CFormatWorkerWrapper& source);

}  // namespace vexo
