#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "example_panel.h"
#include "foundation/xml_document.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

// The example's panel project, run by the engine, stored as the work papers
// of a local project; the host shows them in the panel's tree.
class PanelTreeTest : public ::testing::Test {
 protected:
  PanelTreeTest() {
    XmlLocalCodePage = 65001;
    const std::string project = test::CopyExampleShop(folder);
    EXPECT_FALSE(project.empty());
    const std::string work_paper = test::RunExamplePanel(project);
    EXPECT_FALSE(work_paper.empty());
    CAddOnManager registry;
    registry.LoadAddOns();
    CAllWorkPapers papers;
    papers.SetAddOnManager(&registry);
    EXPECT_TRUE(papers.AddDocument(work_paper));
    papers.SetXMLVersion("1");
    std::string stored;
    EXPECT_TRUE(papers.Save(stored, false));
    folder.Write("Workspace/panel.xml", stored);

    std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln");
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=3\r\n[Catalog2]\r\nSymbolicName=Shop\r\nProjectsINI=cat\\shop.ini\r\n");
    folder.Write("cat/shop.ini", "[Project0]\r\nSymbolicName=Catalogue\r\nProjectFile=" + project +
                                     "\r\nIFSName=Panel\r\nXMLVersion=1\r\nXMLFileName=panel.xml\r\n");
  }

  test::ToolResult Run(const std::string& script) {
    const std::string path = folder.Write("script.txt", script);
    return test::RunTool("env",
                         {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                          "--preferences", folder / "prefs/host", "--script", path});
  }

  test::TempFolder folder;
};

TEST_F(PanelTreeTest, TheExamplesWorkPaperShowsItsRowsAndRowsExpandCollapseAndDrag) {
  const std::string category = "Eine Kategorie mit ihren Artikeln / Format: 'Tag'";
  const test::ToolResult shown =
      Run("panel\nselect 0xE4317 Catalogue\ntree\nexpand " + category + "\ndrag " + category + "\npick " + category +
          "\ndblclick " + category + "\ncollapse " + category + "\nquit\n");
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  const std::string& out = shown.output;
  // The top template starts expanded and lists its three category stones.
  const size_t tree = out.find("> tree\n");
  ASSERT_NE(tree, std::string::npos) << out;
  const std::string rows = out.substr(tree, out.find("> expand") - tree);
  EXPECT_NE(rows.find("  - Die Preisliste als Text / Format: 'Tag'\n"), std::string::npos) << rows;
  size_t count = 0;
  for (size_t at = rows.find(category); at != std::string::npos; at = rows.find(category, at + 1)) ++count;
  EXPECT_EQ(count, 3U) << rows;
  // Expanding a category shows its rows one level deeper.
  const size_t expanded = out.find("> expand");
  const std::string after = out.substr(expanded, out.find("> drag") - expanded);
  EXPECT_NE(after.find("      - "), std::string::npos) << after;
  EXPECT_NE(out.find("drag: flavour kPMSysFileFlavor"), std::string::npos) << out;
  EXPECT_NE(out.find("    * " + category), std::string::npos) << out;
}

TEST_F(PanelTreeTest, ARowWithoutColumnsHasNoButtonToClick) {
  const test::ToolResult clicked =
      Run("panel\nselect 0xE4317 Catalogue\nbutton 1 Die Preisliste als Text / Format: 'Tag'\nquit\n");
  EXPECT_EQ(clicked.exit_code, 1);
  EXPECT_NE(clicked.output.find("shows no button in column 1"), std::string::npos) << clicked.output;
}

}  // namespace
}  // namespace vexo
