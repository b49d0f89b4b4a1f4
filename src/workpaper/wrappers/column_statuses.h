#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/os/wrapper_store.h"

namespace vexo {

// The statuses of a wrapper's columns by element ID, in ID order. Most
// wrappers have none, so the list is a flat vector that costs one pointer's
// read while empty.
class CColumnStatuses {
 public:
  using value_type = std::pair<std::string, int32_t>;
  using const_iterator = WrapperList<value_type>::const_iterator;

  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] size_t size() const { return entries_.size(); }
  [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
  [[nodiscard]] const_iterator end() const { return entries_.end(); }

  [[nodiscard]] const_iterator find(const std::string& id) const {
    if (entries_.empty()) return entries_.end();
    const auto it = LowerBound(id);
    return it != entries_.end() && it->first == id ? const_iterator(it) : entries_.end();
  }

  // The status of the ID, made 0 when the ID has none yet.
  int32_t& operator[](const std::string& id) {
    auto it = LowerBound(id);
    if (it == entries_.end() || it->first != id) it = entries_.emplace(it, id, 0);
    return it->second;
  }

  void clear() { WrapperList<value_type>().swap(entries_); }

 private:
  [[nodiscard]] WrapperList<value_type>::iterator LowerBound(const std::string& id) {
    return std::lower_bound(entries_.begin(), entries_.end(), id,
                            [](const value_type& entry, const std::string& key) { return entry.first < key; });
  }
  [[nodiscard]] WrapperList<value_type>::const_iterator LowerBound(const std::string& id) const {
    return std::lower_bound(entries_.begin(), entries_.end(), id,
                            [](const value_type& entry, const std::string& key) { return entry.first < key; });
  }

  WrapperList<value_type> entries_;
};

}  // namespace vexo
