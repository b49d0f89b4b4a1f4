#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/string_ex_w.h"
#include "foundation/xml_document.h"
#include "remote/execution_facade.h"
#include "remote/recording_callback.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

// The example as a plug-in folder: the plug-in beside the example's plug-in
// ini and projects ini, and the panel's work paper stored in the workspace
// as an execution leaves it.
TEST(ExamplePanel, TheExamplesInisListItsProjectAndThePanelShowsItsWorkPaper) {
  XmlLocalCodePage = 65001;
  test::TempFolder folder;
  const std::filesystem::path example = folder.path() / "catalogue";
  std::filesystem::copy(std::filesystem::path(VEXO_EXAMPLES) / "catalogue", example,
                        std::filesystem::copy_options::recursive);
  const test::ToolResult made =
      test::RunTool("sqlite3", {(example / "shop.db").string()}, test::ReadFile((example / "shop.sql").string()));
  ASSERT_EQ(made.exit_code, 0) << made.output;
  std::filesystem::copy_file(VEXO_PLUG_IN, example / "VexoInDesignPlugIn.pln");

  test::RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  ASSERT_TRUE(facade.ExecuteLocal(CStringExW(std::string_view((example / "Catalogue.vexoproj").string())), u"Panel",
                                  u"", u"", u"", true, u""));
  ASSERT_EQ(callback.results.size(), 1U);
  CAddOnManager registry;
  registry.LoadAddOns();
  CAllWorkPapers papers;
  papers.SetAddOnManager(&registry);
  ASSERT_TRUE(papers.AddDocument(callback.results[0].second));
  papers.SetXMLVersion("1");
  std::string stored;
  ASSERT_TRUE(papers.Save(stored, false));
  folder.Write("catalogue/Workspace/Catalogue.xml", stored);

  const std::string script = folder.Write("script.txt", "panel\nshow\ntree\nquit\n");
  const test::ToolResult shown = test::RunTool(
      "env", {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", (example / "VexoInDesignPlugIn.pln").string(),
              "--preferences", folder / "prefs/host", "--script", script});
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  EXPECT_NE(shown.output.find("<Beispiele> of \"Beispiele\""), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("<Preisliste / Die Preisliste aus shop.db, im Panel bearbeitet>"), std::string::npos)
      << shown.output;
  const size_t tree = shown.output.find("> tree\n");
  ASSERT_NE(tree, std::string::npos) << shown.output;
  const std::string rows = shown.output.substr(tree);
  EXPECT_NE(rows.find("  - Die Preisliste als Text / Format: 'Tag'\n"), std::string::npos) << rows;
  // The action stones and the row pattern are property stones: no rows.
  for (const char* hidden : {"ValueAndStatus", "UpdateData", "WriteReport", "Format: 'Prop'"}) {
    EXPECT_EQ(rows.find(hidden), std::string::npos) << hidden << " in " << rows;
  }
}

}  // namespace
}  // namespace vexo
