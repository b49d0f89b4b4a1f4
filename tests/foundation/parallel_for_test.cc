/*
 * Checks that a parallel loop runs each index exactly once, returns only when its steps are done,
 * and passes a step's exception on to the caller.
 */
#include "foundation/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace vexo {
namespace {

TEST(ParallelFor, RunsEveryStepOnceForAnyCount) {
  for (const size_t count : {0, 1, 2, 7, 8, 9, 1000}) {
    // Steps may run on several threads, so the counters are atomic; a count of 0 must run none.
    std::vector<std::atomic<int>> runs(count);
    ParallelFor(count, [&](size_t i) { ++runs[i]; });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << "step " << i << " of " << count;
  }
  EXPECT_GE(ParallelWorkerCount(), 1u);
  EXPECT_LE(ParallelWorkerCount(), 8u);
}

TEST(ParallelFor, RethrowsAFailedStepOnTheCallersThread) {
  for (const size_t count : {1, 500}) {
    EXPECT_THROW(ParallelFor(count,
                             [](size_t i) {
                               if (i == 0) throw std::runtime_error("step 0");
                             }),
                 std::runtime_error);
  }
}

}  // namespace
}  // namespace vexo
