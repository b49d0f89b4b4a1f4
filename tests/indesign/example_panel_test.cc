#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// vexo-host run in the example's folder, as the demo runs it, with its
// preferences in `preferences`.
test::ToolResult RunHostInExample(const test::TempFolder& folder, const std::filesystem::path& example,
                                  const std::string& script_text, const std::string& preferences = "prefs/host",
                                  const std::string& locale = "en") {
  const std::string script = folder.Write("script.txt", script_text);
  return test::RunTool(
      "sh",
      {"-c",
       "cd \"$1\" && HOME=\"$2\" exec \"$3\" --plug-in \"$4\" --preferences \"$5\" --locale \"$6\" --script \"$7\"",
       "sh", example.string(), folder.path().string(), VEXO_HOST, (example / "VexoInDesignPlugIn.pln").string(),
       folder / preferences, locale, script});
}

constexpr const char* kSelectPriceList =
    "select 0xE4317 \"Preisliste / Die Preisliste aus shop.db, im Panel bearbeitet\"\n";

// The import of the example fills a database of its own; one that names the
// project's own database, in any spelling, is refused and the shop keeps
// its data.
TEST(ExamplePanel, TheImportFillsAFileOfItsOwnAndNeverTheProjectsDatabase) {
  test::TempFolder folder;
  const std::filesystem::path example = test::CopyExample(folder.path());
  std::filesystem::copy_file(VEXO_PLUG_IN, example / "VexoInDesignPlugIn.pln");
  const std::string csv = folder.Write("prices.csv", "Item;Price\r\nTea;3\r\n");
  const std::string import = "panel\n" + std::string(kSelectPriceList) + "click 0xE4316\nanswer " + csv +
                             "\nclick Choose...\ncheck \"1. Record contains Field Names\" on\nclick Import\n"
                             "click Close\nquit\n";
  const std::string products = "SELECT count(*) FROM Product;";
  const std::string before = test::RunTool("sqlite3", {(example / "shop.db").string(), products}).output;
  ASSERT_NE(before, "0\n");

  const test::ToolResult own = RunHostInExample(folder, example, import);
  ASSERT_EQ(own.exit_code, 0) << own.output;
  EXPECT_EQ(test::RunTool("sqlite3", {(example / "import.db").string(), "SELECT * FROM ImportedTable;"}).output,
            "Tea|3\n");

  const std::string ini = test::ReadFile((example / "catalogue.ini").string());
  const std::string named = "DBForImport=import.db";
  ASSERT_NE(ini.find(named), std::string::npos);
  int run = 0;
  for (const std::string& spelling :
       std::vector<std::string>{"shop.db", "./shop.db", (example / "shop.db").string(), "SHOP.DB"}) {
    std::string changed = ini;
    changed.replace(changed.find(named), named.size(), "DBForImport=" + spelling);
    folder.Write("catalogue/catalogue.ini", changed);
    const test::ToolResult refused = RunHostInExample(folder, example, import, "prefs/refused" + std::to_string(++run));
    EXPECT_EQ(refused.exit_code, 0) << refused.output;
    EXPECT_NE(refused.output.find("alert: Import refused: the selected project reads its data from "),
              std::string::npos)
        << spelling << "\n"
        << refused.output;
    EXPECT_EQ(test::RunTool("sqlite3", {(example / "shop.db").string(), products}).output, before) << spelling;
  }
}

// The price typed into the document reaches the shop in the project's
// regional form, or the update fails and says so: no price is made up.
TEST(ExamplePanel, AnEditedPriceIsStoredInTheRegionalFormOrRefused) {
  struct Case {
    std::string typed;
    std::string stored;  // GB-2002's price after the update
    std::string alert;
  };
  const std::string stored_alert = "alert: Update sucessfull.";
  // A refusal says why in the interface's language and names the value, as
  // the run reported it.
  const auto failed_alert = [](const std::string& value) {
    return "alert: The execution ended with an error.\nThe parameter ':Value' is a number, but its value '" + value +
           "' is not.";
  };
  const std::vector<Case> cases = {
      {"8,99", "8.99", stored_alert},
      {"1.234,5", "1234.5", stored_alert},
      {"8.99", "7.49", failed_alert("8.99")},  // once 899.0
      {"abc", "7.49", failed_alert("abc")},    // once 0.0
      {"8,99 €", "7.49", failed_alert("8,99 €")},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    const std::filesystem::path example = test::CopyExample(folder.path());
    std::filesystem::copy_file(VEXO_PLUG_IN, example / "VexoInDesignPlugIn.pln");
    // GB-2002's 7,49 lies between the markers of its field, as in the demo.
    const test::ToolResult run =
        RunHostInExample(folder, example,
                         "panel\n" + std::string(kSelectPriceList) +
                             "click kVexoPanelExecWidgetID\ndoc new\nframe new 36 36 559 805\ncaret 101 0\n"
                             "pick \"Die Preisliste als Text / Format: 'Tag'\"\nclick kVexoPanelInsertWidgetID\n"
                             "range 101 66 70\ntype " +
                             c.typed +
                             "\nclick kVexoPanelDocumentToPanelWidgetID\nanswer Yes\nanswer No\n"
                             "click kVexoPanelPanelToDatabaseWidgetID\nquit\n");
    EXPECT_NE(run.output.find(c.alert), std::string::npos) << c.typed << "\n" << run.output;
    EXPECT_EQ(
        test::RunTool("sqlite3", {(example / "shop.db").string(), "SELECT Price FROM Product WHERE Sku = 'GB-2002';"})
            .output,
        c.stored + "\n")
        << c.typed;
  }
}

