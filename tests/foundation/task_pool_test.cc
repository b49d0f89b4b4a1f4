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

// While its one thread is held up, no more tasks wait than allowed: the
// others run on the owner's thread, and every task runs once.
TEST(TaskPool, TasksBeyondTheBoundOfWaitingOnesRunOnTheOwnersThread) {
  CTaskPool pool(1);
  const std::thread::id owner = std::this_thread::get_id();
  std::atomic<bool> release{false};
  std::atomic<bool> holding{false};
  pool.Submit([&] {
    holding = true;
    while (!release) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  std::vector<int> on_owner(20, 0);
  std::vector<int> done(20, 0);
  for (size_t i = 0; i < done.size(); ++i) {
    pool.SubmitOrRun(
        [&, i] {
          ++done[i];
          on_owner[i] = std::this_thread::get_id() == owner;
        },
        3);
  }
  release = true;
  pool.Wait();
  for (size_t i = 0; i < done.size(); ++i) {
    EXPECT_EQ(done[i], 1) << i;
    EXPECT_EQ(on_owner[i], i < 3 ? 0 : 1) << i;
  }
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
