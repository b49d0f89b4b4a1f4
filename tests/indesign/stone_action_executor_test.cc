/*
 * Exercises the stone executor against a temporary workspace folder, covering picture files that
 * arrive as answers from a remote service and runs of a local project. The tests build a panel
 * paper of action stones or hand an answer straight to the executor, then read its public result
 * and result_path and look at the files on disk. CheckPictureFile decides whether the file in the
 * workspace is still current, StorePictureFile writes the delivered bytes, and ResolvePicture
 * chains the two through remote runs. One executor often serves several calls, so result and
 * result_path hold the outcome of the latest call and are checked straight after it.
 */
#include "indesign/document/stone_action_executor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base64.h"
#include "foundation/date_time.h"
#include "foundation/md5_digest.h"
#include "foundation/string_ex_w.h"
#include "foundation/xml_document.h"
#include "indesign/action_stone_fixture.h"
#include "indesign/example_fixture.h"
#include "indesign/resources/plug_in_resources.h"
#include "indesign/shell/work_paper_holder.h"
#include "indesign/ui/plugin_data.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "platform/host/implementation_registry.h"
#include "remote/service_peer.h"
#include "repository/prop_stone.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/worker/format_worker.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

// An answer stone of this type carries a target name and a FileMD5, which is enough to compare but
// not to write.
constexpr int32_t kFileInfoClass = 1870;
// An answer stone of this type carries the Base64 bytes in FileContent and, optionally, the date
// for the written file.
constexpr int32_t kFileClass = 1760;

using test::ActionStone;
using test::FileDate;
using test::ModificationTime;
using test::PropStoneText;
using test::Text;
using test::WorkPaperText;
using StoneActionExecutorTest = test::ActionStoneFixture;

