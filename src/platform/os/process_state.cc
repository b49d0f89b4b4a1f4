#include "platform/os/process_state.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace vexo {
namespace {

// The state letter of /proc/PID/stat: it follows the command's closing
// parenthesis, which the command itself may contain.
char StateLetter(int64_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return 0;
  char buffer[512];
  const size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[got] = 0;
  const char* close = std::strrchr(buffer, ')');
  if (!close || close[1] != ' ') return 0;
  return close[2];
}

}  // namespace

bool ProcessRuns(int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  const char state = StateLetter(pid);
  return state != 'Z' && state != 'X';
}

}  // namespace vexo
