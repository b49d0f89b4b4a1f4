#pragma once

#include <span>

#include "platform/host/resources.h"

namespace vexo {

// The panel, the two tree rows and the three dialogs.
[[nodiscard]] std::span<const host::ViewSpec> PlugInViews();

}  // namespace vexo
