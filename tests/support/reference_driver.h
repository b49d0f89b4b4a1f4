#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "model/reference_hit.h"

namespace vexo::test {

// A small driver of the rename listeners of one interface: it collects the
// hits of every live listener, lets the test select occurrences, and hands
// every hit to every listener that is still alive, as a real driver would.
// The listeners are asked of the test each time, so that an apply may
// destroy some.
template <class Listener>
class ReferenceDriver {
 public:
  using Listeners = std::function<std::vector<Listener*>()>;
  using Find = std::function<void(Listener&, ReferenceHits&)>;
  using Apply = std::function<void(Listener&, CReferenceHit&)>;

  explicit ReferenceDriver(Listeners listeners) : listeners_(std::move(listeners)) {}

  ReferenceHits& Collect(const Find& find) {
    hits_.clear();
    for (Listener* listener : listeners_()) find(*listener, hits_);
    return hits_;
  }
  void SelectAll() {
    for (auto& hit : hits_) std::fill(hit->Selected.begin(), hit->Selected.end(), true);
  }
  void ApplyAll(const Apply& apply, bool reverse = false) {
    std::vector<CReferenceHit*> order;
    for (auto& hit : hits_) order.push_back(hit.get());
    if (reverse) std::reverse(order.begin(), order.end());
    for (CReferenceHit* hit : order) {
      for (size_t i = 0;; ++i) {
        const std::vector<Listener*> live = listeners_();
        if (i >= live.size()) break;
        apply(*live[i], *hit);
      }
    }
  }
  [[nodiscard]] ReferenceHits& hits() { return hits_; }

 private:
  Listeners listeners_;
  ReferenceHits hits_;
};

}  // namespace vexo::test
