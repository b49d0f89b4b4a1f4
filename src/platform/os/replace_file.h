#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vexo {

// The one way to write a whole file. The content goes to a neighbour in the
// same folder, which is flushed and then renamed over the old file, so a
// failure at any point leaves the old content as it was. The path is a stored
// path. A new file gets the usual permissions (0666 less the umask); an
// existing file keeps its own. A path that is a symbolic link is written
// through it: the file that it leads to is replaced, and the link stays.
// Returns false when anything failed; errno then tells why.
[[nodiscard]] bool ReplaceFile(std::string_view stored_path, std::string_view content);

// Removes the neighbours of a file that writes of processes which no longer
// run left behind when they were killed half way; those of running processes
// stay. The path is a stored path.
void RemoveDeadNeighbours(std::string_view stored_path);

// The same for a file that only its owner may read or write: it has mode 0600
// whatever it had before.
[[nodiscard]] bool ReplacePrivateFile(std::string_view stored_path, std::string_view content);

// The same for a file written piece by piece, so that its content never has
// to be whole in memory: the pieces go to the neighbour, and Commit renames it
// over the old file. Without a successful Commit the old file stays and the
// neighbour is removed.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string_view stored_path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False once anything failed, the making of the neighbour among it; errno
  // then tells why.
  [[nodiscard]] bool Ok() const { return !failed_; }
  bool Write(std::string_view piece);
  // The same, with the piece on disk at once, for a writer that holds no
  // more of the file in memory than it must.
  bool WriteThrough(std::string_view piece);
  // The bytes written so far.
  [[nodiscard]] uint64_t Size() const { return flushed_ + buffer_.size(); }
  // Reads back `length` bytes written at `offset` into the end of `out`.
  bool ReadAt(uint64_t offset, uint64_t length, std::string& out) const;
  // Writes `bytes` over bytes already written at `offset`; the file does not grow.
  bool WriteAt(uint64_t offset, std::string_view bytes);
  [[nodiscard]] bool Commit();

 private:
  class Neighbour;
  std::string target_;
  std::unique_ptr<Neighbour> neighbour_;
  std::string buffer_;
  uint64_t flushed_ = 0;  // bytes on disk, before those of `buffer_`
  bool failed_ = false;
};

}  // namespace vexo
