#include "remote/client/soap_context.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace vexo::remote {
namespace {

// Runtime numbers above 13 and the numbers of the service's table that
// name the same failure.
constexpr std::array<std::pair<int, int32_t>, 22> kMovedErrors = {{
    {SOAP_GET_METHOD, 14},      {SOAP_EOM, 15},          {SOAP_NULL, 16},
    {SOAP_DUPLICATE_ID, 17},    {SOAP_MISSING_ID, 18},   {SOAP_HREF, 19},
    {SOAP_TCP_ERROR, 20},       {SOAP_HTTP_ERROR, 21},   {SOAP_SSL_ERROR, 22},
    {SOAP_ZLIB_ERROR, 23},      {SOAP_DIME_ERROR, 24},   {SOAP_DIME_HREF, 25},
    {SOAP_DIME_MISMATCH, 26},   {SOAP_DIME_END, 27},     {SOAP_MIME_ERROR, 28},
    {SOAP_VERSIONMISMATCH, 29}, {SOAP_PLUGIN_ERROR, 30}, {SOAP_DATAENCODINGUNKNOWN, 31},
    {SOAP_REQUIRED, 32},        {SOAP_PROHIBITED, 33},   {SOAP_OCCURS, 34},
    {SOAP_LENGTH, 35},
}};

// Failures of the runtime that the service's table has no number of its
// own for, and the nearest one that it has.
constexpr std::array<std::pair<int, int32_t>, 9> kFoldedErrors = {{
    {SOAP_NO_DATA, SOAP_NO_TAG},
    {SOAP_HDR, SOAP_MUSTUNDERSTAND},
    {SOAP_UDP_ERROR, 20},
    {SOAP_MIME_HREF, 28},
    {SOAP_MIME_END, 28},
    {SOAP_UTF_ERROR, SOAP_SYNTAX_ERROR},
    {SOAP_LEVEL, SOAP_SYNTAX_ERROR},
    {SOAP_END_TAG, SOAP_SYNTAX_ERROR},
    {SOAP_EMPTY, SOAP_TYPE},
}};

constexpr ULONG64 kMostAnswerBytes = ULONG64{1} << 30;

[[nodiscard]] std::string_view LocalName(std::string_view qualified) {
  const size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

[[nodiscard]] bool IsFaultError(int error) {
  return error == SOAP_CLI_FAULT || error == SOAP_SVR_FAULT || error == SOAP_FAULT || error == SOAP_MUSTUNDERSTAND ||
         error == SOAP_VERSIONMISMATCH || error == SOAP_DATAENCODINGUNKNOWN;
}

[[nodiscard]] const char* FaultCodeOf(soap* context) {
  if (context == nullptr || context->fault == nullptr) return nullptr;
  const SOAP_ENV__Fault* fault = context->fault;
  if (fault->faultcode != nullptr) return fault->faultcode;
  if (fault->SOAP_ENV__Code != nullptr && fault->SOAP_ENV__Code->SOAP_ENV__Value != nullptr) {
    return fault->SOAP_ENV__Code->SOAP_ENV__Value;
  }
  return nullptr;
}

}  // namespace

int32_t SoapErrorNumber(int runtime_error, const char* fault_code) {
  if (fault_code != nullptr && IsFaultError(runtime_error)) {
    const std::string_view code = LocalName(fault_code);
    if (code == "Client" || code == "Sender") return SOAP_CLI_FAULT;
    if (code == "Server" || code == "Receiver") return SOAP_SVR_FAULT;
    if (code == "MustUnderstand") return SOAP_MUSTUNDERSTAND;
    return SOAP_FAULT;
  }
  if (runtime_error <= SOAP_NO_METHOD) return runtime_error;
  for (const auto& [runtime, service] : kMovedErrors) {
    if (runtime == runtime_error) return service;
  }
  for (const auto& [runtime, service] : kFoldedErrors) {
    if (runtime == runtime_error) return service;
  }
  // A success status as the error: the answer ended, or went silent, after
  // its header.
  if (runtime_error >= 200 && runtime_error < 300) return SOAP_EOF;
  if (runtime_error >= 100 && runtime_error < 600) return runtime_error;  // an HTTP status
  return SOAP_FATAL_ERROR;
}

CSoapContext::CSoapContext(int32_t timeout_seconds) {
  if (proxy_.soap == nullptr) return;
  soap_set_omode(proxy_.soap, SOAP_ENC_ZLIB);
  // The runtime reads a positive value as seconds; none would wait for ever.
  const int seconds = timeout_seconds > 0 ? timeout_seconds : kDefaultServiceTimeoutSeconds;
  proxy_.soap->connect_timeout = seconds;
  proxy_.soap->send_timeout = seconds;
  proxy_.soap->recv_timeout = seconds;
  // Files travel whole in one answer, held in memory: a peer's length is
  // taken up to this bound, and a longer answer fails its call.
  proxy_.soap->recv_maxlength = kMostAnswerBytes;
  check_.parse_header = proxy_.soap->fparsehdr;
  proxy_.soap->fparsehdr = &CSoapContext::ParseHeader;
  proxy_.soap->user = &check_;
  proxy_.soap->feltbegin = &CSoapContext::CheckElement;
  check_.post_header = proxy_.soap->fposthdr;
  proxy_.soap->fposthdr = &CSoapContext::PostHeader;
}

// The servers know the client by the headers of the runtime release that
// they were written against.
int CSoapContext::PostHeader(soap* context, const char* key, const char* value) {
  const auto* check = static_cast<ResponseCheck*>(context->user);
  if (key != nullptr && std::strcmp(key, "User-Agent") == 0) value = "gSOAP/2.7";
  if (key != nullptr && std::strcmp(key, "Accept-Encoding") == 0) value = "gzip, deflate";
  return check->post_header(context, key, value);
}

// The runtime makes room for a body of the length that the header gives
// before it reads a byte of it.
int CSoapContext::ParseHeader(soap* context, const char* key, const char* value) {
  const auto* check = static_cast<ResponseCheck*>(context->user);
  const int result = check->parse_header(context, key, value);
  if (result != SOAP_OK || context->length <= kMostAnswerBytes) return result;
  // Forgotten too, as the runtime would still read a failed answer's body
  // by it for the fault's text.
  context->length = 0;
  return SOAP_EOM;
}

int CSoapContext::CheckElement(soap* context, const char* tag) {
  auto* check = static_cast<ResponseCheck*>(context->user);
  if (check == nullptr || check->response == nullptr || check->checked) return SOAP_OK;
  if (!check->in_body) {
    if (soap_match_tag(context, tag, "SOAP-ENV:Body") == SOAP_OK) check->in_body = true;
    return SOAP_OK;
  }
  check->checked = true;
  if (soap_match_tag(context, tag, check->response) == SOAP_OK ||
      soap_match_tag(context, tag, "SOAP-ENV:Fault") == SOAP_OK) {
    return SOAP_OK;
  }
  check->mismatch = true;
  return SOAP_TAG_MISMATCH;
}

void CSoapContext::BeginCall(const char* response) {
  check_.response = response;
  check_.in_body = check_.checked = check_.mismatch = false;
}

int32_t CSoapContext::EndCall(int result) {
  const bool mismatch = check_.mismatch;
  check_.response = nullptr;
  // The runtime may take a mismatching element for an empty answer.
  if (mismatch) return SOAP_TAG_MISMATCH;
  if (result == SOAP_OK) return 0;
  return SoapErrorNumber(result, FaultCodeOf(proxy_.soap));
}

}  // namespace vexo::remote
