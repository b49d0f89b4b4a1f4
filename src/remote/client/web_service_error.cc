#include "remote/client/web_service_error.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace vexo::remote {
namespace {

struct ClientText {
  const char* caption;
  const char* text;
};

constexpr const char* kDownloadCaption = "Fehler bei Download";
constexpr const char* kUploadCaption = "Fehler bei Upload";
constexpr const char* kExecCaption = "Fehler bei Ausf\xC3\xBChrung";

// Codes 3 to 15. Several name failures of download and upload threads that
// this client does not have; they keep their texts.
constexpr std::array<ClientText, 13> kClientTexts = {{
    {kDownloadCaption, "Download is already running"},
    {kDownloadCaption, "Thread for Download not started"},
    {kDownloadCaption, "Local file not opened"},
    {kDownloadCaption, "File data not written into local file"},
    {kDownloadCaption, "Download abgebrochen"},
    {kUploadCaption, "Upload is already running"},
    {kUploadCaption, "Thread for Upload not startet"},
    {kUploadCaption, "Local file info retrieval failed"},
    {kUploadCaption, "Local file not opened"},
    {kUploadCaption, "Local file not readed"},
    {kUploadCaption, "Upload abgebrochen"},
    {kExecCaption, "Exec is already running"},
    {kExecCaption, "Thread for Exec not startet"},
}};

constexpr std::array<std::pair<int32_t, const char*>, 36> kSoapTexts = {{
    {-1, "Unexpected end of file, no input, or timeout while receiving data"},
    {0, "No error"},
    {1, "The service returned a client fault (SOAP 1.2 Sender fault)"},
    {2, "The service returned a server fault (SOAP 1.2 Receiver fault)"},
    {3, "An XML element didn't correspond to anything expected"},
    {4, "An XML schema type mismatch"},
    {5, "An XML syntax error occurred on the input"},
    {6, "Begin of an element expected, but not found"},
    {7, "Array index out of bounds"},
    {8, "An element needs to be ignored that need to be understood"},
    {9, "Namespace name mismatch (validation error)"},
    {11, "Internal error"},
    {12, "An exception raised by the service"},
    {13, "Skeleton error: the skeleton cannot serve the method"},
    {14, "Unsupported HTTP GET"},
    {15, "Out of memory"},
    {16, "An element was null, while it is not supposed to be null"},
    {17, "Multiple occurrences of the same element ID on the input"},
    {18, "Element ID missing for an HREF on the input"},
    {19, "Reference to object is incompatible with the object refered to"},
    {20, "A TCP connection error occured"},
    {21, "An HTTP error occured"},
    {22, "An SSL error occured"},
    {23, "A Zlib error occured"},
    {24, "DIME parsing error"},
    {25, "DIME attachment has no href from SOAP body (and no DIME callbacks were defined to save the attachment)"},
    {26, "DIME version/transmission error"},
    {27, "End of DIME error"},
    {28, "MIME parsing error"},
    {29, "SOAP version mismatch or no SOAP message"},
    {30, "Failed to register plugin"},
    {31, "SOAP 1.2 DataEncodingUnknown fault"},
    {32, "Attributed required validation error"},
    {33, "Attributed prohibited validation error"},
    {34, "Element minOccurs/maxOccurs validation error"},
    {35, "Element length validation error"},
}};

constexpr std::array<const char*, kHighestServiceResult> kResultNames = {
    "Vexo_MemoryError",
    "Vexo_UnexpectedError",
    "Vexo_ParametersError",
    "Vexo_ShutDownNotAllowed",
    "Vexo_UserNotAllowed",
    "Vexo_UserNotLoggedIn",
    "Vexo_UserLogOutFailed",
    "Vexo_UserIDNotAddedInList",
    "Vexo_UserIDNotValid",
    "Vexo_ProjectsBlockedBecauseOfAdminWork",
    "Vexo_ProjectNotFound",
    "Vexo_ProjectNotOpened",
    "Vexo_ProjectConstantNotEvaluated",
    "Vexo_DBDefNotFound",
    "Vexo_ERNotFound",
    "Vexo_IFSNotFound",
    "Vexo_ProjectExclusivelyOpened_TryExecLater",
    "Vexo_WorkerThreadNotCreated",
    "Vexo_WorkerThreadNotInitialized",
    "Vexo_WorkerThreadNotStarted",
    "Vexo_LongOperationIDNotValid",
    "Vexo_ThisUserHasNotThisLongOperation",
    "Vexo_LongOperationNotFound",
    "Vexo_GeneratedFileForThisFileIDNotPresent",
    "Vexo_IndexOfRequiredGeneratedFileOutOfRange",
    "Vexo_RequiredGeneratedFileNotExist",
    "Vexo_FileNotOpened",
    "Vexo_FileNotReaded",
    "Vexo_FileInfoRetrievalError",
    "Vexo_PathForFileNotCreated",
    "Vexo_FileNotCreated",
    "Vexo_FileNotWritten",
    "Vexo_AccessToFileDenied",
    "Vexo_FileNotExist",
    "Vexo_BlockNumberExceedsBlockCountByDownloadOrUpload",
    "Vexo_ForUserIsExecActive",
    "Vexo_AW_OnlyOneAdminWorkForOneUserAllowed",
    "Vexo_AW_ProjectIsInAdminWorkByAnotherUser",
    "Vexo_AW_ProjectNotOpened",
    "Vexo_AW_NoProjectInAdminWork",
    "Vexo_AW_ModuleNotFound",
    "Vexo_AW_UserHasNotProjectInUploadMode",
    "Vexo_LIS_UserNotAllowedOrPasswordIncorrect",
    "Vexo_LIS_ProjectRetrievalError",
    "Vexo_LIS_ParameterRetrievalError",
};

[[nodiscard]] std::string WithLabel(const char* format, const std::string& label) {
  const std::string_view text(format);
  const size_t at = text.find("%s");
  return std::string(text.substr(0, at)) + label + std::string(text.substr(at + 2));
}

[[nodiscard]] std::string WithNumber(std::string_view format, long long number) {
  const size_t at = format.find('%');
  const size_t end = format.find(')', at);
  return std::string(format.substr(0, at)) + std::to_string(number) + std::string(format.substr(end));
}

}  // namespace

