/*
 * Works on files, folders and paths through POSIX calls, taking stored paths that may use either
 * separator. Functions that touch the disk pass the path through NativePath for the system call,
 * while joining and splitting work on the stored text itself. Writing goes through
 * CreateDirectoryPath and then ReplaceFile, so missing parents are made before the content is put
 * in place. The only state kept between calls is the number generator and the last name of
 * MakeTimeStampName, both guarded by its mutex.
 */
#include "platform/os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "platform/os/native_path.h"
#include "platform/os/replace_file.h"

namespace vexo {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Only an ASCII letter and the colon are checked, so "C:" and "C:name" count as well as "C:\name".
bool IsDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Owns one descriptor and closes it on every way out of a scope. Copying is deleted because two
// owners would close the same number twice, and the second close could hit a file opened in
// between.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// read() may deliver less than asked, so the loop goes on where the last call stopped. An end of
// file before `size` bytes, as when the file shrinks after its length was taken, counts as failure
// and leaves the buffer partly filled.
bool ReadAll(int fd, char* buffer, size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool MakeFolder(std::string_view stored) {
  const std::string native = NativePath(stored);
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) return false;
  // The name is taken already. stat follows links, so a link to a folder passes while a plain file
  // fails.
  struct stat info {};
  return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Length of the leading part that is taken as existing: separators of a
// root, "C:" with its separator, or "\\server\share\".
size_t ExistingPrefix(std::string_view path) {
  // Gives 3 for "C:\a" and 2 for "C:a" or a bare "C:".
  if (IsDriveLetter(path)) return IsSeparator(path.size() > 2 ? path[2] : '\0') ? 3 : 2;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // For "\\srv\share\x" the first round stops behind "srv\" at 6 and the second behind "share\"
    // at 12, which is the result. A path that ends earlier yields its whole length.
    size_t pos = 2;
    for (int part = 0; part < 2 && pos < path.size(); ++part) {
      while (pos < path.size() && !IsSeparator(path[pos])) ++pos;
      if (pos < path.size()) ++pos;
    }
    return pos;
  }
  size_t pos = 0;
  while (pos < path.size() && IsSeparator(path[pos])) ++pos;
  return pos;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// A folder that cannot be opened counts as no match. Because of FNM_PERIOD a leading dot must be
// written out in the pattern: "*" passes over ".profile", while ".p*" finds it.
bool AnyEntryMatches(const std::string& folder, const std::string& pattern) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) == 0) return true;
  }
  return false;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// Adds one to a text of decimal digits, keeping its length.
void Increment(std::string& digits) {
  // "0199" becomes "0200": trailing nines turn to 0 and the carry moves left. Nothing but nines
  // wraps to zeros.
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
}

}  // namespace

void SleepMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool SetFileModificationTime(std::string_view path, int64_t seconds) {
  const std::string native = NativePath(path);
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  return ::utimensat(AT_FDCWD, native.c_str(), times, 0) == 0;
}

bool GetFileModificationTime(std::string_view path, int64_t& seconds) {
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0) return false;
  seconds = info.st_mtim.tv_sec;
  return true;
}

bool GetFileSizeOf(std::string_view path, int64_t& size) {
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0) return false;
  size = info.st_size;
  return true;
}

