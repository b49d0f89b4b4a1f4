#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "remote/execution_facade.h"
#include "remote/recording_callback.h"
#include "remote/service_peer.h"
#include "support/temp_folder.h"

namespace vexo::test {
namespace {

std::string LongRun(int polls, const std::string& inject) {
  std::string script;
  for (int i = 0; i < polls; ++i) script += std::string(i ? ", " : "") + R"({"percentage": )" + std::to_string(i) + "}";
  return R"({"accounts": {"anna": "secret"}, "inject": [)" + inject + R"(],
    "run": {"polls": [)" +
         script + R"(], "final": {"exec_result": true}}})";
}

long Count(const std::vector<std::string>& operations, const std::string& operation) {
  return std::count(operations.begin(), operations.end(), operation);
}

bool RunOn(remote::CExecutionFacade& facade, const ServicePeer& peer) {
  return facade.ExecuteRemote(u"127.0.0.1", peer.port(), u"anna", u"secret", u"Shop", u"Catalogue", u"", u"", u"",
                              false, false);
}

TEST(RemotePolling, TenFailedPollsAreForgiven) {
  ServicePeer peer(LongRun(2, R"({"operation": "GetExecIFSStatus", "nth": 1, "times": 10, "kind": "drop"})"));
  ASSERT_TRUE(peer.started());
  RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  EXPECT_TRUE(RunOn(facade, peer));
  const std::vector<std::string> operations = peer.Operations();
  EXPECT_EQ(Count(operations, "BreakExecIFS"), 0);
  EXPECT_EQ(Count(operations, "GetExecIFSStatus"), 10 + 3 + 2);  // failures, three polls, two checks at the end
}

TEST(RemotePolling, TheEleventhFailedPollBreaksTheRun) {
  ServicePeer peer(LongRun(2, R"({"operation": "GetExecIFSStatus", "nth": 1, "times": 11, "kind": "result",
                                  "value": 2})"));
  ASSERT_TRUE(peer.started());
  RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  EXPECT_FALSE(RunOn(facade, peer));
  EXPECT_EQ(facade.GetRemoteError(), 2);  // the server ends a broken run as failed
  const std::vector<std::string> operations = peer.Operations();
  EXPECT_EQ(Count(operations, "BreakExecIFS"), 1);
  const auto broken = std::find(operations.begin(), operations.end(), "BreakExecIFS");
  EXPECT_EQ(std::count(operations.begin(), broken, "GetExecIFSStatus"), 11);
  EXPECT_EQ(operations.back(), "LogOut");
}

TEST(RemotePolling, CancelEndsTheRunOnTheServer) {
  ServicePeer peer(LongRun(1000, ""));
  ASSERT_TRUE(peer.started());
  remote::CExecutionFacade facade;
  RecordingCallback callback;
  callback.cancel_facade = &facade;
  callback.cancel_after_steps = 3;
  facade.callback = &callback;
  EXPECT_FALSE(RunOn(facade, peer));
  EXPECT_EQ(facade.GetRemoteError(), 2);
  const std::vector<std::string> operations = peer.Operations();
  EXPECT_EQ(Count(operations, "EndExecIFS"), 1);
  EXPECT_LT(Count(operations, "GetExecIFSStatus"), 100);
  EXPECT_NE(peer.LogLines()[static_cast<size_t>(std::find(operations.begin(), operations.end(), "EndExecIFS") -
                                                operations.begin())]
                .find(R"("sLongOperationID": "L1")"),
            std::string::npos);
}

TEST(RemotePolling, CancelWithoutAServerSendsNothing) {
  remote::CExecutionFacade facade;
  facade.CancelRemoteExecution();  // no endpoint was ever set: nothing to ask, nothing read from stdin
  EXPECT_EQ(facade.GetRemoteError(), 0);
}

}  // namespace
}  // namespace vexo::test
