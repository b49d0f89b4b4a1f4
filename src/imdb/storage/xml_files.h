#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::imdb {

// The files of a LOAD or document() name and its node path. "\" counts as
// "/"; the leading components that are folders belong to the file part, the
// first file or wildcard component ends it, and the rest is the node path.
// A wildcard matches file names without regard to case, in name order.
// Returns 0 with `error` 1001 when no file matches.
int ImdbResolveXmlFiles(std::string_view name, std::vector<std::string>* files, std::string* nodePath, uint32_t* error);

}  // namespace vexo::imdb
