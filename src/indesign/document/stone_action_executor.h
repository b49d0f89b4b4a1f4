#pragma once

#include <cstdint>
#include <string>

#include "indesign/document/convert/plug_in_convert.h"

namespace vexo {

class CAllWorkPapers;
class CFormatWorkerWrapper;
class CFormatWorkerWrapper_Stone;
class CPropertyData;

// The mode of an action-stone run before it, its outcome after it.
enum class StoneActionResult : int32_t {
  kCheck = 0,    // before: compare the cached file with the run's file information
  kCurrent = 1,  // the cached file is current; result_path names it
  kDiffers = 2,  // the cached file is missing or differs
  kStore = 3,    // before: store the file that the run delivers
  kStored = 4,   // the delivered file was stored; result_path names it
  kFailed = 5,
};

// Where a result's "Zieldateiname" may point. A remote server names files
// inside the workspace folder only; a local project may name any file.
enum class ResultPathPolicy { kAsWritten, kInsideWorkspace };

// Runs project executions from the properties of "ExecuteActionRemote" and
// "ExecuteActionLocal" stones, each through a temporary execution host. As
// the converter's picture resolver it asks the active template's
// "GetPictureInfo" stone whether the workspace folder already holds a
// picture and its "GetPicture" stone for the file when it does not: the
// workspace folder is the picture cache. One executor serves one conversion.
class CStoneActionExecutor : public CPictureResolver {
 public:
  explicit CStoneActionExecutor(CAllWorkPapers* work_papers);

  // The local file of a picture reference; empty when there is none.
  std::string ResolvePicture(const std::string& reference) override;

  // Runs the stone remotely or locally by the name of its property stone,
  // evaluating its first result by the mode in `result`.
  void RunActionStone(CFormatWorkerWrapper* stone);
  void ExecuteRemoteFromStone(CPropertyData* stone);
  void ExecuteLocalFromStone(CPropertyData* stone);
  // Mode kCheck: the first "Datei info übertragen" stone of the result
  // against the file it names.
  void CheckPictureFile(CFormatWorkerWrapper* result, ResultPathPolicy policy);
  // Mode kStore: the first "Datei übertragen" stone with content, written to
  // the file it names.
  void StorePictureFile(CFormatWorkerWrapper* result, ResultPathPolicy policy);

  // The action stones and the picture stone of the active template; null
  // when absent or without an active template.
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindGetPictureLocal() const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindGetPictureRemote() const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindGetPictureInfoLocal() const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindGetPictureInfoRemote() const;
  [[nodiscard]] CFormatWorkerWrapper_Stone* FindPictureStone() const;

  CAllWorkPapers* work_papers;  // not owned
  std::string workspace;        // read at each resolution
  std::string result_path;      // the file of the last resolution
  StoneActionResult result = StoneActionResult::kCheck;
  std::string prop_stones;  // handed to the runs as their property-stone data
  bool create_log_default = false;
  std::string log_name;  // the base of local log names

 private:
  // The result file's path for the name a result stone gives; empty when the
  // policy refuses it.
  [[nodiscard]] std::string ResultFilePath(const std::string& name, ResultPathPolicy policy) const;
  void EvaluateResult(CFormatWorkerWrapper* result, ResultPathPolicy policy);
};

}  // namespace vexo
