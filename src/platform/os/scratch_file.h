#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// An unnamed file for data that would not fit well in memory: it lies in the
// temporary folder ($TMPDIR, else /tmp), has no name from the start (or loses
// it at once), is open to its owner only and vanishes when closed. Bytes are
// appended and read back at their offsets.
class CScratchFile {
 public:
  CScratchFile() = default;
  ~CScratchFile();
  CScratchFile(const CScratchFile&) = delete;
  CScratchFile& operator=(const CScratchFile&) = delete;

  // Appends the bytes and tells their offset; false once anything failed
  // (the file is made on the first append).
  bool Append(std::string_view bytes, uint64_t& offset);
  // Reads `length` bytes from `offset` and hands them to `sink` in pieces.
  template <class Sink>
  bool ReadTo(uint64_t offset, uint64_t length, Sink&& sink) const {
    std::string piece;
    while (length > 0) {
      if (!ReadPiece(offset, length, piece)) return false;
      sink(std::string_view(piece));
      offset += piece.size();
      length -= piece.size();
    }
    return true;
  }
  // Closes and so removes the file; the next append makes a new one.
  void Clear();

  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] uint64_t size() const { return size_; }

 private:
  bool Make();
  // Up to 1 MiB from `offset`, never more than `length`.
  bool ReadPiece(uint64_t offset, uint64_t length, std::string& piece) const;

  int fd_ = -1;
  uint64_t size_ = 0;
  bool failed_ = false;
};

}  // namespace vexo