bool ReadFileToBuffer(std::string_view path, int64_t& size, char* buffer) {
  const FileDescriptor file(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return false;
  // The length comes from the open descriptor, so it belongs to the very file that is read, even
  // if the path is replaced meanwhile.
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int64_t length = info.st_size;
  if (length == 0 || buffer == nullptr) {
    size = length;
    return true;
  }
  // The caller's capacity is saved before `size` is overwritten. With room for 10 and a file of 25
  // bytes, `size` becomes 25 and the result is false, so the caller can allocate and call again.
  const int64_t room = size;
  size = length;
  if (room < length) return false;
  return ReadAll(file.get(), buffer, static_cast<size_t>(length));
}

bool WriteBufferToFile(std::string_view path, std::string_view bytes) {
  // The last component is the file itself, hence false for `create_last`.
  return CreateDirectoryPath(path, false) && ReplaceFile(path, bytes);
}

bool RemoveFile(std::string_view path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool CreateDirectoryPath(std::string_view path, bool create_last) {
  if (path.empty()) return false;
  // Without its trailing separator, "a/b/" makes only "a" unless `create_last` is set.
  if (IsSeparator(path.back())) path.remove_suffix(1);
  if (path.empty()) return true;
  // For "a/b/c.txt" this makes "a/" and then "a/b/", parents first because mkdir makes one level
  // at a time. Of several separators in a row only the first triggers a call. Folders already made
  // stay when a later one fails.
  for (size_t pos = ExistingPrefix(path); pos < path.size(); ++pos) {
    if (pos > 0 && IsSeparator(path[pos]) && !IsSeparator(path[pos - 1]) && !MakeFolder(path.substr(0, pos + 1)))
      return false;
  }
  if (create_last && ExistingPrefix(path) < path.size()) return MakeFolder(path);
  return true;
}

bool PathExists(std::string_view path) {
  if (path.empty()) return false;
  size_t last = path.size();
  while (last > 0 && !IsSeparator(path[last - 1])) --last;
  const std::string_view name = path.substr(last);
  if (HasWildcard(name)) {
    // Only the last component is expanded, so a further wildcard in the folder part finds nothing.
    if (HasWildcard(path.substr(0, last))) return false;
    return AnyEntryMatches(last == 0 ? std::string() : NativePath(path.substr(0, last)), std::string(name));
  }
  struct stat info {};
  return ::stat(NativePath(path).c_str(), &info) == 0;
}

bool DirectoryExists(std::string_view path) {
  if (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  return PathExists(path);
}

// The joiner is "\" even where a "/" was dropped: "a/" and "/b" give "a\b".
std::string CombinePath(std::string_view first, std::string_view second) {
  if (!first.empty() && IsSeparator(first.back())) first.remove_suffix(1);
  if (!second.empty() && IsSeparator(second.front())) second.remove_prefix(1);
  std::string joined(first);
  if (!first.empty() && !second.empty()) joined.push_back('\\');
  joined.append(second);
  return joined;
}

namespace {

bool IsAbsolutePath(std::string_view path) {
  return IsDriveLetter(path) || (!path.empty() && path[0] == '/') ||
         (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

}  // namespace

std::string MakeAbsolutePath(std::string_view base, std::string_view path) {
  if (IsAbsolutePath(path)) return std::string(path);
  return CombinePath(base, path);
}

std::string AbsoluteFolderPath(std::string_view folder) {
  if (folder.empty() || IsAbsolutePath(folder)) return std::string(folder);
  // A single leading "\\" is relative too.
  const std::string relative = folder.front() == '\\' ? "." + std::string(folder) : std::string(folder);
  // Given a null buffer, realpath allocates the result with malloc, so it has to go back through
  // free.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(NativePath(relative).c_str(), nullptr), &std::free);
  if (resolved == nullptr) return std::string(folder);
  std::string absolute(resolved.get());
  // Only the root itself already ends in "/".
  if (absolute.back() != '/') absolute.push_back('/');
  return absolute;
}

std::string InCurrentFolder(std::string_view path) {
  if (path.empty() || path.find_first_of("/\\") != std::string_view::npos) return std::string(path);
  return "./" + std::string(path);
}

std::string MakeTimeStampName(bool extended) {
  using Clock = std::chrono::system_clock;
  const Clock::time_point now = Clock::now();
  const time_t seconds = Clock::to_time_t(now);
  tm local{};
  ::localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  std::string name = stamp;
  if (!extended) return name;

  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  static std::string last;
  // Drawing a number, comparing and storing must be one step; otherwise two threads could be given
  // the same name.
  const std::lock_guard lock(mutex);
  char tail[8];
  std::snprintf(tail, sizeof tail, "%04u", static_cast<unsigned>(generator() % 10000));
  // TwoDigits keeps the last two digits of the milliseconds, so 347 adds "47".
  name += TwoDigits(static_cast<int>(milliseconds)) + tail;
  // Names are handed out in increasing order, so none comes twice even when
  // the clock stands still or steps back.
  if (name <= last) {
    // These names all have 20 digits, so comparing the texts orders them as numbers. If the last
    // name ended in "471234" and the new one, otherwise equal, ends in "470087", the result ends
    // in "471235".
    name = last;
    Increment(name);
  }
  last = name;
  return name;
}

std::string GetEnvUserName() {
  const char* value = std::getenv("USERNAME");
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace vexo
