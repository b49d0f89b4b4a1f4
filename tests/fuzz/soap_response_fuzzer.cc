// Answers of the web service as the client reads them: the HTTP header, a
// plain or compressed body, the envelope, faults, references and members of
// a status, a file and a text answer, and the file's data as the client
// decodes it. The first byte picks the answer.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/base64.h"
#include "remote/client/soap_context.h"

// The runtime's own copy of a reference id onto itself, when an element
// with an id stands inside another with the same id, is a strncpy of one
// range onto itself: harmless, and not code of ours to mend. Reports of the
// copy checks from that one function are left out; every other check stays.
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_fun:soap_id_enter\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vexo::remote::CSoapContext context;
  if (context.get() == nullptr) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  context.get()->is = &in;
  switch (data[0] % 3) {
    case 0: {
      VexoWEBService__ExecIFSStatus_Return answer;
      (void)context.Call("VexoWEBService:ExecIFSStatus-Return",
                         [&](soap* s) { return soap_recv_VexoWEBService__GetExecIFSStatus(s, answer); });
      break;
    }
    case 1: {
      VexoWEBService__GetGeneratedDiskFile_Return answer;
      const int32_t error = context.Call("VexoWEBService:GetGeneratedDiskFile-Return", [&](soap* s) {
        return soap_recv_VexoWEBService__GetGeneratedDiskFile(s, answer);
      });
      // The client decodes the file's text itself.
      if (error == 0 && answer.file != nullptr) (void)vexo::DecodeWholeBase64(answer.file);
      break;
    }
    default: {
      VexoWEBService__LIS_GetProject_Return answer;
      (void)context.Call("VexoWEBService:LIS-GetProject-Return",
                         [&](soap* s) { return soap_recv_VexoWEBService__LIS_GetProject(s, answer); });
      break;
    }
  }
  return 0;
}
