#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/parameter_text.h"
#include "labelling_shop.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

// Values that the parameter text must carry as they are: backslashes and
// semicolons in every neighbourhood, tabs and line ends inside the value.
const std::vector<std::string>& HardValues() {
  static const std::vector<std::string> kValues = {"x\\",       "\\",       "a;b",      "a\\;b",  "a\\\\;b;",
                                                   "C:\\dir\\", "Pr\teise", "l1\r\nl2", "l1\nl2", "k=v"};
  return kValues;
}

// run-ifs reads the parameter text that the panel writes: Label comes back
// byte for byte and MinPrice, behind it, is not swallowed.
TEST(ParameterValues, RunIfsReadsEachEscapedValueBackExactly) {
  for (const std::string& label : HardValues()) {
    test::TempFolder folder;
    const std::string project = test::LabellingShop().WriteTo(folder.path().string());
    const std::string text = "Label=" + std::string(EscapeParameterValue(CStringEx(label))) + ";MinPrice=12;";
    const test::ToolResult run = test::RunTool(VEXO_RUN_IFS, {project, "Catalogue", "--parameters", text});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(test::LabelledDescriptions(folder / "shop.db"), test::LabelledAs(label)) << text;
  }
}

}  // namespace
}  // namespace vexo::engine
