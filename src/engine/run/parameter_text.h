#pragma once

#include <map>

#include "foundation/string_ex.h"

namespace vexo::engine {

// The parameters of a run, by name.
using ParameterMap = std::map<CStringEx, CStringEx>;

// Reads a parameter text: items name=value separated by ";", where "\;" is a
// semicolon and "\\" a backslash inside a value; any other backslash stands
// for itself. Names are trimmed, values keep their blanks except at the
// item's ends; items without "=" are ignored and a later item replaces an
// earlier one of the same name.
[[nodiscard]] ParameterMap ParseParameterText(const CStringEx& text);

// A value as it stands in a parameter text: "\" and ";" escaped.
[[nodiscard]] CStringEx EscapeParameterValue(const CStringEx& value);

}  // namespace vexo::engine
