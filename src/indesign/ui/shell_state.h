#pragma once

#include <string>

namespace vexo {
namespace host {
class CHostRoot;
}

// The process-wide state of the plug-in shell, set on the host's thread at
// registration and start-up and read everywhere after.
struct ShellState {
  host::CHostRoot* root = nullptr;
  // The plug-in file's folder, ending in its separator.
  std::string plug_in_folder;
  std::string ini_path;
};
[[nodiscard]] ShellState& Shell();

// The folder part of a path: up to and including the last "/" or "\"; the
// whole path without one.
[[nodiscard]] std::string FolderOf(const std::string& path);

}  // namespace vexo
