#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "repository/prop_stone.h"

namespace vexo {

class CFormatWorkerWrapper;

// The element rows that the panel hands to a project run as its property-
// stone data: one copy of the work paper's ValueAndStatus stone for each
// element, with the element's values set where the pattern has the property.
class CPanelRowData {
 public:
  // The pattern is the property stone that the wrapper's worker holds.
  explicit CPanelRowData(CFormatWorkerWrapper& value_and_status);

  struct Row {
    std::string element_id;
    int32_t status = 0;
    std::string type;
    std::string value;
    std::optional<std::string> old_value;
    std::optional<int32_t> language;
  };
  void Add(const Row& row);
  [[nodiscard]] int32_t GetCount() const { return count_; }
  // The "PropStones" text of the rows.
  [[nodiscard]] std::string GetText() const;

 private:
  CPropStoneFile pattern_{nullptr};
  CPropStoneContainer rows_;
  int32_t count_ = 0;
};

}  // namespace vexo
