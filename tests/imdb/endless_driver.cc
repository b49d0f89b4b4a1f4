/*
 * Runs a child process between two pipes, with one thread writing the statements over and over and
 * another counting the answer lines. The reading thread changes the shared state under the mutex
 * and wakes the waiters. Killing the child breaks both pipes, which ends the threads; once they
 * are joined, the counters can be read without the lock.
 */
#include "endless_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vexo::imdb::test {

EndlessDriver::EndlessDriver(const char* program, const std::string& base, const std::string& file,
                             std::string statements)
    : statements_(std::move(statements)) {
  // A write to a driver that was killed fails instead of ending the test.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // The copies that dup2 makes in the child survive exec; the original ends close there.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    if (file.empty()) {
      ::execl(program, program, "--base", base.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execl(program, program, "--base", base.c_str(), "--file", file.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The parent's copies of the child's ends are closed by now; with out[1] still open, Drain would
  // never see the end of the output.
  in_ = in[1];
  out_ = out[0];
  if (pid_ < 0) return;
  // One thread could not do both: blocked on a full input pipe, it would not empty the output pipe
  // that the driver may be waiting on.
  feeder_ = std::thread([this] { Feed(); });
  drainer_ = std::thread([this] { Drain(); });
}

EndlessDriver::~EndlessDriver() {
  // Joins the threads, so neither uses a descriptor after it is closed.
  Kill();
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
}

void EndlessDriver::Feed() {
  for (;;) {
    size_t at = 0;
    while (at < statements_.size()) {
      const ssize_t written = ::write(in_, statements_.data() + at, statements_.size() - at);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;  // the driver is gone
      at += static_cast<size_t>(written);
    }
  }
}

void EndlessDriver::Drain() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(out_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    std::lock_guard<std::mutex> hold(mutex_);
    if (got <= 0) {
      ended_ = true;
      changed_.notify_all();
      return;
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        // Sixteen characters hold "error " and ten digits; the rest of a long row is dropped.
        if (line_.size() < 16) line_.push_back(buffer[i]);
        continue;
      }
      answered_ = true;
      if (line_ == "ok") ++answers_;
      // After one ok, "error 34" is stored as statement 1 with code 34, and answers_ becomes 2.
      if (line_.rfind("error ", 0) == 0) failed_.push_back({answers_++, std::atoi(line_.c_str() + 6)});
      line_.clear();
    }
    changed_.notify_all();
  }
}

bool EndlessDriver::WaitUntilBegun() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return answered_ || ended_; });
  return answered_ && !ended_;
}

bool EndlessDriver::AnsweredOrEnded() {
  std::lock_guard<std::mutex> hold(mutex_);
  return answered_ || ended_;
}

bool EndlessDriver::Ended() {
  std::lock_guard<std::mutex> hold(mutex_);
  return ended_;
}

bool EndlessDriver::Kill() {
  // A pid of -1 would make kill signal every process it may reach, and the number of a collected
  // child may be in use again.
  if (pid_ <= 0 || collected_) return collected_ && WIFSIGNALED(status_);
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  collected_ = true;
  if (feeder_.joinable()) feeder_.join();
  if (drainer_.joinable()) drainer_.join();
  return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
}

}  // namespace vexo::imdb::test
