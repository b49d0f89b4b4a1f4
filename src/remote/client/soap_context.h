#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/client/exec_status.h"
#include "remote/client/service_timeout.h"
#include "soapVexoWEBServiceProxy.h"

namespace vexo::remote {

// One runtime context for one client operation (a single call or a series
// of calls in a row), owned through the generated proxy, whose destructor
// releases it. Requests go out gzip-compressed. A peer that stops sending
// ends the call after `timeout_seconds` of silence, as a failure.
class CSoapContext {
 public:
  explicit CSoapContext(int32_t timeout_seconds = kDefaultServiceTimeoutSeconds);
  CSoapContext(const CSoapContext&) = delete;
  CSoapContext& operator=(const CSoapContext&) = delete;

  [[nodiscard]] soap* get() { return proxy_.soap; }
  [[nodiscard]] VexoWEBService& proxy() { return proxy_; }

  // Runs one call stub and returns its error number in the numbering of the
  // service's error table. `response` is the element that the Body must
  // hold ("VexoWEBService:LogIn-Return"); a fault is accepted in its place.
  template <class Stub>
  int32_t Call(const char* response, Stub&& stub) {
    BeginCall(response);
    const int result = proxy_.soap ? stub(proxy_.soap) : SOAP_EOM;
    return EndCall(result);
  }

 private:
  void BeginCall(const char* response);
  int32_t EndCall(int result);
  static int CheckElement(soap* context, const char* tag);
  static int PostHeader(soap* context, const char* key, const char* value);
  static int ParseHeader(soap* context, const char* key, const char* value);

  // What the element hook checks; lives in the context's user pointer.
  struct ResponseCheck {
    const char* response = nullptr;
    bool in_body = false;
    bool checked = false;
    bool mismatch = false;
    int (*post_header)(soap*, const char*, const char*) = nullptr;
    int (*parse_header)(soap*, const char*, const char*) = nullptr;
  };

  VexoWEBService proxy_;
  ResponseCheck check_;
};

// A zero-terminated copy of a text argument, freed after the call.
class CArgument {
 public:
  explicit CArgument(std::string_view text) : text_(text) {}
  [[nodiscard]] char* get() { return text_.data(); }

 private:
  std::string text_;
};

// Maps an error number of the runtime to the one of the service's table
// (numbers above 13 differ between runtime releases); `fault_code` is the
// code of a received fault, or null.
[[nodiscard]] int32_t SoapErrorNumber(int runtime_error, const char* fault_code);

// The eight outputs of a status answer.
[[nodiscard]] inline CExecStatus StatusOf(const VexoWEBService__ExecIFSStatus_Return& answer) {
  return CExecStatus{answer.bRunning,
                     answer.nPercentagePos,
                     answer.nAbsolutePos,
                     answer.bExecRetValue,
                     answer.nCountOfWarnings,
                     answer.nCountOfErrors,
                     answer.nCountOfGeneratedDiskFiles,
                     answer.nCountOfGeneratedMemoryFiles};
}

// A received text, empty when the answer left it out.
[[nodiscard]] inline std::string TextOf(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace vexo::remote
