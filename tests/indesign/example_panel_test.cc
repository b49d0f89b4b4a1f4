#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/xml_document.h"
#include "indesign/example_fixture.h"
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
  const std::filesystem::path example = test::CopyExample(folder.path());
  std::filesystem::copy_file(VEXO_PLUG_IN, example / "VexoInDesignPlugIn.pln");
  const std::string content = test::RunExamplePanel(example);
  ASSERT_FALSE(content.empty());
  CAddOnManager registry;
  registry.LoadAddOns();
  CAllWorkPapers papers;
  papers.SetAddOnManager(&registry);
  ASSERT_TRUE(papers.AddDocument(content));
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
