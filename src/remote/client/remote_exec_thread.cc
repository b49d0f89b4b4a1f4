#include "remote/client/remote_exec_thread.h"

#include <system_error>

#include "platform/os/file_system.h"
#include "remote/client/soap_context.h"

namespace vexo::remote {
namespace {

constexpr int kPollMilliseconds = 100;
// Failed status polls in a row that are forgiven; one more breaks the run.
constexpr int kForgivenPollFailures = 10;

}  // namespace

CRemoteExecThread::~CRemoteExecThread() {
  stopping_.store(true, std::memory_order_release);
  Join();
}

void CRemoteExecThread::Join() {
  if (thread_.joinable()) thread_.join();
}

std::string CRemoteExecThread::GetResultText() const {
  // Written only before publication; a failed start publishes "bad".
  if (publication_.load(std::memory_order_acquire) == Publication::kNone) return {};
  return result_text_;
}

bool CRemoteExecThread::Start(const CExecRequest& request, CExecProgressSink* sink) {
  Join();
  result_text_.clear();
  publication_.store(Publication::kNone, std::memory_order_relaxed);
  percentage_.store(0, std::memory_order_relaxed);
  absolute_.store(0, std::memory_order_relaxed);
  request_ = request;
  sink_ = sink;
  running_.store(true, std::memory_order_release);
  try {
    thread_ = std::thread(&CRemoteExecThread::ThreadFunc, this);
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void CRemoteExecThread::ThreadFunc() {
  {
    CSoapContext context(request_.timeout_seconds);
    CArgument user(request_.user_id);
    CArgument project(request_.project_name);
    CArgument ifs(request_.ifs_name);
    CArgument overloads(request_.xml_overloads);
    CArgument parameters(request_.parameters);
    CArgument prop_stones(request_.prop_stones_xml);
    CArgument db_stones(request_.db_stones_xml);
    VexoWEBService__ExecIFS_Params params;
    params.sProjectName = project.get();
    params.sIFSName = ifs.get();
    params.sXMLOverloads = overloads.get();
    params.bDynamicExec = request_.dynamic;
    params.sDynamicParameters = parameters.get();
    params.sDynamicPropStonesContainer = prop_stones.get();
    params.sDynamicDBStonesContainer = db_stones.get();
    params.bProductExec = true;
    params.bCreateLOGFile = request_.create_log_file;
    VexoWEBService__ExecIFS_Return answer;
    const int32_t error = context.Call("VexoWEBService:ExecIFS-Return", [&](soap* s) {
      return soap_call_VexoWEBService__ExecIFS(s, request_.endpoint.c_str(), nullptr, user.get(), params, answer);
    });
    if (!error_.Record("ThreadFunc", error, answer.nResult)) {
      result_text_ = "bad";
      Publish(Publication::kFailed);
      running_.store(false, std::memory_order_release);
      return;
    }
    result_text_ = TextOf(answer.sLongOperationID);
    Publish(Publication::kPublished);
  }
  SleepMilliseconds(kPollMilliseconds);
  Poll();
  running_.store(false, std::memory_order_release);
}

void CRemoteExecThread::Poll() {
  int failures = 0;
  bool running = true;  // until the first status answer says otherwise
  while (!stopping_.load(std::memory_order_acquire)) {
    CExecStatus status;
    if (CheckExecStatus(status)) {
      percentage_.store(status.percentage, std::memory_order_relaxed);
      absolute_.store(status.absolute, std::memory_order_relaxed);
      failures = 0;
      running = status.running;
    } else {
      ++failures;
    }
    if (!running) return;
    if (failures > kForgivenPollFailures) {
      (void)BreakExecIFS();
      return;
    }
    SleepMilliseconds(kPollMilliseconds);
  }
}

bool CRemoteExecThread::CheckExecStatus(CExecStatus& status) {
  CSoapContext context(request_.timeout_seconds);
  CArgument user(request_.user_id);
  CArgument operation(result_text_);
  VexoWEBService__ExecIFSStatus_Return answer;
  const int32_t error = context.Call("VexoWEBService:ExecIFSStatus-Return", [&](soap* s) {
    return soap_call_VexoWEBService__GetExecIFSStatus(s, request_.endpoint.c_str(), nullptr, user.get(),
                                                      operation.get(), answer);
  });
  if (!error_.Record("CheckExecStatus", error, answer.nResult)) return false;
  status = StatusOf(answer);
  return true;
}

bool CRemoteExecThread::BreakExecIFS() {
  CSoapContext context(request_.timeout_seconds);
  CArgument user(request_.user_id);
  CArgument operation(result_text_);
  int result = 0;
  const int32_t error = context.Call("VexoWEBService:BreakExecIFSResponse", [&](soap* s) {
    return soap_call_VexoWEBService__BreakExecIFS(s, request_.endpoint.c_str(), nullptr, user.get(), operation.get(),
                                                  result);
  });
  return error_.Record("BreakExecIFS", error, result);
}

}  // namespace vexo::remote
