#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vexo {

// Threads that run tasks in the background while their owner goes on, for
// work that can start before all of it is known. Tasks must be independent
// of each other and of what the owner does meanwhile; they run in the order
// given, but may overlap. Wait() returns when every task given so far has
// run; the destructor waits too.
class CTaskPool {
 public:
  // 0 threads: every task runs at once inside Submit.
  explicit CTaskPool(size_t threads);
  ~CTaskPool();
  CTaskPool(const CTaskPool&) = delete;
  CTaskPool& operator=(const CTaskPool&) = delete;

  void Submit(std::function<void()> task);
  // As Submit, but while `most_waiting` tasks already wait for a thread, the
  // task runs at once on the caller's thread instead: what a task holds
  // until it runs stays bounded when the owner is faster than the threads.
  void SubmitOrRun(std::function<void()> task, size_t most_waiting);
  // Waits for the tasks given so far. The first exception that one of them
  // threw is rethrown here, once; the tasks behind it still run.
  void Wait();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable task_ready_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> tasks_;
  size_t running_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace vexo
