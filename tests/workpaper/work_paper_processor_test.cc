/*
 * Runs the work paper processor over a small tree of wrappers: a template with one key field and
 * one stone, which has a text field of its own. The processor fills in the fields, places the
 * stone at its token and returns the finished text, with or without marker tags around the parts.
 * The tree has to come out of a run unchanged, so several processors can work on it in turn.
 * Failures are gathered as messages, and the return value tells whether content was produced.
 */
#include "workpaper/processors/work_paper_processor.h"

#include <gtest/gtest.h>

#include "repository/work_paper_result_copies.h"
#include "support/expression_builder.h"
#include "workpaper/addons/add_on_manager.h"
#include "workpaper/wrappers/all_work_papers.h"
#include "workpaper/wrappers/format_worker_wrapper.h"

namespace vexo {
namespace {

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.LoadAddOns();
    papers_.SetAddOnManager(&registry_);
    root_ = std::make_unique<CFormatWorkerWrapper_Template>(&papers_, nullptr);
    CFormatWorker* paper = registry_.CreateFormatWorker(3, 2);
    paper->SetData("T[#K#] #S# [#O#]");
    paper->SetTagProperty("t1");
    // This key sits in the paper itself, not in a wrapper, so both ways of supplying a field are
    // covered. It is a local variable, so the paper has to keep a copy.
    CWorkPaperKeyCopy own_key;
    own_key.Name = "#O#";
    own_key.KeyResult = "own";
    paper->AddKey(&own_key);
    root_->Bind(paper);
    auto key_field = std::make_unique<CFormatWorkerWrapper_Field>(&papers_, root_.get());
    auto* key = new CWorkPaperKeyCopy();
    key->Name = "#K#";
    key->KeyResult = "v<1>";
    key->TagPropertyResult = "k1";
    key_field->BindKey(key);
    root_->AddChild(std::move(key_field));

    auto stone = std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, root_.get());
    CFormatWorker* stone_worker = registry_.CreateFormatWorker(3, 1);
    stone_worker->SetData("S(#F#)");
    // Copy type 0 puts the stone in place of the first "#S#".
    stone_worker->SetCopyType(0);
    stone_worker->SetTokenToReplace("#S#");
    stone_worker->SetTagProperty("s1");
    stone->Bind(stone_worker);
    auto text_field = std::make_unique<CFormatWorkerWrapper_Field>(&papers_, stone.get());
    auto* text = new CWorkPaperTextCopy();
    text->Name = "#F#";
    text->ContentTextResult = "f&g";
    text_field->BindText(text);
    stone->AddChild(std::move(text_field));
    root_->AddChild(std::move(stone));
  }

  // Members are destroyed in reverse order, so the wrappers go first, while the papers and the
  // registry they point to still exist. Keep the order.
  CAddOnManager registry_;
  CAllWorkPapers papers_;
  std::unique_ptr<CFormatWorkerWrapper_Template> root_;
};

TEST_F(ProcessorTest, ContentWithAndWithoutMarkers) {
  CWorkPaperProcessor plain;
  plain.SetFlags(false, false, false);
  plain.SetTemplateWrapper(root_.get());
  std::string content;
  ASSERT_TRUE(plain.Process(content)) << (plain.messages().empty() ? "" : plain.messages()[0]);
  // Values are escaped on their way in, so "v<1>" becomes "v&lt;1&gt;", while the text around the
  // tokens stays as it is.
  EXPECT_EQ(content, "T[v&lt;1&gt;] S(f&amp;g) [own]");
  EXPECT_TRUE(plain.messages().empty());
  EXPECT_EQ(root_->worker()->GetData(), "T[#K#] #S# [#O#]");  // the tree is as it was

  CWorkPaperProcessor marked;
  marked.SetTemplateWrapper(root_.get());
  marked.SetStoneWrapper(root_->GetStone(0));  // the template wins
  ASSERT_TRUE(marked.Process(content));
  EXPECT_EQ(content,
            "<field name=\"t1\" type=\"template\" start >T[<field name=\"k1\" type=\"field\" >] "
            "<field name=\"s1\" type=\"stone\" start >S(f&amp;g)<field name=\"s1\" type=\"stone\" end > [own]"
            "<field name=\"t1\" type=\"template\" end >");
  std::string again;
  // A new processor on the same tree must give the same text, which would fail if the earlier runs
  // had altered a worker.
  CWorkPaperProcessor repeat;
  repeat.SetTemplateWrapper(root_.get());
  ASSERT_TRUE(repeat.Process(again));
  EXPECT_EQ(again, content);
}

