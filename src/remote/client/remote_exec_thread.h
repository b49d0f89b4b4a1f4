#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "remote/client/exec_progress_sink.h"
#include "remote/client/exec_status.h"
#include "remote/client/service_timeout.h"
#include "remote/client/web_service_error.h"

namespace vexo::remote {

// What a remote run sends with ExecIFS.
struct CExecRequest {
  std::string endpoint;
  std::string user_id;
  std::string project_name;
  bool dynamic = false;
  bool create_log_file = false;
  std::string ifs_name;
  std::string parameters;
  std::string prop_stones_xml;
  std::string db_stones_xml;
  std::string xml_overloads;
  int32_t timeout_seconds = kDefaultServiceTimeoutSeconds;
};

// The state that the calling thread and the one worker thread of a remote
// run share. The worker sends ExecIFS, publishes the long-operation id (or
// "bad"), then polls the run's status every 100 ms until it has ended;
// eleven failed polls in a row make it send BreakExecIFS and stop.
//
// Start writes everything before the thread exists; afterwards the worker
// writes the error record and the result text once, before it publishes,
// and then only the progress values and, last of all, the running mark.
// The thread is joined before the block is reused and when it dies.
class CRemoteExecThread {
 public:
  enum class Publication : int32_t { kNone = 0, kPublished = 1, kFailed = 2 };

  CRemoteExecThread() = default;
  ~CRemoteExecThread();
  CRemoteExecThread(const CRemoteExecThread&) = delete;
  CRemoteExecThread& operator=(const CRemoteExecThread&) = delete;

  // False when the thread could not be started.
  bool Start(const CExecRequest& request, CExecProgressSink* sink);
  // Waits for the end of a worker thread that was started.
  void Join();

  // Both use the block's endpoint, user id and long-operation id, and
  // record failures in the block's error record.
  bool CheckExecStatus(CExecStatus& status);
  bool BreakExecIFS();

  [[nodiscard]] bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  [[nodiscard]] Publication GetPublication() const { return publication_.load(std::memory_order_acquire); }
  // Empty, "bad" or the long-operation id; read it after publication.
  [[nodiscard]] std::string GetResultText() const;
  [[nodiscard]] int32_t GetPercentage() const { return percentage_.load(std::memory_order_relaxed); }
  [[nodiscard]] int32_t GetAbsolute() const { return absolute_.load(std::memory_order_relaxed); }
  [[nodiscard]] CExecProgressSink* GetSink() const { return sink_; }
  // The worker's failure; read it after a failed publication.
  [[nodiscard]] const CWebServiceError& GetError() const { return error_; }

 private:
  void ThreadFunc();
  void Poll();
  void Publish(Publication publication) { publication_.store(publication, std::memory_order_release); }

  CWebServiceError error_;
  CExecRequest request_;
  std::atomic<int32_t> percentage_{0};
  std::atomic<int32_t> absolute_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};  // only the destructor sets it
  CExecProgressSink* sink_ = nullptr;
  std::string result_text_;
  std::atomic<Publication> publication_{Publication::kNone};
  std::thread thread_;
};

}  // namespace vexo::remote
