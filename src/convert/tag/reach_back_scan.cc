#include "convert/tag/reach_back_scan.h"

#include <algorithm>
#include <array>
#include <functional>

namespace vexo {

namespace {

// Tags that only add to the text where it ends, or format what follows.
constexpr std::array<std::string_view, 26> kForward = {
    "<table",       "</table>",  "<p>",        "<l>",      "<par ",     "<font",     "</font>",
    "<style",       "</style>",  "<bold>",     "</bold>",  "<italic>",  "</italic>", "<underline>",
    "</underline>", "<double>",  "</double>",  "<strike>", "</strike>", "<tabdef",   "<tab ",
    "<tab>",        "<pagenbr>", "<pagenbrs>", "<anchor",  "<bookmark",
};

// Tags that set up the pages: harmless before the body holds anything, for
// text, line ends and tables are what a page can be let go for.
constexpr std::array<std::string_view, 12> kSetUp = {
    "<document", "<metrics", "<margins ", "<header>",     "</header>",   "<footer>",
    "</footer>", "<footer",  "<header",   "<information", "<searchpath", "<password",
};

// Tags that put something into the body where they stand.
constexpr std::array<std::string_view, 7> kContent = {
    "<table", "<p>", "<l>", "<tab>", "<tab ", "<pagenbr>", "<pagenbrs>",
};

template <size_t N>
bool Holds(const std::array<std::string_view, N>& tags, std::string_view record) {
  return std::find(tags.begin(), tags.end(), record) != tags.end();
}

}  // namespace

void CReachBackScan::Note(std::string_view record) {
  if (record == "<library") layer_opened_again_ = true;
  if (layer_seen_ && record == "<document") page_set_after_layer_ = true;
  if (reaches_back_) return;
  if (record == "<header>" || record == "<header" || record == "<footer>" || record == "<footer") page_area_ = true;
  if (record == "</header>" || record == "</footer>") page_area_ = false;
  if (record == "<style") style_ = true;
  if (record == "</style>") style_ = false;
  // A table in a header or footer stands on every page as well.
  if (record == "<table" || (!page_area_ && !style_ && Holds(kContent, record))) body_used_ = true;
  if (Holds(kForward, record)) return;
  if (!body_used_ && Holds(kSetUp, record)) return;
  reaches_back_ = true;
}

bool CReachBackScan::AddsWhereTheTextEnds(std::string_view record) {
  return Holds(kForward, record) && record != "<style" && record != "</style>";
}

void CReachBackScan::NoteLayer(std::string_view name) {
  layer_seen_ = true;
  if (!layer_names_.insert(std::hash<std::string_view>{}(name)).second) layer_opened_again_ = true;
}

void CReachBackScan::NoteText(std::string_view text) {
  if (reaches_back_ || body_used_ || page_area_ || style_) return;
  body_used_ = text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace vexo
