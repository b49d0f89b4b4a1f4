#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "example_panel.h"
#include "foundation/xml_document.h"
#include "support/flat_work_paper.h"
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
    project = test::CopyExampleShop(folder);
    EXPECT_FALSE(project.empty());
    registry.LoadAddOns();
    const std::string work_paper = test::RunExamplePanel(project);
    EXPECT_FALSE(work_paper.empty());
    Store(work_paper);
    std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln");
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=3\r\n[Catalog2]\r\nSymbolicName=Shop\r\nProjectsINI=cat\\shop.ini\r\n");
    folder.Write("cat/shop.ini", "[Project0]\r\nSymbolicName=Catalogue\r\nProjectFile=" + project +
                                     "\r\nIFSName=Panel\r\nXMLVersion=1\r\nXMLFileName=panel.xml\r\n");
  }

  // The work paper as the panel's stored work papers of the project.
  void Store(const std::string& work_paper) {
    CAllWorkPapers papers;
    papers.SetAddOnManager(&registry);
    EXPECT_TRUE(papers.AddDocument(work_paper));
    papers.SetXMLVersion("1");
    std::string stored;
    EXPECT_TRUE(papers.Save(stored, false));
    folder.Write("Workspace/panel.xml", stored);
  }

  test::ToolResult Run(const std::string& script) {
    const std::string path = folder.Write("script.txt", script);
    return test::RunTool("env",
                         {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                          "--preferences", folder / "prefs/host", "--script", path});
  }

  test::TempFolder folder;
  std::string project;
  CAddOnManager registry;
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

// The flat arrangement: the template's row is the header of the columns its
// "FlatHeader" stone names, its "Fields" stones are the data rows; a data
// row takes the header's width where it gives none of its own, and its icons
// follow the statuses of the fields that its columns name.
TEST_F(PanelTreeTest, AFlatTreeShowsItsHeaderAndDataRowsWithTheirColumnsIconsAndFrames) {
  Store(test::FlatWorkPaper(registry, 3));
  const std::string header = "\"[101] | Artikel [200] | Wert 2 | Wert 3 | Wert 4 | Wert 5\"";
  const std::string second = "\"[101] | A-1 [201] | 1,20 | 1,30 | 1,40 | 1,50\"";
  const test::ToolResult shown =
      Run("panel\nselect 0xE4317 Catalogue\ntree\ndoc new\nframe new 36 36 559 805\ncaret 101 0\n"
          "pick \"[100] | Artikel [200] | Wert 2 | Wert 3 | Wert 4 | Wert 5\"\nclick 0xE4369\ntree\nframes " +
          header + "\nframes " + second + "\ndblclick " + second + "\nselection\nquit\n");
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  const std::string& out = shown.output;
  auto section = [&](const std::string& from, const std::string& to) {
    const size_t begin = out.find(from);
    return begin == std::string::npos ? std::string() : out.substr(begin, out.find(to, begin + 1) - begin);
  };
  // Before the insertion no field has a status of its own: the icons show
  // their bases, the template's status 0 on the row icons.
  EXPECT_EQ(section("> tree\n", "> doc new"),
            "> tree\ntree\n"
            "  - [100] | Artikel [200] | Wert 2 | Wert 3 | Wert 4 | Wert 5\n"
            "    - [100] | A-0 [200] | 0,20 | 0,30 | 0,40 | 0,50\n"
            "    - [100] | A-1 [200] | 1,20 | 1,30 | 1,40 | 1,50\n"
            "    - [100] | A-2 [200] | 2,20 | 2,30 | 2,40 | 2,50\n");
  // Inserted with its columns, every field reads as unchanged (status 1).
  EXPECT_EQ(section("> click 0xE4369\n> tree\n", "> frames"),
            "> click 0xE4369\n> tree\ntree\n"
            "  * [101] | Artikel [200] | Wert 2 | Wert 3 | Wert 4 | Wert 5\n"
            "    - [101] | A-0 [201] | 0,20 | 0,30 | 0,40 | 0,50\n"
            "    - [101] | A-1 [201] | 1,20 | 1,30 | 1,40 | 1,50\n"
            "    - [101] | A-2 [201] | 2,20 | 2,30 | 2,40 | 2,50\n");
  // Widths 40, 90 and 60 plus 4; the expander at the indent of depth 1, the
  // row icon at the end of column 0; the icon of column 2 moves its text on
  // by 16, which is right-aligned in the header only.
  EXPECT_EQ(section("> frames " + header, "> frames " + second),
            "> frames " + header +
                "\nrow 0-394\n  0x61E 5-25 [0]\n  0xE4367 33-44 [101]\n  0xE4366 44-394\n"
                "    0xE44F5 44-47\n    0xE451D 49-134 left \"Artikel\"\n"
                "    0xE44F6 138-141\n    0xE450A 141-157 [200]\n    0xE451E 159-198 right \"Wert 2\"\n"
                "    0xE44F7 202-205\n    0xE451F 207-262 left \"Wert 3\"\n"
                "    0xE44F8 266-269\n    0xE4520 271-326 left \"Wert 4\"\n"
                "    0xE44F9 330-333\n    0xE4521 335-390 left \"Wert 5\"\n");
  // A data row: its own width of 70 for column 1, the header's for the rest;
  // no children, so no expander.
  EXPECT_EQ(section("> frames " + second, "> dblclick"),
            "> frames " + second +
                "\nrow 0-374\n  0xE4367 33-44 [101]\n  0xE4366 44-374\n"
                "    0xE44F5 44-47\n    0xE451D 49-114 left \"A-1\"\n"
                "    0xE44F6 118-121\n    0xE450A 121-137 [201]\n    0xE451E 139-178 left \"1,20\"\n"
                "    0xE44F7 182-185\n    0xE451F 187-242 left \"1,30\"\n"
                "    0xE44F8 246-249\n    0xE4520 251-306 left \"1,40\"\n"
                "    0xE44F9 310-313\n    0xE4521 315-370 left \"1,50\"\n");
  // The data row's stone has no element: a double click selects the field
  // of its first column.
  EXPECT_NE(out.find("> selection\nselection: text 101 97 100 \"A-1\"\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vexo
