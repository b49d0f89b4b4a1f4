// Through the host: the panel's row icons and command states follow what the
// user does in the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/xml_document.h"
#include "repository/prop_stone.h"
#include "repository/work_paper_result_copies.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/worker/prop_format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

// A free-properties stone with the given values, as a child of the worker.
void AddPropStone(CAddOnManager& registry, CFormatWorker& parent,
                  const std::vector<std::pair<std::string, std::string>>& values) {
  CPropStoneFile file(nullptr);
  CPropStone& data = file.GetStone();
  data.SetType(0, false);
  for (const auto& [name, value] : values) {
    // A stone has its name from its type.
    CPropStoneProperty property(0);
    property.InternalName = name;
    if (name != "Name") data.AddProperty(&property);
    data.SetPropertyValue(CStringEx(name), CTypedValue(std::string_view(value)));
  }
  std::string text;
  EXPECT_TRUE(file.SaveToString(text));
  CFormatWorker* worker = registry.CreateFormatWorker(5, 1);
  EXPECT_TRUE(worker->SetData(text));
  EXPECT_TRUE(parent.AddChildWorker(worker));
}

// A local project whose stored work paper has a template T with a stone s
// around a field a ("q"); the stone's row shows an icon with its status,
// and the template offers the database update and the status report.
class VexoHostObserversTest : public ::testing::Test {
 protected:
  VexoHostObserversTest() { Write(true); }

  void Write(bool with_value_and_status) {
    XmlLocalCodePage = 65001;
    CAddOnManager registry;
    registry.LoadAddOns();
    CFormatWorker* paper = registry.CreateFormatWorker(3, 2);
    paper->SetData("#S#");
    paper->SetName("Paper");
    paper->SetTagProperty("T");
    CFormatWorker* stone = registry.CreateFormatWorker(3, 1);
    stone->SetData("#A#");
    stone->SetCopyType(0);
    stone->SetTokenToReplace("#S#");
    stone->SetTagProperty("s");
    CWorkPaperTextCopy field;
    field.Name = "#A#";
    field.TagPropertyResult = "a";
    field.ContentTextResult = "q";
    stone->AddText(&field);
    AddPropStone(registry, *stone, {{"Name", "Fields"}, {"ColumnCount", "1"}, {"Column0Icon", "100"}});
    EXPECT_TRUE(paper->AddChildWorker(stone));
    for (const char* action : {"UpdateData", "WriteReport"}) {
      AddPropStone(registry, *paper, {{"Name", "ExecuteActionLocal"}, {"ActionID", action}});
    }
    if (with_value_and_status) AddPropStone(registry, *paper, {{"Name", "ValueAndStatus"}});
    std::string text;
    EXPECT_TRUE(paper->SaveToString(text));
    registry.ReleaseFormatWorker(paper);
    CAllWorkPapers papers;
    papers.SetAddOnManager(&registry);
    EXPECT_TRUE(papers.AddDocument(text));
    papers.SetXMLVersion("1");
    std::string stored;
    EXPECT_TRUE(papers.Save(stored, false));
    folder.Write("Workspace/panel.xml", stored);
    std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln",
                               std::filesystem::copy_options::overwrite_existing);
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=3\r\n[Catalog2]\r\nSymbolicName=Shop\r\nProjectsINI=cat\\shop.ini\r\n");
    folder.Write("cat/shop.ini",
                 "[Project0]\r\nSymbolicName=Catalogue\r\nIFSName=Panel\r\nXMLVersion=1\r\nXMLFileName=panel.xml\r\n");
  }

  test::ToolResult Run(const std::string& script) {
    const std::string path = folder.Write("script.txt", script);
    return test::RunTool("env",
                         {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                          "--preferences", folder / "prefs/host", "--script", path});
  }

  test::TempFolder folder;
};

// The text of each command's output, by the command line.
std::vector<std::pair<std::string, std::string>> Sections(const std::string& output) {
  std::vector<std::pair<std::string, std::string>> sections;
  for (size_t at = output.find("> "); at != std::string::npos;) {
    const size_t line_end = output.find('\n', at);
    const size_t next = output.find("\n> ", line_end);
    sections.emplace_back(output.substr(at + 2, line_end - at - 2),
                          output.substr(line_end + 1, next == std::string::npos ? std::string::npos : next - line_end));
    at = next == std::string::npos ? next : next + 1;
  }
  return sections;
}

// Story 101 gets "q", tagged as field a inside stone s.
constexpr const char* kTagging =
    "doc new\nframe new 10 10 300 300\ncaret 101 0\ntype q\nrange 101 0 1\nxml tag Field\n"
    "xml attr 103 Type Field\nxml attr 103 ElementID a\nrange 101 0 3\nxml tag Stone\n"
    "xml attr 104 Type Stone\nxml attr 104 ElementID s\n";

