#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "database/dataprovider/dataprovider_engine.h"
#include "imdb/imdb.h"
#include "links_project.h"
#include "shop_project.h"
#include "support/event_pipe.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::engine {
namespace {

using test::RecordingListener;

// Fills an instance from another process, then runs the IFS of a project
// whose database definition is `definition`: an inner cursor is made and
// deleted for each row of the outer one.
void RunAgainstAFilledInstance(const std::string& base, const std::string& definition) {
  imdb::CImdb holder;  // keeps the shared tables between the processes
  ASSERT_EQ(holder.Open(nullptr, base.c_str()), 1);
  const test::ToolResult filled =
      test::RunTool(VEXO_IMDB_QUERY, {"--base", base},
                    "create shared table Batch (Code varchar(10), Day int, Label varchar(10))\n"
                    "create shared table Item (Id int, BatchCode varchar(10), BatchDay int, Name varchar(10))\n"
                    "insert into Batch values ('A', 1, 'b1')\ninsert into Batch values ('B', 1, 'b2')\n"
                    "insert into Batch values ('C', 2, 'b3')\ninsert into Batch values ('B', 2, 'b5')\n"
                    "insert into Item values (1, 'A', 1, 'i1')\ninsert into Item values (2, 'A', 2, 'i2')\n"
                    "insert into Item values (3, 'B', 1, 'i3')\ninsert into Item values (4, 'B', 2, 'i4')\n"
                    "insert into Item values (5, 'C', 2, 'i5')\ninsert into Item values (7, 'B', 1, 'i7')\n"
                    "insert into Item values (8, 'D', 2, 'i8')\n");
  ASSERT_EQ(filled.exit_code, 0) << filled.output;
  ASSERT_EQ(filled.output.find("error"), std::string::npos) << filled.output;

  test::TempFolder folder;
  const std::string project = test::WriteLinksProject(folder.path(), definition, 3);
  RecordingListener listener;
  ASSERT_TRUE(test::RunLinksIfs(project, "Down", listener)) << ::testing::PrintToString(listener.AllTexts());
  const std::vector<std::string> pairs = test::LinkedPairs(listener, "Label", "Name");
  EXPECT_EQ(pairs, (std::vector<std::string>{"b1 i1", "b2 i3", "b2 i7", "b3 i5", "b5 i4"}))
      << ::testing::PrintToString(listener.TextsOf("SQL-Abfrage"));
  // Every cursor of the run gave its table locks back.
  ASSERT_EQ(holder.ExecSql("delete from Item where Id = 8"), 1) << holder.GetLastError();
}

TEST(ImdbRun, AnIfsReadsTablesThatAnotherProcessFilled) {
  const std::string base = "ifsrun" + std::to_string(::getpid());
  RunAgainstAFilledInstance(base, "DBTypeToUse=\"3\" IMDB_SharedMemoryName=\"" + base + "\"");
}

// The same through the DataProvider engine, whose provider process names
// the in-memory engine (digit 3) for the provider "imdb". The engine reaches
// the provider through its default objects.
TEST(ImdbRun, AnIfsReadsTheInstanceThroughTheDataProviderDigitThree) {
  test::TempFolder scratch;
  const DataProviderObjectNames names;
  const std::string log = scratch / "requests.log";
  // The provider says on `events` when it is ready; `go` is never used here.
  test::EventPipe events;
  test::EventPipe go;
  const std::string events_fd = std::to_string(events.write_fd());
  const std::string go_fd = std::to_string(go.read_fd());
  const pid_t peer = ::fork();
  if (peer == 0) {
    if (events.KeepWriteEndAcrossExec() < 0 || go.KeepReadEndAcrossExec() < 0) ::_exit(127);
    ::execl(VEXO_DATAPROVIDER_PEER, VEXO_DATAPROVIDER_PEER, names.memory.c_str(), names.clients.c_str(),
            names.server.c_str(), "4096", log.c_str(), events_fd.c_str(), go_fd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  events.CloseWriteEnd();
  ASSERT_TRUE(events.AwaitLine("ready")) << "the provider process did not start";
  const std::string base = "dpifsrun" + std::to_string(::getpid());
  RunAgainstAFilledInstance(base,
                            "DBTypeToUse=\"4\" DataProvider_Provider=\"imdb\" "
                            "DataProvider_ProviderSpecific=\"" +
                                base + "\"");
  // The run asked the provider for its database.
  EXPECT_NE(test::ReadFile(log).find("imdb\t" + base), std::string::npos) << test::ReadFile(log);
  // A create request for the provider "quit" ends the provider process; one
  // that it did not take in time is sent again, unless the process has ended.
  int status = 0;
  bool ended = false;
  while (!(ended = ::waitpid(peer, &status, WNOHANG) == peer)) {
    CDBServerDataProvider quit("quit", names);
    if (!quit.Initialise()) break;
    if (quit.OpenDatabase("-", "") == nullptr && quit.GetError().GetText() == "bye") break;
  }
  if (!ended) status = test::AwaitExit(peer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace vexo::engine
