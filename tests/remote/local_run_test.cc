/*
 * Runs the example catalogue on this machine through `CExecutionFacade` and checks what a caller
 * gets to see: progress, result files, the result code and the results handed to the callback.
 * `ExampleProject` gives a test its own copy of the catalogue, and a `RecordingCallback` attached
 * before the run collects progress and results. The last test also feeds a local result to a
 * `ServicePeer` and compares what a remote run brings back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/string_ex.h"
#include "foundation/string_ex_w.h"
#include "foundation/xml_document.h"
#include "remote/execution_facade.h"
#include "remote/recording_callback.h"
#include "remote/service_peer.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo::test {
namespace {

// The example catalogue with its database, in a folder whose name is not
// ASCII.
class ExampleProject {
 public:
  ExampleProject() {
    // Set outside the object and not put back by it, so the value outlasts the example.
    XmlLocalCodePage = 65001;
    // The bytes C3 BC are "ü" in UTF-8, so each path into the project has to survive the
    // conversion to UTF-16 and back.
    folder_ = folder.path() / "M\xC3\xBCller";
    std::filesystem::copy(std::filesystem::path(VEXO_EXAMPLES) / "catalogue", folder_,
                          std::filesystem::copy_options::recursive);
    const ToolResult made = RunTool("sqlite3", {(folder_ / "shop.db").string()}, ReadFile(folder_ / "shop.sql"));
    // `ASSERT_EQ` returns from the enclosing function and cannot be used in a constructor. A
    // failure here is recorded, but the test carries on.
    EXPECT_EQ(made.exit_code, 0) << made.output;
  }
  [[nodiscard]] std::u16string Path(const std::string& name) const {
    return CStringExW(std::string_view((folder_ / name).string()));
  }

  TempFolder folder;

 private:
  std::filesystem::path folder_;
};

TEST(LocalRun, RunsTheExampleWithProgressFromStartToEndAndALog) {
  ExampleProject example;
  RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  const std::u16string log = example.Path("out/Text.log.xml");

  ASSERT_TRUE(facade.ExecuteLocal(example.Path("Catalogue.vexoproj"), u"Text", u"", u"", u"", true, log));

  ASSERT_GE(callback.progress.size(), 2U);
  // Each pair is a progress value and a phase: phase 0 opens the run, 1 covers the steps in
  // between and 2 closes it, with 1000 as the highest value.
  EXPECT_EQ(callback.progress.front(), std::make_pair(0, 0));
  EXPECT_EQ(callback.progress.back(), std::make_pair(1000, 2));
  int32_t last = 0;
  // Leaves out the first and last pair, which were checked above; five pairs give `i` = 1 to 3,
  // and two give no pass at all. Equal neighbouring values are allowed, falling ones are not.
  for (size_t i = 1; i + 1 < callback.progress.size(); ++i) {
    EXPECT_EQ(callback.progress[i].second, 1);
    EXPECT_GE(callback.progress[i].first, last);
    EXPECT_LE(callback.progress[i].first, 1000);
    last = callback.progress[i].first;
  }
  // The text file that the IFS writes, then the log; the non-ASCII folder
  // comes back unchanged.
  ASSERT_EQ(facade.GetLocalResultFileCount(), 2U);
  EXPECT_EQ(facade.GetLocalResultFile(0), example.Path("out/catalogue.txt"));
  EXPECT_EQ(facade.GetLocalResultFile(1), log);
  // There are two files, so index 2 is just past the end; it gives an empty string rather than an
  // error.
  EXPECT_EQ(facade.GetLocalResultFile(2), u"");
  // The literal is split after `\xBC` because the `c` that follows is a hexadecimal digit and
  // would otherwise be read as part of the escape.
  EXPECT_NE(ReadFile(CStringEx(example.Path("out/catalogue.txt")))
                .find("K\xC3\xBC"
                      "che"),
            std::string::npos);
  const std::string written = ReadFile(CStringEx(log));
  EXPECT_NE(written.find("Vexo-Layout-LogFile"), std::string::npos);
  EXPECT_EQ(facade.GetLocalResult(), 0);
}

TEST(LocalRun, WithoutALogPathReportsOnlyTheWrittenFile) {
  ExampleProject example;
  remote::CExecutionFacade facade;
  ASSERT_TRUE(facade.ExecuteLocal(example.Path("Catalogue.vexoproj"), u"Text", u"", u"", u"", false, u""));
  ASSERT_EQ(facade.GetLocalResultFileCount(), 1U);
  EXPECT_NE(facade.GetLocalResultFile(0).find(u"catalogue.txt"), std::u16string::npos);
}

TEST(LocalRun, AMissingProjectGivesAHundredWithoutProgress) {
  TempFolder folder;
  RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  EXPECT_FALSE(
      facade.ExecuteLocal(CStringExW(std::string_view(folder / "none.vexoproj")), u"Text", u"", u"", u"", true, u""));
  EXPECT_EQ(facade.GetLocalResult(), 100);
  // The run fails before any progress is reported, so no closing pair comes either. A run that
  // fails later, as in the next test, does send one.
  EXPECT_TRUE(callback.progress.empty());
}

TEST(LocalRun, AFailedRunEndsItsProgressAndItsCodeOutlivesLaterSuccesses) {
  ExampleProject example;
  RecordingCallback callback;
  remote::CExecutionFacade facade;
  facade.callback = &callback;
  EXPECT_FALSE(facade.ExecuteLocal(example.Path("Catalogue.vexoproj"), u"NoSuchIFS", u"", u"", u"", true, u""));
  EXPECT_EQ(facade.GetLocalResult(), 2);
  ASSERT_FALSE(callback.progress.empty());
  EXPECT_EQ(callback.progress.back(), std::make_pair(1000, 2));
  EXPECT_TRUE(facade.ExecuteLocal(example.Path("Catalogue.vexoproj"), u"Text", u"", u"", u"", true, u""));
  // The 2 of the failed run is still there after a successful one on the same facade. To judge a
  // single run, use the return value of `ExecuteLocal`, not this code.
  EXPECT_EQ(facade.GetLocalResult(), 2);
}

TEST(LocalRun, ResultsReachTheCallbackAndTheResultFunction) {
  // Static, so that the lambda below can write to it without a capture.
  static std::string seen;
  remote::CExecutionFacade facade;
  RecordingCallback callback;
  facade.callback = &callback;
  facade.result_function = [](const char* name, const char* content) { seen = std::string(name) + "=" + content; };
  // Called directly, without a run: one result must reach both receivers, the callback and the
  // function.
  facade.OnTemplateResult("Main", "<WorkPaper/>");
  EXPECT_EQ(callback.results.size(), 1U);
  EXPECT_EQ(seen, "Main=<WorkPaper/>");
  facade.callback = nullptr;
  // Without a callback to ask, the facade falls back to this fixed folder.
  EXPECT_EQ(facade.GetTargetFolder(), "c:\\");
}

// The example's IFS Panel keeps its work paper in memory: the local run
// delivers it, and the same bytes, umlauts included, come back from a
// remote run that the peer serves them from.
TEST(LocalRun, DeliversTheExamplesWorkPaperWhichComesBackFromThePeerByteForByte) {
  ExampleProject example;
  RecordingCallback local;
  remote::CExecutionFacade facade;
  facade.callback = &local;
  ASSERT_TRUE(facade.ExecuteLocal(example.Path("Catalogue.vexoproj"), u"Panel", u"", u"", u"", true, u""));
  ASSERT_EQ(local.results.size(), 1U);
  // A reference into `local.results`, valid only while that vector is left alone. The remote run
  // therefore reports to a callback of its own.
  const std::string& paper = local.results[0].second;
  EXPECT_NE(paper.find("<WorkPaper"), std::string::npos);
  EXPECT_TRUE(CStringEx(paper).IsUtf8());
  EXPECT_NE(paper.find_first_of("\xC3"), std::string::npos);  // umlauts as UTF-8
  EXPECT_EQ(local.progress.front(), std::make_pair(0, 0));
  EXPECT_EQ(local.progress.back(), std::make_pair(1000, 2));

  // The peer gets the path of this copy, so the remote run returns exactly the bytes that the
  // local run delivered.
  const std::string served = example.folder.Write("served.xml", paper);
  ServicePeer peer(R"({"accounts": {"anna": "secret"}, "run": {"polls": [], "final": {"exec_result": true},
    "memory_files": [{"id": "M1", "name": )" +
                   JsonText(local.results[0].first) + R"(, "path": )" + JsonText(served) + "}]}}");
  ASSERT_TRUE(peer.started());
  RecordingCallback remote_side;
  facade.callback = &remote_side;
  ASSERT_TRUE(facade.ExecuteRemote(u"127.0.0.1", peer.port(), u"anna", u"secret", u"Catalogue", u"Panel", u"", u"", u"",
                                   true, false));
  ASSERT_EQ(remote_side.results.size(), 1U);
  EXPECT_EQ(remote_side.results[0].first, local.results[0].first);
  // A plain comparison of all bytes, so a change of encoding or line ends on the way would fail
  // it.
  EXPECT_TRUE(remote_side.results[0].second == paper);
}

}  // namespace
}  // namespace vexo::test
