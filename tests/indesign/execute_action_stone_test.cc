/*
 * Runs action stones against a scripted server, against a copy of the example project, and through
 * the host program. The first fixture takes the place of the desktop's opener, so a test can read
 * back which result files were opened, while the service peer's log shows what reached the server.
 * Most tests build a work paper from stone texts or from the example, run one of its stones, then
 * compare the log, the alerts in `out`, the database or the files. PATH, the subreaper flag and
 * the shell's plug-in folder are shared by the whole process, so the fixtures set them on
 * construction and put them back on destruction. An opener runs on after the call that started it,
 * so its notes are read through Opened(), which first waits for it to end.
 */
#include "indesign/ui/tree/execute_action_stone.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "indesign/action_stone_fixture.h"
#include "indesign/document/stone_action_executor.h"
#include "indesign/example_fixture.h"
#include "indesign/ui/tree/panel_tree_node.h"
#include "remote/service_peer.h"
#include "repository/db_stone.h"
#include "support/event_pipe.h"
#include "support/outside_tool.h"

namespace vexo {
namespace {

using test::ActionStone;
using test::Property;
using test::PropStoneText;
using test::StoneSpec;
using test::Text;

// First member of a StoneSpec, which has to fit the text beside it: 4 goes with DBStoneText, 5
// with PropStoneText and ActionStone.
constexpr int32_t kDatabaseFormat = 4;
constexpr int32_t kPropertyFormat = 5;

// Fills a real CDBStone and lets it save itself, so the tests hold no handwritten copy of the
// stored form. Each pair is a field name and its value.
std::string DBStoneText(const std::vector<std::pair<std::string, std::string>>& fields) {
  CDBStone stone(nullptr);
  for (const auto& [name, value] : fields) {
    CDBStoneField field(&stone, nullptr);
    field.SetFieldName(name);
    field.SetValue(Text(value));
    stone.AddField(field);
  }
  std::string text;
  stone.SaveToString(text);
  return text;
}

// The ExecIFS calls that the peer logged.
std::vector<std::string> Runs(const test::ServicePeer& peer) {
  std::vector<std::string> runs;
  for (const std::string& line : peer.LogLines()) {
    // Compares the raw log line, the blank after the colon included, so it depends on how the peer
    // prints its JSON.
    if (line.find("\"operation\": \"ExecIFS\"") != std::string::npos) runs.push_back(line);
  }
  return runs;
}

// Every child of this process, started by any of its threads or adopted.
std::vector<pid_t> Children() {
  // The kernel lists children per thread, under the thread that started them, so reading the main
  // thread's list alone would miss openers started elsewhere.
  std::vector<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    // The read is itself the loop condition: an empty list, or one whose thread has ended and that
    // no longer opens, adds nothing.
    for (pid_t pid = 0; list >> pid;) children.push_back(pid);
  }
  return children;
}

// Changes settings of the whole process, so two of these tests must not run at the same time in
// one process.
class ExecuteActionStoneTest : public test::ActionStoneFixture {
 protected:
  ExecuteActionStoneTest() {
    // The desktop's opener is a recorder that notes its arguments.
    const std::string recorder =
        folder.Write("bin/xdg-open", "#!/bin/sh\necho \"$#:$1\" >> \"" + (folder / "opened") + "\"\n");
    ::chmod(recorder.c_str(), 0755);
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv returned. The recorder's
    // folder goes in front of the old value, so it is found before a real opener while sh and
    // sqlite3 can still be found.
    old_path = path == nullptr ? "" : path;
    ::setenv("PATH", ((folder / "bin") + ":" + old_path).c_str(), 1);
    // The opener's own starter ends at once and leaves it to whoever adopts
    // it: the test process does, so an opener that a call started is the
    // test's child once the call has returned.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  ~ExecuteActionStoneTest() override {
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ::setenv("PATH", old_path.c_str(), 1);
  }

  // What the recorder noted, once every opener started so far has ended: all
  // children of the test process but the service peer `besides`.
  std::string Opened(pid_t besides = -1) {
    // The peer keeps running until the test is over, so waiting for it would hang. The default of
    // -1 equals no process id, so without a peer the wait covers the whole list.
    for (const pid_t child : Children()) {
      if (child != besides) test::AwaitExit(child);
    }
    // The recorder appends, so this is the record of the whole test so far: one line per opener,
    // made of its argument count and first argument, such as "1:/tmp/x/Report.pdf".
    return test::ReadFile(folder / "opened");
  }

