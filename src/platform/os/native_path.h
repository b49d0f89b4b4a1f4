#pragma once

#include <string>
#include <string_view>

namespace vexo {

// The one door from a stored path to the file system. Stored projects hold
// "\" and any letter case: "\" becomes "/", and a component that does not
// exist as written is matched against its folder without regard to ASCII case.
// Components that match nothing stay as written, so a path to a file that is
// about to be made comes back usable. A path that begins with "/" is absolute;
// any other is taken relative to the working folder.
[[nodiscard]] std::string NativePath(std::string_view stored);

}  // namespace vexo
