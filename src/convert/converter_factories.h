#pragma once

#include "workpaper/addons/add_on_manager.h"

namespace vexo {

// The converter add-ons of this library, for a registry to load: the markup
// reader, the RTF output and the PDF output.
[[nodiscard]] CConvertAddOnFactories ConverterFactories();

}  // namespace vexo
