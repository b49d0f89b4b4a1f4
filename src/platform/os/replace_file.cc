#include "platform/os/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/os/native_path.h"

namespace vexo {
namespace {

class TemporaryFile final {
 public:
  // The name is unique in the process; O_EXCL guards against other processes.
  // Opening with 0666 lets the umask decide a new file's permissions.
  TemporaryFile(const std::string& target, mode_t mode) {
    static std::atomic<uint64_t> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      name_ = target + ".~" + std::to_string(::getpid()) + "." + std::to_string(counter++);
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ < 0 && errno != EEXIST) break;
    }
  }
  // Cleaning up keeps errno: it still tells why the write failed.
  ~TemporaryFile() {
    const int reason = errno;
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(name_.c_str());
    errno = reason;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  [[nodiscard]] int fd() const { return fd_; }

  bool WriteAll(std::string_view content) {
    while (!content.empty()) {
      const ssize_t written = ::write(fd_, content.data(), content.size());
      if (written < 0 && errno == EINTR) continue;
      if (written == 0) errno = EIO;
      if (written <= 0) return false;
      content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
  }

  bool CloseAndRename(const std::string& target) {
    const int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0 || ::close(fd) != 0) return false;
    if (::rename(name_.c_str(), target.c_str()) != 0) return false;
    kept_ = true;
    return true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool kept_ = false;
};

// An existing file keeps its permissions.
bool KeepMode(const std::string& target, int fd) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return true;
  return ::fchmod(fd, info.st_mode & 07777) == 0;
}

}  // namespace

bool ReplaceFile(std::string_view stored_path, std::string_view content) {
  const std::string target = NativePath(stored_path);
  if (target.empty()) return false;
  TemporaryFile temporary(target, 0666);
  if (!temporary.valid()) return false;
  if (!KeepMode(target, temporary.fd())) return false;
  return temporary.WriteAll(content) && temporary.CloseAndRename(target);
}

bool ReplacePrivateFile(std::string_view stored_path, std::string_view content) {
  const std::string target = NativePath(stored_path);
  if (target.empty()) return false;
  TemporaryFile temporary(target, 0600);
  if (!temporary.valid()) return false;
  if (::fchmod(temporary.fd(), 0600) != 0) return false;
  return temporary.WriteAll(content) && temporary.CloseAndRename(target);
}

class ReplacementFile::Neighbour {
 public:
  explicit Neighbour(const std::string& target) : file(target, 0666) {}
  TemporaryFile file;
};

namespace {
constexpr size_t kPieceBuffer = size_t{1} << 20;
}  // namespace

ReplacementFile::ReplacementFile(std::string_view stored_path) : target_(NativePath(stored_path)) {
  if (target_.empty()) {
    failed_ = true;
    return;
  }
  neighbour_ = std::make_unique<Neighbour>(target_);
  failed_ = !neighbour_->file.valid() || !KeepMode(target_, neighbour_->file.fd());
}

ReplacementFile::~ReplacementFile() = default;

bool ReplacementFile::Write(std::string_view piece) {
  if (failed_) return false;
  if (buffer_.size() + piece.size() < kPieceBuffer) {
    buffer_.append(piece);
    return true;
  }
  failed_ = !neighbour_->file.WriteAll(buffer_) || !neighbour_->file.WriteAll(piece);
  buffer_.clear();
  return !failed_;
}

bool ReplacementFile::Commit() {
  if (failed_ || !neighbour_->file.WriteAll(buffer_) || !neighbour_->file.CloseAndRename(target_)) {
    failed_ = true;
    return false;
  }
  buffer_.clear();
  failed_ = true;  // committed once
  return true;
}

}  // namespace vexo
