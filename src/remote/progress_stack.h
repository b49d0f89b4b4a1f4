#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo::remote {

// Nested progress ranges turned into one position from 0 to 1000. At most
// 100 ranges are kept; deeper ones are only counted, and their steps are
// ignored.
class CProgressStack {
 public:
  static constexpr size_t kMaxRanges = 100;

  virtual ~CProgressStack() = default;

  // Forgets every range; then OnBegin (start) or OnEnd.
  void Reset(bool start);
  void PushRange(uint32_t count);
  void PopRange();
  // One step in the innermost range; OnStep with the overall position.
  void Step();

  [[nodiscard]] size_t GetRangeCount() const { return ranges_.size(); }
  [[nodiscard]] int32_t GetOverflowCount() const { return overflow_count_; }
  [[nodiscard]] int32_t GetFailureCount() const { return failure_count_; }
  [[nodiscard]] int32_t GetStepCount() const { return step_count_; }

 protected:
  virtual void OnBegin() = 0;
  virtual void OnEnd() = 0;
  virtual void OnStep(int32_t position, int32_t step_count) = 0;

 private:
  struct Range {
    uint32_t count;
    uint32_t position;
  };

  std::vector<Range> ranges_;  // outermost first
  int32_t overflow_count_ = 0;
  int32_t failure_count_ = 0;
  int32_t step_count_ = 0;
};

}  // namespace vexo::remote
