#pragma once

#include <memory>

#include "foundation/string_ex.h"
#include "platform/host/host_object.h"

namespace vexo {

class CAddOnManager;
class CAllWorkPapers;
class CFormatWorkerWrapper_Template;

// The work papers that the panel shows, with their own add-on registry. They
// live in the work-paper files of the workspace folder only.
class CWorkPaperHolder : public host::CHostInterface {
 public:
  explicit CWorkPaperHolder(host::CHostObject* owner);
  ~CWorkPaperHolder() override;

  // A missing file, or one of another XMLVersion, leaves the collection empty.
  bool LoadWorkPapers(const CStringEx& path, const CStringEx& xml_version);
  // Written to a neighbour (mode 0600: action stones carry passwords) and
  // renamed over the old file; false when the collection could not be saved
  // or the file not written.
  bool SaveWorkPapers(const CStringEx& path, const CStringEx& xml_version);
  [[nodiscard]] int32_t GetDocumentCount() const;
  bool ActivateFirstDocument();
  bool ActivateSecondDocument();
  void ResetTreeStartVariables();
  [[nodiscard]] CFormatWorkerWrapper_Template* GetCurrentTopWrapper() const;
  [[nodiscard]] CAddOnManager* GetAddOnManager() const { return registry_.get(); }
  [[nodiscard]] CAllWorkPapers* GetAllWorkPapers() const { return work_papers_.get(); }

 private:
  std::unique_ptr<CAddOnManager> registry_;
  std::unique_ptr<CAllWorkPapers> work_papers_;
};

}  // namespace vexo