std::string SoapErrorText(int32_t number) {
  for (const auto& [known, text] : kSoapTexts) {
    if (known == number) return text;
  }
  return WithNumber("Unknown SOAP error (%ld)", number);
}

std::string ServiceResultName(int32_t result) {
  if (result < 1 || result > kHighestServiceResult) return {};
  return kResultNames[static_cast<size_t>(result - 1)];
}

void CWebServiceError::SetSoapError(const std::string& label, int32_t number) {
  code = static_cast<int32_t>(ClientCode::kSoapFailure);
  caption = WithLabel("In Funktion '%s' ist zu SOAP  Fehler gekommen", label);
  text = SoapErrorText(number);
}

void CWebServiceError::SetServiceError(const std::string& label, int32_t result) {
  caption = WithLabel("In Funktion '%s' ist zu WEBService Fehler gekommen", label);
  if (result >= 1 && result <= kHighestServiceResult) {
    code = static_cast<int32_t>(ClientCode::kServiceResultBase) + result;
    text = ServiceResultName(result);
  } else {
    code = static_cast<int32_t>(ClientCode::kUnknownServiceResult);
    text = WithNumber("Fehler nicht bekannt (%d)", result);
  }
}

void CWebServiceError::SetClientError(const std::string& /*label*/, int32_t client_code) {
  code = client_code;
  const int32_t first = static_cast<int32_t>(ClientCode::kDownloadRunning);
  if (client_code >= first && client_code <= static_cast<int32_t>(ClientCode::kExecThreadNotStarted)) {
    const ClientText& entry = kClientTexts[static_cast<size_t>(client_code - first)];
    caption = entry.caption;
    text = entry.text;
  } else {
    caption = kExecCaption;
    text = WithNumber("Unknown error (%ld)", client_code);
  }
}

bool CWebServiceError::Record(const std::string& label, int32_t soap_error, int32_t result) {
  if (soap_error != 0) {
    SetSoapError(label, soap_error);
    return false;
  }
  if (result != 0) {
    SetServiceError(label, result);
    return false;
  }
  return true;
}

}  // namespace vexo::remote
