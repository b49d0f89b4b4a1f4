#pragma once

#include <cstddef>
#include <functional>

namespace vexo {

// The number of threads that ParallelFor uses: the machine's hardware
// threads, at least 1 and at most 8.
[[nodiscard]] size_t ParallelWorkerCount();

// Calls `step(i)` once for every i in [0, count), spread over up to
// ParallelWorkerCount() threads; the caller's thread takes part. Steps must be
// independent of each other; the order in which they run is not fixed. Returns
// when all have run. The first exception that a step throws is rethrown here,
// after every thread has stopped; the steps not yet begun are then skipped.
void ParallelFor(size_t count, const std::function<void(size_t)>& step);

}  // namespace vexo
