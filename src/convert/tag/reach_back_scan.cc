#include "convert/tag/reach_back_scan.h"

#include <algorithm>
#include <array>

namespace vexo {

namespace {

// Tags that only add to the text where it ends, or format what follows.
constexpr std::array<std::string_view, 26> kForward = {
    "<table",       "</table>",  "<p>",        "<l>",      "<par ",     "<font",     "</font>",
    "<style",       "</style>",  "<bold>",     "</bold>",  "<italic>",  "</italic>", "<underline>",
    "</underline>", "<double>",  "</double>",  "<strike>", "</strike>", "<tabdef",   "<tab ",
    "<tab>",        "<pagenbr>", "<pagenbrs>", "<anchor",  "<bookmark",
};

// Tags that set up the pages: harmless before the first table, whose rows
// are the first content that a page can be let go for.
constexpr std::array<std::string_view, 12> kSetUp = {
    "<document", "<metrics", "<margins ", "<header>",     "</header>",   "<footer>",
    "</footer>", "<footer",  "<header",   "<information", "<searchpath", "<password",
};

template <size_t N>
bool Holds(const std::array<std::string_view, N>& tags, std::string_view record) {
  return std::find(tags.begin(), tags.end(), record) != tags.end();
}

}  // namespace

void CReachBackScan::Note(std::string_view record) {
  if (reaches_back_) return;
  if (record == "<table") table_seen_ = true;
  if (Holds(kForward, record)) return;
  if (!table_seen_ && Holds(kSetUp, record)) return;
  reaches_back_ = true;
}

}  // namespace vexo
