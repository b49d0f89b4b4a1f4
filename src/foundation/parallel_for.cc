#include "foundation/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vexo {

size_t ParallelWorkerCount() {
  constexpr size_t kMaxWorkers = 8;
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxWorkers);
}

void ParallelFor(size_t count, const std::function<void(size_t)>& step) {
  const size_t workers = std::min(ParallelWorkerCount(), count);
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) step(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const auto work = [&] {
    for (size_t i = next++; i < count && !failed; i = next++) {
      try {
        step(i);
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  try {
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those that started, and this one, do all.
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vexo
