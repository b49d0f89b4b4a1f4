#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "remote/client/web_service_client.h"
#include "remote/execution_facade.h"
#include "remote/recording_callback.h"
#include "remote/remote_executor.h"
#include "remote/service_peer.h"
#include "support/temp_folder.h"

namespace vexo::test {
namespace {

std::string ScriptedRun(const TempFolder& files, const std::string& polls, const std::string& final_state,
                        const std::string& inject) {
  const std::string paper = files.Write("paper.xml", "<WorkPaper/>");
  const std::string report = files.Write("Report.pdf", "%PDF new");
  return R"({"accounts": {"anna": "secret"}, "inject": [)" + inject + R"(],
    "run": {"polls": [)" +
         polls + R"(], "final": )" + final_state + R"(,
            "memory_files": [{"id": "M1", "name": "Main", "path": )" +
         JsonText(paper) + R"(}],
            "disk_files": [{"id": "D1", "name": "Report.pdf", "full": "C:\\out\\Report.pdf", "path": )" +
         JsonText(report) + R"(}]}})";
}

bool Contains(const std::vector<std::string>& operations, const std::string& operation) {
  return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

struct FailureCase {
  const char* what;
  const char* inject;
  int32_t execution_error;
  const char* caption;
  const char* text;
  bool logged_out;
  bool deleted;  // the server's generated files
};

// Each injected failure gives its exact code and texts; no local file and no
// generated file on the server is lost on the way.
TEST(RemoteRunFailure, GivesExactCodesAndTextsAndLosesNoFile) {
  const FailureCase cases[] = {
      {"refused login", R"({"operation": "LogIn", "kind": "result", "value": 5})", 222,
       "In Funktion 'LogIn' ist zu WEBService Fehler gekommen", "Vexo_UserNotAllowed", false, false},
      {"unknown result", R"({"operation": "LogIn", "kind": "result", "value": 46})", 202,
       "In Funktion 'LogIn' ist zu WEBService Fehler gekommen", "Fehler nicht bekannt (46)", false, false},
      {"dropped connection", R"({"operation": "LogIn", "kind": "drop"})", 201,
       "In Funktion 'LogIn' ist zu SOAP  Fehler gekommen",
       "Unexpected end of file, no input, or timeout while receiving data", false, false},
      {"wrong element", R"({"operation": "LogIn", "kind": "element", "value": "svc:LogOutResponse"})", 201,
       "In Funktion 'LogIn' ist zu SOAP  Fehler gekommen", "An XML element didn't correspond to anything expected",
       false, false},
      {"client fault of any prefix", R"({"operation": "LogIn", "kind": "fault", "value": "q:Client"})", 201,
       "In Funktion 'LogIn' ist zu SOAP  Fehler gekommen",
       "The service returned a client fault (SOAP 1.2 Sender fault)", false, false},
      {"HTTP status", R"({"operation": "LogIn", "kind": "http", "value": 404})", 201,
       "In Funktion 'LogIn' ist zu SOAP  Fehler gekommen", "Unknown SOAP error (404)", false, false},
      {"refused run", R"({"operation": "ExecIFS", "kind": "result", "value": 11})", 228, "Fehler bei Ausf\xC3\xBChrung",
       "Unknown error (28)", true, false},
      {"server fault on the run", R"({"operation": "ExecIFS", "kind": "fault", "value": "SOAP-ENV:Server"})", 201,
       "Fehler bei Ausf\xC3\xBChrung", "Unknown error (1)", true, false},
      {"lost work paper", R"({"operation": "GetGeneratedMemoryFile", "kind": "result", "value": 24})", 241,
       "In Funktion 'DownloadGeneratedMemoryFile' ist zu WEBService Fehler gekommen",
       "Vexo_GeneratedFileForThisFileIDNotPresent", true, false},
      {"lost disk file", R"({"operation": "GetGeneratedDiskFile", "kind": "http", "value": 503})", 201,
       "In Funktion 'DownloadGeneratedDiskFile' ist zu SOAP  Fehler gekommen", "Unknown SOAP error (503)", true, false},
      {"dropped disk file", R"({"operation": "GetGeneratedDiskFile", "kind": "drop"})", 201,
       "In Funktion 'DownloadGeneratedDiskFile' ist zu SOAP  Fehler gekommen",
       "Unexpected end of file, no input, or timeout while receiving data", true, false},
      {"failed final status", R"({"operation": "GetExecIFSStatus", "nth": 4, "kind": "result", "value": 2})", 219,
       "In Funktion 'CheckExecStatus' ist zu WEBService Fehler gekommen", "Vexo_UnexpectedError", true, false},
      {"slow answer", R"({"operation": "GetGeneratedMemoryFile", "kind": "delay", "value": 0.3})", 0, "", "", true,
       true},
      {"answer without a result", R"({"operation": "LogOut", "kind": "omit_result"})", 0, "", "", true, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder files;
    ServicePeer peer(ScriptedRun(files, R"({"percentage": 50})", R"({"exec_result": true})", c.inject));
    ASSERT_TRUE(peer.started());
    TempFolder target;
    const std::string existing = target.Write("Report.pdf", "%PDF old");
    RecordingCallback callback;
    callback.target_folder = target.path().string();
    remote::CRemoteExecutor executor;
    executor.SetFacade(&callback);
    executor.SetServer("127.0.0.1", peer.port());
    executor.SetCredentials("anna", "secret");

    const bool ran = executor.Run("Shop", "Catalogue", "", "", "", false, false);

    EXPECT_EQ(ran, c.execution_error == 0);
    EXPECT_EQ(executor.GetErrorCode(), c.execution_error);
    if (c.execution_error != 0) {
      EXPECT_EQ(executor.client().error().caption, c.caption);
      EXPECT_EQ(executor.client().error().text, c.text);
      EXPECT_EQ(ReadFile(existing), "%PDF old");
    } else {
      EXPECT_EQ(ReadFile(existing), "%PDF new");
    }
    const std::vector<std::string> operations = peer.Operations();
    EXPECT_EQ(Contains(operations, "LogOut"), c.logged_out);
    EXPECT_EQ(Contains(operations, "DeleteGeneratedFilesInSession"), c.deleted);
    EXPECT_FALSE(Contains(operations, "refused"));
  }
}

TEST(RemoteRunFailure, AFailedRunOrErrorsOnTheServerGiveTwoAndDownloadNothing) {
  for (const char* final_state : {R"({"exec_result": false})", R"({"exec_result": true, "errors": 1})"}) {
    SCOPED_TRACE(final_state);
    TempFolder files;
    ServicePeer peer(ScriptedRun(files, "", final_state, ""));
    ASSERT_TRUE(peer.started());
    RecordingCallback callback;
    remote::CExecutionFacade facade;
    facade.callback = &callback;
    EXPECT_FALSE(facade.ExecuteRemote(u"127.0.0.1", peer.port(), u"anna", u"secret", u"Shop", u"Catalogue", u"", u"",
                                      u"", false, false));
    EXPECT_EQ(facade.GetRemoteError(), 2);
    EXPECT_TRUE(callback.results.empty());
    const std::vector<std::string> operations = peer.Operations();
    EXPECT_FALSE(Contains(operations, "GetGeneratedMemoryFile"));
    EXPECT_FALSE(Contains(operations, "DeleteGeneratedFilesInSession"));
    EXPECT_EQ(operations.back(), "LogOut");
  }
}

TEST(RemoteRunFailure, ARefusedLoginReportsNoProgressAndSendsNothingElse) {
  TempFolder files;
  ServicePeer peer(ScriptedRun(files, "", R"({"exec_result": true})", ""));
  ASSERT_TRUE(peer.started());
  RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  EXPECT_FALSE(facade.ExecuteRemote(u"127.0.0.1", peer.port(), u"anna", u"wrong", u"Shop", u"Catalogue", u"", u"", u"",
                                    false, false));
  EXPECT_EQ(facade.GetRemoteError(), 222);
  EXPECT_TRUE(callback.progress.empty());
  EXPECT_THAT(peer.Operations(), ::testing::ElementsAre("LogIn"));
}

// A description that the server refuses for one index is skipped and the
// others kept; its word that it has no file at an index below the count it
// gave ends the list as a failure: the count was not true, and the rest is
// not asked for.
TEST(RemoteRunFailure, AFailingFileDescriptionIsSkippedAndAMissingIndexEndsTheList) {
  const struct {
    int result;
    std::vector<std::string> ids;
    std::string last_name;  // the file-name part of the last description kept
    int32_t code;
    long asked;  // GetGeneratedDiskFileInfo calls of one listing
  } cases[] = {
      {26, {"D1", "D3"}, "c.rtf", 43, 3},
      {25, {"D1"}, "a.pdf", 42, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    ServicePeer peer(R"({"accounts": {"anna": "secret"},
      "inject": [{"operation": "GetGeneratedDiskFileInfo", "nth": 2, "kind": "result", "value": )" +
                     std::to_string(c.result) + R"(}],
      "run": {"polls": [], "final": {"exec_result": true}, "disk_files": [
        {"id": "D1", "full": "/out/a.pdf"}, {"id": "D2", "full": "/out/b.pdf"}, {"id": "D3", "full": "C:\\out\\c.rtf"}]}})");
    ASSERT_TRUE(peer.started());
    remote::CWebServiceClient client;
    client.SetEndpoint("127.0.0.1", peer.port());
    ASSERT_TRUE(client.LogIn("anna", "secret"));
    ASSERT_TRUE(client.ExecIFS(true, nullptr, false, false, "Catalogue", "", "", "", ""));
    ASSERT_EQ(client.GetDiskFileCount(), c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(client.GetDiskFileId(i), c.ids[i]);
    EXPECT_EQ(client.GetDiskFileName(c.ids.size() - 1), c.last_name);
    EXPECT_EQ(client.GetDiskFileName(c.ids.size()), "");
    EXPECT_EQ(client.error().code, c.code);
    EXPECT_EQ(client.error().caption, "In Funktion 'DownloadGeneratedDiskFiles' ist zu WEBService Fehler gekommen");
    const std::vector<std::string> operations = peer.Operations();
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "GetGeneratedDiskFileInfo"), c.asked);
  }
}

TEST(RemoteRunFailure, NoServerGivesATransportFailure) {
  remote::CExecutionFacade facade;
  // A port that nothing listens on: a peer that was started and stopped.
  int port = 0;
  {
    ServicePeer peer("{}");
    ASSERT_TRUE(peer.started());
    port = peer.port();
  }
  EXPECT_FALSE(
      facade.ExecuteRemote(u"127.0.0.1", port, u"anna", u"secret", u"Shop", u"Catalogue", u"", u"", u"", false, false));
  EXPECT_EQ(facade.GetRemoteError(), 201);
}

}  // namespace
}  // namespace vexo::test
