#include "indesign/ui/shell_state.h"

namespace vexo {

ShellState& Shell() {
  static ShellState state;
  return state;
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(0, cut + 1);
}

}  // namespace vexo
