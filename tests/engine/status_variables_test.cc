/*
 * Checks what a run takes or offers by name: the @loopcount that an assignment sets, the
 * @insertcount that an expression reads, and the parameters of a dynamic run. CounterRun and
 * PriceRun write a project, open it and run it between BeginExecution and EndExecution, all in
 * their constructors, and keep the listener and the result for the test. If the project does not
 * open, the result stays false and the listener stays empty, since it is attached only afterwards.
 * The counter tests compare the text between the Data tags of the work paper that the sink kept.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counter_project.h"
#include "engine/run/executor.h"
#include "foundation/xml_document.h"
#include "shop_project.h"
#include "support/temp_folder.h"
#include "workpaper/worker/template_result_sink.h"

namespace vexo::engine {
namespace {

using test::CounterProject;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

// Copies each work paper delivered in memory, in order of arrival. The name is dropped, as
// CounterRun looks only at the first content.
class KeepingSink final : public CTemplateResultSink {
 public:
  bool OnTemplateResult(const std::string&, const std::string& content) override {
    contents.push_back(content);
    return true;
  }
  std::vector<std::string> contents;
};

struct CounterRun {
  explicit CounterRun(const CounterProject& project) {
    // Not a member: the setting outlives this run and is not put back, so each helper sets it
    // again before it opens a project.
    XmlLocalCodePage = 65001;
    const std::string path = project.WriteTo(folder.path().string());
    executor.user_name = "User";
    if (!executor.OpenProject(path)) return;
    executor.BeginExecution(&listener, &sink, 0);
    result = executor.RunIFS(true, false, "Count");
    executor.EndExecution();
  }

  // The text of the work paper kept in memory.
  [[nodiscard]] std::string Output() const {
    // Tells a run that delivered nothing from one whose work paper is empty.
    if (sink.contents.empty()) return "(none)";
    const std::string& content = sink.contents.front();
    const size_t begin = content.find("<Data>");
    const size_t end = content.find("</Data>");
    // Without the tags the whole content is returned, so that a failed comparison shows what did
    // arrive.
    if (begin == std::string::npos || end == std::string::npos) return content;
    // 6 is the length of "<Data>". For "<Data>1,2,</Data>" begin is 0 and end is 10, which leaves
    // the 4 characters "1,2,".
    return content.substr(begin + 6, end - begin - 6);
  }

  // Declared first and so destroyed last: the executor is gone before the folder that holds its
  // project.
  test::TempFolder folder;
  CExecutor executor{60, false, true, nullptr, nullptr};
  test::RecordingListener listener;
  KeepingSink sink;
  bool result = false;
};

// The output expected of count passes, with a comma after each number: 3 gives "1,2,3,", and 0
// gives an empty text.
std::string Numbers(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + ",";
  return text;
}

// Each pass writes its own number, so the output shows how many passes there were and in which
// order. The validity decides on which pass the assignment takes effect.
TEST(LoopCount, AnEntityWithoutRowsLoopsAsOftenAsItsAssignmentSays) {
  struct Case {
    std::string validity;
    std::string value;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"", "", "1,"},                              // no assignment: one pass
      {"@counttrue == 1", "3", Numbers(3)},        // set on the first pass
      {"@counttrue == 1", "0", "1,"},              // 0 ends after the pass
      {"@counttrue == 1", "1500", Numbers(1500)},  // far past a screenful of passes
      {"@counttrue == 2", "5", "1,"},              // never reached
  };
  for (const Case& c : cases) {
    CounterProject project;
    if (!c.value.empty()) {
      project.assign_validity = c.validity;
      // The target is itself an expression, hence the inner quotes: it evaluates to the name
      // @loopcount.
      project.assign_target = "'@loopcount'";
      project.assign_value = c.value;
    }
    CounterRun run(project);
    ASSERT_TRUE(run.result) << c.validity << " " << c.value << ::testing::PrintToString(run.listener.AllTexts());
    EXPECT_EQ(run.Output(), c.output) << c.validity << " " << c.value
                                      << ::testing::PrintToString(run.listener.AllTexts());
  }
}

// The message must name the variable and the value, with numbers in German form: 0 - 2.5 is shown
// as -2,5 and larger ones with grouping points. Texts are shown as they are. The literal for Stück
// is split because its c is a hexadecimal digit and would otherwise extend the escape before it.
TEST(LoopCount, ANumberThatNoCounterHoldsIsRefusedByNameAndValue) {
  struct Case {
    std::string value;
    std::string shown;  // the value as the message names it
  };
  // Each of these once wrapped into billions of passes.
  const std::vector<Case> cases = {
      {"0 - 1", "-1"},
      {"5000000000", "5000000000"},
      {"0 - 2.5", "-2,5"},
      {"4294967296.5", "4.294.967.296,5"},
      {"'-7'", "-7"},
      // Not whole numbers, which once counted as 0 or as their whole part.
      {"'abc'", "abc"},
      {"'2,9'", "2,9"},
      {"2.9", "2,9"},
      {"''", ""},
      {"'2 Stück'",
       "2 St\xC3\xBC"
       "ck"},
  };
  for (const Case& c : cases) {
    CounterProject project;
    project.assign_validity = "@counttrue == 1";
    project.assign_target = "'@loopcount'";
    project.assign_value = c.value;
    CounterRun run(project);
    EXPECT_THAT(run.listener.AllTexts(), Contains(AllOf(HasSubstr("'@loopcount'"), HasSubstr("'" + c.shown))))
        << c.value << ::testing::PrintToString(run.listener.AllTexts());
  }
  // A whole number as a number or as a text counts.
  for (const std::string value : {"2", "'2'", "' 2 '", "2.0"}) {
    CounterProject project;
    project.assign_validity = "@counttrue == 1";
    project.assign_target = "'@loopcount'";
    project.assign_value = value;
    CounterRun run(project);
    ASSERT_TRUE(run.result) << value << ::testing::PrintToString(run.listener.AllTexts());
    EXPECT_EQ(run.Output(), "1,2,") << value;
  }
}

// The expression is evaluated before the pass inserts its own text, so three passes read 0, 1 and
// 2 and not 1, 2 and 3.
TEST(InsertCount, WithAWorkPaperNameCountsWhatThatWorkPaperTookIn) {
  struct Case {
    std::string expression;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"Main.Out.@insertcount", "0,1,2,"},  // the entity and its work paper
      {"Out.@insertcount", "0,1,2,"},       // a work paper found on the levels
      {"Main.@insertcount", "0,1,2,"},      // the entity's own total
      {"X.C.@insertcount", "0,0,0,"},       // a work paper that takes in nothing
  };
  for (const Case& c : cases) {
    CounterProject project;
    project.assign_validity = "@counttrue == 1";
    project.assign_target = "'@loopcount'";
    project.assign_value = "3";
    project.stone_text = c.expression;
    CounterRun run(project);
    ASSERT_TRUE(run.result) << c.expression << ::testing::PrintToString(run.listener.AllTexts());
    EXPECT_EQ(run.Output(), c.output) << c.expression;
  }
}

// The field stays empty when its expression fails, while the comma behind it is still written.
// Both spellings, with and without the entity in front, must name the part that was not found.
TEST(InsertCount, AWorkPaperThatNoLevelHoldsIsAnError) {
  for (const std::string expression : {"Main.Nope.@insertcount", "Nope.@insertcount"}) {
    CounterProject project;
    project.stone_text = expression;
    CounterRun run(project);
    EXPECT_EQ(run.Output(), ",") << expression;
    EXPECT_THAT(run.listener.TextsOf("Feldauswertung"),
                Contains("Die Entität 'Nope' wurde im Ausführungspfad nicht gefunden."))
        << expression;
  }
}

}  // namespace
}  // namespace vexo::engine

namespace vexo::engine {
namespace {

// A dynamic run of the shop whose query asks for products dearer than
// MinPrice.
struct PriceRun {
  explicit PriceRun(const std::string& parameters) {
    XmlLocalCodePage = 65001;
    test::ShopProject shop;
    shop.product_where = "Price > Params.MinPrice";
    // Set before the project is opened; the parameters follow on the open project, before the
    // execution begins.
    executor.dynamic = true;
    if (!executor.OpenProject(shop.WriteTo(folder.path().string()))) return;
    executor.SetParameters(parameters);
    // No sink is passed, as these tests look only at the result and the messages.
    executor.BeginExecution(&listener, nullptr, 0);
    result = executor.RunIFS(true, false, "Catalogue");
    executor.EndExecution();
  }

  test::TempFolder folder;
  CExecutor executor{60, false, true, nullptr, nullptr};
  test::RecordingListener listener;
  bool result = false;
};

// The whole text must be one number: 12x and 1,2,3 fail although they begin with one. Blanks
// around it, a sign, an exponent and an empty text are accepted.
TEST(Parameters, ANumberParameterThatIsNoNumberFailsTheRunByName) {
  for (const std::string value : {"1e999", "NaN", "inf", "abc", "12x", "1,2,3"}) {
    PriceRun run("MinPrice=" + value);
    EXPECT_FALSE(run.result) << value << ::testing::PrintToString(run.listener.AllTexts());
    EXPECT_THAT(run.listener.TextsOf("Feldauswertung"),
                Contains("Der Parameter 'MinPrice' ist eine Zahl, sein Wert '" + value + "' aber nicht."))
        << value << ::testing::PrintToString(run.listener.AllTexts());
  }
  for (const std::string value : {"12", " 12,5 ", "-3", "+1e3", ""}) {
    PriceRun run("MinPrice=" + value);
    EXPECT_TRUE(run.result) << value << ::testing::PrintToString(run.listener.AllTexts());
  }
}

}  // namespace
}  // namespace vexo::engine
