#pragma once

#include <string>

namespace vexo {

// Stored passwords are sealed with AES-256-GCM under a random key that lives
// in one file per user (mode 0600). A sealed text starts with the marker; a
// text without it is an older clear one and is taken as it stands.
class CPasswordProtection {
 public:
  static constexpr const char* kMarker = "vexo-aes-gcm:";

  // The key file: the setting when given, else the user's configuration
  // folder.
  static void SetKeyFile(const std::string& path);
  [[nodiscard]] static std::string GetKeyFile();

  // An empty password stays empty. False when no key could be had.
  static bool Protect(const std::string& clear, std::string& sealed);
  // False when a sealed text does not open under the key; clear texts open
  // as they are.
  static bool Unprotect(const std::string& stored, std::string& clear);
  [[nodiscard]] static bool IsProtected(const std::string& stored);
};

}  // namespace vexo
