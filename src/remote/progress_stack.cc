#include "remote/progress_stack.h"

#include <cmath>
#include <new>

namespace vexo::remote {

void CProgressStack::Reset(bool start) {
  ranges_.clear();
  if (start) {
    step_count_ = 0;
    OnBegin();
  } else {
    OnEnd();
  }
}

void CProgressStack::PushRange(uint32_t count) {
  if (failure_count_ > 0) {
    ++failure_count_;
    return;
  }
  if (ranges_.size() >= kMaxRanges) {
    ++overflow_count_;
    return;
  }
  try {
    ranges_.push_back(Range{count, 0});
  } catch (const std::bad_alloc&) {
    ++failure_count_;
  }
}

void CProgressStack::PopRange() {
  if (failure_count_ > 0) {
    --failure_count_;
  } else if (overflow_count_ > 0) {
    --overflow_count_;
  } else if (!ranges_.empty()) {
    ranges_.pop_back();
  }
}

void CProgressStack::Step() {
  if (failure_count_ > 0 || ranges_.size() >= kMaxRanges || ranges_.empty()) return;
  Range& innermost = ranges_.back();
  if (innermost.position < innermost.count) ++innermost.position;
  ++step_count_;
  double fraction = 0;
  for (auto range = ranges_.rbegin(); range != ranges_.rend(); ++range) {
    // A range of no steps has nothing to share out: it counts as done.
    fraction = range->count == 0 ? 1.0 : (static_cast<double>(range->position) + fraction) / range->count;
  }
  OnStep(static_cast<int32_t>(std::trunc(fraction * 1000)), step_count_);
}

}  // namespace vexo::remote
