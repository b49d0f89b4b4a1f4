#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct zip;

namespace vexo {

// What a failed create, add or close reports.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An archive opened for reading. Entries are numbered in the order of the
// central directory.
class ZipReader {
 public:
  // Null when the file is missing or no readable archive.
  [[nodiscard]] static std::unique_ptr<ZipReader> Open(std::string_view stored_path);

  class Key {
    friend class ZipReader;
    Key() = default;
  };
  ZipReader(Key /*only Open makes readers*/, zip* archive) : archive_(archive) {}
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  [[nodiscard]] int64_t GetEntryCount() const;
  [[nodiscard]] std::string GetEntryName(int64_t index) const;
  [[nodiscard]] uint64_t GetEntrySize(int64_t index) const;
  // The entry's bytes; nothing when it is damaged or encrypted and no
  // password was given, or the password is wrong.
  [[nodiscard]] std::optional<std::string> Extract(int64_t index) const;
  void SetPassword(std::string_view password);

 private:
  zip* archive_;
};

// A new archive. Entries are written when the archive is closed; a failure
// at any step throws ZipError and leaves no archive behind.
class ZipWriter {
 public:
  explicit ZipWriter(std::string_view stored_path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Files added afterwards are encrypted with traditional zip encryption,
  // which every unzip program reads. Empty means no encryption.
  void SetPassword(std::string_view password) { password_ = password; }
  void AddFile(std::string_view stored_path, std::string_view entry_name);
  void AddFolder(std::string_view entry_name);
  void Close();

 private:
  zip* archive_ = nullptr;
  std::string password_;
};

}  // namespace vexo
