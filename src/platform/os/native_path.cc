/*
 * Turns a stored path into one that the file system can open. A path that exists once its
 * separators are changed comes back at once. Otherwise the components are walked from the left,
 * and one that is missing as written is looked up in the folder resolved so far, until a component
 * finds no match.
 */
#include "platform/os/native_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace vexo {
namespace {

// lstat does not follow a link, so a link that leads nowhere still counts as existing and keeps
// its name.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The entry of `folder` whose name equals `name` without regard to case, or
// empty. An exact match is preferred by the caller before this is asked.
std::string FindNoCase(const std::string& folder, std::string_view name) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return {};
  while (const dirent* entry = ::readdir(dir.get())) {
    if (EqualNoCase(entry->d_name, name)) return entry->d_name;
  }
  return {};
}

}  // namespace

std::string NativePath(std::string_view stored) {
  std::string path(stored);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || Exists(path)) return path;

  // Walk the components, keeping the separators as they stand.
  std::string resolved;
  size_t pos = 0;
  while (pos < path.size() && path[pos] == '/') resolved.push_back(path[pos++]);
  // Turns false at the first component without a match: nothing below it can exist, so the rest is
  // copied as written. With a folder data on disk that holds no entry like New, DATA/New/X.txt
  // becomes data/New/X.txt.
  bool matching = true;
  while (pos < path.size()) {
    const size_t end = std::min(path.find('/', pos), path.size());
    const std::string_view component(path.data() + pos, end - pos);
    std::string candidate = resolved + std::string(component);
    if (matching && !component.empty() && component != "." && component != ".." && !Exists(candidate)) {
      const std::string folder = resolved.empty() ? std::string() : resolved;
      const std::string found = FindNoCase(folder, component);
      if (found.empty()) {
        matching = false;
      } else {
        candidate = resolved + found;
      }
    }
    resolved = std::move(candidate);
    pos = end;
    while (pos < path.size() && path[pos] == '/') resolved.push_back(path[pos++]);
  }
  return resolved;
}

}  // namespace vexo
