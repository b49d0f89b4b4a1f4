#pragma once

#include <cstdint>
#include <string>

#include "foundation/string_ex.h"

namespace vexo {

// Whole-file functions of the repository. Paths are stored paths: "\" and
// any letter case are resolved by the file layer. None reports a message.

// False, with `text` untouched, when the file cannot be opened or read. Every
// byte is kept, zero bytes included.
bool ReadWholeFile(const CStringEx& path, std::string& text);
// Creates the missing folders and replaces the file as a whole, so a failed
// write keeps the old content. An empty text gives an empty file.
bool WriteWholeFile(const CStringEx& path, const std::string& text);

// True when the file opens as a readable zip archive.
[[nodiscard]] bool IsZipArchive(const CStringEx& path);
// The whole entry (names compared without regard to case, "\" and "/"
// alike). False when the archive or the entry is missing, or the entry is
// damaged or encrypted; `text` is then untouched.
bool ExtractZipEntryToString(const CStringEx& archive_path, const CStringEx& entry_name, std::string& text);

// While a scope lives, the archive functions above answer for its path from
// one opening of the archive, with the entry names indexed once. Scopes nest
// per thread; a load opens one for the whole project.
class OpenArchiveScope {
 public:
  explicit OpenArchiveScope(const CStringEx& archive_path);
  ~OpenArchiveScope();
  OpenArchiveScope(const OpenArchiveScope&) = delete;
  OpenArchiveScope& operator=(const OpenArchiveScope&) = delete;

  struct State;

 private:
  State* state_;
  State* previous_;
};

// The MD5 digest of the bytes as 24 characters of standard base64.
[[nodiscard]] CStringEx ContentFingerprint(const std::string& text);

// The file's creation and modification times in local time, as
// "%d.%m.%Y %H:%M:%S" with seconds, else "%d.%m.%Y %H:%M". Both empty when
// the file's status cannot be read.
void GetFileTimesText(const CStringEx& path, CStringEx& created, CStringEx& modified, bool with_seconds);

// The modification time (seconds since 1970) of the file; 0 when missing.
[[nodiscard]] int64_t ModificationTimeOf(const CStringEx& path);

}  // namespace vexo
