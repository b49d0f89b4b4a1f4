#include "remote/service_peer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "support/event_pipe.h"

namespace vexo::test {

ServicePeer::ServicePeer(const std::string& config_json) {
  const std::string config = folder_.Write("peer.json", config_json);
  const std::string log_file = folder_ / "peer.log";
  folder_.Write("peer.log", "");
  // The peer writes its port on a pipe once it listens; a peer that ends
  // before that ends the wait too.
  EventPipe port_pipe;
  const std::string port_fd = std::to_string(port_pipe.write_fd());
  pid_ = fork();
  if (pid_ == 0) {
    if (port_pipe.KeepWriteEndAcrossExec() < 0) _exit(127);
    execlp("python3", "python3", VEXO_SERVICE_PEER, config.c_str(), port_fd.c_str(), log_file.c_str(), nullptr);
    _exit(127);
  }
  port_pipe.CloseWriteEnd();
  std::string line;
  port_pipe.ReadLine(line);
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), port_);
  if (error != std::errc() || end != line.data() + line.size() || port_ <= 0) {
    port_ = 0;
    int status = 0;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
}

ServicePeer::~ServicePeer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::vector<std::string> ServicePeer::LogLines() const {
  std::vector<std::string> lines;
  std::ifstream in(folder_ / "peer.log");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ServicePeer::Operations() const {
  std::vector<std::string> operations;
  for (const std::string& line : LogLines()) {
    const std::string key = "\"operation\": \"";
    const size_t at = line.find(key);
    if (at == std::string::npos) {
      operations.push_back("refused");
      continue;
    }
    const size_t begin = at + key.size();
    operations.push_back(line.substr(begin, line.find('"', begin) - begin));
  }
  return operations;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char byte : text) {
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out + "\"";
}

}  // namespace vexo::test
