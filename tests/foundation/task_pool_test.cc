#include "foundation/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vexo {
namespace {

TEST(TaskPool, EveryTaskHasRunWhenWaitReturns) {
  for (const size_t threads : {0, 1, 3}) {
    CTaskPool pool(threads);
    std::vector<int> done(200, 0);
    for (int round = 0; round < 2; ++round) {
      // Each task owns its slot, so no two touch the same memory.
      for (size_t i = 0; i < done.size(); ++i) pool.Submit([&done, i] { ++done[i]; });
      pool.Wait();
      for (size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i], round + 1) << threads << " threads, task " << i;
    }
  }
}

TEST(TaskPool, RunsTasksBesideItsOwner) {
  CTaskPool pool(1);
  const std::thread::id owner = std::this_thread::get_id();
  std::atomic<bool> owner_went_on{false};
  std::atomic<bool> ran_beside_owner{false};
  pool.Submit([&] {
    // Run on the owner's thread, the task would wait for the owner in vain.
    if (std::this_thread::get_id() == owner) return;
    while (!owner_went_on) std::this_thread::yield();
    ran_beside_owner = true;
  });
  owner_went_on = true;
  pool.Wait();
  EXPECT_TRUE(ran_beside_owner);
}

TEST(TaskPool, RethrowsAFailedTaskOnceAndRunsTheOthers) {
  CTaskPool pool(2);
  std::atomic<int> finished{0};
  for (int i = 0; i < 50; ++i) {
    pool.Submit([&, i] {
      if (i == 10) throw std::runtime_error("task 10");
      ++finished;
    });
  }
  EXPECT_THROW(pool.Wait(), std::runtime_error);
  EXPECT_EQ(finished, 49);
  EXPECT_NO_THROW(pool.Wait());
}

TEST(TaskPool, DestructorRunsWhatIsQueued) {
  std::atomic<int> finished{0};
  {
    CTaskPool pool(2);
    for (int i = 0; i < 100; ++i) pool.Submit([&] { ++finished; });
  }
  EXPECT_EQ(finished, 100);
}

}  // namespace
}  // namespace vexo