  // PATH as it was before the fixture, empty if it was unset.
  std::string old_path;
};

TEST_F(ExecuteActionStoneTest, AColumnButtonRunsTheRemoteStoneWithTheLocalStonesPayload) {
  test::ServicePeer peer(R"({"accounts": {"anna": "secret"}})");
  ASSERT_TRUE(peer.started());
  auto remote = Login(peer.port());
  remote.emplace_back("IFS", Text("Act"));
  remote.emplace_back("Parameter", Text("p=1"));
  // Column 0 names action 3, which exists both as a remote and as a local stone below; column 1
  // has no button; column 2 names action 4, which no stone has.
  const StoneSpec fields{kPropertyFormat,
                         PropStoneText(0, {{"Name", Text("Fields")},
                                           {"ColumnCount", Text("3")},
                                           {"Column0Button", Text("3")},
                                           {"Column2Button", Text("4")}}),
                         "",
                         {}};
  // Its child RemoteOwn must not be sent: the remote stone gives the server and the IFS, the local
  // stone of the same number gives the payload.
  const StoneSpec remote_stone{kPropertyFormat,
                               ActionStone("ExecuteActionRemote", "3", remote),
                               "",
                               {{kPropertyFormat, PropStoneText(0, {{"Name", Text("RemoteOwn")}}), "", {}}}};
  // NotRun would show up as the IFS name if the local stone were run. The children carry the
  // special names: the value "a" of yourname and the field value "myname" must not reach the
  // server, which gets YourNameIsBrown and MyNameIsBrown, while Keep and Other pass through.
  const StoneSpec local_stone{
      kPropertyFormat,
      ActionStone("ExecuteActionLocal", "3", {{"IFS", Text("NotRun")}}),
      "",
      {{kPropertyFormat,
        PropStoneText(
            0, {{"Name", Text("LocalOwn")}, {"yourname", Text("a")}, {"MyName", Text("b")}, {"Keep", Text("c")}}),
        "",
        {}},
       {kDatabaseFormat, DBStoneText({{"A", "myname"}, {"B", "Other"}}), "Row", {}}}};
  CAllWorkPapers* papers = PanelPaperOf({fields, remote_stone, local_stone});
  // The node pointer is taken out of this handle, so the handle has to outlive the calls on it.
  const host::NodeID handle = CPanelTreeNode::MakeFor(papers->GetActiveTemplate(), 0, "000001.000000");
  const CPanelTreeNode* node = AsPanelTreeNode(handle.get());

  EXPECT_TRUE(node->RunExecuteAction(0));
  const std::vector<std::string> runs = Runs(peer);
  ASSERT_EQ(runs.size(), 1U);
  const std::string& run = runs[0];
  EXPECT_NE(run.find("\"sIFSName\": \"Act\""), std::string::npos) << run;
  EXPECT_NE(run.find("\"sDynamicParameters\": \"p=1\""), std::string::npos) << run;
  EXPECT_NE(run.find("\"bCreateLOGFile\": false"), std::string::npos) << run;
  for (const char* text : {"LocalOwn", "MyNameIsBrown", "YourNameIsBrown", "Keep", "DBStones", "Row", "Other"}) {
    EXPECT_NE(run.find(text), std::string::npos) << text << " in " << run;
  }
  // The payload is XML inside a JSON string, so its quotes appear in the log with a backslash.
  // Searching for the unescaped form would find nothing whatever was sent, and the check would
  // prove nothing.
  for (const char* text : {"RemoteOwn", "ValueValue=\\\"a\\\"", "myname"}) {
    EXPECT_EQ(run.find(text), std::string::npos) << text << " in " << run;
  }

  // Column 1 leads to the alert that no action is defined, column 2 to the one that names the
  // missing number 4. Neither may reach the server, so the count of runs below stays at 1.
  EXPECT_FALSE(node->RunExecuteAction(1));
  EXPECT_FALSE(node->RunExecuteAction(2));
  EXPECT_NE(out.str().find("alert: Es ist kein ExecuteAction definiert! [OK]"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("alert: ExecuteAction Baustein (Remote oder Lokal) (4) wurde nicht gefunden [OK]"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(Runs(peer).size(), 1U);
}

TEST_F(ExecuteActionStoneTest, AReportRunOpensEachResultFileOnceAndFailuresAreShown) {
  const std::string report = folder.Write("server/Report.pdf", "%PDF-1.4 report");
  // Report answers with one result file, Broken ends with a failed result, and Slow reports
  // progress four times, which leaves time to cancel it. The download kept.txt is served from the
  // same local file as the report, hence the equal contents below.
  test::ServicePeer peer(R"({"accounts": {"anna": "secret"}, "files": {"kept.txt": {"path": )" +
                         test::JsonText(report) + R"(, "time": 0}}, "runs": {
      "Report": {"disk_files": [{"id": "D1", "ifs": "Report", "name": "Report.pdf", "full": "/srv/Report.pdf",
                                 "format": 6, "type": 3, "path": )" +
                         test::JsonText(report) + R"(}]},
      "Broken": {"final": {"exec_result": false, "errors": 1}},
      "Slow": {"polls": [{"percentage": 10}, {"percentage": 20}, {"percentage": 30}, {"percentage": 40}]}}})");
  ASSERT_TRUE(peer.started());
  auto settings = Login(peer.port());
  settings.emplace_back("IFS", Text("Report"));
  // Names a remote file without a local one, so no upload may happen. The download has both sides
  // and is expected exactly once.
  settings.emplace_back("UploadRemoteFile", Text("only-one-side.txt"));
  settings.emplace_back("DownloadRemoteFile", Text("kept.txt"));
  settings.emplace_back("DownloadLocalFile", Text(folder / "Workspace/kept.txt"));
  CAllWorkPapers* papers = PanelPaper({ActionStone("ExecuteActionRemote", "WriteReport", settings)});
  CFormatWorkerWrapper* stone = papers->GetActiveTemplate()->GetStone(0);

  EXPECT_TRUE(ExecuteActionStone(true, stone, "<PropStones/>", "", "mode=1;OUTTYPE=1", true, "Remote1.xml"));
  const std::string opened = Opened(peer.pid());
  // An exact comparison: a second opening would add a second line. The path is that of the copy in
  // the workspace, not the server's /srv/Report.pdf.
  EXPECT_EQ(opened, "1:" + workspace_folder + "/Report.pdf\n");
  EXPECT_EQ(test::ReadFile(workspace_folder + "/Report.pdf"), "%PDF-1.4 report");
  EXPECT_EQ(test::ReadFile(workspace_folder + "/kept.txt"), "%PDF-1.4 report");
  std::vector<std::string> operations = peer.Operations();
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "UploadSingleFile"), 0);
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "DownloadSingleFile"), 1);
  // The parameter text of the call arrives unchanged. bDynamicExec is true while the stone has no
  // DynamicExecution setting; the next run adds one with "false" and expects the flag to follow.
  const std::string run = Runs(peer).at(0);
  EXPECT_NE(run.find("\"sDynamicParameters\": \"mode=1;OUTTYPE=1\""), std::string::npos) << run;
  EXPECT_NE(run.find("\"bCreateLOGFile\": true"), std::string::npos) << run;
  EXPECT_NE(run.find("\"bDynamicExec\": true"), std::string::npos) << run;
  EXPECT_EQ(out.str().find("alert:"), std::string::npos) << out.str();

