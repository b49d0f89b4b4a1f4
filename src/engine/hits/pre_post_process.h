#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string_ex.h"

namespace vexo {
class CErrorObject;
class CPrePostProcess;
class CPropStoneFile;
}  // namespace vexo

namespace vexo::engine {

class CIFSInterpreter;
class CPrePostProcessList;

// One pre- or post-process of an entity, prepared once per level: the
// property stone it names, evaluated for each row and handed to the file
// process of its type.
class CPrePostProcessRun {
 public:
  CPrePostProcessRun(const CPrePostProcess& entry, CPrePostProcessList& holder, int32_t index);

  // Finds the stone; a missing one is reported here and never run.
  bool Prepare();
  // False only when the validity could not be evaluated.
  bool Execute();

 private:
  [[nodiscard]] CStringEx Keyword() const;
  [[nodiscard]] int32_t Source() const;
  void EvaluateProperties(CPropStoneFile& file);
  void RunProcess(int32_t type_code, const std::string& text);

  const CPrePostProcess& entry_;
  CPrePostProcessList& holder_;
  int32_t index_;
  std::string stone_text_;
};

// The pre-processes or the post-processes of the entity of a level.
class CPrePostProcessList {
 public:
  CPrePostProcessList(CIFSInterpreter& interpreter, bool pre);
  ~CPrePostProcessList();
  CPrePostProcessList(const CPrePostProcessList&) = delete;
  CPrePostProcessList& operator=(const CPrePostProcessList&) = delete;

  // Each loads only in its own holder; false in the other.
  bool LoadPreProcesses();
  bool LoadPostProcesses();
  bool RunPreProcesses();
  bool RunPostProcesses();

  [[nodiscard]] CIFSInterpreter& GetInterpreter() const { return interpreter_; }
  [[nodiscard]] bool IsPre() const { return pre_; }
  // A failure thrown by a process, as a text or as an error object.
  void ReportProcessErrorText(const CStringEx& keyword, const CStringEx& text);
  void ReportProcessErrorObject(const CStringEx& keyword, const CErrorObject& error);

 private:
  bool Load();
  bool Run();

  CIFSInterpreter& interpreter_;
  bool pre_;
  std::vector<std::unique_ptr<CPrePostProcessRun>> prepared_;
};

}  // namespace vexo::engine
