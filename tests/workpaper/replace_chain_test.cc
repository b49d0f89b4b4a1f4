#include "workpaper/worker/replace_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "workpaper/worker/markup_text.h"

namespace vexo {
namespace {

using Passes = std::vector<std::pair<std::string, std::string>>;

std::string Whole(std::string text, const Passes& passes) {
  for (const auto& [token, with] : passes) ReplaceAll(text, token, with);
  return text;
}

// The text cut at `cuts`, each piece pushed, then finished.
std::string InPieces(const std::string& text, const std::vector<size_t>& cuts, const Passes& passes) {
  CReplaceChain chain(passes);
  std::string out;
  size_t from = 0;
  for (size_t cut : cuts) {
    out += chain.Push(std::string_view(text).substr(from, cut - from));
    from = cut;
  }
  out += chain.Push(std::string_view(text).substr(from));
  return out + chain.Finish();
}

TEST(ReplaceChain, PiecesCutAnywhereGiveWhatTheWholeTextGives) {
  struct Case {
    const char* text;
    Passes passes;
  };
  const Case cases[] = {
      // A token that spans the cut, one right behind another, and one that
      // overlaps itself.
      {"a$$Cat$$Cat$$Catb$$Ca", {{"$$Cat", ""}}},
      {"aaaaab", {{"aa", ""}}},
      {"#X#X#X##X#", {{"#X#", ""}}},
      // Taking one token out joins the text around it into the next one.
      {"$$Ca#X#t and #X##X##Y", {{"#X#", ""}, {"$$Cat", ""}, {"##Y", "!"}}},
      // The escapes of markup: a replacement that shrinks, and one that a
      // later pass meets.
      {"\\\\<b\\>\\\"x\\\\\\>\\", {{"\\<", "<"}, {"\\>", ">"}, {"\\\"", "\""}}},
      // Replacements longer than their token are not searched again.
      {"xyxyx", {{"x", "xx"}, {"yxx", "-"}}},
      {"no token here", {{"$$Categories", ""}, {"", "never"}}},
      {"", {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    const std::string wanted = Whole(text, c.passes);
    // Every single cut, and every pair of cuts.
    for (size_t first = 0; first <= text.size(); ++first) {
      EXPECT_EQ(InPieces(text, {first}, c.passes), wanted) << text << " cut at " << first;
      for (size_t second = first; second <= text.size(); ++second) {
        ASSERT_EQ(InPieces(text, {first, second}, c.passes), wanted) << text << " cut at " << first << ", " << second;
      }
    }
    // A byte at a time.
    std::vector<size_t> every;
    for (size_t at = 1; at < text.size(); ++at) every.push_back(at);
    EXPECT_EQ(InPieces(text, every, c.passes), wanted) << text;
  }
}

TEST(ReplaceChain, WhatNoLaterPieceCanChangeIsHandedOnAtOnce) {
  CReplaceChain chain(Passes{{"$$Categories", ""}});
  // All but the bytes that may begin the token: one shorter than it.
  EXPECT_EQ(chain.Push("<p>Kategorie 1<p>$$Categ"), "<p>Kategorie ");
  EXPECT_EQ(chain.Push("ories<p>Kategorie 2 and more"), "1<p><p>Kategorie");
  EXPECT_EQ(chain.Finish(), " 2 and more");
}

}  // namespace
}  // namespace vexo