// vexo-host with the plug-in of `plug_in_folder`, run from `from`.
test::ToolResult RunHostFrom(const std::filesystem::path& from, const test::TempFolder& folder,
                             const std::filesystem::path& plug_in_folder, const std::string& script_text,
                             const std::string& preferences) {
  const std::string script = folder.Write("script.txt", script_text);
  return test::RunTool(
      "sh", {"-c", "cd \"$1\" && HOME=\"$2\" exec \"$3\" --plug-in \"$4\" --preferences \"$5\" --script \"$6\"", "sh",
             from.string(), folder.path().string(), VEXO_HOST, (plug_in_folder / "VexoInDesignPlugIn.pln").string(),
             folder / preferences, script});
}

// A copy of a plug-in folder that has run sends its edits to its own
// database, from any current folder: with the example's action stones,
// which name the project without a folder, and with stones that store the
// project's absolute path in the work paper.
TEST(ExamplePanel, ACopyOfThePlugInFolderSendsItsEditsToItsOwnDatabase) {
  const std::string shipped_form =
      "Expression=\"'Catalogue.vexoproj'\" ExpressionValues=\"'Catalogue.vexoproj'\" ExpressionSymbols=\"STRING\"";
  const std::string absolute_form =
      "Expression=\"@vprojpath + 'Catalogue.vexoproj'\" ExpressionValues=\"@vprojpath;'Catalogue.vexoproj';+\" "
      "ExpressionSymbols=\"IDENTIFIER;STRING;+\"";
  for (const bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "an absolute project path" : "the example's stones");
    test::TempFolder folder;
    const std::filesystem::path first = folder.path() / "a";
    std::filesystem::create_directories(first);
    const std::filesystem::path original = test::CopyExample(first);
    std::filesystem::copy_file(VEXO_PLUG_IN, original / "VexoInDesignPlugIn.pln");
    if (absolute) {
      for (const char* stone : {"STONES/UpdateDataAction.prop", "STONES/WriteReportAction.prop"}) {
        std::string text = test::ReadFile((original / stone).string());
        ASSERT_NE(text.find(shipped_form), std::string::npos);
        text.replace(text.find(shipped_form), shipped_form.size(), absolute_form);
        folder.Write(std::string("a/catalogue/") + stone, text);
      }
    }
    const test::ToolResult ran =
        RunHostFrom(folder.path(), folder, original,
                    "panel\n" + std::string(kSelectPriceList) + "click kVexoPanelExecWidgetID\nquit\n", "prefs/a");
    ASSERT_EQ(ran.exit_code, 0) << ran.output;
    const std::filesystem::path second = folder.path() / "b";
    std::filesystem::copy(first, second, std::filesystem::copy_options::recursive);
    const std::filesystem::path copy = second / "catalogue";
    const test::ToolResult edited =
        RunHostFrom(folder.path(), folder, copy,
                    "panel\ndoc new\nframe new 36 36 559 805\ncaret 101 0\n"
                    "pick \"Die Preisliste als Text / Format: 'Tag'\"\nclick kVexoPanelInsertWidgetID\n"
                    "range 101 66 70\ntype 6,25\nclick kVexoPanelDocumentToPanelWidgetID\nanswer No\n"
                    "click kVexoPanelPanelToDatabaseWidgetID\nanswer No\nquit\n",
                    "prefs/b");
    EXPECT_NE(edited.output.find("alert: Update sucessfull."), std::string::npos) << edited.output;
    const std::string price = "SELECT Price FROM Product WHERE Sku = 'GB-2002';";
    EXPECT_EQ(test::RunTool("sqlite3", {(copy / "shop.db").string(), price}).output, "6.25\n");
    EXPECT_EQ(test::RunTool("sqlite3", {(original / "shop.db").string(), price}).output, "7.49\n");
  }
}