  // A run that the server reports as failed is no success and opens nothing.
  settings.emplace_back("DynamicExecution", Text("false"));
  // Index 5 has to be the IFS entry, the first one appended after Login's. If Login returned
  // another number of settings, this would overwrite a different one and leave two IFS entries.
  settings[5] = {"IFS", Text("Broken")};
  papers = PanelPaper({ActionStone("ExecuteActionRemote", "WriteReport", settings)});
  EXPECT_FALSE(ExecuteActionStone(true, papers->GetActiveTemplate()->GetStone(0), "", "", "", false, ""));
  EXPECT_NE(out.str().find("alert: The execution ended with an error."), std::string::npos) << out.str();
  EXPECT_NE(Runs(peer).at(1).find("\"bDynamicExec\": false"), std::string::npos);
  // The record is cumulative, so equal text means that the failed run started no opener.
  EXPECT_EQ(Opened(peer.pid()), opened);

  // A run that the user cancels and that then fails is no success either, but
  // shows no error.
  const size_t shown = out.str().size();
  settings[5] = {"IFS", Text("Slow")};
  papers = PanelPaper({ActionStone("ExecuteActionRemote", "WriteReport", settings)});
  root.GetPrompts().CancelAt(1);
  EXPECT_FALSE(ExecuteActionStone(true, papers->GetActiveTemplate()->GetStone(0), "", "", "", false, ""));
  EXPECT_EQ(out.str().find("alert:", shown), std::string::npos) << out.str();
  operations = peer.Operations();
  // Shows that the cancel reached the server; it may be sent more than once.
  EXPECT_GE(std::count(operations.begin(), operations.end(), "EndExecIFS"), 1) << ::testing::PrintToString(operations);

