#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_set>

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
  // Whether the tag of `record` only adds to the text where it ends or
  // formats what follows, and defines nothing that text before it may use.
  [[nodiscard]] static bool AddsWhereTheTextEnds(std::string_view record);
  // The name of a layer that a tag opens.
  void NoteLayer(std::string_view name);
  // Whether each layer can be finished as it ends: no layer is opened
  // twice (no name comes again, and no library runs, whose text opens what
  // it will), and no paper or orientation is set after the first layer,
  // which may turn the pages that a layer lies on.
  [[nodiscard]] bool LayersEndAsTheyStand() const { return !layer_opened_again_ && !page_set_after_layer_; }

 private:
  bool reaches_back_ = false;
  bool body_used_ = false;  // text, a line end or a table stands in the body
  bool page_area_ = false;  // inside a header or a footer
  bool style_ = false;      // inside a style's definition, which shows nothing
  // Names are kept by their hashes: two names of one hash count as one
  // name opened again, which only keeps a layer longer than it must be.
  std::unordered_set<size_t> layer_names_;
  bool layer_opened_again_ = false;
  bool layer_seen_ = false;
  bool page_set_after_layer_ = false;
};

}  // namespace vexo
