#pragma once

#include <string_view>

namespace vexo {

// Watches the tags of a first reading for markup that reaches back to pages
// laid out before it: page and section formats, headers and footers changed
// once tables stand in the text, breaks, frames, layers, templates, links,
// pictures, fields and libraries. Markup without them lets its output lay
// out and let go of each page as soon as it is full.
class CReachBackScan {
 public:
  // `record` is the text of the tag table's row that the tag matched.
  void Note(std::string_view record);
  [[nodiscard]] bool ReachesBack() const { return reaches_back_; }

 private:
  bool reaches_back_ = false;
  bool table_seen_ = false;
};

}  // namespace vexo
