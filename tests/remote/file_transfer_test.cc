/*
 * Moves single files between the client and a `ServicePeer` on the local machine and checks
 * contents, times, error codes and the operations that the peer saw. The first test uses the
 * facade, which takes server and account with each call. The others use a `CRemoteExecutor`, which
 * needs `SetServer` and `SetCredentials` before the transfer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/file_system.h"
#include "remote/execution_facade.h"
#include "remote/remote_executor.h"
#include "remote/service_peer.h"
#include "support/temp_folder.h"

namespace vexo::test {
namespace {

// The outer JSON object is left open on purpose: each test appends its own members and the closing
// brace.
constexpr const char* kAccounts = R"({"accounts": {"anna": "secret"})";

// Turns each byte into one UTF-16 unit, so only ASCII comes out right; a two-byte UTF-8 letter
// would become two wrong units. The paths and names passed in must therefore be ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(FileTransfer, FilesOfAnySizeGoUpAndDownEqualWithTheirTimes) {
  ServicePeer peer(std::string(kAccounts) + "}");
  ASSERT_TRUE(peer.started());
  TempFolder local;
  std::string large(20 * 1024 * 1024, '\0');
  uint32_t seed = 7;
  // A linear congruential generator with a fixed seed, so each run sends the same 20 MiB. The
  // unsigned product wraps at 32 bits by definition, and the top byte is taken because the low
  // bits of such a generator repeat after short periods. The first byte is 0xCC.
  for (char& byte : large) byte = static_cast<char>((seed = seed * 1103515245U + 12345U) >> 24);
  const std::vector<std::string> contents = {"", "x", large};
  remote::CExecutionFacade facade;
  for (size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE(contents[i].size());
    const std::string up = local.Write("up" + std::to_string(i), contents[i]);
    // Differs by a second from file to file, so a time kept from the previous transfer would be
    // noticed.
    const int64_t time = 1600000000 + static_cast<int64_t>(i);
    ASSERT_TRUE(SetFileModificationTime(up, time));
    const std::string name = "files\\" + std::to_string(i) + ".bin";
    ASSERT_TRUE(facade.UploadFile(u"127.0.0.1", peer.port(), u"anna", u"secret", Wide(up), Wide(name)));
    const std::string down = local / ("down" + std::to_string(i));
    ASSERT_TRUE(facade.DownloadFile(u"127.0.0.1", peer.port(), u"anna", u"secret", Wide(down), Wide(name)));
    // Compared inside `EXPECT_TRUE`, since `EXPECT_EQ` would print both contents, up to 20 MiB
    // each, on a mismatch.
    EXPECT_TRUE(ReadFile(down) == contents[i]);
    int64_t down_time = 0;
    ASSERT_TRUE(GetFileModificationTime(down, down_time));
    EXPECT_EQ(down_time, time);
  }
  // Single transfers leave their sessions to the server.
  const std::vector<std::string> operations = peer.Operations();
  EXPECT_EQ(std::count(operations.begin(), operations.end(), "LogOut"), 0);
}

TEST(FileTransfer, AFailedDownloadKeepsTheLocalFile) {
  // One failure in the connection and one reported by the server; neither may touch the local
  // file.
  for (const char* inject : {R"({"operation": "DownloadSingleFile", "kind": "drop"})",
                             R"({"operation": "DownloadSingleFile", "kind": "result", "value": 34})"}) {
    SCOPED_TRACE(inject);
    TempFolder local;
    const std::string source = local.Write("source", "new content");
    ServicePeer peer(std::string(kAccounts) + R"(, "files": {"a.txt": {"path": )" + JsonText(source) +
                     R"(, "time": 5}}, "inject": [)" + inject + "]}");
    ASSERT_TRUE(peer.started());
    const std::string existing = local.Write("a.txt", "old content");
    remote::CRemoteExecutor executor;
    executor.SetServer("127.0.0.1", peer.port());
    executor.SetCredentials("anna", "secret");
    EXPECT_FALSE(executor.DownloadFile(existing, "a.txt"));
    EXPECT_EQ(ReadFile(existing), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local.path()), {}), 2);  // no partial neighbour
  }
}

TEST(FileTransfer, ADownloadIntoAMissingFolderFailsWithFive) {
  TempFolder local;
  const std::string source = local.Write("source", "abc");
  ServicePeer peer(std::string(kAccounts) + R"(, "files": {"a.txt": {"path": )" + JsonText(source) + "}}}");
  ASSERT_TRUE(peer.started());
  remote::CRemoteExecutor executor;
  executor.SetServer("127.0.0.1", peer.port());
  executor.SetCredentials("anna", "secret");
  // The server has the file, so the failure is purely local: the client does not create the
  // missing folder.
  EXPECT_FALSE(executor.DownloadFile(local / "missing/a.txt", "a.txt"));
  EXPECT_EQ(executor.GetErrorCode(), 205);
  EXPECT_EQ(executor.client().error().text, "Local file not opened");
}

TEST(FileTransfer, ARefusedUploadIsRemovedFromTheServer) {
  ServicePeer peer(std::string(kAccounts) +
                   R"(, "inject": [{"operation": "UploadSingleFile", "kind": "result", "value": 34}]})");
  ASSERT_TRUE(peer.started());
  TempFolder local;
  const std::string up = local.Write("up", "data");
  remote::CRemoteExecutor executor;
  executor.SetServer("127.0.0.1", peer.port());
  executor.SetCredentials("anna", "secret");
  EXPECT_FALSE(executor.UploadFile(up, "r.bin"));
  // The server's own result, 34, is not what the caller sees. The code still describes the refused
  // upload although `RemoveFile` was sent after it.
  EXPECT_EQ(executor.GetErrorCode(), 251);
  EXPECT_EQ(peer.Operations(), (std::vector<std::string>{"LogIn", "UploadSingleFile", "RemoveFile"}));
}

TEST(FileTransfer, AMissingLocalFileIsNotSent) {
  ServicePeer peer(std::string(kAccounts) + "}");
  ASSERT_TRUE(peer.started());
  TempFolder local;
  remote::CRemoteExecutor executor;
  executor.SetServer("127.0.0.1", peer.port());
  executor.SetCredentials("anna", "secret");
  EXPECT_FALSE(executor.UploadFile(local / "none", "r.bin"));
  EXPECT_EQ(executor.GetErrorCode(), 210);
  EXPECT_EQ(executor.client().error().text, "Local file info retrieval failed");
  // The login comes before the look at the local file, so it is the one operation the peer sees.
  // Nothing was uploaded, so there is nothing to remove either.
  EXPECT_EQ(peer.Operations(), (std::vector<std::string>{"LogIn"}));
}

}  // namespace
}  // namespace vexo::test
