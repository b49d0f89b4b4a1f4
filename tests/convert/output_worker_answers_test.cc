// The answers that the output workers owe the markup reader by the converter
// contract, and where the RTF output's cursor goes between its areas.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"

namespace vexo {
namespace {

// Each call goes through the shared base class, so one row asks both workers the same question.
// Where the two expected answers differ, a caller sees which output it is writing to.
TEST(OutputWorkers, AnswerWhatTheContractGivesForOperationsWithoutEffect) {
  CRtfConvertWorker rtf(nullptr);
  CPdfConvertWorker pdf(nullptr);
  struct Case {
    const char* operation;
    std::function<bool(CConvertWorkerTo&)> call;
    bool rtf;
    bool pdf;
  } cases[] = {
      {"ResetPageNumberFormat", [](CConvertWorkerTo& w) { return w.ResetPageNumberFormat(0); }, true, false},
      {"TrimTrailingParagraph", [](CConvertWorkerTo& w) { return w.TrimTrailingParagraph(); }, true, false},
      {"InsertMergeField", [](CConvertWorkerTo& w) { return w.InsertMergeField("<mergefield>"); }, false, true},
      {"SetPassword", [](CConvertWorkerTo& w) { return w.SetPassword("u", "o", 4); }, false, true},
      {"BreakFrame", [](CConvertWorkerTo& w) { return w.BreakFrame(); }, false, false},
      {"SplitCell without a table", [](CConvertWorkerTo& w) { return w.SplitCell(-1, 1, 1); }, false, false},
  };
  // The same two workers serve all rows in order, so a new row starts from whatever the earlier
  // calls left.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(rtf), c.rtf) << "RTF " << c.operation;
    EXPECT_EQ(c.call(pdf), c.pdf) << "PDF " << c.operation;
  }
}

// Joins the first section's body paragraphs with "|" and skips blocks that are not paragraphs.
// Characters are narrowed to one byte, so it suits ASCII only.
std::string BodyText(const CRtfConvertWorker& worker) {
  std::string text;
  for (const auto& block : worker.document().sections().front()->body.blocks) {
    if (!block.paragraph) continue;
    if (!text.empty()) text += "|";
    for (const richtext::Item& item : block.paragraph->items) {
      for (char16_t c : item.text) text.push_back(static_cast<char>(c));
    }
  }
  return text;
}

TEST(OutputWorkers, LeavingTheHeaderForTheBodyGoesOnAtTheEndOfTheSection) {
  CRtfConvertWorker worker(nullptr);
  worker.InsertText("first", 2);
  worker.NewParagraph();
  worker.InsertText("second", 2);
  ASSERT_TRUE(worker.MoveToBody(1, 0));
  worker.InsertText("start ", 2);
  ASSERT_TRUE(worker.SetEditArea(1, 0));
  worker.InsertText("head", 2);
  // Going back to the body must not resume behind "start ", where the cursor last stood there.
  // That would give "start  endfirst|second".
  EXPECT_TRUE(worker.SetEditArea(3, 0));
  worker.InsertText(" end", 2);
  // "head" is absent because it went into the header, not the body.
  EXPECT_EQ(BodyText(worker), "start first|second end");
  EXPECT_FALSE(worker.SetEditArea(4, 0));
}

}  // namespace
}  // namespace vexo
