#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "workpaper/worker/generated_file_info.h"

namespace vexo::remote {

// The generated disk files of a remote run: index i of each list describes
// one file.
struct CGeneratedDiskFileList {
  std::vector<std::string> ids;
  std::vector<std::string> ifs_names;
  std::vector<CGeneratedFileInfo> infos;

  void Clear() {
    ids.clear();
    ifs_names.clear();
    infos.clear();
  }
  [[nodiscard]] size_t size() const { return ids.size(); }
};

// The generated memory files (work papers) of a remote run.
struct CGeneratedMemoryFileList {
  std::vector<std::string> ids;
  std::vector<std::string> work_paper_names;

  void Clear() {
    ids.clear();
    work_paper_names.clear();
  }
  [[nodiscard]] size_t size() const { return ids.size(); }
};

}  // namespace vexo::remote
