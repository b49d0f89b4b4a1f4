// Built with ThreadSanitizer: the worker thread of a remote run and the
// calling thread that waits, reports and cancels share one block.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "remote/client/web_service_client.h"
#include "remote/service_peer.h"

namespace vexo::test {
namespace {

std::string Script(int polls, const std::string& inject) {
  std::string script;
  for (int i = 0; i < polls; ++i) script += std::string(i ? ", " : "") + R"({"percentage": )" + std::to_string(i) + "}";
  return R"({"accounts": {"anna": "secret"}, "inject": [)" + inject + R"(],
    "run": {"polls": [)" +
         script + R"(], "final": {"exec_result": true}}})";
}

// Cancels the run from inside a progress report, as the host's progress
// bar does, after a given number of reports.
class CancellingSink final : public remote::CExecProgressSink {
 public:
  explicit CancellingSink(remote::CWebServiceClient* client, int cancel_after)
      : client_(client), cancel_after_(cancel_after) {}
  void OnExecStarted() override { ++started; }
  void OnExecProgress(int32_t percentage, int32_t /*absolute*/) override {
    percentages.push_back(percentage);
    if (static_cast<int>(percentages.size()) == cancel_after_) client_->StopExecIFS();
  }
  void OnExecFinished(int32_t exec_result, int32_t /*warnings*/, int32_t errors) override {
    finished_result = exec_result;
    finished_errors = errors;
  }

  int started = 0;
  std::vector<int32_t> percentages;
  int32_t finished_result = -1;
  int32_t finished_errors = -1;

 private:
  remote::CWebServiceClient* client_;
  int cancel_after_;
};

long Count(const std::vector<std::string>& operations, const std::string& operation) {
  return std::count(operations.begin(), operations.end(), operation);
}

bool StartRun(remote::CWebServiceClient& client, const ServicePeer& peer, remote::CExecProgressSink* sink) {
  client.SetEndpoint("127.0.0.1", peer.port());
  if (!client.LogIn("anna", "secret")) return false;
  client.SetProject("Shop");
  return client.ExecIFS(true, sink, false, false, "Catalogue", "", "", "", "");
}

TEST(RemoteThread, ForgivesTenFailedPollsAndBreaksOnTheEleventh) {
  for (const int failures : {10, 11}) {
    SCOPED_TRACE(failures);
    ServicePeer peer(Script(
        3, R"({"operation": "GetExecIFSStatus", "times": )" + std::to_string(failures) + R"(, "kind": "drop"})"));
    ASSERT_TRUE(peer.started());
    remote::CWebServiceClient client;
    CancellingSink sink(&client, -1);
    ASSERT_TRUE(StartRun(client, peer, &sink));
    EXPECT_EQ(sink.started, 1);
    EXPECT_EQ(sink.percentages.back(), 100);
    EXPECT_EQ(Count(peer.Operations(), "BreakExecIFS"), failures == 11 ? 1 : 0);
    EXPECT_EQ(sink.finished_result, failures == 11 ? 0 : 1);
  }
}

TEST(RemoteThread, CancelEndsTheRunOnTheServer) {
  ServicePeer peer(Script(1000, ""));
  ASSERT_TRUE(peer.started());
  remote::CWebServiceClient client;
  CancellingSink sink(&client, 3);
  ASSERT_TRUE(StartRun(client, peer, &sink));
  EXPECT_EQ(Count(peer.Operations(), "EndExecIFS"), 1);
  EXPECT_EQ(sink.finished_result, 0);
  EXPECT_EQ(sink.finished_errors, 1);
}

TEST(RemoteThread, ARunThatIsNotAwaitedIsJoinedWhenTheClientDies) {
  ServicePeer peer(Script(5, ""));
  ASSERT_TRUE(peer.started());
  auto client = std::make_unique<remote::CWebServiceClient>();
  client->SetEndpoint("127.0.0.1", peer.port());
  ASSERT_TRUE(client->LogIn("anna", "secret"));
  ASSERT_TRUE(client->ExecIFS(false, nullptr, false, false, "Catalogue", "", "", "", ""));
  EXPECT_FALSE(client->ExecIFS(false, nullptr, false, false, "Catalogue", "", "", "", ""));
  EXPECT_EQ(client->error().code, 14);
  client.reset();
}

TEST(RemoteThread, ARefusedRunIsJoinedBeforeItsErrorIsRead) {
  ServicePeer peer(R"({"accounts": {"anna": "secret"},
                       "inject": [{"operation": "ExecIFS", "kind": "result", "value": 12}]})");
  ASSERT_TRUE(peer.started());
  remote::CWebServiceClient client;
  EXPECT_FALSE(StartRun(client, peer, nullptr));
  EXPECT_EQ(client.error().code, 29);
  EXPECT_EQ(client.run_thread().GetResultText(), "bad");
  EXPECT_EQ(Count(peer.Operations(), "GetExecIFSStatus"), 0);
}

}  // namespace
}  // namespace vexo::test