// Follows one picture through its cache life. Nothing is in the workspace at first, so Info is
// followed by Fetch and the result is kStored. On the second call the fingerprint from Info
// matches the stored file, so the result is kCurrent without a Fetch.
TEST_F(StoneActionExecutorTest, ThePictureCacheFetchesOnceAndARemoteTargetOutsideTheWorkspaceIsRefused) {
  // The bytes include CR, LF and a value above 0x7F, so a text-mode write or a character
  // conversion on the way would break the comparison with the stored file.
  const std::string picture = "\x89PNG\r\n\x1a\n picture bytes";
  std::string fingerprint;
  const std::string original = folder.Write("logo.png", picture);
  // The expected fingerprint is taken from a real file with the same bytes, kept outside the
  // workspace. It therefore matches the fetched picture without seeding the cache.
  ASSERT_TRUE(FileFingerprint(original, fingerprint));
  CAddOnManager answers_registry;
  answers_registry.LoadAddOns();
  const std::string info = folder.Write(
      "info.xml",
      WorkPaperText(answers_registry, {PropStoneText(kFileInfoClass, {{"Zieldateiname", Text("pics\\logo.png")},
                                                                      {"FileMD5", Text(fingerprint)}})}));
  const std::string content = EncodeBase64(picture.data(), picture.size());
  const std::string file = folder.Write(
      "file.xml",
      WorkPaperText(answers_registry, {PropStoneText(kFileClass, {{"Zieldateiname", Text("pics\\logo.png")},
                                                                  {"FileContent", Text(content)},
                                                                  {"FileDatum", FileDate(2024, 3, 5, 14)}})}));
  // The workspace is the Workspace folder inside the temporary folder, so this name climbs one
  // level and would land at x directly in the temporary folder.
  const std::string escape = folder.Write(
      "escape.xml",
      WorkPaperText(answers_registry,
                    {PropStoneText(kFileClass, {{"Zieldateiname", Text("..\\x")}, {"FileContent", Text(content)}})}));
  // The peer answers each run by its IFS name with one memory file. JsonText quotes the paths,
  // because they are spliced into a JSON literal.
  test::ServicePeer peer(R"({"accounts": {"anna": "secret"}, "runs": {
      "Info": {"memory_files": [{"id": "I", "name": "Info", "path": )" +
                         test::JsonText(info) + R"(}]},
      "Fetch": {"memory_files": [{"id": "F", "name": "Fetch", "path": )" +
                         test::JsonText(file) + R"(}]},
      "Escape": {"memory_files": [{"id": "E", "name": "Escape", "path": )" +
                         test::JsonText(escape) + R"(}]}}})");
  ASSERT_TRUE(peer.started());
  auto login = Login(peer.port());
  // Copies the login values on each call, so every action stone gets its own IFS entry beside the
  // same account.
  auto with = [&](const char* ifs) {
    auto values = login;
    values.emplace_back("IFS", Text(ifs));
    return values;
  };
  // The action stones are told apart by action ID: GetPictureInfo is the question about the file,
  // GetPicture the delivery. The third stone describes the picture itself and leaves its
  // SymbolicName empty, to be filled from the reference.
  CAllWorkPapers* papers = PanelPaper({ActionStone("ExecuteActionRemote", "GetPictureInfo", with("Info")),
                                       ActionStone("ExecuteActionRemote", "GetPicture", with("Fetch")),
                                       PropStoneText(0, {{"Name", Text("Picture")}, {"SymbolicName", Text("")}})});
  CStoneActionExecutor executor(papers);

  // The resolved path keeps the backslashes of the answer, while the file on disk sits in a real
  // pics folder. That is why the checks below read it with forward slashes.
  const std::string expected = workspace_folder + "\\pics\\logo.png";
  EXPECT_EQ(executor.ResolvePicture("pic_1"), expected);
  EXPECT_EQ(executor.result, StoneActionResult::kStored);
  EXPECT_EQ(test::ReadFile(workspace_folder + "/pics/logo.png"), picture);
  CDateTimeParts parts;
  // The stored file must bear the date from FileDatum and not the moment of writing. The expected
  // value passes through the same date parts that give the time_t.
  FileTimeToDateTimeParts(&parts, FileDate(2024, 3, 5, 14).GetDateTime().GetTicks());
  EXPECT_EQ(ModificationTime(workspace_folder + "/pics/logo.png"), static_cast<int64_t>(DateTimePartsToTimeT(parts)));
  // The second resolution finds the cached file current and fetches nothing.
  EXPECT_EQ(executor.ResolvePicture("pic_1"), expected);
  EXPECT_EQ(executor.result, StoneActionResult::kCurrent);

  // The peer logs other operations too, so only the ExecIFS lines are kept. Two resolutions make
  // three runs: Info and Fetch for the first, Info alone for the second.
  std::vector<std::string> runs;
  for (const std::string& line : peer.LogLines()) {
    if (line.find("\"operation\": \"ExecIFS\"") == std::string::npos) continue;
    runs.push_back(line);
  }
  // This has to stop the test on a mismatch, since the checks below index the vector up to 2.
  ASSERT_EQ(runs.size(), 3U);
  EXPECT_NE(runs[0].find("\"sIFSName\": \"Info\""), std::string::npos) << runs[0];
  EXPECT_NE(runs[1].find("\"sIFSName\": \"Fetch\""), std::string::npos) << runs[1];
  EXPECT_NE(runs[2].find("\"sIFSName\": \"Info\""), std::string::npos) << runs[2];
  // The picture stone goes along, named by the reference.
  EXPECT_NE(runs[0].find("pic_1"), std::string::npos) << runs[0];
  EXPECT_NE(runs[0].find("\"bDynamicExec\": true"), std::string::npos) << runs[0];

  // A remote answer that names a file outside the workspace writes nothing.
  std::filesystem::remove(workspace_folder + "/pics/logo.png");
  // The cached file is gone, so Info leads to a fetch again, this time with the Escape answer. The
  // executor is the same one and must pick up the new stones through the papers it already holds.
  PanelPaper({ActionStone("ExecuteActionRemote", "GetPictureInfo", with("Info")),
              ActionStone("ExecuteActionRemote", "GetPicture", with("Escape")),
              PropStoneText(0, {{"Name", Text("Picture")}, {"SymbolicName", Text("")}})});
  // A refused target gives an empty path, so a caller never receives a path to a file that was not
  // written.
  EXPECT_EQ(executor.ResolvePicture("pic_2"), "");
  EXPECT_EQ(executor.result, StoneActionResult::kFailed);
  EXPECT_FALSE(std::filesystem::exists(folder / "x"));
  // The refusal shows up only in result and the empty path; the user sees no alert.
  EXPECT_EQ(out.str().find("alert:"), std::string::npos) << out.str();
}

// Feeds the same three bytes under different target names. The policy passed with the answer, not
// the name alone, decides: the absolute path outside is refused under kInsideWorkspace and written
// under kAsWritten.
TEST_F(StoneActionExecutorTest, RemoteTargetsStayInTheWorkspaceWhileLocalOnesAreUsedAsWritten) {
  const std::string content = EncodeBase64("abc", 3);
  const std::string outside = folder / "outside.bin";
  // Two rows sit close to the refused ones. A single leading backslash counts from the workspace,
  // unlike the double one of a server path. In ..x.bin the dots merely begin a file name and are
  // no step upwards. The row pics/../../x goes down one level and up two, so it ends one level
  // above the workspace.
  const struct {
    std::string name;
    ResultPathPolicy policy;
    StoneActionResult result;
    std::string written;  // empty: nothing written
  } kCases[] = {
      {"..\\x", ResultPathPolicy::kInsideWorkspace, StoneActionResult::kFailed, ""},
      {"pics/../../x", ResultPathPolicy::kInsideWorkspace, StoneActionResult::kFailed, ""},
      {outside, ResultPathPolicy::kInsideWorkspace, StoneActionResult::kFailed, ""},
      {"C:\\x", ResultPathPolicy::kInsideWorkspace, StoneActionResult::kFailed, ""},
      {"\\\\server\\x", ResultPathPolicy::kInsideWorkspace, StoneActionResult::kFailed, ""},
      {"", ResultPathPolicy::kInsideWorkspace, StoneActionResult::kFailed, ""},
      {"\\inside.bin", ResultPathPolicy::kInsideWorkspace, StoneActionResult::kStored, "/inside.bin"},
      {"sub\\..x.bin", ResultPathPolicy::kInsideWorkspace, StoneActionResult::kStored, "/sub/..x.bin"},
      {outside, ResultPathPolicy::kAsWritten, StoneActionResult::kStored, outside},
  };
  // The answers are handed in directly, so no panel papers are needed, but the workspace must then
  // be set by hand.
  CStoneActionExecutor executor(nullptr);
  executor.workspace = workspace_folder;
  for (const auto& test_case : kCases) {
    // Clears the file so that the last row can only pass on its own write. Removing a file that
    // does not exist is no error here.
    std::filesystem::remove(outside);
    CFormatWorkerWrapper* answer =
        Answer({PropStoneText(kFileClass, {{"Zieldateiname", Text(test_case.name)}, {"FileContent", Text(content)}})});
    executor.StorePictureFile(answer, test_case.policy);
    EXPECT_EQ(executor.result, test_case.result) << test_case.name;
    if (test_case.written.empty()) continue;
    // For the inside policy the written column is relative to the workspace, so /inside.bin is
    // read at workspace_folder/inside.bin. For kAsWritten it is already the full path.
    const std::string path =
        test_case.policy == ResultPathPolicy::kAsWritten ? test_case.written : workspace_folder + test_case.written;
    EXPECT_EQ(test::ReadFile(path), "abc") << test_case.name;
  }
  // Both climbing rows, ..\x and pics/../../x, would leave their file at this place.
  EXPECT_FALSE(std::filesystem::exists(folder / "x"));
  EXPECT_FALSE(std::filesystem::exists(workspace_folder + "/../x"));
}

TEST_F(StoneActionExecutorTest, FileAnswersGiveTheirResultCodes) {
  CStoneActionExecutor executor(nullptr);
  executor.workspace = workspace_folder;
  // Written below the temporary folder as Workspace/present.txt, which is the folder the executor
  // has as its workspace.
  const std::string present = folder.Write("Workspace/present.txt", "present");
  std::string fingerprint;
  ASSERT_TRUE(FileFingerprint(present, fingerprint));
  const struct {
    const char* name;
    std::string expected;
    StoneActionResult result;
  } kChecks[] = {
      {"present.txt", fingerprint, StoneActionResult::kCurrent},
      {"present.txt", "other", StoneActionResult::kDiffers},
      // A missing file is fetched even when the answer expects no fingerprint.
      {"missing.txt", "", StoneActionResult::kDiffers},
  };
  for (const auto& check : kChecks) {
    // The first row fills result_path. Clearing it makes the empty path expected from the later
    // rows independent of that earlier value.
    executor.result_path.clear();
    executor.CheckPictureFile(Answer({PropStoneText(kFileInfoClass, {{"Zieldateiname", Text(check.name)},
                                                                     {"FileMD5", Text(check.expected)}})}),
                              ResultPathPolicy::kInsideWorkspace);
    EXPECT_EQ(executor.result, check.result) << check.name << " " << check.expected;
    EXPECT_EQ(executor.result_path,
              check.result == StoneActionResult::kCurrent ? workspace_folder + "\\present.txt" : std::string());
  }
  // An answer without a file stone, or with an empty one only, fails.
  executor.CheckPictureFile(Answer({PropStoneText(kFileClass, {{"Zieldateiname", Text("present.txt")}})}),
                            ResultPathPolicy::kInsideWorkspace);
  EXPECT_EQ(executor.result, StoneActionResult::kFailed);
  // The first stone has a name but no content and is passed over; the search goes on to the
  // second, which is stored. One empty stone therefore does not spoil an answer that also holds a
  // full one.
  executor.StorePictureFile(Answer({PropStoneText(kFileClass, {{"Zieldateiname", Text("empty.txt")}}),
                                    PropStoneText(kFileClass, {{"Zieldateiname", Text("full.txt")},
                                                               {"FileContent", Text(EncodeBase64("full", 4))}})}),
                            ResultPathPolicy::kInsideWorkspace);
  EXPECT_EQ(executor.result, StoneActionResult::kStored);
  EXPECT_EQ(test::ReadFile(workspace_folder + "/full.txt"), "full");
  EXPECT_FALSE(std::filesystem::exists(workspace_folder + "/empty.txt"));
  // A write that fails is a failure: here a file stands where a folder must.
  executor.StorePictureFile(Answer({PropStoneText(kFileClass, {{"Zieldateiname", Text("present.txt\\below.bin")},
                                                               {"FileContent", Text(EncodeBase64("x", 1))}})}),
                            ResultPathPolicy::kInsideWorkspace);
  EXPECT_EQ(executor.result, StoneActionResult::kFailed);
  // A stone that is no action stone runs nothing.
  executor.RunActionStone(nullptr);
  EXPECT_EQ(executor.result, StoneActionResult::kFailed);
}

// Either flag alone turns the log on: the stone's CreateLogFile or the project's default. Only
// when both are off is there no log.
TEST_F(StoneActionExecutorTest, ALocalStoneRunLogsOnlyWhenTheStoneOrTheProjectAsksAndShowsItsFailure) {
  const std::filesystem::path example = test::CopyExample(folder.path());
  const std::string project = (example / "Catalogue.vexoproj").string();
  // The log name is the executor's log_name with .Exec.log appended, placed in the workspace.
  const std::string log = workspace_folder + "/Local2.xml.Exec.log";
  const struct {
    const char* stone_flag;
    bool project_flag;
    bool logged;
  } kCases[] = {{"false", false, false}, {"true", false, true}, {"false", true, true}};
  for (const auto& test_case : kCases) {
    // A log left by an earlier row would make the next one look logged.
    std::filesystem::remove(log);
    CAllWorkPapers* papers = PanelPaper({ActionStone(
        "ExecuteActionLocal", "Run",
        {{"Project", Text(project)}, {"IFS", Text("Panel")}, {"CreateLogFile", Text(test_case.stone_flag)}})});
    CStoneActionExecutor executor(papers);
    executor.create_log_default = test_case.project_flag;
    executor.log_name = "Local2.xml";
    executor.RunActionStone(papers->GetActiveTemplate()->GetStone(0));
    // The run delivers a work paper without file answers.
    EXPECT_EQ(executor.result, StoneActionResult::kFailed);
    EXPECT_EQ(std::filesystem::exists(log), test_case.logged) << test_case.stone_flag << test_case.project_flag;
  }
  // The runs above ended in kFailed without an alert, since their project did open. This must be
  // checked before the next run, because out collects the output of the whole test.
  EXPECT_EQ(out.str().find("alert:"), std::string::npos) << out.str();

  CAllWorkPapers* papers = PanelPaper({ActionStone(
      "ExecuteActionLocal", "Run", {{"Project", Text(folder / "none.vexoproj")}, {"IFS", Text("Panel")}})});
  CStoneActionExecutor executor(papers);
  executor.RunActionStone(papers->GetActiveTemplate()->GetStone(0));
  EXPECT_EQ(executor.result, StoneActionResult::kFailed);
  EXPECT_NE(out.str().find("alert: The local project could not be opened."), std::string::npos) << out.str();
}

}  // namespace
}  // namespace vexo
