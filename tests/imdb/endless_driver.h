#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexo::imdb::test {

// A statement driver fed the same statements again and again until it is
// killed, so that it is always at work when the kill comes. It reports on its
// output pipe that it has begun: its first answer.
class EndlessDriver {
 public:
  // Runs `program` (imdb-query) on the base, and on the image file unless
  // `file` is empty.
  EndlessDriver(const char* program, const std::string& base, const std::string& file, std::string statements);
  ~EndlessDriver();
  EndlessDriver(const EndlessDriver&) = delete;
  EndlessDriver& operator=(const EndlessDriver&) = delete;

  // Waits for the driver's first answer; false when it ended before.
  bool WaitUntilBegun();
  // True once the driver has answered a statement or ended.
  bool AnsweredOrEnded();
  // True once the driver has ended.
  bool Ended();
  // Kills the driver and collects it; true when the kill ended it, as a
  // driver that never runs out of statements must be.
  bool Kill();

  [[nodiscard]] pid_t Pid() const { return pid_; }
  // After Kill: the statements that the driver answered (each answer is an
  // `ok` or `error` line, after the rows of a result), and how many of them
  // failed.
  [[nodiscard]] size_t Answers() const { return answers_; }
  [[nodiscard]] size_t Failures() const { return failed_.size(); }
  // The answered statements that failed: their numbers (from 0) and codes.
  struct Failure {
    size_t statement;
    int code;
  };
  [[nodiscard]] const std::vector<Failure>& Failed() const { return failed_; }

 private:
  void Feed();
  void Drain();

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string statements_;
  std::thread feeder_;
  std::thread drainer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool answered_ = false;
  std::string line_;  // the answer line being read
  size_t answers_ = 0;
  std::vector<Failure> failed_;
  bool ended_ = false;
  bool collected_ = false;
  int status_ = 0;
};

}  // namespace vexo::imdb::test
