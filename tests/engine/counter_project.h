#pragma once

#include <string>

namespace vexo::test {

// The smallest project with work papers, written as a new user makes one:
// no ER model, the IFS "Count" with the main entity Main and its child X,
// neither reading rows. Main fills the template Out ("$$Items") into
// memory; X fills on each pass the stone C ("$$C,", copy type 4) and hands
// it to Out at "$$Items".
struct CounterProject {
  // One assignment of X: its validity condition, target and value (infix).
  std::string assign_validity;
  std::string assign_target;
  std::string assign_value;
  // The content of the text $$C of the stone C.
  std::string stone_text = "@counttrue";

  // Writes the folder; returns the project file's path.
  std::string WriteTo(const std::string& folder) const;
};

}  // namespace vexo::test
