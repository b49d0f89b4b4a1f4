#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/string_ex_w.h"
#include "remote/execution_facade.h"
#include "remote/recording_callback.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::test {

// A copy of the example price list below `into`, with its database made
// from shop.sql as the demo makes it.
inline std::filesystem::path CopyExample(const std::filesystem::path& into) {
  const std::filesystem::path example = into / "catalogue";
  std::filesystem::copy(std::filesystem::path(VEXO_EXAMPLES) / "catalogue", example,
                        std::filesystem::copy_options::recursive);
  const ToolResult made =
      RunTool("sqlite3", {(example / "shop.db").string()}, ReadFile((example / "shop.sql").string()));
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return example;
}

// The work paper that the example's IFS "Panel" delivers; empty when the run
// delivered none.
inline std::string RunExamplePanel(const std::filesystem::path& example) {
  RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  EXPECT_TRUE(facade.ExecuteLocal(CStringExW(std::string_view((example / "Catalogue.vexoproj").string())), u"Panel",
                                  u"", u"", u"", true, u""));
  EXPECT_EQ(callback.results.size(), 1U);
  return callback.results.empty() ? std::string() : callback.results[0].second;
}

}  // namespace vexo::test
