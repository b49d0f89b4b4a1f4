#pragma once

#include <string>
#include <vector>

namespace vexo::host {

// Splits a command line into words; double quotes keep blanks in a word, and
// a backslash there stands for itself. Text in $'...' keeps blanks too, and
// its escapes \n, \r, \t, \\, \', \", \xHH (a byte) and \uHHHH or \UHHHHHHHH (a
// character) type any character; another backslash stands for itself.
[[nodiscard]] std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace vexo::host
