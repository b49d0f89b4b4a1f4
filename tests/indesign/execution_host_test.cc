/*
 * Tests the object that receives an execution's progress, cancellation and results, and the
 * functions that turn error codes and engine messages into text in the interface's language. The
 * fixture builds a host around a string stream and publishes its root through Shell(), so that a
 * CExecutionHost made in a test reaches that host's prompts and the test can compare what they
 * print. The error text tests need no host and call the functions directly.
 */
#include "indesign/document/execution_host.h"

#include <gtest/gtest.h>

#include <sstream>

#include "indesign/document/exec_error_text.h"
#include "indesign/resources/plug_in_resources.h"
#include "indesign/ui/shell_state.h"
#include "platform/host/host_root.h"
#include "workpaper/wrappers/all_work_papers.h"

namespace vexo {
namespace {

constexpr int32_t kStart = 0;
constexpr int32_t kStep = 1;

// The plug-in's resources without its implementations.
class ResourcesOnly : public host::CHostPlugIn {
 public:
  void Register(host::IHostUnknown* root) override { (void)root; }
  [[nodiscard]] const host::PlugInResources& GetResources() const override { return PlugInResources(); }
};

class ExecutionHostTest : public ::testing::Test {
 protected:
  ExecutionHostTest() : root(out) {
    root.AddPlugIn(&plug_in);
    Shell().root = &root;
  }
  // Shell().root would otherwise keep pointing at a member that is about to be destroyed.
  ~ExecutionHostTest() override { Shell().root = nullptr; }

  // The plug-in and the stream stand before root, which is given the address of the one and a
  // reference to the other. Members are destroyed in reverse order, so both outlive it.
  ResourcesOnly plug_in;
  std::ostringstream out;
  host::CHostRoot root;
};

TEST_F(ExecutionHostTest, OneBarPerRunAndACancelAtAStepIsKeptUntilTheNextRun) {
  CExecutionHost execution;
  // A step with no start before it opens no bar, so neither the step nor the end prints anything.
  execution.OnProgress(10, kStep);
  EXPECT_FALSE(execution.cancelled);
  execution.EndProgress();
  EXPECT_EQ(out.str(), "");

  // The number counts steps, not progress values: 100 is step 1 and passes, 200 is step 2 and sets
  // the flag.
  root.GetPrompts().CancelAt(2);
  execution.OnProgress(0, kStart);
  execution.OnProgress(100, kStep);
  EXPECT_FALSE(execution.cancelled);
  execution.OnProgress(200, kStep);
  EXPECT_TRUE(execution.cancelled);
  // A second start in the same run neither opens a bar nor clears the flag.
  execution.OnProgress(0, kStart);
  EXPECT_TRUE(execution.cancelled);
  // Steps after the cancel still reach the open bar, so the log ends with 300 and the summary
  // counts three steps.
  execution.OnProgress(300, kStep);
  execution.EndProgress();
  EXPECT_TRUE(execution.cancelled);
  EXPECT_EQ(root.GetPrompts().GetProgressLog(), (std::vector<int32_t>{100, 200, 300}));
  EXPECT_EQ(out.str(),
            "progress: Vexo-Layout: Project Files: Generating...\nprogress: cancelled at step 2\n"
            "progress: 3 steps, last 300\n");
  execution.Reset();
  EXPECT_FALSE(execution.cancelled);
}

TEST_F(ExecutionHostTest, EmptyResultsAreDroppedAndTheTargetNeedsThePluginData) {
  CExecutionHost execution;
  // One empty half is enough to drop a result, be it the name or the text.
  execution.OnTemplateResult("", "<x/>");
  execution.OnTemplateResult("name", "");
  EXPECT_EQ(execution.work_papers->GetDocumentCount(), 0u);
  EXPECT_EQ(execution.GetFirstResultWrapper(), nullptr);
  // This workspace carries no plug-in data.
  EXPECT_EQ(execution.GetTargetFolder(), "");
  Shell().root = nullptr;
  EXPECT_EQ(execution.GetTargetFolder(), "");
}

TEST(ExecErrorTextTest, EveryCodeHasItsText) {
  const struct {
    int32_t code;
    const char* text;
  } kCases[] = {
      {0, "Unknown error"},
      {3, "Unknown error"},
      {1, "Es ist ein unbekannter Fehler bei der Ausführung aufgetreten."},
      {100, "Das lokale Projekt konnte nicht geöffnet werden."},
      {201, "Die Remote-Ausführung wurde mit einem Protokollfehler beendet."},
      {218, "EBE_REMOTE_VWEBErr_Vexo_MemoryError"},
      {260, "EBE_REMOTE_VWEBErr_Vexo_LIS_UserNotAllowedOrPasswordIncorrect"},
      {262, "EBE_REMOTE_VWEBErr_Vexo_LIS_ParameterRetrievalError"},
      {263, "Unknown error"},
  };
  // Without a language the function gives the German text. The codes 3 and 263 stand right behind
  // known ones and fall back as 0 does.
  for (const auto& test_case : kCases) EXPECT_EQ(ExecErrorMessage(test_case.code), test_case.text) << test_case.code;
  // In the interface's language: English for English, German otherwise;
  // the names of failures stay as they are.
  constexpr int32_t kEnglish = 1;
  constexpr int32_t kGerman = 3;
  EXPECT_EQ(ExecErrorMessage(2, kEnglish), "The execution ended with an error.");
  EXPECT_EQ(ExecErrorMessage(2, kGerman), "Die Ausführung wurde mit einem Fehler beendet.");
  EXPECT_EQ(ExecErrorMessage(100, kEnglish), "The local project could not be opened.");
  EXPECT_EQ(ExecErrorMessage(218, kEnglish), "EBE_REMOTE_VWEBErr_Vexo_MemoryError");
  EXPECT_EQ(ExecErrorMessage(263, kEnglish), "Unknown error");

  // A reason in the engine's words keeps its values, quotes and all, in
  // either language; one of no known form stays as it is.
  const std::string refused = "Der Parameter ':Value' ist eine Zahl, sein Wert 'a' aber nicht' aber nicht.";
  // The value here is "a' aber nicht", which itself contains the words that close the sentence. It
  // must therefore end at the last "' aber nicht.", as ending at the first would cut it down to
  // "a".
  EXPECT_EQ(ExecErrorReason(refused, kEnglish),
            "The parameter ':Value' is a number, but its value 'a' aber nicht' is not.");
  EXPECT_EQ(ExecErrorReason(refused, kGerman), refused);
  // The first of these begins like the known form but lacks its end, so a matching beginning is
  // not enough for a translation.
  for (const char* other : {"Der Parameter ':Value' ist eine Zahl", "Die Tabelle 'x' fehlt.", ""}) {
    EXPECT_EQ(ExecErrorReason(other, kEnglish), other);
  }
}

}  // namespace
}  // namespace vexo
