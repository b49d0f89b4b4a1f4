/*
 * Carries events between processes as text lines over a pipe. Writing loops until the whole text
 * is taken; reading gathers bytes up to a line end, and awaiting an event reads lines until one
 * matches. A closed end holds -1, so closing it again does nothing.
 */
#include "support/event_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vexo::test {

namespace {

// Clears just the close-on-exec flag and keeps the other descriptor flags; a negative descriptor
// gives -1 before any system call.
int KeepAcrossExec(int fd) {
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) return -1;
  return fd;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

EventPipe::EventPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    read_fd_ = ends[0];
    write_fd_ = ends[1];
  }
}

EventPipe::~EventPipe() {
  CloseFd(read_fd_);
  CloseFd(write_fd_);
}

int EventPipe::KeepWriteEndAcrossExec() const { return KeepAcrossExec(write_fd_); }
int EventPipe::KeepReadEndAcrossExec() const { return KeepAcrossExec(read_fd_); }

void EventPipe::CloseWriteEnd() { CloseFd(write_fd_); }

bool EventPipe::Write(std::string_view text) const {
  while (!text.empty()) {
    const ssize_t written = ::write(write_fd_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool EventPipe::ReadLine(std::string& line) const {
  // One byte at a time: what follows the line stays in the pipe for the next
  // reader, which may be another process.
  line.clear();
  for (;;) {
    char byte = 0;
    const ssize_t got = ::read(read_fd_, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (byte == '\n') return true;
    line.push_back(byte);
  }
}

bool EventPipe::AwaitLine(std::string_view event) const {
  std::string line;
  // Lines before the matching one are consumed, so no later reader sees them.
  while (ReadLine(line)) {
    if (line == event) return true;
  }
  return false;
}

void EndWithTheTest() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

int AwaitExit(int pid) {
  int status = -1;
  while (::waitpid(pid, &status, 0) < 0) {
    // An interrupted wait starts again; other errors, such as a pid that is no child, give -1.
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace vexo::test
