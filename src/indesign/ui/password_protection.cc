#include "indesign/ui/password_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "platform/os/file_system.h"
#include "platform/os/replace_file.h"

namespace vexo {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

std::string& KeyFileSetting() {
  static std::string path;
  return path;
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

bool FromHex(std::string_view text, std::string& bytes) {
  if (text.size() % 2 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = value(text[i]);
    const int low = value(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return true;
}

// The key file is read when it holds a key, otherwise a new key is made.
bool LoadKey(Key& key) {
  const std::string path = CPasswordProtection::GetKeyFile();
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const ssize_t read = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (read == static_cast<ssize_t>(key.size())) return true;
  }
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !CreateDirectoryPath(path.substr(0, slash), true)) return false;
  return ReplacePrivateFile(path, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

}  // namespace

void CPasswordProtection::SetKeyFile(const std::string& path) { KeyFileSetting() = path; }

std::string CPasswordProtection::GetKeyFile() {
  if (!KeyFileSetting().empty()) return KeyFileSetting();
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
    return std::string(config) + "/vexo/password.key";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config/vexo/password.key";
  }
  return {};
}

bool CPasswordProtection::IsProtected(const std::string& stored) { return stored.starts_with(kMarker); }

bool CPasswordProtection::Protect(const std::string& clear, std::string& sealed) {
  sealed.clear();
  if (clear.empty()) return true;
  Key key{};
  if (!LoadKey(key)) return false;
  std::array<unsigned char, kNonceSize> nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return false;
  Cipher context(EVP_CIPHER_CTX_new());
  if (context == nullptr ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) {
    return false;
  }
  std::string out(clear.size() + kTagSize, '\0');
  int length = 0;
  int final_length = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_EncryptUpdate(context.get(), bytes, &length, reinterpret_cast<const unsigned char*>(clear.data()),
                        static_cast<int>(clear.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), bytes + length, &final_length) != 1) {
    return false;
  }
  const auto cipher_length = static_cast<size_t>(length + final_length);
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, bytes + cipher_length) != 1) return false;
  out.resize(cipher_length + kTagSize);
  sealed = kMarker + ToHex(std::string(reinterpret_cast<const char*>(nonce.data()), nonce.size()) + out);
  return true;
}

bool CPasswordProtection::Unprotect(const std::string& stored, std::string& clear) {
  clear.clear();
  if (!IsProtected(stored)) {
    clear = stored;
    return true;
  }
  std::string bytes;
  if (!FromHex(std::string_view(stored).substr(std::char_traits<char>::length(kMarker)), bytes) ||
      bytes.size() < kNonceSize + kTagSize) {
    return false;
  }
  Key key{};
  if (!LoadKey(key)) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t cipher_length = bytes.size() - kNonceSize - kTagSize;
  Cipher context(EVP_CIPHER_CTX_new());
  if (context == nullptr || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), data) != 1) {
    return false;
  }
  std::string out(cipher_length + kTagSize, '\0');
  auto* plain = reinterpret_cast<unsigned char*>(out.data());
  int length = 0;
  int final_length = 0;
  if (EVP_DecryptUpdate(context.get(), plain, &length, data + kNonceSize, static_cast<int>(cipher_length)) != 1) {
    return false;
  }
  std::array<unsigned char, kTagSize> tag{};
  std::copy(data + kNonceSize + cipher_length, data + bytes.size(), tag.begin());
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(context.get(), plain + length, &final_length) != 1) {
    return false;
  }
  out.resize(static_cast<size_t>(length + final_length));
  clear = std::move(out);
  return true;
}

}  // namespace vexo
