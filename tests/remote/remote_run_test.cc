#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/string_ex_w.h"
#include "remote/execution_facade.h"
#include "remote/recording_callback.h"
#include "remote/remote_executor.h"
#include "remote/service_peer.h"
#include "support/temp_folder.h"

namespace vexo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kWorkPaper =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<WorkPaper Name=\"Gr\xC3\xBC\xC3\x9F"
    "e\">"
    "<Field Value=\"M\xC3\xBCller &amp; S\xC3\xB6hne\"/></WorkPaper>";

// A peer with one account and a scripted run of two polls that yields two
// work papers and one disk file.
// A non-empty `held_until` keeps the first poll running until that file exists.
std::string RunConfig(const TempFolder& files, const std::string& extra = "", const std::string& held_until = "") {
  const std::string hold = held_until.empty() ? "" : R"(, "until_file": )" + JsonText(held_until);
  const std::string paper = files.Write("paper.xml", kWorkPaper);
  const std::string second = files.Write("second.xml", "<WorkPaper/>");
  const std::string report = files.Write("Report.pdf", "%PDF-1.4 report");
  return R"({"accounts": {"anna": "secret"},
    "run": {"polls": [{"percentage": 40, "absolute": 4)" +
         hold + R"(}, {"percentage": 80, "absolute": 8}],
            "final": {"exec_result": true, "warnings": 2, "errors": 0},
            "memory_files": [{"id": "M1", "name": "Main", "path": )" +
         JsonText(paper) + R"(}, {"id": "M2", "name": "Second", "path": )" + JsonText(second) + R"(}],
            "disk_files": [{"id": "D1", "ifs": "Catalogue", "name": "Report.pdf", "full": "/out/run/Report.pdf",
                            "show": "Report", "format": 6, "type": 3, "tag": "", "path": )" +
         JsonText(report) + R"(}]})" + extra + "}";
}

bool RunRemote(remote::CExecutionFacade& facade, const ServicePeer& peer, const std::u16string& password = u"secret") {
  return facade.ExecuteRemote(u"127.0.0.1", peer.port(), u"anna", password, u"Shop", u"Catalogue", u"", u"", u"Land=DE",
                              true, false);
}

TEST(RemoteRun, DeliversWorkPapersAndFilesInTheOrderOfTheProtocol) {
  TempFolder files;
  // The server runs at 40% until the facade has reported it (as 20).
  const std::string seen = files / "seen-forty";
  ServicePeer peer(RunConfig(files, "", seen));
  ASSERT_TRUE(peer.started());
  TempFolder target;
  RecordingCallback callback;
  callback.on_progress = [&files](int32_t position, int32_t phase) {
    if (position == 20 && phase == 1) files.Write("seen-forty", "");
  };
  callback.target_folder = target.path().string();
  remote::CExecutionFacade facade;
  facade.callback = &callback;

  ASSERT_TRUE(RunRemote(facade, peer));

  ASSERT_EQ(callback.results.size(), 2U);
  EXPECT_EQ(callback.results[0].first, "Main");
  EXPECT_EQ(callback.results[0].second, kWorkPaper);  // byte for byte, umlauts included
  EXPECT_EQ(callback.results[1].first, "Second");
  ASSERT_EQ(facade.GetRemoteResultFileCount(), 1U);
  EXPECT_EQ(facade.GetRemoteResultFile(0), CStringExW(std::string_view(callback.target_folder + "\\Report.pdf")));
  EXPECT_EQ(ReadFile(target / "Report.pdf"), "%PDF-1.4 report");
  EXPECT_EQ(facade.GetRemoteResultFile(1), u"");

  const std::vector<std::string> operations = peer.Operations();
  ASSERT_GE(operations.size(), 6U);
  EXPECT_EQ(operations.front(), "LogIn");
  EXPECT_EQ(operations[1], "ExecIFS");
  const std::vector<std::string> tail(operations.end() - 13, operations.end());
  EXPECT_THAT(tail,
              ElementsAre("GetExecIFSStatus", "GetGeneratedDiskFileInfo", "GetGeneratedMemoryFileInfo",
                          "GetGeneratedMemoryFileInfo", "GetExecIFSStatus", "GetGeneratedDiskFileInfo",
                          "GetGeneratedMemoryFileInfo", "GetGeneratedMemoryFileInfo", "GetGeneratedMemoryFile",
                          "GetGeneratedMemoryFile", "GetGeneratedDiskFile", "DeleteGeneratedFilesInSession", "LogOut"));

  // The HTTP request as the servers know it.
  const std::string login = peer.LogLines().front();
  for (const char* header :
       {R"("User-Agent": "gSOAP/2.7")", R"("Content-Type": "text/xml; charset=utf-8")", R"("Content-Encoding": "gzip")",
        R"("Connection": "close")", R"("Accept-Encoding": "gzip, deflate")",
        R"("request_line": "POST /VexoWEBService HTTP/1.1")", R"("gzip_header": "1f8b08000000000000ff")"}) {
    EXPECT_NE(login.find(header), std::string::npos) << header << " in " << login;
  }
  EXPECT_NE(login.find("\"Host\": \"127.0.0.1:" + std::to_string(peer.port()) + "\""), std::string::npos);

  // Start, half the server's percentage while it runs, 500 once the lists
  // are known, then up to 1000 with the work papers, and the end at 0.
  ASSERT_GE(callback.progress.size(), 4U);
  EXPECT_EQ(callback.progress.front(), std::make_pair(0, 0));
  EXPECT_EQ(callback.progress.back(), std::make_pair(0, 2));
  const std::vector<std::pair<int32_t, int32_t>> last(callback.progress.end() - 4, callback.progress.end());
  EXPECT_THAT(
      last, ElementsAre(std::make_pair(500, 1), std::make_pair(750, 1), std::make_pair(1000, 1), std::make_pair(0, 2)));
  bool saw_forty = false;
  for (const auto& [position, phase] : callback.progress) saw_forty |= position == 20 && phase == 1;
  EXPECT_TRUE(saw_forty);
}

TEST(RemoteRun, WithoutAFacadeDownloadsNothingAndStillCleansUp) {
  TempFolder files;
  ServicePeer peer(RunConfig(files));
  ASSERT_TRUE(peer.started());
  remote::CRemoteExecutor executor;
  executor.SetServer("127.0.0.1", peer.port());
  executor.SetCredentials("anna", "secret");
  EXPECT_TRUE(executor.Run("Shop", "Catalogue", "", "", "", false, false));
  const std::vector<std::string> operations = peer.Operations();
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "GetGeneratedMemoryFile"), 0);
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "GetGeneratedDiskFile"), 0);
  EXPECT_THAT(std::vector<std::string>(operations.end() - 2, operations.end()),
              ElementsAre("DeleteGeneratedFilesInSession", "LogOut"));
}

}  // namespace
}  // namespace vexo::test