  // A wrapper that is no action stone runs nothing.
  papers = PanelPaper({PropStoneText(0, {{"Name", Text("ValueAndStatus")}})});
  EXPECT_FALSE(ExecuteActionStone(true, papers->GetActiveTemplate()->GetStone(0), "", "", "", false, ""));
  EXPECT_NE(out.str().find("alert: ExecuteAction Baustein (Remote oder Lokal) wurde nicht gefunden [OK]"),
            std::string::npos)
      << out.str();
  // Report, Broken and Slow make three; the stone that is no action added none.
  EXPECT_EQ(Runs(peer).size(), 3U);
}

// The example's panel work paper, made from a copy of the example with its
// database.
class ExampleActionStonesTest : public ExecuteActionStoneTest {
 protected:
  // The old folder is saved in the initializer list, before the body overwrites it.
  ExampleActionStonesTest() : old_plug_in_folder(Shell().plug_in_folder) {
    example = test::CopyExample(folder.path());
    // The example is its own plug-in folder: its stones name their project
    // without a folder, and no panel has a project selected.
    Shell().plug_in_folder = example.string() + "/";
    const std::string content = test::RunExamplePanel(example);
    papers = holder->GetAllWorkPapers();
    // Fatal assertions cannot be used in a constructor, so a failure here is recorded and the test
    // body still runs.
    EXPECT_TRUE(papers->AddDocument(content));
    EXPECT_TRUE(papers->ActivateFirstDocument(false));
  }

  // The rows that the panel hands over: copies of the ValueAndStatus stone.
  std::string Rows(const std::vector<std::vector<Property>>& rows) {
    CFormatWorkerWrapper_Stone* pattern = papers->GetActiveTemplate()->FindValueAndStatus();
    EXPECT_NE(pattern, nullptr);
    CPropStoneContainer container;
    for (const auto& row : rows) {
      CPropStoneFile file(nullptr);
      // Starting from the pattern's own data keeps the properties that a row does not set. Without
      // a pattern the check above has already failed the test, and the row starts from an empty
      // stone instead of a null pointer.
      if (pattern != nullptr) file.LoadFromString(pattern->worker()->GetData());
      for (const auto& [name, value] : row) EXPECT_TRUE(file.GetStone().SetPropertyValue(CStringEx(name), value));
      container.AddPropStone(&file.GetStone());
    }
    std::string text;
    container.SaveToString(text);
    return text;
  }

  // One "Sku|Price" line per product, in a fixed order, so that two states of the table can be
  // compared as text.
  std::string Prices() {
    return test::RunTool("sqlite3", {(example / "shop.db").string(), "SELECT Sku, Price FROM Product ORDER BY Id"})
        .output;
  }

  ~ExampleActionStonesTest() override { Shell().plug_in_folder = old_plug_in_folder; }

  std::string old_plug_in_folder;
  std::filesystem::path example;
  CAllWorkPapers* papers = nullptr;
};

