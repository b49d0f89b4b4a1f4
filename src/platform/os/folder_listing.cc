/*
 * Lists folders and matches names against wildcard patterns. ListFolder gathers the facts of each
 * entry from the disk, while MatchesWildcard works on the given texts alone; the two share no
 * state.
 */
#include "platform/os/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/os/native_path.h"

namespace vexo {

std::vector<FolderEntry> ListFolder(std::string_view folder) {
  std::vector<FolderEntry> entries;
  const std::string native = NativePath(folder);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.empty() ? "." : native.c_str()), ::closedir);
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = native + "/" + std::string(name);
    struct stat link {};
    struct stat target {};
    // lstat looks at the entry itself and stat at what it points to, so a link to a folder sets
    // both flags. A link whose target is gone is still listed, as a link and no folder.
    const bool is_link = ::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    const bool is_folder = ::stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    entries.push_back({std::string(name), is_folder, is_link});
  }
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Iterative matching with one backtrack point: linear in practice and never
// recursive, whatever the pattern.
bool Match(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes in one more character and matching restarts behind it.
      // With "a*c" and "abcc" the star first takes "b", then "bc", and the last "c" fits.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (Match(pattern, name)) return true;
  // "x.*" also stands for "x" without any ending.
  if (pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
    // "*.*" is cut to "*" here and so takes "readme".
    return Match(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

}  // namespace vexo
