#pragma once

#include <string>
#include <string_view>

namespace vexo::test {

// A pipe through which one process tells another that something happened.
// A read blocks until a line comes or every copy of the write end is closed,
// so a writer that ends without writing ends the wait too: a test waits for
// the event itself, and the test's time limit is the only bound on a hang.
// Both ends are closed on exec; a child that is to keep one across exec says
// so after its fork.
class EventPipe {
 public:
  EventPipe();
  ~EventPipe();
  EventPipe(const EventPipe&) = delete;
  EventPipe& operator=(const EventPipe&) = delete;

  [[nodiscard]] int read_fd() const { return read_fd_; }
  [[nodiscard]] int write_fd() const { return write_fd_; }

  // In a child after fork: the write end (or the read end) stays open across
  // exec. Returns its descriptor's number, -1 on failure. A failed pipe has
  // no ends, and every use of it fails.
  int KeepWriteEndAcrossExec() const;
  int KeepReadEndAcrossExec() const;

  // The side that only reads closes its write end, so that the end of every
  // writer is seen.
  void CloseWriteEnd();

  // Writes the text whole; false when it cannot. A pipe whose read ends are
  // all closed raises SIGPIPE, so a writer keeps one open or ignores it.
  bool Write(std::string_view text) const;
  // The next line without its line end; false at the end of the pipe (a
  // line cut off by it is still returned in `line`).
  bool ReadLine(std::string& line) const;
  // Reads lines until one equals `event`; false when the pipe ends first.
  bool AwaitLine(std::string_view event) const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// In a child after fork: the child is killed when the process that forked it
// ends, so a failed test leaves no child waiting for an event that never
// comes.
void EndWithTheTest();

// Blocks until the child process ends and returns its wait status.
int AwaitExit(int pid);

}  // namespace vexo::test
