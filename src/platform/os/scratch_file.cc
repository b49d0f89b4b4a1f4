/*
 * Appends bytes to a temporary file that has no name in its folder and reads them back by offset.
 * Append makes the file when it is first needed and writes at size_, which is both the length and
 * the next offset. A failed append bars further ones until Clear, which closes the file and resets
 * the state.
 */
#include "platform/os/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vexo {
namespace {

constexpr uint64_t kPiece = uint64_t{1} << 20;

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? std::string(folder) : std::string("/tmp");
}

}  // namespace

CScratchFile::~CScratchFile() { Clear(); }

bool CScratchFile::Make() {
  const std::string folder = TemporaryFolder();
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = folder + "/vexo-scratch-XXXXXX";
    // mkostemp writes the chosen name over the X characters, so it needs a writable buffer that
    // ends in a zero byte.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(buffer.data());
  }
  return fd_ >= 0;
}

bool CScratchFile::Append(std::string_view bytes, uint64_t& offset) {
  offset = size_;
  if (failed_) return false;
  if (fd_ < 0 && !Make()) {
    failed_ = true;
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      return false;
    }
    size_ += static_cast<uint64_t>(written);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool CScratchFile::ReadPiece(uint64_t offset, uint64_t length, std::string& piece) const {
  if (fd_ < 0 || offset > size_ || length > size_ - offset) return false;
  // ReadTo advances by the size of the piece, so a piece is either filled whole or refused: 2.5
  // MiB come as 1, 1 and 0.5 MiB.
  piece.resize(static_cast<size_t>(std::min(length, kPiece)));
  size_t done = 0;
  while (done < piece.size()) {
    const ssize_t read = ::pread(fd_, piece.data() + done, piece.size() - done, static_cast<off_t>(offset + done));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return false;
    done += static_cast<size_t>(read);
  }
  return true;
}

void CScratchFile::Clear() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  failed_ = false;
}

}  // namespace vexo