// Two real price edits between two rows that must change no price: a Template row without values,
// and an element id with quotes that names no article. Put into SQL as plain text, that id's OR
// '1'='1' would hold for each product and spread the price 0,01.
std::vector<std::vector<Property>> EditedRows() {
  auto row = [](const char* id, const char* type, int32_t status, const char* old_value, const char* value) {
    return std::vector<Property>{{"ElementID", Text(id)},
                                 {"Type", Text(type)},
                                 {"Status", CTypedValue(status)},
                                 {"OldValue", Text(old_value)},
                                 {"Value", Text(value)}};
  };
  return {row("Catalogue", "Template", 2, "", ""), row("Price/GB-2002", "Field", 3, "7,49", "8,25"),
          row("Price/WZ-1004", "Field", 3, "1.234,50", "1.299,00"), row("Price/x' OR '1'='1", "Field", 3, "", "0,01")};
}

TEST_F(ExampleActionStonesTest, UpdateDataWritesExactlyTheChangedPricesThroughAProjectRun) {
  // The panel's price fields are elements named by the article.
  std::string generated, mask, value;
  ASSERT_TRUE(papers->GetFieldInfoByElementID("Price/GB-2002", generated, mask, value));
  EXPECT_EQ(generated, "7,49");
  CFormatWorkerWrapper_Stone* stone = papers->GetActiveTemplate()->FindExecuteActionLocal("UpdateData");
  ASSERT_NE(stone, nullptr);
  const std::string before = Prices();
  EXPECT_TRUE(ExecuteActionStone(true, stone, Rows(EditedRows()), "", "", false, ""));
  EXPECT_EQ(out.str().find("alert:"), std::string::npos) << out.str();
  // The expected table is the old one with two prices swapped, so a change to another product
  // fails the comparison as well. Regional input turns into plain numbers: 1.299,00 is stored as
  // 1299.0.
  std::string expected = before;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"GB-2002|7.49", "GB-2002|8.25"}, {"WZ-1004|1234.5", "WZ-1004|1299.0"}}) {
    // The line break ends the match at the full price, so 7.49 cannot match the start of a longer
    // number. It is not part of the replaced length and stays in place.
    const size_t at = expected.find(from + "\n");
    ASSERT_NE(at, std::string::npos) << before;
    expected.replace(at, from.size(), to);
  }
  EXPECT_EQ(Prices(), expected);
}

TEST_F(ExampleActionStonesTest, TheStoneActionExecutorRunsTheUpdateWithItsRowData) {
  CStoneActionExecutor executor(papers);
  // The rows have to be set before the run, since RunActionStone takes just the stone.
  executor.prop_stones = Rows(EditedRows());
  executor.RunActionStone(papers->GetActiveTemplate()->FindExecuteActionLocal("UpdateData"));
  // The run wrote the prices; its answer holds no file information.
  EXPECT_EQ(executor.result, StoneActionResult::kFailed);
  EXPECT_NE(Prices().find("GB-2002|8.25\n"), std::string::npos) << Prices();
  EXPECT_EQ(out.str().find("alert:"), std::string::npos) << out.str();
}

