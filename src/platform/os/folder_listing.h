#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexo {

struct FolderEntry {
  std::string name;
  bool is_folder = false;
  bool is_link = false;  // a symbolic link, whatever it points to
};

// The entries of a folder (a stored path) without "." and "..", sorted by
// name so that every listing of one folder has the same order. Empty when the
// folder cannot be read.
[[nodiscard]] std::vector<FolderEntry> ListFolder(std::string_view folder);

// Matches a name against a pattern with "*" and "?", without regard to ASCII
// case. As on the system that stored projects come from, "*.*" also matches
// names without a dot.
[[nodiscard]] bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace vexo
