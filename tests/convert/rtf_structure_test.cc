// RTF whose structure once lost words or the whole document in a reader:
// LibreOffice judges what it reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "both_outputs.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// Frames that hold tables, standing in cells of one or two levels; the frame's
// text is only in the flat document, so every word is looked for there.
TEST(RtfStructure, FramesHoldingTablesInCellsKeepEveryWord) {
  struct Case {
    const char* markup;
    std::vector<std::string> words;  // in the order of the flat document
  };
  const std::vector<Case> cases = {
      {R"(<table create="1,3"><textframe left="10" top="10" width="50" height="20"><table create="2,1">w1x</table></textframe><table rowcol="1,3">w2x</table>w3x)",
       {"w1x", "w2x", "w3x"}},
      {R"(<box><box><textframe left="27" top="62" width="119" height="21"><box>w1x</box></textframe></box></box>w2x)",
       {"w1x", "w2x"}},
      {R"(<box><box><textframe left="27" top="62" width="119" height="21"><box>w1x</box></textframe>w3x</box></box>w2x)",
       {"w1x", "w3x", "w2x"}},
      {R"(<table create="2,2">w1x<table rowcol="1,2"><textframe left="5" top="5" width="80" height="30"><table create="1,2">w2x<table rowcol="1,2">w3x</table></textframe>w4x<table rowcol="2,1">w5x</table>w6x)",
       {"w1x", "w2x", "w3x", "w4x", "w5x", "w6x"}},
  };
  test::TempFolder folder;
  std::vector<std::string> rtfs;
  for (const Case& c : cases) rtfs.push_back(test::RtfOfMarkup(c.markup));
  const std::vector<std::string> flat = test::RtfReadBackAll(folder, rtfs, "fodt", "fodt");
  const std::vector<std::string> text = test::RtfReadBackAll(folder, rtfs);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(test::MarkedWords(flat[i]), cases[i].words) << cases[i].markup;
    // The words outside frames, in the plain text, in their order.
    std::vector<std::string> outside;
    for (const std::string& word : test::MarkedWords(text[i])) outside.push_back(word);
    EXPECT_FALSE(outside.empty()) << cases[i].markup;
    EXPECT_EQ(outside.back(), cases[i].words.back()) << cases[i].markup;
  }
}

}  // namespace
}  // namespace vexo