TEST_F(ExampleActionStonesTest, WriteReportMakesAPdfAndAnRtfReportThatHoldTheValuesAndOpensEachOnce) {
  CFormatWorkerWrapper_Stone* stone = papers->GetActiveTemplate()->FindExecuteActionLocal("WriteReport");
  ASSERT_NE(stone, nullptr);
  EXPECT_TRUE(ExecuteActionStone(true, stone, Rows(EditedRows()), "", "", false, ""));
  EXPECT_EQ(out.str().find("alert:"), std::string::npos) << out.str();
  const std::string pdf = (example / "out/status.pdf").string();
  const std::string rtf = (example / "out/status.rtf").string();
  // The "-" sends the extracted text to standard output, where RunTool picks it up. The RTF file
  // is searched directly, as its text is readable in the file.
  const test::ToolResult text = test::RunTool("pdftotext", {"-layout", pdf, "-"});
  ASSERT_EQ(text.exit_code, 0) << text.output;
  for (const char* value : {"Statusbericht", "Price/GB-2002", "8,25", "7,49", "1.299,00"}) {
    EXPECT_NE(text.output.find(value), std::string::npos) << value << " in " << text.output;
  }
  // Catalogue is the element id of the Template row, so this shows that the report leaves that row
  // out.
  EXPECT_EQ(text.output.find("Catalogue"), std::string::npos) << text.output;
  const std::string rtf_text = test::ReadFile(rtf);
  // Searching backwards from position 0 can match just at the start, which makes this a test for
  // the prefix.
  EXPECT_EQ(rtf_text.rfind("{\\rtf", 0), 0U) << rtf_text.substr(0, 40);
  EXPECT_NE(rtf_text.find("8,25"), std::string::npos);
  // No service peer runs here, so there is no child to leave out. The two openers run on their own
  // and may note their files in either order, hence two separate searches.
  const std::string opened = Opened();
  EXPECT_NE(opened.find("1:" + pdf + "\n"), std::string::npos) << opened;
  EXPECT_NE(opened.find("1:" + rtf + "\n"), std::string::npos) << opened;
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// Through the host: the panel shows a stored work paper whose top row has a
// button in column 1, and clicking it runs the remote action stone of its
// number.
TEST(ColumnButtonInTheHost, ClickingTheButtonOfARowRunsItsActionStone) {
  XmlLocalCodePage = 65001;
  test::ServicePeer peer(R"({"accounts": {"anna": "secret"}})");
  ASSERT_TRUE(peer.started());
  test::TempFolder folder;
  CAddOnManager registry;
  registry.LoadAddOns();
  // The link under test: column 1's button holds 3, the number by which the action stone below is
  // named.
  const StoneSpec fields{kPropertyFormat,
                         PropStoneText(0, {{"Name", Text("Fields")},
                                           {"ColumnCount", Text("2")},
                                           {"Column1", Text("Senden")},
                                           {"Column1Button", Text("3")}}),
                         "",
                         {}};
  // The stone carries its whole login because the host is a separate process that knows the peer
  // through the stored work paper alone. The port is known only once the peer has started.
  const StoneSpec action{kPropertyFormat,
                         ActionStone("ExecuteActionRemote", "3",
                                     {{"Server", Text("127.0.0.1")},
                                      {"Port", Text(std::to_string(peer.port()))},
                                      {"User", Text("anna")},
                                      {"Password", Text("secret")},
                                      {"Project", Text("Shop")},
                                      {"IFS", Text("Send")}}),
                         "",
                         {}};
  CAllWorkPapers papers;
  papers.SetAddOnManager(&registry);
  ASSERT_TRUE(papers.AddDocument(test::WorkPaperOf(registry, {fields, action})));
  // The same version as XMLVersion in mine.ini below.
  papers.SetXMLVersion("1");
  std::string stored;
  ASSERT_TRUE(papers.Save(stored, false));
  folder.Write("Workspace/buttons.xml", stored);
  std::filesystem::copy_file(VEXO_PLUG_IN, folder / "VexoInDesignPlugIn.pln");
  // The host finds the work paper step by step: this ini names mine.ini, which names buttons.xml,
  // stored above in the Workspace folder.
  folder.Write("VexoInDesignPlugIn.ini",
               "[Common]\r\nVersion=1\r\n[Catalog1]\r\nSymbolicName=Mine\r\nProjectsINI=mine.ini\r\n");
  folder.Write("mine.ini", "[Project0]\r\nSymbolicName=Buttons\r\nXMLVersion=1\r\nXMLFileName=buttons.xml\r\n");

  const std::string script = folder.Write("script.txt", "panel\ntree\nbutton 1 Senden [...]\nquit\n");
  const test::ToolResult clicked =
      test::RunTool("env", {"HOME=" + folder.path().string(), VEXO_HOST, "--plug-in", folder / "VexoInDesignPlugIn.pln",
                            "--preferences", folder / "prefs/host", "--script", script});
  ASSERT_EQ(clicked.exit_code, 0) << clicked.output;
  // The host has ended by now, so its calls are in the peer's log.
  const std::vector<std::string> runs = Runs(peer);
  ASSERT_EQ(runs.size(), 1U) << clicked.output;
  EXPECT_NE(runs[0].find("\"sIFSName\": \"Send\""), std::string::npos) << runs[0];
  EXPECT_EQ(clicked.output.find("alert:"), std::string::npos) << clicked.output;
}

}  // namespace
}  // namespace vexo
