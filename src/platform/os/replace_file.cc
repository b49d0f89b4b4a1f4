/*
 * Replaces whole files by way of a neighbour named TARGET.~PID.N, made beside the target so that
 * the rename stays within one folder. ReplaceFile, ReplacePrivateFile and ReplacementFile resolve
 * the stored path, follow links and hand the result to a TemporaryFile, which writes the neighbour
 * and renames it, or unlinks it when destroyed before that. ReplacementFile holds the tail of its
 * content in memory and the rest in the neighbour. The process id in the name lets
 * RemoveDeadNeighbours tell whose leftovers may go.
 */
#include "platform/os/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/native_path.h"

namespace vexo {
namespace {

constexpr std::string_view kNeighbourMark = ".~";

// The process id in a neighbour's name `TARGET.~PID.N`, or 0.
pid_t NeighbourProcess(std::string_view entry, std::string_view target) {
  // For the target a.txt, the entry a.txt.~123.4 gives 123, while a.txt.~123 and a.txt.~12x.4 give
  // 0. The strict form matters because the caller may unlink what is recognised here.
  if (entry.size() <= target.size() + kNeighbourMark.size() || !entry.starts_with(target)) return 0;
  entry.remove_prefix(target.size());
  if (!entry.starts_with(kNeighbourMark)) return 0;
  entry.remove_prefix(kNeighbourMark.size());
  int64_t pid = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), pid);
  if (error != std::errc() || pid <= 0 || pid > INT32_MAX || end == entry.data() + entry.size() || *end != '.')
    return 0;
  const std::string_view counter(end + 1, static_cast<size_t>(entry.data() + entry.size() - end - 1));
  if (counter.empty() || counter.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return static_cast<pid_t>(pid);
}

class TemporaryFile final {
 public:
  // The name is unique in the process; O_EXCL guards against other processes.
  // Opening with 0666 lets the umask decide a new file's permissions.
  TemporaryFile(const std::string& target, mode_t mode) {
    static std::atomic<uint64_t> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      name_ = target + std::string(kNeighbourMark) + std::to_string(::getpid()) + "." + std::to_string(counter++);
      fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      // Only a taken name is tried again with the next counter value; any other error ends the
      // loop and leaves fd_ at -1.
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
      // A write of 0 bytes sets no errno, so one is supplied for the caller to read.
      if (written == 0) errno = EIO;
      if (written <= 0) return false;
      content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
  }