TEST_F(VexoHostObserversTest, WithoutAValueAndStatusStoneTheReportAndDatabaseCommandsStayOff) {
  Write(false);
  const test::ToolResult result =
      Run(std::string("panel\nselect 0xE4317 Catalogue\n") + kTagging + "caret 101 3\nshow\nmenu panel\nquit\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::string shown = result.output.substr(result.output.rfind("> show"));
  for (const char* line : {"Status Report of modified Data to RTF, PDF or E-Mail.  (disabled)",
                           "Synchronization of modified Data to Source Database.  (disabled)",
                           "Write Status Report  (disabled)", "Update Panel to Database  (disabled)"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  }
  // The document's own commands are on: it holds tagged elements.
  EXPECT_NE(shown.find("Show modified Fields from Document in Panel.\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Update Document to Panel\n"), std::string::npos) << shown;
}

TEST_F(VexoHostObserversTest, TheInsertButtonIsOnOnlyWhileTheCaretStandsOutsideEveryTaggedElement) {
  // The caret inside field a, over a range, behind the stone, and with no
  // document at all.
  const test::ToolResult result =
      Run(std::string("panel\nselect 0xE4317 Catalogue\n") + kTagging +
          "caret 101 3\nshow\nrange 101 2 3\nshow\ncaret 101 5\nshow\ndoc close\nshow\nquit\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::string button = "Set selected Fields/Stones from Panel to Document.";
  const bool expected[] = {false, false, true, true};
  size_t at = result.output.find(std::string(kTagging).substr(0, 7));
  for (const bool on : expected) {
    at = result.output.find("> show", at + 1);
    ASSERT_NE(at, std::string::npos) << result.output;
    const size_t line = result.output.find(button, at);
    ASSERT_NE(line, std::string::npos) << result.output;
    EXPECT_EQ(result.output.compare(line + button.size(), 12, "  (disabled)") != 0, on) << result.output.substr(at);
  }
}

TEST_F(VexoHostObserversTest, TypingPasteUndoClosingAndSwitchingKeepIconsAndActionStatesRight) {
  const test::ToolResult result =
      Run("panel\nselect 0xE4317 Catalogue\nshow\n" + std::string(kTagging) +
          "tree\nshow\nmenu panel\ncaret 101 3\ntype z\ntree\nundo\ntree\ncaret 101 3\npaste zz\ntree\n"
          "undo\ntree\ndoc new\ntree\nshow\nmenu panel\ndoc front Untitled-1\ntree\nshow\nmenu panel\n"
          "caret 101 3\ntype z\ntree\ndoc close\ntree\nshow\nmenu panel\nquit\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  // The stone's row icon: 100 plus the highest status below it, 1 as the
  // work paper wrote it, 2 changed, 0 with no document that holds it.
  const struct {
    const char* command;
    const char* icon;
  } icons[] = {{"xml attr 104 ElementID s", nullptr},
               {"tree", "[101]"},
               {"tree", "[102]"},
               {"tree", "[101]"},
               {"tree", "[102]"},
               {"tree", "[101]"},
               {"tree", "[100]"},
               {"tree", "[101]"},
               {"tree", "[102]"},
               {"tree", "[100]"}};
  // The two report buttons and the document button, as the panel shows
  // them, and the menu's document command.
  const struct {
    const char* command;
    bool enabled;
  } states[] = {{"show", false},      {"show", true},        {"menu panel", true},
                {"show", false},      {"menu panel", false}, {"show", true},
                {"menu panel", true}, {"show", false},       {"menu panel", false}};
  const auto sections = Sections(result.output);
  size_t next_icon = 1, next_state = 0;
  for (const auto& [command, text] : sections) {
    if (command == "tree" && next_icon < std::size(icons)) {
      EXPECT_NE(text.find(std::string("- ") + icons[next_icon].icon), std::string::npos)
          << "tree " << next_icon << ": " << text;
      ++next_icon;
    }
    if ((command == "show" || command == "menu panel") && next_state < std::size(states)) {
      const bool enabled = states[next_state].enabled;
      const std::vector<std::string> lines =
          command == "show"
              ? std::vector<std::string>{"Status Report of modified Data to RTF, PDF or E-Mail.",
                                         "Show modified Fields from Document in Panel.",
                                         "Synchronization of modified Data to Source Database."}
              : std::vector<std::string>{"Update Document to Panel", "Update Panel to Database", "Write Status Report"};
      for (const std::string& line : lines) {
        // Before any document, the document button stands as the panel was made.
        if (next_state == 0 && line == lines[1]) continue;
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
        const bool disabled = text.compare(at + line.size(), 12, "  (disabled)") == 0;
        EXPECT_EQ(!disabled, enabled) << command << " " << next_state << ": " << line;
      }
      ++next_state;
    }
  }
  EXPECT_EQ(next_icon, std::size(icons)) << result.output;
  EXPECT_EQ(next_state, std::size(states)) << result.output;
}

TEST_F(VexoHostObserversTest, RefreshPanelStatusReadsTheFrontDocumentAgain) {
  // The field is tagged over "qz" while its work paper wrote "q". The
  // refresh clears the panel's values and statuses and reads them from the
  // document again: the field still reads as changed. Without a document it
  // does nothing.
  const test::ToolResult result =
      Run("panel\nselect 0xE4317 Catalogue\nshow\ndoc new\nframe new 10 10 300 300\ncaret 101 0\ntype qz\n"
          "range 101 0 2\nxml tag Field\nxml attr 103 Type Field\nxml attr 103 ElementID a\nrange 101 0 4\n"
          "xml tag Stone\nxml attr 104 Type Stone\nxml attr 104 ElementID s\ntree\naction Refresh Panel Status\ntree\n"
          "doc close\naction Refresh Panel Status\ntree\nquit\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  std::vector<std::string> trees;
  for (const auto& [command, text] : Sections(result.output)) {
    if (command == "tree") trees.push_back(text);
  }
  ASSERT_EQ(trees.size(), 3U) << result.output;
  EXPECT_NE(trees[0].find("- [102]"), std::string::npos) << trees[0];
  EXPECT_NE(trees[1].find("- [102]"), std::string::npos) << trees[1];
  EXPECT_NE(trees[2].find("- [100]"), std::string::npos) << trees[2];
}

}  // namespace
}  // namespace vexo
