#pragma once

#include <filesystem>
#include <string>

#include "foundation/string_ex_w.h"
#include "remote/execution_facade.h"
#include "remote/recording_callback.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::test {

// The example catalogue copied to FOLDER/example with its shop database made
// by the sqlite3 tool; returns the project file.
inline std::string CopyExampleShop(const TempFolder& folder) {
  const std::filesystem::path example = folder.path() / "example";
  std::filesystem::copy(std::filesystem::path(VEXO_EXAMPLES) / "catalogue", example,
                        std::filesystem::copy_options::recursive);
  const ToolResult made =
      RunTool("sqlite3", {(example / "shop.db").string()}, ReadFile((example / "shop.sql").string()));
  return made.exit_code == 0 ? (example / "Catalogue.vexoproj").string() : std::string();
}

// The work paper that the example's "Panel" IFS delivers, as the engine
// hands it over; empty when the run failed.
inline std::string RunExamplePanel(const std::string& project_file) {
  RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  if (!facade.ExecuteLocal(CStringExW(std::string_view(project_file)), u"Panel", u"", u"", u"", true, u"") ||
      callback.results.size() != 1) {
    return {};
  }
  return callback.results[0].second;
}

}  // namespace vexo::test
