#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

// One file that a run generated, as the engine reports it.
struct CGeneratedFileInfo {
  std::string full_name;
  std::string show_name;
  int32_t saved_in_format = 0;
  int32_t file_type = 0;  // 0 the main output of a template, 3 a copied file
  std::string tag_property;
  int32_t last_value = 0;
};

using CGeneratedFileList = std::vector<CGeneratedFileInfo>;

}  // namespace vexo
