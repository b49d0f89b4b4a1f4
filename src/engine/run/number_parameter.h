#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/typed_value.h"

namespace vexo::engine {

// Whether a parameter of this ADO type takes a number: the integer and
// floating-point types; a boolean reads its own texts.
[[nodiscard]] bool IsNumberParameterType(int32_t code);

// One reading of number parameters for the parameter table and for stored SQL
// commands. A text is read in the regional form that the thread's project
// published: blanks around it dropped, the grouping symbol dropped, the
// decimal symbol read as the point, a plus sign allowed; an empty text stands
// for 0. The answer is the number's plain form with a point, which a statement
// can take bare, or nothing when the text is no finite number.
[[nodiscard]] std::optional<std::string> ReadNumberParameter(std::string_view text);

// The same for a value: a number keeps its value, printed in the plain form;
// any other value is read from its text as above.
[[nodiscard]] std::optional<std::string> ReadNumberParameter(const CTypedValue& value);

}  // namespace vexo::engine