TEST_F(ProcessorTest, FailuresAreMessagesFromTheInsideOut) {
  CWorkPaperProcessor nothing;
  // Filled beforehand to show that a failed run leaves the caller's string alone.
  std::string content = "untouched";
  EXPECT_FALSE(nothing.Process(content));
  EXPECT_EQ(nothing.messages(), std::vector<std::string>{"Es wurde kein WorkPaperWrapper übergeben!"});
  EXPECT_EQ(content, "untouched");

  // This second stone has no worker bound. The first one is sound, and its data is checked at the
  // end to be unchanged in spite of the failure.
  root_->AddChild(std::make_unique<CFormatWorkerWrapper_Stone>(&papers_, root_.get()));
  CWorkPaperProcessor broken;
  broken.SetTemplateWrapper(root_.get());
  EXPECT_FALSE(broken.Process(content));
  const std::vector<std::string> expected = {
      "FormatWorker in m_pFormatWorkerWrapper ist NULL in CStoneProcessor::ProcessStone!",
      "ProcessStone failed in CTemplateProcessor::ProcessTemplate!", "ProcessTemplate failed!"};
  EXPECT_EQ(broken.messages(), expected);
  EXPECT_EQ(root_->GetStone(0)->worker()->GetData(), "S(#F#)");
}

TEST_F(ProcessorTest, AFieldThatCannotBeReplacedLeavesAMessageOnly) {
  auto extra = std::make_unique<CFormatWorkerWrapper_Field>(&papers_, root_.get());
  auto* key = new CWorkPaperKeyCopy();
  // The token is not in the text, so the replacement throws. The processor turns that into a
  // message, fills in the other fields and still returns true.
  key->Name = "#MISSING#";
  extra->BindKey(key);
  root_->AddChild(std::move(extra));
  CWorkPaperProcessor processor;
  processor.SetFlags(false, false, false);
  processor.SetTemplateWrapper(root_.get());
  std::string content;
  EXPECT_TRUE(processor.Process(content));
  EXPECT_EQ(content, "T[v&lt;1&gt;] S(f&amp;g) [own]");
  EXPECT_EQ(processor.messages(),
            std::vector<std::string>{
                "Exception bei ReplaceTextField (KEY wrapper) in CTemplateInsertProcessor::FinishWorkWithFields!"});
}

TEST_F(ProcessorTest, VisibilityDecidesFieldsAndAreas) {
  CFormatWorker* worker = root_->worker();
  worker->SetData("a#X#b#Y#c#A#inside#A#d#B#kept#B#e");
  struct Item {
    const char* name;
    const char* condition;
  };
  for (const Item& item : {Item{"#X#", "shown == 1"}, Item{"#Y#", "TreeStartElementtyp == 'Undefined'"}}) {
    CWorkPaperKeyCopy key;
    key.Name = item.name;
    key.KeyResult = "v";
    test::SetExpressionFromInfix(key.visibility, item.condition);
    // Both keys hold shown as 0, so "shown == 1" is false and "#X#" is replaced by nothing. The
    // condition of "#Y#" holds, so its value "v" goes in.
    key.values[CStringEx("shown")] = CTypedValue(int32_t{0});
    worker->AddKey(&key);
  }
  // "#A#" is hidden and goes with its text; "#B#" has no condition, counts as visible and loses
  // only its markers.
  for (const Item& item : {Item{"#A#", "FALSE"}, Item{"#B#", ""}}) {
    CWorkPaperAreaCopy area;
    area.Name = item.name;
    if (*item.condition != '\0') test::SetExpressionFromInfix(area.visibility, item.condition);
    worker->AddArea(&area);
  }
  // The new text has neither "#K#" nor "#S#", so the wrappers from the setup are taken out before
  // the run.
  root_->DeleteFields();
  root_->DeleteStones();
  CWorkPaperProcessor processor;
  processor.SetFlags(false, false, false);
  processor.SetTemplateWrapper(root_.get());
  std::string content;
  ASSERT_TRUE(processor.Process(content));
  // The parts in order: "a", "b", "v", "c", "d", "kept", "e".
  EXPECT_EQ(content, "abvcdkepte");
}

}  // namespace
}  // namespace vexo
