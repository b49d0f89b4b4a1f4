#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vexo::test {

// The test peer of the web service (service_peer.py), started on a free
// loopback port with a JSON configuration and stopped by its process id.
class ServicePeer {
 public:
  explicit ServicePeer(const std::string& config_json);
  ~ServicePeer();
  ServicePeer(const ServicePeer&) = delete;
  ServicePeer& operator=(const ServicePeer&) = delete;

  [[nodiscard]] bool started() const { return port_ > 0; }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // One JSON text per call, in the order the peer took them.
  [[nodiscard]] std::vector<std::string> LogLines() const;
  // The operation of each logged call; "refused" for a refused one.
  [[nodiscard]] std::vector<std::string> Operations() const;
  [[nodiscard]] const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A JSON string literal of `text`, each byte taken as one character.
[[nodiscard]] std::string JsonText(const std::string& text);

}  // namespace vexo::test
