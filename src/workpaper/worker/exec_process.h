#pragma once

#include <memory>
#include <string>

#include "workpaper/addons/error_object.h"

namespace vexo {

class CPropStoneFile;
class CTypedValue;

// A file process that a property stone of a pre- or post-process names.
// Failures are thrown as texts (CStringEx) or as a copy of the error object.
class CExecProcess {
 public:
  CExecProcess();
  virtual ~CExecProcess();
  CExecProcess(const CExecProcess&) = delete;
  CExecProcess& operator=(const CExecProcess&) = delete;

  // Parses the stone; every process then checks its type and does its work.
  virtual bool Execute(const std::string& prop_stone_text);

 protected:
  // Parses, then throws `wrong_type` unless the stone has type `type_code`.
  void Prepare(const std::string& text, int32_t type_code, const char* wrong_type);
  [[nodiscard]] std::string Text(int32_t code);
  [[nodiscard]] bool Truth(int32_t code, bool missing);
  [[noreturn]] void ThrowText(std::string text);

  std::string error_text_;
  std::unique_ptr<CPropStoneFile> file_;
  CErrorObject error_object_;
};

// The process of a type code; the caller owns it. Throws a text for a type
// without a process.
std::unique_ptr<CExecProcess> CreateExecProcess(int32_t type_code);

}  // namespace vexo
