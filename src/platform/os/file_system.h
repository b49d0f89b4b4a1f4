#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexo {

// Whole files, file times and sizes, folders, paths and a few facts of the
// process. Paths are stored paths (see NativePath); every function reports
// failure through its result only.

void SleepMilliseconds(int milliseconds);

// Times are seconds since 1970, UTC. Setting changes access and modification
// time alike.
[[nodiscard]] bool SetFileModificationTime(std::string_view path, int64_t seconds);
[[nodiscard]] bool GetFileModificationTime(std::string_view path, int64_t& seconds);
[[nodiscard]] bool GetFileSizeOf(std::string_view path, int64_t& size);

// Without a buffer, sets `size` to the file's length. With one, always stores
// the file's length in `size`, and reads the whole file only when the size
// given was at least that; otherwise the result is false. An empty file gives
// size 0 and true.
[[nodiscard]] bool ReadFileToBuffer(std::string_view path, int64_t& size, char* buffer);

// Makes the parent folders and replaces the file as a whole: a failed write
// keeps the old content.
[[nodiscard]] bool WriteBufferToFile(std::string_view path, std::string_view bytes);

[[nodiscard]] bool RemoveFile(std::string_view path);

// Creates the folders along the path; "/" and "\" both separate. Every
// folder before a separator is made, the first one of a relative path
// included; a leading root, a drive ("C:") and a "\\server\share" are taken
// as existing. With `create_last` the last component is made as well.
// Existing folders count as made.
[[nodiscard]] bool CreateDirectoryPath(std::string_view path, bool create_last);

// True when at least one file or folder matches; the last component may hold
// the wildcards * and ?, matched without regard to case.
[[nodiscard]] bool PathExists(std::string_view path);
// PathExists after removing one trailing separator.
[[nodiscard]] bool DirectoryExists(std::string_view path);

// One trailing separator of `first` and one leading separator of `second`
// are dropped; a single "\" joins them when both are still non-empty.
[[nodiscard]] std::string CombinePath(std::string_view first, std::string_view second);

// A path beginning with "/", "\\" or a drive ("C:") is returned unchanged.
// Any other, one beginning with a single "\" included, is joined to the base.
[[nodiscard]] std::string MakeAbsolutePath(std::string_view base, std::string_view path);

// An existing folder named relative to the current folder, by its absolute
// path with "." and ".." resolved and a trailing "/"; an absolute path, or one
// that cannot be resolved, is returned unchanged.
[[nodiscard]] std::string AbsoluteFolderPath(std::string_view folder);

// A path of one component, without "/" or "\\", names a file of the current
// folder and gets "./" in front; any other path is returned unchanged.
[[nodiscard]] std::string InCurrentFolder(std::string_view path);

// The local time as "%Y%m%d%H%M%S". The extended form adds two digits of the
// milliseconds and four more digits; its 20-digit names never repeat within
// a process.
[[nodiscard]] std::string MakeTimeStampName(bool extended);

// The environment variable "USERNAME"; empty when it is not set.
[[nodiscard]] std::string GetEnvUserName();

}  // namespace vexo
