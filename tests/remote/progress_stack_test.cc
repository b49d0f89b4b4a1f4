#include "remote/progress_stack.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexo::test {
namespace {

class RecordingStack final : public remote::CProgressStack {
 public:
  std::vector<int32_t> positions;
  int begins = 0;
  int ends = 0;

 protected:
  void OnBegin() override { ++begins; }
  void OnEnd() override { ++ends; }
  void OnStep(int32_t position, int32_t /*step_count*/) override { positions.push_back(position); }
};

TEST(ProgressStack, NestedRangesGiveOneOverallPosition) {
  RecordingStack stack;
  stack.Reset(true);
  stack.PushRange(4);
  stack.Step();
  stack.PushRange(10);
  for (int i = 0; i < 5; ++i) stack.Step();
  EXPECT_EQ(stack.positions.back(), 375);  // (1 + 5/10) / 4
  for (int i = 0; i < 7; ++i) stack.Step();
  EXPECT_EQ(stack.positions.back(), 500);  // the inner range stops at its count
  EXPECT_EQ(stack.GetStepCount(), 13);
  stack.Reset(false);
  EXPECT_EQ(stack.begins, 1);
  EXPECT_EQ(stack.ends, 1);
  EXPECT_EQ(stack.GetRangeCount(), 0U);
}

TEST(ProgressStack, StepsOutsideARangeReportNothing) {
  RecordingStack stack;
  stack.Step();
  stack.PopRange();
  EXPECT_TRUE(stack.positions.empty());
}

TEST(ProgressStack, ARangeOfNoStepsCountsAsDone) {
  RecordingStack stack;
  stack.PushRange(0);
  stack.Step();
  stack.PushRange(2);
  stack.PushRange(0);
  stack.Step();
  EXPECT_EQ(stack.positions, (std::vector<int32_t>{1000, 1000}));
}

TEST(ProgressStack, RangesPastAHundredAreCountedAndTheirStepsIgnored) {
  RecordingStack stack;
  for (int i = 0; i < 101; ++i) stack.PushRange(2);
  EXPECT_EQ(stack.GetRangeCount(), 100U);
  EXPECT_EQ(stack.GetOverflowCount(), 1);
  stack.Step();
  EXPECT_TRUE(stack.positions.empty());
  stack.PopRange();  // the counted one
  stack.Step();
  EXPECT_TRUE(stack.positions.empty());  // still a hundred open
  stack.PopRange();
  stack.Step();
  EXPECT_EQ(stack.positions.size(), 1U);
  EXPECT_EQ(stack.GetOverflowCount(), 0);
}

}  // namespace
}  // namespace vexo::test
