/*
 * Attaches to a POSIX shared memory object and copies bytes in and out at a cursor. Open reads the
 * capacity from the header through a short mapping of its own and keeps the descriptor; Map then
 * makes the view that Write and Read need. Both move the same cursor, so a read after a write
 * starts where the write ended, until Map sets it back to 0.
 */
#include "platform/os/shared_memory_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vexo {
namespace {

constexpr size_t kHeaderSize = 4;

// Built byte by byte, so the host's byte order does not matter; FF FF FF FF gives -1, which Open
// refuses.
int32_t ReadLittleEndian(const unsigned char* bytes) {
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

}  // namespace

std::string CSharedMemoryBlock::ObjectName(std::string_view name) {
  // One leading "/" and no other: a "/" of the name stands as "\".
  std::string object = "/";
  for (const char c : name) object.push_back(c == '/' ? '\\' : c);
  return object;
}

CSharedMemoryBlock::~CSharedMemoryBlock() {
  // Unmap comes first because it needs mapped_size_, which CloseMapping sets to 0.
  Unmap();
  CloseMapping();
}

void CSharedMemoryBlock::CloseMapping() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  capacity_ = 0;
  mapped_size_ = 0;
  name_.clear();
}

bool CSharedMemoryBlock::Open(std::string_view name) {
  Unmap();
  CloseMapping();
  // A zero byte would cut the name short at c_str() and so open another object.
  if (name.empty() || name.size() > kMaximumNameLength || name.find('\0') != std::string_view::npos) return false;
  const int fd = ::shm_open(ObjectName(name).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kHeaderSize)) {
    ::close(fd);
    return false;
  }
  void* header = ::mmap(nullptr, kHeaderSize, PROT_READ, MAP_SHARED, fd, 0);
  if (header == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  const int32_t stated = ReadLittleEndian(static_cast<const unsigned char*>(header));
  ::munmap(header, kHeaderSize);
  if (stated < 0) {
    ::close(fd);
    return false;
  }
  // A stated 100 in an object of 54 bytes gives a capacity of 50; touching pages past the object's
  // end would raise SIGBUS.
  const off_t room = info.st_size - static_cast<off_t>(kHeaderSize);
  fd_ = fd;
  capacity_ = static_cast<int32_t>(std::min<off_t>(stated, room));
  mapped_size_ = kHeaderSize + static_cast<size_t>(capacity_);
  name_ = std::string(name);
  return true;
}

bool CSharedMemoryBlock::Map() {
  Unmap();
  if (fd_ < 0) return false;
  void* view = ::mmap(nullptr, mapped_size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) return false;
  view_ = view;
  data_ = static_cast<unsigned char*>(view) + kHeaderSize;
  cursor_ = 0;
  return true;
}

void CSharedMemoryBlock::Unmap() {
  if (view_ != nullptr) ::munmap(view_, mapped_size_);
  view_ = nullptr;
  data_ = nullptr;
}

bool CSharedMemoryBlock::Write(const void* bytes, size_t count, size_t* written, bool terminating_zero) {
  if (written != nullptr) *written = 0;
  if (data_ == nullptr || cursor_ >= static_cast<uint32_t>(capacity_)) return false;
  const size_t room = static_cast<size_t>(capacity_) - cursor_;
  // With capacity 10, cursor 6 and 8 bytes to write plus the zero, room is 4: 3 bytes are copied,
  // the zero follows, written is 4 and the cursor ends at 10. The test above leaves room at 1 or
  // more, so room - 1 cannot wrap.
  const size_t copied = std::min(count, terminating_zero ? room - 1 : room);
  if (copied > 0) std::memcpy(data_ + cursor_, bytes, copied);
  size_t taken = copied;
  if (terminating_zero) data_[cursor_ + taken++] = 0;
  cursor_ += static_cast<uint32_t>(taken);
  if (written != nullptr) *written = taken;
  return true;
}

bool CSharedMemoryBlock::Read(void* buffer, size_t size, size_t* read) {
  if (read != nullptr) *read = 0;
  if (data_ == nullptr || cursor_ >= static_cast<uint32_t>(capacity_)) return false;
  const size_t copied = std::min(size, static_cast<size_t>(capacity_) - cursor_);
  if (copied > 0) std::memcpy(buffer, data_ + cursor_, copied);
  cursor_ += static_cast<uint32_t>(copied);
  if (read != nullptr) *read = copied;
  return true;
}

}  // namespace vexo