  bool CloseAndRename(const std::string& target) {
    const int fd = fd_;
    // fd_ is given up first, so that the destructor cannot close the same number again after
    // another thread may have been given it.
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

// Symbolic links followed as far as they go, so that a file reached through
// a link is written where it lies and the link stays; empty, with errno
// ELOOP, for links that lead round in a circle.
std::string LinkTarget(std::string path) {
  constexpr int kMostLinks = 40;  // as the system's own path walk allows
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    // One byte more than the stated size: a link that fills the whole buffer has grown since lstat
    // and may be cut off, so the path is then returned unfollowed. A stated size of 0 gets 257
    // bytes.
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<size_t>(length) >= link.size()) return path;
    link.resize(static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    // A relative link counts from the folder of the link itself: dir/a that holds b gives dir/b,
    // while one that holds /b gives /b.
    path = link.starts_with('/') || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return {};
}

// An existing file keeps its permissions.
bool KeepMode(const std::string& target, int fd) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return true;
  return ::fchmod(fd, info.st_mode & 07777) == 0;
}

}  // namespace

bool ReplaceFile(std::string_view stored_path, std::string_view content) {
  const std::string target = LinkTarget(NativePath(stored_path));
  if (target.empty()) return false;
  TemporaryFile temporary(target, 0666);
  if (!temporary.valid()) return false;
  if (!KeepMode(target, temporary.fd())) return false;
  return temporary.WriteAll(content) && temporary.CloseAndRename(target);
}

void RemoveDeadNeighbours(std::string_view stored_path) {
  const std::string target = NativePath(stored_path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    const pid_t process = NeighbourProcess(entry->d_name, name);
    if (process == 0 || process == ::getpid()) continue;
    // Signal 0 sends nothing and only asks whether the process exists; EPERM means that it does,
    // so ESRCH alone leads to the unlink.
    if (::kill(process, 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to judge
    ::unlink((folder + "/" + entry->d_name).c_str());
  }
}

bool ReplacePrivateFile(std::string_view stored_path, std::string_view content) {
  const std::string target = LinkTarget(NativePath(stored_path));
  if (target.empty()) return false;
  TemporaryFile temporary(target, 0600);
  if (!temporary.valid()) return false;
  // Set before any content goes in. The umask may have taken bits from the 0600 given to open, and
  // this puts them back.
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

ReplacementFile::ReplacementFile(std::string_view stored_path) : target_(LinkTarget(NativePath(stored_path))) {
  // No neighbour is made here, so neighbour_ stays null; the methods that write test failed_
  // before they touch it, and ReadAt tests the pointer.
  if (target_.empty()) {
    failed_ = true;
    return;
  }
  neighbour_ = std::make_unique<Neighbour>(target_);
  failed_ = !neighbour_->file.valid() || !KeepMode(target_, neighbour_->file.fd());
}

// Defined here because unique_ptr needs the complete Neighbour to delete it.
ReplacementFile::~ReplacementFile() = default;

bool ReplacementFile::Write(std::string_view piece) {
  if (failed_) return false;
  // With 1,000,000 bytes held, a piece of 48,575 is still buffered, while one of 48,576 reaches 1
  // MiB and sends both to the neighbour.
  if (buffer_.size() + piece.size() < kPieceBuffer) {
    buffer_.append(piece);
    return true;
  }
  return WriteThrough(piece);
}

bool ReplacementFile::WriteThrough(std::string_view piece) {
  if (failed_) return false;
  failed_ = !neighbour_->file.WriteAll(buffer_) || !neighbour_->file.WriteAll(piece);
  if (failed_) return false;
  flushed_ += buffer_.size() + piece.size();
  buffer_.clear();
  return true;
}

bool ReplacementFile::ReadAt(uint64_t offset, uint64_t length, std::string& out) const {
  if (neighbour_ == nullptr || offset > Size() || length > Size() - offset) return false;
  const int fd = neighbour_->file.fd();
  // With 100 bytes flushed and 50 buffered, a read of 30 at 90 takes 10 from the neighbour and 20
  // from the start of the buffer. pread leaves the file position alone, so later appends still go
  // to the end.
  while (length > 0 && offset < flushed_) {
    const auto piece = static_cast<size_t>(std::min<uint64_t>({length, flushed_ - offset, uint64_t{1} << 20}));
    const size_t start = out.size();
    out.resize(start + piece);
    const ssize_t read = ::pread(fd, out.data() + start, piece, static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) {
      out.resize(start);
      continue;
    }
    if (read <= 0) {
      out.resize(start);
      return false;
    }
    out.resize(start + static_cast<size_t>(read));
    offset += static_cast<uint64_t>(read);
    length -= static_cast<uint64_t>(read);
  }
  if (length > 0) out.append(buffer_, static_cast<size_t>(offset - flushed_), static_cast<size_t>(length));
  return true;
}

bool ReplacementFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (failed_ || offset > Size() || bytes.size() > Size() - offset) return false;
  const int fd = neighbour_->file.fd();
  while (!bytes.empty() && offset < flushed_) {
    const auto piece = static_cast<size_t>(std::min<uint64_t>(bytes.size(), flushed_ - offset));
    const ssize_t written = ::pwrite(fd, bytes.data(), piece, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // Part of the bytes may be changed by now, so Commit is barred from putting this content in
      // place.
      failed_ = true;
      return false;
    }
    offset += static_cast<uint64_t>(written);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  if (!bytes.empty()) buffer_.replace(static_cast<size_t>(offset - flushed_), bytes.size(), bytes);
  return true;
}

bool ReplacementFile::Commit() {
  if (failed_ || !neighbour_->file.WriteAll(buffer_) || !neighbour_->file.CloseAndRename(target_)) {
    failed_ = true;
    return false;
  }
  buffer_.clear();
  // The descriptor is closed now, so Write, WriteAt and a second Commit must be refused. Ok() is
  // false from here on as well, and the return value alone tells of success.
  failed_ = true;  // committed once
  return true;
}

}  // namespace vexo
