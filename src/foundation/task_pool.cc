#include "foundation/task_pool.h"

#include <system_error>
#include <utility>

namespace vexo {

CTaskPool::CTaskPool(size_t threads) {
  threads_.reserve(threads);
  try {
    for (size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for; with none, Submit runs each task itself.
  }
}

CTaskPool::~CTaskPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  task_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void CTaskPool::Submit(std::function<void()> task) {
  if (threads_.empty()) {
    task();
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  task_ready_.notify_one();
}

void CTaskPool::SubmitOrRun(std::function<void()> task, size_t most_waiting) {
  {
    std::unique_lock lock(mutex_);
    if (!threads_.empty() && tasks_.size() < most_waiting) {
      tasks_.push_back(std::move(task));
      lock.unlock();
      task_ready_.notify_one();
      return;
    }
  }
  task();
}

void CTaskPool::Wait() {
  std::unique_lock lock(mutex_);
  all_done_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void CTaskPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    task_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    // Tasks still queued when the pool stops are run first.
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    --running_;
    if (failure && !failure_) failure_ = failure;
    if (tasks_.empty() && running_ == 0) all_done_.notify_all();
  }
}

}  // namespace vexo
