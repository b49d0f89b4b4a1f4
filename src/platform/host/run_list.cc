#include <algorithm>

#include "platform/host/document_model.h"

namespace vexo::host {

int32_t CRunList::Length() const {
  int32_t total = 0;
  for (const Run& run : runs_) total += run.length;
  return total;
}

AttributeMap CRunList::At(int32_t index) const {
  int32_t start = 0;
  for (const Run& run : runs_) {
    if (index < start + run.length) return run.attributes;
    start += run.length;
  }
  return runs_.empty() ? AttributeMap{} : runs_.back().attributes;
}

size_t CRunList::SplitAt(int32_t index) {
  int32_t start = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (index == start) return i;
    if (index < start + runs_[i].length) {
      Run tail{start + runs_[i].length - index, runs_[i].attributes};
      runs_[i].length = index - start;
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return i + 1;
    }
    start += runs_[i].length;
  }
  return runs_.size();
}

void CRunList::MergeNeighbours() {
  std::vector<Run> merged;
  merged.reserve(runs_.size());
  for (Run& run : runs_) {
    if (run.length <= 0) continue;
    if (!merged.empty() && merged.back().attributes == run.attributes) {
      merged.back().length += run.length;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs_ = std::move(merged);
}

void CRunList::Insert(int32_t index, int32_t length, const AttributeMap& attributes) {
  if (length <= 0) return;
  // Text typed inside a run with the same attributes only lengthens it.
  int32_t start = 0;
  for (Run& run : runs_) {
    if (index >= start && index <= start + run.length && run.attributes == attributes) {
      run.length += length;
      return;
    }
    start += run.length;
    if (start > index) break;
  }
  const size_t at = SplitAt(index);
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at), Run{length, attributes});
  MergeNeighbours();
}

std::vector<CRunList::Run> CRunList::Erase(int32_t index, int32_t length) {
  const size_t first = SplitAt(index);
  const size_t last = SplitAt(index + length);
  std::vector<Run> removed(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                           runs_.begin() + static_cast<std::ptrdiff_t>(last));
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first), runs_.begin() + static_cast<std::ptrdiff_t>(last));
  MergeNeighbours();
  return removed;
}

void CRunList::Restore(int32_t index, const std::vector<Run>& runs) {
  const size_t at = SplitAt(index);
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at), runs.begin(), runs.end());
  MergeNeighbours();
}

std::vector<CRunList::Run> CRunList::Apply(int32_t index, int32_t length, const AttributeMap& overrides) {
  const size_t first = SplitAt(index);
  const size_t last = SplitAt(index + length);
  std::vector<Run> before(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                          runs_.begin() + static_cast<std::ptrdiff_t>(last));
  for (size_t i = first; i < last; ++i) {
    for (const auto& [name, value] : overrides) runs_[i].attributes[name] = value;
  }
  MergeNeighbours();
  return before;
}

void CRunList::Append(Run run) {
  runs_.push_back(std::move(run));
  MergeNeighbours();
}

}  // namespace vexo::host
