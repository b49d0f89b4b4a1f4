#include "platform/os/desktop_open.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/os/native_path.h"

namespace vexo {

bool OpenWithDesktop(std::string_view stored_path) {
  std::error_code error;
  const std::string path = std::filesystem::absolute(NativePath(stored_path), error).string();
  if (error || path.empty()) return false;
  // A child starts the opener as its own child and ends at once, so that the
  // opener is nobody's zombie and nobody waits for it.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const pid_t opener = fork();
    if (opener == 0) {
      const char* argv[] = {"xdg-open", path.c_str(), nullptr};
      execvp("xdg-open", const_cast<char* const*>(argv));
      _exit(127);
    }
    _exit(opener < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vexo
