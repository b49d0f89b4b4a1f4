#pragma once

#include <string_view>

namespace vexo {

// Watches the tags of a first reading for markup that reaches back to pages
// laid out before it: page and section formats, headers and footers changed
// once text or tables stand in the body, breaks, frames, layers, templates, links,
// pictures, fields and libraries. Markup without them lets its output lay
// out and let go of each page as soon as it is full.
class CReachBackScan {
 public:
  // `record` is the text of the tag table's row that the tag matched.
  void Note(std::string_view record);
  // Text between tags, before its entities are read.
  void NoteText(std::string_view text);
  [[nodiscard]] bool ReachesBack() const { return reaches_back_; }

 private:
  bool reaches_back_ = false;
  bool body_used_ = false;  // text, a line end or a table stands in the body
  bool page_area_ = false;  // inside a header or a footer
  bool style_ = false;      // inside a style's definition, which shows nothing
};

}  // namespace vexo
