#pragma once

#include <cstdint>
#include <string>

#include "foundation/string_ex.h"

namespace vexo {

// Told while a folder is zipped.
class CZipProgressListener {
 public:
  virtual ~CZipProgressListener() = default;
  virtual void OnZipStart(int32_t total) = 0;
  virtual void OnZipFile(int32_t done, int32_t total) = 0;
  virtual void OnZipEnd(int32_t total) = 0;
};

// How ZipFolder names the files it stores.
enum class ZipPathMode : int32_t {
  kFullPath = 0,      // the whole path, without its root
  kRelative = 1,      // relative to the zipped folder
  kFileNameOnly = 2,  // the bare file name
};

// The three things the system asks of zip archives: is a file a readable
// archive, one entry by name into memory, and a folder packed into a new
// archive, optionally with its sub-folders and a password. Entry names are
// compared without regard to case, with "\" and "/" alike.
class CZipHelper {
 public:
  explicit CZipHelper(CZipProgressListener* listener = nullptr) : listener_(listener) {}

  void SetArchivePath(const char* path) { archive_path_ = path == nullptr ? "" : path; }
  void SetPassword(const char* password) { password_ = password == nullptr ? "" : password; }

  [[nodiscard]] bool TestOpen() const;
  [[nodiscard]] bool HasEntry(const CStringEx& name) const;
  // 0 when the entry or the archive is missing.
  [[nodiscard]] uint64_t GetEntrySize(const CStringEx& name) const;
  // Copies at most `size` bytes of the entry; false when it cannot be read.
  [[nodiscard]] bool ExtractEntry(const CStringEx& name, char* buffer, uint64_t size) const;
  // The whole entry in one opening of the archive.
  [[nodiscard]] bool ExtractEntry(const CStringEx& name, std::string& bytes) const;

  // `path` is a folder and a file pattern joined by "/" or "\". These throw
  // ZipError when the archive cannot be made or written.
  void ZipPath(const CStringEx& path, bool recurse, ZipPathMode mode);
  void ZipFolder(const CStringEx& folder, const CStringEx& pattern, bool recurse, ZipPathMode mode);
  [[nodiscard]] int32_t CountFiles(const CStringEx& folder, const CStringEx& pattern) const;

 private:
  CZipProgressListener* listener_;
  CStringEx archive_path_;
  CStringEx password_;
  bool recurse_ = false;
  ZipPathMode mode_ = ZipPathMode::kFullPath;
};

}  // namespace vexo
