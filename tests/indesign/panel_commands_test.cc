/*
 * Drives the built plug-in from outside: each test writes a script of panel commands, has the host
 * tool run it and checks the printed output, the files left in the folder and the requests logged
 * by a test service. A temporary folder holds the plug-in, its ini files, the preferences and the
 * workspace, so whatever one run stores there is found by the next run of the same test. The
 * derived fixtures add projects fetched from a login server and stored work papers whose action
 * stones start further runs. Files and services must be in place before the script that uses them
 * is run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "action_stone_fixture.h"
#include "example_panel.h"
#include "remote/service_peer.h"

namespace vexo {
namespace {

// The text by which the tests recognise the example's work paper in a printed tree.
constexpr const char* kTopRow = "Die Preisliste als Text / Format: 'Tag'";

// The example's shop as a local project of the panel, with no stored work
// papers: what the panel shows comes from its own runs.
class PanelCommandsTest : public ::testing::Test {
 protected:
  // The ini files are written next to the copied plug-in. The tests that use the project first
  // assert that its path is not empty, because gtest's ASSERT macros cannot be used in a
  // constructor.
  PanelCommandsTest() {
    project = test::CopyExampleShop(folder);
    std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln");
    WriteIni(project);
  }

  // Can be called again to point the same catalog entry at another project file. The version stays
  // 3, so a caller who wants a later start to take the change over must raise it as well.
  void WriteIni(const std::string& project_file) {
    folder.Write("VexoInDesignPlugIn.ini",
                 "[Common]\r\nVersion=3\r\n[Catalog1]\r\nSymbolicName=Shop\r\nProjectsINI=shop.ini\r\n");
    folder.Write("shop.ini", "[Project0]\r\nSymbolicName=Catalogue\r\nProjectFile=" + project_file +
                                 "\r\nIFSName=Panel\r\nXMLVersion=1\r\nXMLFileName=panel.xml\r\n");
  }

  // HOME and the preferences both lie in the temporary folder, which keeps the user's own settings
  // out and carries the panel's state from one call to the next. The script file is overwritten by
  // each call.
  test::ToolResult Run(const std::string& script, const std::string& locale = "en") {
    const std::string path = folder.Write("script.txt", script);
    return test::RunTool("env",
                         {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                          "--preferences", folder / "prefs/host", "--locale", locale, "--script", path});
  }

  test::TempFolder folder;
  std::string project;
};

TEST_F(PanelCommandsTest, ExecutingTheSelectedProjectShowsItsWorkPaperAndLogsUnderItsFileName) {
  ASSERT_FALSE(project.empty());
  // The tree is printed once before the run and once after it, so that the two can be compared.
  const test::ToolResult run =
      Run("panel\nselect 0xE4317 Catalogue\ntree\naction Project Settings\nselect 0xE4377 \" - Catalogue\"\n"
          "check 0xE4465 on\nclick OK\nclick 0xE4315\ntree\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const size_t before = run.output.find("> tree\n");
  // If the first search finds nothing, npos + 1 wraps to 0 and this search finds nothing either,
  // so the one assertion on "after" covers both.
  const size_t after = run.output.find("> tree\n", before + 1);
  ASSERT_NE(after, std::string::npos) << run.output;
  // The row must be missing before the click, else it could come from a stored paper and not from
  // this run.
  EXPECT_EQ(run.output.substr(before, after - before).find(kTopRow), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(kTopRow, after), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Workspace/panel.xml.Main.log")) << run.output;

  // The panel's work papers reach their file when the panel goes.
  EXPECT_NE(test::ReadFile(folder / "Workspace/panel.xml").find("AllWorkPapers"), std::string::npos);
}

TEST_F(PanelCommandsTest, AFailedRunShowsItsErrorAndKeepsTheTree) {
  ASSERT_FALSE(project.empty());
  // This run succeeds and leaves a stored work paper, which is the tree that the failing run below
  // has to keep.
  ASSERT_EQ(Run("panel\nselect 0xE4317 Catalogue\nclick 0xE4315\nquit\n").exit_code, 0);
  WriteIni(folder / "missing.vexoproj");
  // A new ini version is taken over at the next start.
  const std::string ini = test::ReadFile(folder / "VexoInDesignPlugIn.ini");
  // Keeps everything from the catalog section on and replaces only what stands before it, so
  // Version=3 becomes Version=4 and the entries stay the same.
  folder.Write("VexoInDesignPlugIn.ini", "[Common]\r\nVersion=4" + ini.substr(ini.find("\r\n[Catalog1]")));
  const test::ToolResult failed = Run("panel\nselect 0xE4317 Catalogue\nclick 0xE4315\ntree\nquit\n");
  // A failed execution is reported in the panel and does not end the host, so the exit code is
  // still 0.
  ASSERT_EQ(failed.exit_code, 0) << failed.output;
  EXPECT_NE(failed.output.find("alert: The local project could not be opened."), std::string::npos) << failed.output;
  EXPECT_NE(failed.output.find(kTopRow, failed.output.find("> tree\n")), std::string::npos) << failed.output;
}

// A remote project fetched from a login server; its execution service
// delivers the example's work paper.
class RemotePanelCommandsTest : public PanelCommandsTest {
 protected:
  // The polls are inserted as they stand, so they must be JSON objects separated by commas. The
  // result is a file on disk that the service names as its memory file.
  static std::string ServiceConfig(const std::string& work_paper_file, const std::string& polls) {
    return R"({"accounts": {"anna": "Sesam"}, "run": {"polls": [)" + polls +
           R"(], "memory_files": [{"id": "m1", "name": "Panel", "path": )" + test::JsonText(work_paper_file) + "}]}}";
  }

  // The port is followed by an "x", so that 5000 becomes "5000x". The run reaches the service only
  // if the leading digits alone are read as the port.
  static std::string LoginConfig(int service_port) {
    return R"({"lis_accounts": {"lis": "Login"}, "catalogs": [{"name": "Remote", "projects": [
      {"sSymbolicName": "Far", "sServerName": "127.0.0.1", "sServerPort": ")" +
           std::to_string(service_port) + R"(x", "sUserName": "anna", "sUserPassword": "Sesam",
       "sProjectName": "Shop", "sIFSName": "Panel", "sXMLVersion": "1", "sXMLFileName": "far.xml",
       "parameters": [{"sName": "A", "sValue": "1", "sVisibleName": "A"}]}]}]})";
  }

  // The script's opening part: it logs in, fetches the projects and selects the remote entry.
  // Callers append their own commands to it, so it ends with a line break.
  static std::string Download(int login_port) {
    return "panel\naction Project Settings\nselect 0xE4377 Login Server\nset Server 127.0.0.1\nset Port " +
           std::to_string(login_port) + "\nset User lis\nset Password Login\nclick \"Get Projects\"\nclick OK\n" +
           "select 0xE4314 Remote\nselect 0xE4317 Far\n";
  }
};

TEST_F(RemotePanelCommandsTest, ARemoteRunSendsTheEntrysParametersAndACancelledOneChangesNothing) {
  ASSERT_FALSE(project.empty());
  const std::string work_paper = test::RunExamplePanel(project);
  ASSERT_FALSE(work_paper.empty());
  const std::string file = folder.Write("far-result.xml", work_paper);
  // Two polls report progress before the result, which gives the cancel below a step to act on.
  test::ServicePeer service(ServiceConfig(file, R"({"percentage": 10}, {"percentage": 60})"));
  ASSERT_TRUE(service.started());
  test::ServicePeer login(LoginConfig(service.port()));
  ASSERT_TRUE(login.started());

  // The cancel must be set before the click, as the click runs the project to its end before the
  // next line is read.
  const test::ToolResult cancelled = Run(Download(login.port()) + "cancel-at 1\nclick 0xE4315\ntree\nquit\n");
  ASSERT_EQ(cancelled.exit_code, 0) << cancelled.output;
  // The search starts at the click, so only messages of the run itself count. A cancel by the user
  // is no error and shows no alert.
  EXPECT_EQ(cancelled.output.find("alert:", cancelled.output.find("click 0xE4315")), std::string::npos)
      << cancelled.output;
  EXPECT_EQ(cancelled.output.find(kTopRow), std::string::npos) << cancelled.output;

  // No download and no selection this time: the entry chosen in the cancelled session comes back
  // from the folder.
  const test::ToolResult run = Run("panel\nclick 0xE4315\ntree\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find(kTopRow, run.output.find("> tree")), std::string::npos) << run.output;
  // The entry's port text starts with the service's port; its parameter
  // text makes the run dynamic.
  std::string exec;
  for (const std::string& line : service.LogLines()) {
    // Each match overwrites the one before, so the last logged run is checked, which is the one
    // that was not cancelled.
    if (line.find("\"ExecIFS\"") != std::string::npos) exec = line;
  }
  // The one parameter of the login server's entry, name A and value 1, becomes "A=1;".
  EXPECT_NE(exec.find("\"sDynamicParameters\": \"A=1;\""), std::string::npos) << exec;
  EXPECT_NE(exec.find("\"bDynamicExec\": true"), std::string::npos) << exec;
  EXPECT_NE(exec.find("\"sProjectName\": \"Shop\""), std::string::npos) << exec;
}

// A stored panel work paper whose template carries action stones that run
// on the test peer, which logs every run with its parameters and rows.
class ActionCommandsTest : public PanelCommandsTest {
 protected:
  // 65001 is the Windows number for UTF-8. It is set before a test stores a paper, since the
  // stones hold text such as "Geänderte Zeilen".
  ActionCommandsTest() { XmlLocalCodePage = 65001; }

  // Builds the paper in the test process and saves it under the file name and version that
  // WriteIni gives the project, so the panel finds it at its start. The registry is declared
  // before the papers, which are given its address, and so outlives them. It must be called before
  // Run.
  void StorePanelPaper(const std::vector<std::string>& stones) {
    CAddOnManager registry;
    registry.LoadAddOns();
    CAllWorkPapers papers;
    papers.SetAddOnManager(&registry);
    EXPECT_TRUE(papers.AddDocument(test::WorkPaperText(registry, stones)));
    papers.SetXMLVersion("1");
    std::string stored;
    EXPECT_TRUE(papers.Save(stored, false));
    folder.Write("Workspace/panel.xml", stored);
  }

  // The properties a remote action stone needs to reach the peer. The user and password have to
  // match an account in the peer's configuration, and the IFS names what is run there.
  static std::vector<test::Property> Login(int port, const char* password, const char* ifs) {
    return {{"Server", test::Text("127.0.0.1")}, {"Port", test::Text(std::to_string(port))},
            {"User", test::Text("anna")},        {"Password", test::Text(password)},
            {"Project", test::Text("Shop")},     {"IFS", test::Text(ifs)}};
  }

  // Only the name carries a value; the other properties are there with empty text. The papers
  // stored by these tests all contain this stone beside their action stone.
  static std::string ValueAndStatus() {
    return test::PropStoneText(0, {{"Name", test::Text("ValueAndStatus")},
                                   {"ElementID", test::Text("")},
                                   {"Status", test::Text("")},
                                   {"Type", test::Text("")},
                                   {"Value", test::Text("")}});
  }

  // The report and update buttons wait for a front document with a tagged
  // element: one that the panel does not know.
  static std::string TaggedDocument() {
    // The tag covers "ab", characters 0 to 2 of the typed text, and the caret is then set behind
    // it. The ID "Unknown/1" is what the tests look for in the logged rows.
    return "doc new\nframe new 36 36 300 300\ncaret 101 0\ntype \"ab cd\"\nrange 101 0 2\nxml tag Price\n"
           "xml attr 103 ElementID Unknown/1\nxml attr 103 Type Field\n"
           // The buttons follow the selection.
           "caret 101 5\n";
  }

  // Keeps the order of the log, so an index into the result is the position of the run in the
  // script.
  static std::vector<std::string> Runs(const test::ServicePeer& peer) {
    std::vector<std::string> runs;
    for (const std::string& line : peer.LogLines()) {
      if (line.find("\"operation\": \"ExecIFS\"") != std::string::npos) runs.push_back(line);
    }
    return runs;
  }
};

TEST_F(ActionCommandsTest, TheReportFilterOffersTheVariantsAndTheChoiceReachesTheReportRun) {
  test::ServicePeer peer(R"({"accounts": {"anna": "secret"}})");
  ASSERT_TRUE(peer.started());
  std::vector<test::Property> report = Login(peer.port(), "secret", "Report");
  // The stone's own parameter stands first in the text sent, and the chosen variant's parameter is
  // joined to it with a semicolon.
  report.emplace_back("Parameter", test::Text("lang=1"));
  StorePanelPaper({test::ActionStone("ExecuteActionRemote", "WriteReport", report), ValueAndStatus(),
                   test::PropStoneText(0, {{"Name", test::Text("ReportFilter")},
                                           {"Description0US", test::Text("All rows")},
                                           {"Parameter0", test::Text("mode=0")},
                                           {"Description1US", test::Text("Without parameter")},
                                           {"Description2US", test::Text("Changed rows")},
                                           {"Parameter2", test::Text("mode=2")},
                                           {"Description2DE", test::Text("Geänderte Zeilen")}})});
  // Variants 0 and 2 have a parameter and are offered, while variant 1 has only a description and
  // is left out. The row picked is thus the second in the list but number 2 in the stone, so a row
  // index used as the variant number would pick the wrong one.
  const test::ToolResult run = Run("panel\nselect 0xE4317 Catalogue\n" + TaggedDocument() +
                                   // The second offered row is variant 2; PDF and the preset RTF give 3.
                                   "click 0xE436A\nshow\nselect 0xE4377 \"Changed rows\"\ncheck 0xE435C on\nclick OK\n"
                                   // OK without a row, and Cancel after one, write no report.
                                   "click 0xE436A\nclick OK\nclick 0xE436A\nselect 0xE4377 \"All rows\"\nclick Cancel\n"
                                   // Without any document kind nothing is appended.
                                   "click 0xE436A\nselect 0xE4377 \"All rows\"\ncheck 0xE435D off\nclick OK\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const size_t shown = run.output.find("> show\n");
  ASSERT_NE(shown, std::string::npos) << run.output;
  // Cuts out what "show" printed, up to the next command, since the script itself also names the
  // rows.
  const std::string dialog = run.output.substr(shown, run.output.find("> select", shown) - shown);
  EXPECT_NE(dialog.find("Status Report Filter"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("All rows"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("Changed rows"), std::string::npos) << dialog;
  EXPECT_EQ(dialog.find("Without parameter"), std::string::npos) << dialog;
  const std::vector<std::string> runs = Runs(peer);
  // The button is clicked four times, but OK without a row and Cancel each send nothing, which
  // leaves the first and the last.
  ASSERT_EQ(runs.size(), 2U) << run.output;
  EXPECT_NE(runs[0].find("\"sDynamicParameters\": \"lang=1;mode=2;OUTTYPE=3\""), std::string::npos) << runs[0];
  // The closing quote belongs to the search text: it shows that no OUTTYPE follows when both kinds
  // are off.
  EXPECT_NE(runs[1].find("\"sDynamicParameters\": \"lang=1;mode=0\""), std::string::npos) << runs[1];
  EXPECT_NE(runs[0].find("PropStones"), std::string::npos) << runs[0];
  EXPECT_EQ(run.output.find("alert:"), std::string::npos) << run.output;
}

TEST_F(ActionCommandsTest, ADatabaseUpdateWithoutAModifiedFieldRunsNothing) {
  test::ServicePeer peer(R"({"accounts": {"anna": "secret"}})");
  ASSERT_TRUE(peer.started());
  StorePanelPaper({test::ActionStone("ExecuteActionRemote", "UpdateData", Login(peer.port(), "secret", "Update")),
                   ValueAndStatus()});
  // The button and the menu action are both used, so the alert has to appear twice.
  const test::ToolResult run = Run("panel\nselect 0xE4317 Catalogue\n" + TaggedDocument() +
                                   "click 0xE436C\naction Update Panel to Database\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string alert = "alert: No modified Data at Panel.";
  const size_t first = run.output.find(alert);
  EXPECT_NE(first, std::string::npos) << run.output;
  // The menu action runs the same command.
  EXPECT_NE(run.output.find(alert, first + 1), std::string::npos) << run.output;
  // The peer is up and its login is valid, so an empty log means that the command stopped before
  // sending anything.
  EXPECT_TRUE(Runs(peer).empty());
}

TEST_F(ActionCommandsTest, WithTheDocumentOptionTheElementRowsGoToTheGetAllUsedRun) {
  // The answer is tied to the name "Satellite", the IFS that the stone below asks for. Its path is
  // given before the file exists; the file is written before the host is run.
  test::ServicePeer peer(R"({"accounts": {"anna": "secret"}, "runs": {"Satellite": {"memory_files": [
      {"id": "s1", "name": "Satellite", "path": )" +
                         test::JsonText(folder / "satellite.xml") + "}]}}}");
  ASSERT_TRUE(peer.started());
  {
    CAddOnManager registry;
    registry.LoadAddOns();
    folder.Write("satellite.xml", test::WorkPaperText(registry, {ValueAndStatus()}));
  }
  StorePanelPaper({test::ActionStone("ExecuteActionRemote", "GetAllUsed", Login(peer.port(), "secret", "Satellite")),
                   ValueAndStatus()});
  // One tagged element that the panel does not know, one without an ID.
  const std::string document = TaggedDocument() + "range 101 5 7\nxml tag Price\nxml attr 104 Type Field\n";
  // The option is switched on and the run started before the document is made, then started again
  // after it.
  const test::ToolResult run = Run("panel\nselect 0xE4317 Catalogue\ncheck 0xE4318 on\nclick 0xE4315\n" + document +
                                   "xml show\nclick 0xE4315\ntree\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Without a document nothing runs.
  const size_t first = run.output.find("> click 0xE4315\n");
  EXPECT_NE(run.output.find("alert: No Document, or no Element in Document.", first), std::string::npos) << run.output;
  const std::vector<std::string> runs = Runs(peer);
  // One run for two clicks: the click without a document ended in the alert and sent nothing.
  ASSERT_EQ(runs.size(), 1U) << run.output;
  EXPECT_NE(runs[0].find("Unknown/1"), std::string::npos) << runs[0];
  EXPECT_NE(runs[0].find("\"bDynamicExec\": true"), std::string::npos) << runs[0];
  // The answer is the panel's second document, shown while the option is on.
  EXPECT_NE(run.output.find("- Vorlage / Format: 'Tag'", run.output.rfind("> tree")), std::string::npos) << run.output;
}

TEST_F(ActionCommandsTest, OnAGermanInterfaceTheReportOffersTheGermanDescriptions) {
  test::ServicePeer peer(R"({"accounts": {"anna": "secret"}})");
  ASSERT_TRUE(peer.started());
  // The variant has a description in both languages, so the interface's language alone decides
  // which one is listed.
  StorePanelPaper({test::ActionStone("ExecuteActionRemote", "WriteReport", Login(peer.port(), "secret", "Report")),
                   ValueAndStatus(),
                   test::PropStoneText(0, {{"Name", test::Text("ReportFilter")},
                                           {"Description0US", test::Text("All rows")},
                                           {"Description0DE", test::Text("Alle Zeilen")},
                                           {"Parameter0", test::Text("mode=0")}})});
  const test::ToolResult run = Run("panel\nselect 0xE4317 Catalogue\n" + TaggedDocument() +
                                       "click 0xE436A\nshow\nselect 0xE4377 \"Alle Zeilen\"\nclick OK\nquit\n",
                                   "de");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The whole output is searched, as the script does not contain the English text either.
  EXPECT_EQ(run.output.find("All rows"), std::string::npos) << run.output;
  const std::vector<std::string> runs = Runs(peer);
  ASSERT_EQ(runs.size(), 1U) << run.output;
  // The stone has no parameter of its own, so the text begins with the variant's. RTF alone, the
  // preset, gives 2, where PDF and RTF together give 3.
  EXPECT_NE(runs[0].find("\"sDynamicParameters\": \"mode=0;OUTTYPE=2\""), std::string::npos) << runs[0];
}

// A local GetAllUsed stone that asks for no log still logs under the
// selected project's file name when the project's log flag is on.
TEST_F(ActionCommandsTest, ALocalRunWithDocumentDataLogsAsSatelliteOfTheSelectedProject) {
  ASSERT_FALSE(project.empty());
  StorePanelPaper(
      {test::ActionStone(
           "ExecuteActionLocal", "GetAllUsed",
           {{"Project", test::Text(project)}, {"IFS", test::Text("Panel")}, {"CreateLogFile", test::Text("false")}}),
       ValueAndStatus()});
  // The document is made before the click, as the document option needs a tagged element to
  // collect.
  const test::ToolResult run =
      Run("panel\nselect 0xE4317 Catalogue\naction Project Settings\nselect 0xE4377 \" - Catalogue\"\n"
          "check 0xE4465 on\nclick OK\ncheck 0xE4318 on\n" +
          TaggedDocument() + "click 0xE4315\ntree\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The middle part of the name tells the runs apart: the project's own run writes "Main" where
  // this one writes "Satellite".
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Workspace/panel.xml.Satellite.log")) << run.output;
  EXPECT_NE(run.output.find("Die Preisliste als Text", run.output.rfind("> tree")), std::string::npos) << run.output;
}

}  // namespace
}  // namespace vexo
