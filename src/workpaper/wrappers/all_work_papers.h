#pragma once

namespace vexo {

class CAddOnManager;

// The collection that owns wrapper trees; its registry creates, copies and
// releases their workers.
class CAllWorkPapers {
 public:
  CAllWorkPapers() = default;
  CAllWorkPapers(const CAllWorkPapers&) = delete;
  CAllWorkPapers& operator=(const CAllWorkPapers&) = delete;

  void SetAddOnManager(CAddOnManager* registry) { registry_ = registry; }
  [[nodiscard]] CAddOnManager* GetAddOnManager() const { return registry_; }

 private:
  CAddOnManager* registry_ = nullptr;
};

}  // namespace vexo
