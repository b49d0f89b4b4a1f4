/*
 * Drives the plug-in in a host process with text scripts and judges the round trip by what it
 * leaves behind: database rows, saved documents, report files and the host's output. The fixture
 * builds a project folder of its own for a test; ExecuteAndInsert supplies the opening commands,
 * the test appends its edits and clicks, and Run hands the whole to the host. Two runs of one test
 * share that folder, so the database can be changed with Sql between them. The last test moves
 * execution to a service found through a login server, and reads the service's log instead of the
 * database.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "example_panel.h"
#include "remote/service_peer.h"
#include "support/outside_tool.h"

namespace vexo {
namespace {

// The row's label exactly as the tree shows it; the scripts address rows by this text, so a
// changed label in the example must be changed here too.
constexpr const char* kTopRow = "Die Preisliste als Text / Format: 'Tag'";
// The first price of the inserted list, GB-2002's "7,49", between its
// field's markers.
constexpr const char* kFirstPrice = "range 101 66 70\n";

// The example as the plug-in's folder, with its shop database: the panel
// lists its project, executes it, and its action stones write back to
// shop.db and write the status report.
class PanelRoundTripTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for every test, so an edited price stays within its test. Fatal
  // assertions cannot be used in a constructor, which is why the result of making the database is
  // kept in a member for the tests to assert first.
  PanelRoundTripTest() {
    const std::filesystem::path example = folder.path() / "catalogue";
    std::filesystem::copy(std::filesystem::path(VEXO_EXAMPLES) / "catalogue", example,
                          std::filesystem::copy_options::recursive);
    // The copy has to exist by now, as shop.db is made inside it. Without a statement argument
    // sqlite3 reads its SQL from standard input, here the text of shop.sql.
    made = test::RunTool("sqlite3", {(example / "shop.db").string()}, test::ReadFile((example / "shop.sql").string()));
    std::filesystem::copy_file(VEXO_PLUG_IN, example / "VexoInDesignPlugIn.pln");
    // Opening a result goes to this recorder in place of the desktop's
    // opener.
    folder.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    // A written file need not be executable, and a PATH lookup passes over one that is not. The
    // recorder appends one line for a call, so a file opened twice shows up as two lines.
    std::filesystem::permissions(folder / "bin/xdg-open", std::filesystem::perms::owner_all);
  }

  // Runs the host to the end of one script. HOME and the preferences lie in the test's folder,
  // which keeps the user's own settings out and gives later runs of the same test the same
  // preferences path. The folder's bin comes first in PATH, so its xdg-open hides the desktop's.
  test::ToolResult Run(const std::string& script) {
    const std::string path = folder.Write("script.txt", script);
    const char* path_variable = std::getenv("PATH");
    return test::RunTool("env", {"HOME=" + folder.path().string(),
                                 "PATH=" + (folder / "bin") + ":" + (path_variable == nullptr ? "" : path_variable),
                                 VEXO_HOST, "--plug-in", folder / "catalogue/VexoInDesignPlugIn.pln", "--preferences",
                                 folder / "prefs/host", "--script", path});
  }

  // Returns the printed text alone, with the line end that sqlite3 puts after a row: a single
  // price compares as "8.99\n".
  std::string Sql(const std::string& statement) {
    return test::RunTool("sqlite3", {folder / "catalogue/shop.db", statement}).output;
  }

  // A document with one frame, the whole price list inserted at its caret.
  static std::string ExecuteAndInsert() {
    // The order matters: the project is executed before its row can be picked, and the caret must
    // stand in the new frame's story, 101, before the last click inserts there. The text ends in a
    // line end, so callers append further commands directly.
    return "panel\nclick 0xE4315\ndoc new\nframe new 36 36 559 805\ncaret 101 0\npick " + std::string(kTopRow) +
           "\nclick 0xE4369\n";
  }

  test::TempFolder folder;
  // Result of filling shop.db. Tests assert it first, so that a failed setup is not mistaken for a
  // fault in the plug-in.
  test::ToolResult made;
};

// Typing replaces the selected "7,49", 0xE436B takes the edit into the panel and 0xE436C sends it
// to the database. The answer stands before the click whose question it is for: other tests here
// click 0xE436B with no answer at all.
TEST_F(PanelRoundTripTest, AnEditedPriceGoesBackToTheDatabaseAndNothingElseChanges) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // The dump must be taken before the run, as it is the reference for finding unintended changes
  // in any table.
  const std::string before = Sql(".dump");
  const test::ToolResult run =
      Run(ExecuteAndInsert() + kFirstPrice + "type 8,99\nclick 0xE436B\nanswer No\nclick 0xE436C\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("alert: Update sucessfull."), std::string::npos) << run.output;
  const std::vector<std::string> old_lines = test::SplitLines(before);
  const std::vector<std::string> new_lines = test::SplitLines(Sql(".dump"));
  // Guards the loop below, which indexes both lists with one counter, and already rules out added
  // or lost rows.
  ASSERT_EQ(old_lines.size(), new_lines.size());
  std::vector<std::pair<std::string, std::string>> changed;
  for (size_t i = 0; i < old_lines.size(); ++i) {
    if (old_lines[i] != new_lines[i]) changed.emplace_back(old_lines[i], new_lines[i]);
  }
  // A dump writes a row as one INSERT line, so one edited price may alter one line only. The
  // document's decimal comma has become a point by then: "8,99" is stored as 8.99.
  ASSERT_EQ(changed.size(), 1U) << run.output;
  EXPECT_NE(changed[0].first.find("'GB-2002'"), std::string::npos) << changed[0].first;
  EXPECT_NE(changed[0].first.find("7.49"), std::string::npos) << changed[0].first;
  EXPECT_NE(changed[0].second.find("8.99"), std::string::npos) << changed[0].second;
  EXPECT_EQ(Sql("select price from product where sku = 'GB-2002'"), "8.99\n");
}

// No 0xE436C click here: the report has to show the edit as the panel holds it, without a database
// update before it.
TEST_F(PanelRoundTripTest, TheStatusReportHoldsTheEditedValueAndEachFileOpensOnce) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const test::ToolResult run =
      Run(ExecuteAndInsert() + kFirstPrice + "type 8,99\nclick 0xE436B\nclick 0xE436A\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string pdf = folder / "catalogue/out/status.pdf";
  const std::string rtf = folder / "catalogue/out/status.rtf";
  // Text in a PDF is usually compressed, so a tool extracts it to standard output; the RTF can be
  // searched as it is.
  const test::ToolResult text = test::RunTool("pdftotext", {pdf, "-"});
  EXPECT_NE(text.output.find("8,99"), std::string::npos) << text.output;
  EXPECT_NE(test::ReadFile(rtf).find("8,99"), std::string::npos);
  std::vector<std::string> opened = test::SplitLines(test::ReadFile(folder / "bin/opened.txt"));
  // Sorting makes the order of opening irrelevant, while comparing whole lists still catches a
  // missing or repeated opening. The expected paths are canonical, so a temporary folder reached
  // through a symbolic link compares by its real path.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{std::filesystem::canonical(pdf).string(),
                                              std::filesystem::canonical(rtf).string()}))
      << run.output;
}

// The first run saves a document with the old prices, the database changes behind its back, and
// the second run executes the project again before updating the document from the panel.
TEST_F(PanelRoundTripTest, ChangedPricesReplaceTheirElementsAcrossStonesAndOneUndoRestoresThem) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const test::ToolResult inserted = Run(ExecuteAndInsert() + "doc save " + (folder / "before.xml") + "\nquit\n");
  ASSERT_EQ(inserted.exit_code, 0) << inserted.output;
  // Three prices in three categories change in the database.
  Sql("update product set price = 1.11 where sku in ('GB-2002', 'KU-3001', 'WZ-1003')");
  // A single undo stands between the two saves. If the update were recorded as one step per stone,
  // undone.xml would still hold some of the new prices.
  const test::ToolResult updated =
      Run("panel\ndoc open " + (folder / "before.xml") + "\nclick 0xE4315\naction Update Panel to Document\n" +
          "doc save " + (folder / "updated.xml") + "\nundo\ndoc save " + (folder / "undone.xml") + "\nquit\n");
  ASSERT_EQ(updated.exit_code, 0) << updated.output;
  const std::string after = test::ReadFile(folder / "updated.xml");
  size_t replaced = 0;
  // Counting, rather than finding once, shows that all three prices arrived and none was inserted
  // twice. "19,99" belongs to a product left alone, so it must survive.
  for (size_t at = after.find("1,11"); at != std::string::npos; at = after.find("1,11", at + 1)) ++replaced;
  EXPECT_EQ(replaced, 3U) << after;
  EXPECT_EQ(after.find("7,49"), std::string::npos);
  EXPECT_NE(after.find("19,99"), std::string::npos);
  // Whole files are compared, so any trace the update left in the saved document would show, not
  // just a wrong price.
  EXPECT_EQ(test::ReadFile(folder / "undone.xml"), test::ReadFile(folder / "before.xml"));
}

TEST_F(PanelRoundTripTest, AfterAFrameIsDeletedOnlyTheUnplacedElementsGo) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // The list twice, in two stories; the second frame goes.
  const test::ToolResult run =
      Run(ExecuteAndInsert() + "frame new 36 36 300 300\ncaret 114 0\npick " + kTopRow +
          "\nclick 0xE4369\nxml show\nframe delete 115\naction Delete Unused Tagged Fields\nxml show\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const size_t first = run.output.find("> xml show\n");
  // If the first search fails, first + 1 wraps round to 0 and this search fails too, so the one
  // assertion below covers both.
  const size_t second = run.output.find("> xml show\n", first + 1);
  ASSERT_NE(second, std::string::npos) << run.output;
  const std::string before = run.output.substr(first, second - first);
  const std::string after = run.output.substr(second);
  auto count = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("ElementID="); at != std::string::npos; at = text.find("ElementID=", at + 1)) ++n;
    return n;
  };
  // Both copies of the list carry the same IDs, so only the number tells them apart: ten elements
  // for each copy, twenty before the deletion and ten after it.
  EXPECT_EQ(count(before), 20U) << before;
  EXPECT_EQ(count(after), 10U) << after;
  EXPECT_NE(after.find("ElementID=\"Price/GB-2002\""), std::string::npos) << after;
}

TEST_F(PanelRoundTripTest, ACancelledOrFailedUpdateShowsNoSuccessAlert) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string edit = std::string(kFirstPrice) + "type 8,99\nclick 0xE436B\n";
  const test::ToolResult cancelled =
      Run(ExecuteAndInsert() + edit + "cancel-at 1\nclick 0xE436C\ndoc save " + (folder / "edited.xml") + "\nquit\n");
  ASSERT_EQ(cancelled.exit_code, 0) << cancelled.output;
  // The search starts at the click's echo, so only alerts raised from the cancelled update onwards
  // count.
  EXPECT_EQ(cancelled.output.find("alert:", cancelled.output.find("click 0xE436C")), std::string::npos)
      << cancelled.output;

  // Without its table the update run fails: its error shows, and no question.
  Sql("ALTER TABLE Product RENAME TO Gone");
  // SQLite ignores case in table names, so the rename above hits the table queried elsewhere as
  // product. The edited document comes from the cancelled run, and its price is taken into the
  // panel again so that there is something to update.
  const test::ToolResult failed =
      Run("panel\ndoc open " + (folder / "edited.xml") + "\nclick 0xE436B\naction Update Panel to Database\nquit\n");
  ASSERT_EQ(failed.exit_code, 0) << failed.output;
  const size_t update = failed.output.find("> action Update Panel to Database");
  ASSERT_NE(update, std::string::npos) << failed.output;
  EXPECT_NE(failed.output.find("alert:", update), std::string::npos) << failed.output;
  EXPECT_EQ(failed.output.find("Update sucessfull"), std::string::npos) << failed.output;
}

TEST_F(PanelRoundTripTest, WithCtrlEveryFieldOfTheEnabledLevelsIsReplacedAndNoneWhenTheFieldLevelIsOff) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // Used twice, before and after the setting is switched off. Ctrl is released before the listing,
  // so it affects the update action alone.
  const std::string update = "ctrl on\naction Update Panel to Document\nctrl off\nxml show\n";
  const test::ToolResult run =
      Run(ExecuteAndInsert() + "xml show\n" + update +
          "action Project Settings\nselect 0xE4377 Settings\ncheck 0xE4399 off\nclick OK\n" + update + "quit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> shown;
  for (size_t at = run.output.find("> xml show\n"); at != std::string::npos;) {
    // A section runs from its own echo to that of the next command, which leaves the other
    // commands' output out of the comparison.
    const size_t next = run.output.find("> ", at + 1);
    shown.push_back(run.output.substr(at, next - at));
    at = run.output.find("> xml show\n", at + 1);
  }
  ASSERT_EQ(shown.size(), 3U) << run.output;
  // Replaced elements are new ones: the first price was element 104.
  EXPECT_NE(shown[0].find("104 Price ElementID=\"Price/GB-2002\""), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1].find("104 Price"), std::string::npos) << shown[1];
  EXPECT_NE(shown[1].find("ElementID=\"Price/GB-2002\""), std::string::npos) << shown[1];
  // Replacing gives an element a new number even where its text stays the same, so equal listings
  // prove that the second update replaced nothing.
  EXPECT_EQ(shown[2], shown[1]);
}

TEST_F(PanelRoundTripTest, AnEmptiedFieldIsNotTakenIntoThePanel) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // Deleting leaves the field's markers with nothing between them. The script holds no answer,
  // because the update is expected to end with the alert before any question.
  const test::ToolResult run = Run(ExecuteAndInsert() + kFirstPrice + "delete\nclick 0xE436B\nclick 0xE436C\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("alert: No modified Data at Panel."), std::string::npos) << run.output;
  EXPECT_EQ(Sql("select price from product where sku = 'GB-2002'"), "7.49\n");
}

TEST_F(PanelRoundTripTest, ADoubleClickSelectsTheRowsElementAsTextOrInTheStructureView) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string price_row = "\"Preis / Value: '7,49'  /  Mask: '#.##0,00'  /  ID: 'Price/GB-2002'\"";
  // Rows must be expanded from the top down before the price row can be addressed. The same double
  // click is then repeated with the focus in the structure view, where it selects the element
  // instead of its text.
  const test::ToolResult run =
      Run(ExecuteAndInsert() +
          "expand Eine Kategorie mit ihren Artikeln / Format: 'Tag'\n"
          "expand Eine Zeile der Preisliste / Format: 'Tag'\n"
          // A row without an element of its own selects nothing.
          "dblclick Eine Zeile der Preisliste / Format: 'Tag'\nselection\n"
          "dblclick " +
          price_row + "\nselection\nfocus structure\ndblclick " + price_row + "\nselection\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> selections;
  for (const std::string& line : test::SplitLines(run.output)) {
    // Echoed commands begin with "> ", so testing for the prefix at position 0 picks out the
    // results alone.
    if (line.rfind("selection: ", 0) == 0) selections.push_back(line);
  }
  // The caret behind the inserted list, GB-2002's price between its
  // markers, then the price's element in the structure view.
  EXPECT_EQ(selections,
            (std::vector<std::string>{"selection: text 101 628 628 \"\"", "selection: text 101 66 70 \"7,49\"",
                                      "selection: element 104 Price"}))
      << run.output;
}

// The element and the value of each row in the property stones of a logged
// run, read by Python's XML parser.
constexpr const char* kRowsOfRun = R"(import json, sys, xml.etree.ElementTree as tree
def texts(value):
    if isinstance(value, dict):
        for item in value.values(): yield from texts(item)
    elif isinstance(value, list):
        for item in value: yield from texts(item)
    elif isinstance(value, str): yield value
for text in texts(json.load(open(sys.argv[1], encoding="utf-8"))):
    if "<PropStone" in text:
        for stone in tree.fromstring(text.encode("utf-8")).iter("PropStone"):
            values = {p.get("InternalName"): p.get("ValueValue") for p in stone.iter("Property")}
            print(json.dumps([values.get("ElementID"), values.get("Value")]))
)";

// The example's project on the execution service: a login server lists it,
// the service delivers its work paper, and the work paper's "UpdateData"
// stone runs on the service, which logs the rows it is sent.
TEST_F(PanelRoundTripTest, ThroughTheServiceTheEditedRowReachesTheUpdateRun) {
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string work_paper_file = folder / "service/panel.xml";
  // Only the path is handed over here. The file follows further down, since its content depends on
  // the port this service gets.
  test::ServicePeer service(R"({"accounts": {"anna": "secret"}, "runs": {"Panel": {"memory_files": [
      {"id": "m1", "name": "Panel", "path": )" +
                            test::JsonText(work_paper_file) + "}]}}}");
  ASSERT_TRUE(service.started());
  // The same project with its update stone on the service.
  const std::filesystem::path remote = folder.path() / "remote";
  // A second copy, so that the project beside the plug-in keeps its own update stone and its
  // database can serve as the untouched reference at the end.
  std::filesystem::copy(folder.path() / "catalogue", remote, std::filesystem::copy_options::recursive);
  // The value goes into the attribute unescaped, so it must hold no quotes, "<" or "&".
  auto property = [](const char* name, const std::string& value) {
    return std::string("<Property InternalName=\"") + name +
           "\" Property=\"-1\" PropertyType=\"1\" PropertyFunction=\"0\" ValueType=\"200\" ValueValue=\"" + value +
           "\"/>\n";
  };
  folder.Write(
      "remote/STONES/UpdateDataAction.prop",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PropStoneFile>\n<PropStone>\n<Properties PropGroup=\"0\">\n" +
          property("Name", "ExecuteActionRemote") + property("ActionID", "UpdateData") +
          property("Server", "127.0.0.1") + property("Port", std::to_string(service.port())) +
          property("User", "anna") + property("Password", "secret") + property("Project", "Shop") +
          property("IFS", "UpdateData") + property("Parameter", "") +
          "</Properties>\n</PropStone>\n</PropStoneFile>\n");
  // Has to come after the stone is written: the work paper is made from the project as it stands,
  // and must carry the remote stone with the service's port.
  const std::string work_paper = test::RunExamplePanel((remote / "Catalogue.vexoproj").string());
  ASSERT_FALSE(work_paper.empty());
  folder.Write("service/panel.xml", work_paper);
  test::ServicePeer login(R"({"lis_accounts": {"lis": "Login"}, "catalogs": [{"name": "Service", "projects": [
      {"sSymbolicName": "Far", "sServerName": "127.0.0.1", "sServerPort": ")" +
                          std::to_string(service.port()) + R"(", "sUserName": "anna", "sUserPassword": "secret",
       "sProjectName": "Shop", "sIFSName": "Panel", "sXMLVersion": "1", "sXMLFileName": "far.xml"}]}]})");
  ASSERT_TRUE(login.started());

  // The price typed with a tab and with each line end, in the script's
  // double quotes and in its escaped form, and what a JSON text shows of it.
  const std::vector<std::pair<std::string, std::string>> typed = {{"\"8,\t99\"", "8,\\t99"},
                                                                  {"$'8,\\t99'", "8,\\t99"},
                                                                  {"$'8,\\n99'", "8,\\n99"},
                                                                  {"$'8,\\r99'", "8,\\r99"},
                                                                  {"$'8,\\r\\n99'", "8,\\r\\n99"}};
  for (const auto& [script_text, shown] : typed) {
    SCOPED_TRACE(script_text);
    // "Service" and "Far" are the names in the login server's catalog, so they can be chosen only
    // after Get Projects. Every pass executes the project and makes a new document, so the typed
    // text replaces the original price again.
    const test::ToolResult run =
        Run("panel\naction Project Settings\nselect 0xE4377 Login Server\nset Server 127.0.0.1\nset Port " +
            std::to_string(login.port()) +
            "\nset User lis\nset Password Login\nclick \"Get Projects\"\nclick OK\nselect 0xE4314 Service\n"
            "select 0xE4317 Far\nclick 0xE4315\ndoc new\nframe new 36 36 559 805\ncaret 101 0\npick " +
            kTopRow + "\nclick 0xE4369\n" + kFirstPrice + "type " + script_text +
            "\nclick 0xE436B\nanswer No\nclick 0xE436C\nquit\n");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("alert: Update sucessfull."), std::string::npos) << run.output;
    std::string update;
    for (const std::string& line : service.LogLines()) {
      if (line.find("\"operation\": \"ExecIFS\"") != std::string::npos &&
          line.find("\"sIFSName\": \"UpdateData\"") != std::string::npos) {
        // Later matches overwrite earlier ones: one service serves all passes, and the last
        // matching line is the current run's.
        update = line;
      }
    }
    ASSERT_FALSE(update.empty()) << run.output;
    // The one modified field goes with its new value, tab and line ends
    // included, as a conforming XML reader sees the rows that the service is
    // sent.
    folder.Write("update.json", update);
    // An XML reader turns a raw tab or line end inside an attribute into a space, so "8,\t99"
    // would come out as "8, 99". The value survives only if it was sent as character references.
    const test::ToolResult rows = test::RunTool("python3", {"-c", kRowsOfRun, folder / "update.json"});
    ASSERT_EQ(rows.exit_code, 0) << rows.output;
    // Comparing the whole output also proves that exactly one row was sent.
    EXPECT_EQ(rows.output, "[\"Price/GB-2002\", \"" + shown + "\"]\n") << update;
  }
  // The database of the local copy stays as it was: the service updates.
  EXPECT_EQ(Sql("select price from product where sku = 'GB-2002'"), "7.49\n");
}

}  // namespace
}  // namespace vexo
