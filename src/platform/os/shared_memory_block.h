#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// A named block of shared memory that another process created. Its first
// 32-bit word (little-endian) is the number of data bytes that follow; the
// data is read and written through a cursor while the block is mapped.
class CSharedMemoryBlock {
 public:
  static constexpr size_t kMaximumNameLength = 519;

  CSharedMemoryBlock() = default;
  ~CSharedMemoryBlock();
  CSharedMemoryBlock(const CSharedMemoryBlock&) = delete;
  CSharedMemoryBlock& operator=(const CSharedMemoryBlock&) = delete;

  // Opens the block and reads its capacity. A negative capacity is refused;
  // one larger than the block really is shrinks to what is there.
  bool Open(std::string_view name);
  // Maps the whole block; the cursor goes back to 0.
  bool Map();
  void Unmap();

  // Appends at the cursor as much as there is room for. With
  // `terminating_zero` one byte of the room is kept for a zero byte, which is
  // written after the bytes and counted.
  bool Write(const void* bytes, size_t count, size_t* written, bool terminating_zero);
  // Copies out as much as the buffer holds of what is left.
  bool Read(void* buffer, size_t size, size_t* read);

  [[nodiscard]] int32_t capacity() const { return capacity_; }
  [[nodiscard]] uint32_t cursor() const { return cursor_; }
  [[nodiscard]] const std::string& name() const { return name_; }

  // The system object behind a block name; the creator of a block uses it too.
  [[nodiscard]] static std::string ObjectName(std::string_view name);

 private:
  void CloseMapping();

  int32_t capacity_ = 0;
  int fd_ = -1;
  size_t mapped_size_ = 0;
  std::string name_;
  void* view_ = nullptr;
  unsigned char* data_ = nullptr;
  uint32_t cursor_ = 0;
};

}  // namespace vexo
