#include "support/outside_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vexo::test {
namespace {

ToolResult RunToolOnce(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& standard_input, bool without_leak_check) {
  ToolResult result;
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // The environment as it is, or with the leak checker switched off.
  std::vector<std::string> variables;
  std::vector<char*> environment;
  char** envp = environ;
  if (without_leak_check) {
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
        asan = variable + ":detect_leaks=0";
      } else {
        variables.push_back(variable);
      }
    }
    variables.push_back(asan);
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    envp = environment.data();
  }
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(input[1]);
    ::close(output[0]);
    result.exit_code = 127;
    result.output = program + ": not found";
    return result;
  }

  std::thread feeder([&] {
    size_t done = 0;
    while (done < standard_input.size()) {
      const ssize_t n = ::write(input[1], standard_input.data() + done, standard_input.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(input[1]);
  });
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  feeder.join();
  ::close(output[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

ToolResult RunTool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& standard_input) {
  ToolResult result = RunToolOnce(program, arguments, standard_input, false);
  // A program of ours built with the sanitizers can lose its exit to a crash
  // of the leak checker's own tracer thread; that says nothing of the
  // program, so it runs once more without the leak check (the address and
  // undefined-behaviour checks stay). A leak report is another text and
  // fails as it should.
  if (result.exit_code != 0 && result.output.find("LeakSanitizer has encountered a fatal error") != std::string::npos) {
    result = RunToolOnce(program, arguments, standard_input, true);
  }
  return result;
}

ToolResult PdfWordBoxes(const std::string& pdf, const std::vector<std::string>& options) {
  std::vector<std::string> arguments = options;
  const std::string words = pdf + ".words.html";
  arguments.insert(arguments.end(), {"-bbox", pdf, words});
  ToolResult result = RunTool("pdftotext", arguments);
  if (result.exit_code != 0) return result;
  std::ifstream in(words, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  result.output = text.str();
  std::remove(words.c_str());
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace vexo::test

// Under the leak sanitizer: fontconfig loses a few hundred bytes while it
// parses its configuration on its first use (a bare FcInit shows it); the
// loss is its own, once a process. The tests that judge PDF output reach it
// through the fonts, and they all run outside tools, so the suppression
// lives here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
