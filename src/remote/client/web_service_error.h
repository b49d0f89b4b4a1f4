#pragma once

#include <cstdint>
#include <string>

namespace vexo::remote {

// The client's codes (the "client code" of an execution error).
enum class ClientCode : int32_t {
  kNone = 0,
  kSoapFailure = 1,
  kUnknownServiceResult = 2,
  kDownloadRunning = 3,
  kDownloadThreadNotStarted = 4,
  kLocalFileNotOpened = 5,
  kLocalFileNotWritten = 6,
  kDownloadCancelled = 7,
  kUploadRunning = 8,
  kUploadThreadNotStarted = 9,
  kLocalFileInfoFailed = 10,
  kUploadFileNotOpened = 11,
  kLocalFileNotRead = 12,
  kUploadCancelled = 13,
  kExecRunning = 14,
  kExecThreadNotStarted = 15,
  kServiceResultBase = 17,  // + the server's result 1 to 45
};

inline constexpr int32_t kHighestServiceResult = 45;

// The server's results that the client acts on.
enum class ServiceResult : int32_t {
  kIndexOutOfRange = 25,  // "Vexo_IndexOfRequiredGeneratedFileOutOfRange"
};

// The last failure of a client operation. Never cleared by a success.
struct CWebServiceError {
  int32_t code = 0;
  std::string caption;
  std::string text;

  // A SOAP runtime error number, in the numbering of the service's error
  // table (see SoapErrorNumber).
  void SetSoapError(const std::string& label, int32_t number);
  // A non-zero nResult of the service.
  void SetServiceError(const std::string& label, int32_t result);
  // A failure on this side; the label is not used.
  void SetClientError(const std::string& label, int32_t client_code);
  // Records a failed call (a runtime error, else a non-zero result); true
  // when the call succeeded.
  bool Record(const std::string& label, int32_t soap_error, int32_t result);
};

// The text of the SOAP error table for a runtime error number.
[[nodiscard]] std::string SoapErrorText(int32_t number);
// The name of a server result 1 to 45; empty for others.
[[nodiscard]] std::string ServiceResultName(int32_t result);

}  // namespace vexo::remote