// The visibility conditions of the example's product stone, written with the
// entity's name or without, decide the same when the plug-in places the work
// paper: a sold-out product shows "(ausverkauft)" and no description.
TEST(ExamplePanel, QualifiedAndBareNamesInVisibilityConditionsPlaceTheSameText) {
  for (const std::string qualifier : {"Products.", ""}) {
    test::TempFolder folder;
    const std::filesystem::path example = test::CopyExample(folder.path());
    std::filesystem::copy_file(VEXO_PLUG_IN, example / "VexoInDesignPlugIn.pln");
    const std::filesystem::path stone = example / "STONES/Product.stone";
    std::string text = test::ReadFile(stone.string());
    const std::string area = "Expression=\"Stock == 0\" ExpressionValues=\"Stock;0;==\"";
    const std::string description = "<Text Name=\"$$Description\" Comment=\"Beschreibung\" ContentTextMask=\"\">\n";
    ASSERT_NE(text.find(area), std::string::npos);
    ASSERT_NE(text.find(description), std::string::npos);
    text.replace(text.find(area), area.size(),
                 "Expression=\"" + qualifier + "Stock == 0\" ExpressionValues=\"" + qualifier + "Stock;0;==\"");
    text.replace(text.find(description), description.size(),
                 description + "<Visibility_Condition Expression=\"" + qualifier +
                     "Stock &gt; 0\" ExpressionValues=\"" + qualifier +
                     "Stock;0;&gt;\" ExpressionSymbols=\"IDENTIFIER;DECIMAL;&gt;\"/>\n");
    folder.Write("catalogue/STONES/Product.stone", text);
    const test::ToolResult run = RunHostInExample(
        folder, example,
        "panel\n" + std::string(kSelectPriceList) +
            "click kVexoPanelExecWidgetID\ndoc new\nframe new 36 36 559 805\ncaret 101 0\n"
            "pick \"Die Preisliste als Text / Format: 'Tag'\"\nclick kVexoPanelInsertWidgetID\ndoc dump\nquit\n");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    for (const char* shown : {"Rosenschere&#9;&#9;\xEF\xBB\xBF"
                              "29,00\xEF\xBB\xBF (ausverkauft)&#13;",
                              "Zollstock&#9;&#9;\xEF\xBB\xBF"
                              "6,95\xEF\xBB\xBF (ausverkauft)&#13;",
                              "Blumenerde&#9;Torffrei, 40 Liter&#9;\xEF\xBB\xBF"
                              "7,49\xEF\xBB\xBF&#13;"}) {
      EXPECT_NE(run.output.find(shown), std::string::npos) << qualifier << " " << shown << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("alert:"), std::string::npos) << run.output;
  }
}

// The host as a user meets it: the insert button without a picked row, and a
// save into a folder that is not there.
TEST(ExamplePanel, TheHostSaysWhyAnInsertOrASaveDidNothing) {
  XmlLocalCodePage = 65001;
  test::TempFolder folder;
  const std::filesystem::path example = test::CopyExample(folder.path());
  std::filesystem::copy_file(VEXO_PLUG_IN, example / "VexoInDesignPlugIn.pln");
  const std::string script =
      folder.Write("script.txt",
                   "panel\nselect 0xE4317 \"Preisliste / Die Preisliste aus shop.db, im Panel bearbeitet\"\n"
                   "click kVexoPanelExecWidgetID\ndoc new\nframe new 36 36 559 805\ncaret 101 0\n"
                   "click kVexoPanelInsertWidgetID\nselection\n"
                   "pick \"Die Preisliste als Text / Format: 'Tag'\"\nclick kVexoPanelInsertWidgetID\n"
                   "doc save d.xml\ndoc save missing/d.xml\nquit\n");
  const test::ToolResult run = test::RunTool(
      "sh", {"-c", "cd \"$1\" && HOME=\"$2\" exec \"$3\" --plug-in \"$4\" --preferences \"$5\" --script \"$6\"", "sh",
             example.string(), folder.path().string(), VEXO_HOST, (example / "VexoInDesignPlugIn.pln").string(),
             folder / "prefs/host", script});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  const std::string alert = "alert: No row of the tree is selected: pick the rows to insert first. [OK]\n";
  const size_t first = run.output.find("> click kVexoPanelInsertWidgetID\n");
  ASSERT_NE(first, std::string::npos) << run.output;
  const size_t shown = run.output.find(alert);
  EXPECT_EQ(shown, first + std::string("> click kVexoPanelInsertWidgetID\n").size()) << run.output;
  EXPECT_EQ(run.output.find(alert, shown + 1), std::string::npos) << run.output;  // once, not for the picked row
  EXPECT_NE(run.output.find("selection: text 101 0 0"), std::string::npos) << run.output;
  // The picked row went in and the save into the folder that exists kept it.
  EXPECT_NE(test::ReadFile((example / "d.xml").string()).find("Price/GB-2002"), std::string::npos);
  EXPECT_NE(run.output.find("script line 12: cannot write missing/d.xml: No such file or directory\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace vexo
