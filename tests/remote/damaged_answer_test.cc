/*
 * Drives the remote client against a `ServicePeer` on the local machine, whose JSON script says
 * which operation's answer to damage and how. `Injection` turns a row of the damage tables into
 * one entry of that script. Tests of whole runs go through `RunThrough`, which collects what they
 * check in a `RunOutcome`. Both sides are looked at: the client's return value, error text and
 * local files, and the operations that the peer received.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/file_system.h"
#include "remote/recording_callback.h"
#include "remote/remote_executor.h"
#include "remote/service_peer.h"
#include "support/temp_folder.h"

// Every call of the client against answers that arrive broken: cut short,
// stalled, with file data that is missing or not base64, with members of the
// wrong type and with file counts that no server has. Each call ends, within
// the client's time-out, with false and a text that says why; no local file
// changes, and the server keeps its generated files after a failed delivery.
namespace vexo::test {
namespace {

// Short, so that a stalled answer ends the call soon; the ctest limit is
// what would catch a call that never ends.
constexpr int32_t kTimeoutSeconds = 2;

// One way to break an answer. `what` only labels the failing case in the test output; both
// pointers refer to string literals, so copies of the struct stay valid.
struct Damage {
  const char* what;
  const char* inject;  // JSON of one injection, without its operation
};

// The damages that any answer can suffer.
const Damage kAnyAnswer[] = {
    {"cut after a third", R"("kind": "cut", "value": 0.33)"},
    {"cut before its end", R"("kind": "cut", "value": 0.9)"},
    {"stalled after the headers", R"("kind": "stall", "value": 0)"},
    {"stalled after half the body", R"("kind": "stall", "value": 0.5)"},
    {"result of the wrong type", R"("kind": "sub", "value": ["<nResult>0</nResult>", "<nResult>zero</nResult>"])"},
};

// And those of an answer that carries a file.
const Damage kFileAnswer[] = {
    {"file data not base64", R"("kind": "sub", "value": ["<file>[^<]*</file>", "<file>!!!notbase64</file>"])"},
    {"file data with stray bytes", R"("kind": "sub", "value": ["<file>([^<]*)</file>", "<file>\\1!!</file>"])"},
    {"file data with a group cut", R"("kind": "sub", "value": ["<file>([^<]*)</file>", "<file>\\1QQ</file>"])"},
    {"file data left out", R"("kind": "sub", "value": ["<file>[^<]*</file>", ""])"},
    {"file data of the wrong type", R"("kind": "sub", "value": ["<file>[^<]*</file>", "<file><b>1</b></file>"])"},
};

std::vector<Damage> Damages(bool with_file) {
  std::vector<Damage> all(std::begin(kAnyAnswer), std::end(kAnyAnswer));
  if (with_file) all.insert(all.end(), std::begin(kFileAnswer), std::end(kFileAnswer));
  return all;
}

// Puts the operation in front of the damage, for example `{"operation": "UploadSingleFile",
// "kind": "stall", "value": 0}`. The text ends with the object's closing brace; the run test below
// relies on that to insert a further member.
std::string Injection(const char* operation, const Damage& damage) {
  return std::string(R"({"operation": ")") + operation + R"(", )" + damage.inject + "}";
}

size_t CountOf(const std::vector<std::string>& operations, const std::string& operation) {
  return static_cast<size_t>(std::count(operations.begin(), operations.end(), operation));
}

// Counts direct entries only, not those of subfolders. The `{}` becomes a default-constructed
// `directory_iterator`, which is the end iterator.
size_t EntriesIn(const TempFolder& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder.path()), {}));
}

// Hands back the same executor so that the call under test can follow in the same expression. The
// account must match the one in the peer's script, or the login would fail before the damaged
// answer is reached.
remote::CRemoteExecutor& Connect(remote::CRemoteExecutor& executor, const ServicePeer& peer) {
  executor.SetServer("127.0.0.1", peer.port());
  executor.SetCredentials("anna", "secret");
  executor.client().SetTimeout(kTimeoutSeconds);
  return executor;
}

TEST(DamagedAnswers, ASingleDownloadFailsAndKeepsTheLocalFile) {
  for (const Damage& damage : Damages(true)) {
    SCOPED_TRACE(damage.what);
    TempFolder local;
    // Holds both the peer's `source` and the client's `a.txt`, which is why two entries are
    // expected at the end of each pass.
    const std::string source = local.Write("source", "hello remote content");
    ServicePeer peer(R"({"accounts": {"anna": "secret"}, "files": {"a.txt": {"path": )" + JsonText(source) +
                     R"(, "time": 5}}, "inject": [)" + Injection("DownloadSingleFile", damage) + "]}");
    ASSERT_TRUE(peer.started());
    const std::string existing = local.Write("a.txt", "old");
    remote::CRemoteExecutor executor;
    EXPECT_FALSE(Connect(executor, peer).DownloadFile(existing, "a.txt"));
    // A damaged answer must also set an error code, not merely make the call return false.
    EXPECT_NE(executor.GetErrorCode(), 0);
    EXPECT_FALSE(executor.client().error().text.empty());
    EXPECT_EQ(ReadFile(existing), "old");
    EXPECT_EQ(EntriesIn(local), 2U);  // no neighbour left behind
  }
}

// Counterpart to the "file data left out" damage above: there 20 bytes were due and the download
// must fail, while here the source really is empty, so the download must succeed and replace "old"
// with nothing.
TEST(DamagedAnswers, AnAnswerThatSaysTheFileIsEmptyGivesAnEmptyFile) {
  TempFolder local;
  const std::string source = local.Write("source", "");
  ServicePeer peer(R"({"accounts": {"anna": "secret"}, "files": {"a.txt": {"path": )" + JsonText(source) +
                   R"(, "time": 5}}})");
  ASSERT_TRUE(peer.started());
  const std::string existing = local.Write("a.txt", "old");
  remote::CRemoteExecutor executor;
  EXPECT_TRUE(Connect(executor, peer).DownloadFile(existing, "a.txt"));
  EXPECT_EQ(ReadFile(existing), "");
}

TEST(DamagedAnswers, AnUploadWhoseAnswerIsBrokenFailsAndIsRemovedFromTheServer) {
  // The answer to an upload carries no file data, so only the general damages apply.
  for (const Damage& damage : Damages(false)) {
    SCOPED_TRACE(damage.what);
    ServicePeer peer(R"({"accounts": {"anna": "secret"}, "inject": [)" + Injection("UploadSingleFile", damage) + "]}");
    ASSERT_TRUE(peer.started());
    TempFolder local;
    const std::string up = local.Write("up", "data");
    remote::CRemoteExecutor executor;
    EXPECT_FALSE(Connect(executor, peer).UploadFile(up, "r.bin"));
    EXPECT_FALSE(executor.client().error().text.empty());
    EXPECT_EQ(ReadFile(up), "data");
    // A broken answer leaves open whether the server stored the file, so the client must ask once
    // for its removal.
    EXPECT_EQ(CountOf(peer.Operations(), "RemoveFile"), 1U);
  }
}

// A run that yields one work paper and one disk file.
std::string RunWith(const TempFolder& files, const std::string& inject) {
  // The script built below carries the paths of these two files, not their contents. `inject` goes
  // between the brackets of the array, so it may hold one injection or several separated by
  // commas.
  const std::string paper = files.Write("paper.xml", "<WorkPaper/>");
  const std::string report = files.Write("Report.pdf", "%PDF new");
  return R"({"accounts": {"anna": "secret"}, "inject": [)" + inject + R"(],
    "run": {"polls": [{"percentage": 50}], "final": {"exec_result": true},
            "memory_files": [{"id": "M1", "name": "Main", "path": )" +
         JsonText(paper) + R"(}],
            "disk_files": [{"id": "D1", "name": "Report.pdf", "full": "C:\\out\\Report.pdf", "path": )" +
         JsonText(report) + R"(}]}})";
}

// What a run leaves behind for checking, copied out before the peer and the temporary folders of
// `RunThrough` are destroyed.
struct RunOutcome {
  bool ran = false;
  std::string error_text;
  std::string report;  // the local Report.pdf after the run
  std::vector<std::string> operations;
};

RunOutcome RunThrough(const std::string& inject) {
  // Declared before the peer and so destroyed after it, because the peer's script refers to files
  // in this folder by path.
  TempFolder files;
  ServicePeer peer(RunWith(files, inject));
  RunOutcome outcome;
  // The outcome then says that the run failed, with an empty report. The callers also compare the
  // report with "%PDF old" or "%PDF new", so a peer that did not start cannot pass for an expected
  // failure.
  if (!peer.started()) return outcome;
  TempFolder target;
  // Has the name of the generated disk file and lies in the callback's target folder, so a
  // delivery would overwrite it. Its content afterwards shows whether one took place.
  const std::string existing = target.Write("Report.pdf", "%PDF old");
  RecordingCallback callback;
  callback.target_folder = target.path().string();
  remote::CRemoteExecutor executor;
  // Must come before `Run`. The callback is declared before the executor and therefore outlives
  // it.
  executor.SetFacade(&callback);
  outcome.ran = Connect(executor, peer).Run("Shop", "Catalogue", "", "", "", false, false);
  outcome.error_text = executor.client().error().text;
  outcome.report = ReadFile(existing);
  outcome.operations = peer.Operations();
  return outcome;
}

TEST(DamagedAnswers, ARunWhoseFilesDoNotArriveWholeFailsAndTheServerKeepsThem) {
  for (const char* operation :
       {"GetGeneratedDiskFile", "GetGeneratedMemoryFile", "GetGeneratedDiskFileInfo", "GetGeneratedMemoryFileInfo"}) {
    const bool with_file = std::string(operation) == "GetGeneratedDiskFile";
    for (const Damage& damage : Damages(with_file)) {
      SCOPED_TRACE(std::string(operation) + ": " + damage.what);
      // The lists are asked for twice; both answers are damaged.
      std::string inject = Injection(operation, damage);
      // Goes in just before the closing brace, so `{..., "value": 0}` becomes `{..., "value": 0,
      // "times": 2}`.
      inject.insert(inject.size() - 1, R"(, "times": 2)");
      const RunOutcome outcome = RunThrough(inject);
      EXPECT_FALSE(outcome.ran);
      EXPECT_FALSE(outcome.error_text.empty());
      EXPECT_EQ(outcome.report, "%PDF old");
      // No deletion may be requested after a failed delivery, since the server's copies are then
      // the only complete ones. The session must still be closed, with exactly one logout.
      EXPECT_EQ(CountOf(outcome.operations, "DeleteGeneratedFilesInSession"), 0U);
      EXPECT_EQ(CountOf(outcome.operations, "LogOut"), 1U);
    }
  }
}

TEST(DamagedAnswers, AFileCountThatNoServerHasEndsTheRunAtTheFirstMissingFile) {
  const struct {
    const char* count;
    const char* text;
  } cases[] = {
      {"100000000", "Vexo_IndexOfRequiredGeneratedFileOutOfRange"},
      {"2147483647", "Vexo_IndexOfRequiredGeneratedFileOutOfRange"},
      {"-7", "Array index out of bounds"},
  };
  // Only one of the two counts is falsified at a time. The peer has one file of each kind, so
  // index 0 exists and index 1 is the first that is missing.
  for (const char* member : {"nCountOfGeneratedDiskFiles", "nCountOfGeneratedMemoryFiles"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(member) + " " + c.count);
      // The pattern takes in the `<` of the closing tag, so it matches only a count of exactly 1:
      // `<nCountOfGeneratedDiskFiles>1<` becomes `<nCountOfGeneratedDiskFiles>-7<`.
      const std::string inject = std::string(R"({"operation": "GetExecIFSStatus", "times": 10, "kind": "sub", )") +
                                 R"("value": ["<)" + member + R"(>1<", "<)" + member + ">" + c.count + R"(<"]})";
      const RunOutcome outcome = RunThrough(inject);
      EXPECT_FALSE(outcome.ran);
      EXPECT_EQ(outcome.error_text, c.text);
      EXPECT_EQ(outcome.report, "%PDF old");
      EXPECT_EQ(CountOf(outcome.operations, "DeleteGeneratedFilesInSession"), 0U);
      // Both lists are read twice, each up to the first index that is not there.
      EXPECT_LE(CountOf(outcome.operations, "GetGeneratedDiskFileInfo"), 4U);
      // Two readings with at most two requests each, index 0 and the missing index 1, make 4. A
      // loop that trusted the count would go far beyond that.
      EXPECT_LE(CountOf(outcome.operations, "GetGeneratedMemoryFileInfo"), 4U);
    }
  }
}

TEST(DamagedAnswers, AStalledStatusPollIsForgivenAndAStalledFinalStatusFailsTheRun) {
  // A lost poll can be made up for by a later one, so the run goes on and delivers the new report.
  const RunOutcome forgiven =
      RunThrough(R"({"operation": "GetExecIFSStatus", "nth": 1, "kind": "stall", "value": 0.5})");
  EXPECT_TRUE(forgiven.ran);
  EXPECT_EQ(forgiven.report, "%PDF new");

  // Here the final status is lost, and nothing after it can tell how the run ended. It must count
  // as failed, with the old report kept and no deletion requested.
  const RunOutcome failed = RunThrough(R"({"operation": "GetExecIFSStatus", "nth": 4, "kind": "stall", "value": 0})");
  EXPECT_FALSE(failed.ran);
  EXPECT_EQ(failed.error_text, "Unexpected end of file, no input, or timeout while receiving data");
  EXPECT_EQ(failed.report, "%PDF old");
  EXPECT_EQ(CountOf(failed.operations, "DeleteGeneratedFilesInSession"), 0U);
}

TEST(DamagedAnswers, AStalledLoginServerEndsTheCatalogueDownload) {
  ServicePeer peer(R"({"lis_accounts": {"lis": "pw"}, "catalogs": [{"name": "A", "projects": []}],
    "inject": [{"operation": "LIS-GetCountOfCatalogs", "kind": "stall", "value": 0.5}]})");
  ASSERT_TRUE(peer.started());
  remote::CRemoteExecutor executor;
  // `Connect` is not used because `GetLoginServerProjects` takes the address and account itself.
  // The short time-out still has to be set, or the stalled answer would hold the test up for
  // longer.
  executor.client().SetTimeout(kTimeoutSeconds);
  remote::CLisCatalogList catalogs;
  EXPECT_FALSE(executor.GetLoginServerProjects("127.0.0.1", peer.port(), "lis", "pw", catalogs));
  EXPECT_EQ(executor.client().error().text, "Unexpected end of file, no input, or timeout while receiving data");
  // The script does contain a catalogue "A"; a failed call must not hand over a partial list.
  EXPECT_TRUE(catalogs.empty());
}

}  // namespace
}  // namespace vexo::test
