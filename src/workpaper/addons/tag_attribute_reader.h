#pragma once

#include <string>

namespace vexo {

// Reads the value of one attribute of a markup tag. `name` includes its "="
// and must follow a blank; it is found without regard to letter case. A
// quoted value runs to the next double quote (or to the end when none
// follows); an unquoted one up to and including the next blank, or to the
// end of the tag. Double quotes are then stripped from both ends. With
// `split`, the value is cut at commas into the four parts; without it the
// first part is the whole value. False, with all parts empty, when the
// attribute is not there.
bool GetTagAttributeParts(const std::string& tag, const std::string& name, std::string& first, std::string& second,
                          std::string& third, std::string& fourth, bool split);

}  // namespace vexo
