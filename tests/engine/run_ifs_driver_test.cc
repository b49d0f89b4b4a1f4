#include <gtest/gtest.h>

#include "shop_project.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

TEST(RunIfsDriver, ExitsByOutcomeAndTellsWhyARunFailed) {
  test::TempFolder folder;
  test::ShopProject shop;
  const std::string project = shop.WriteTo(folder.path().string());
  const std::string log = folder / "out/log.xml";

  const test::ToolResult ok = test::RunTool(VEXO_RUN_IFS, {project, "Catalogue", "--log", log});
  EXPECT_EQ(ok.exit_code, 0) << ok.output;
  const test::ToolResult lint = test::RunTool("xmllint", {"--noout", log});
  EXPECT_EQ(lint.exit_code, 0) << lint.output;

  const test::ToolResult missing = test::RunTool(VEXO_RUN_IFS, {project, "Nothing"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.output.find("Die Informationssicht 'Nothing' wurde im Projekt nicht gefunden."), std::string::npos)
      << missing.output;

  EXPECT_EQ(test::RunTool(VEXO_RUN_IFS, {project}).exit_code, 2);
  EXPECT_EQ(test::RunTool(VEXO_RUN_IFS, {project, "Catalogue", "--log"}).exit_code, 2);
  EXPECT_EQ(test::RunTool(VEXO_RUN_IFS, {folder / "none.vexoproj", "Catalogue"}).exit_code, 1);
}

}  // namespace
}  // namespace vexo::engine
