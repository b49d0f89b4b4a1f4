#pragma once

#include <cstdint>

#include "foundation/ado_type.h"
#include "foundation/string_ex.h"

namespace vexo {

// Names and kinds of the AdoType codes that ER fields store as integers.

// The name shown for a type code; "UNKNOWN" for a code outside the table.
[[nodiscard]] CStringEx ADOTypeToName(int32_t code);
// The name, with "(size)" for the types whose text shows a size.
[[nodiscard]] CStringEx ADOTypeText(int32_t code, int32_t size);

// The types whose text shows a size (not the long variants).
[[nodiscard]] bool IsADOTypeWithSize(int32_t code);
[[nodiscard]] bool IsADOStringType(int32_t code);
// Date and time types, without the time stamp.
[[nodiscard]] bool IsADODateType(int32_t code);

}  // namespace vexo
