// Deleting cells, rows and tables while the cursor, a header, a frame or a
// table inside them can still reach them: the content of the deleted cells
// goes, everything else stays, in both outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "both_outputs.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

struct Case {
  const char* markup;
  std::vector<std::string> kept;
  std::vector<std::string> gone;
};

bool Holds(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

const Case kCases[] = {
    // The cursor stands in a frame inside the cell.
    {R"(<table create="1,1"><textframe left="5" top="5" width="50" height="20"><table delete>w1x)", {"w1x"}, {}},
    // The cursor stands in a box inside the cell.
    {R"(<table create="1,1"><box><table delete>w1x</box>w2x)", {"w1x", "w2x"}, {}},
    // The header returns to a cell that is gone.
    {R"(<table create="1,1"><header><table delete><image name="chkboxNo.jpg"></header>w1x)", {"w1x"}, {}},
    // A table inside a deleted row.
    {R"(<table create="2,2">w1x<table create="1,1">w2x</table><table rowcol="2,1">w3x<table rowcol="1,0" delete>w4x</table>w5x)",
     {"w3x", "w4x", "w5x"},
     {"w1x", "w2x"}},
    // The cell at the cursor goes; its neighbours stay.
    {R"(<table create="2,2">w11x<table rowcol="1,2">w12x<table rowcol="2,1">w21x<table rowcol="2,2">w22x<table rowcol="1,2" delete></table>w9x)",
     {"w11x", "w21x", "w22x", "w9x"},
     {"w12x"}},
    // The only cell, then the whole table, then a column.
    {R"(<table create="1,1">w1x<table delete></table>w2x)", {"w2x"}, {"w1x"}},
    {R"(w0x<table create="2,2">w1x<table rowcol="0,0" delete></table>w2x)", {"w0x", "w2x"}, {"w1x"}},
    {R"(<table create="2,2">w1x<table rowcol="2,2">w2x<table rowcol="0,2" delete></table>w3x)",
     {"w1x", "w3x"},
     {"w2x"}},
    // The cursor inside a table inside the deleted row moves to the next row.
    {R"(<table create="2,1">w1x<table create="1,1">w2x</table><table rowcol="1,0" delete>w3x</table>w4x)",
     {"w4x"},
     {"w1x", "w2x"}},
    // A delete after the last open table has ended reaches that table's cell
    // and no body text, also after a frame with a table in one of its cells.
    {R"(w0x<table create="1,1">w1x<textframe left="36" top="101" width="71" height="47"><table create="1,1"></table></textframe></table>w6x <table delete>w7x)",
     {"w0x", "w6x", "w7x"},
     {}},
    {R"(w0x<table create="1,2">w1x<posframe left="36" top="101" width="71" height="47"><table create="1,2">w2x<table rowcol="1,2">w3x</table>w4x</posframe>w5x<table rowcol="1,2">w8x</table>w6x <table delete>w7x)",
     {"w0x", "w1x", "w2x", "w3x", "w4x", "w5x", "w6x", "w7x"},
     {}},
    // A table made after the only cell of the open table is gone stands
    // where that table stands.
    {R"(w0x<table create="1,1">w2x<table delete><table create="2,1">w19x <table rowcol="2,1">w20x</table>w22x)",
     {"w0x", "w19x", "w20x", "w22x"},
     {"w2x"}},
};

TEST(CellDelete, DeletedCellsTakeTheirTextAndNothingElseInRtf) {
  for (const Case& c : kCases) {
    const std::vector<std::string> words = test::MarkedWords(test::RtfOfMarkup(c.markup));
    for (const std::string& word : c.kept) EXPECT_TRUE(Holds(words, word)) << word << " in " << c.markup;
    for (const std::string& word : c.gone) EXPECT_FALSE(Holds(words, word)) << word << " in " << c.markup;
  }
}

TEST(CellDelete, DeletedCellsTakeTheirTextAndNothingElseInPdf) {
  test::TempFolder folder;
  for (const Case& c : kCases) {
    const std::string path = test::PdfOfMarkup(folder, c.markup);
    ASSERT_FALSE(path.empty()) << c.markup;
    const std::vector<std::string> words = test::MarkedWords(test::PdfFileText(path));
    for (const std::string& word : c.kept) EXPECT_TRUE(Holds(words, word)) << word << " in " << c.markup;
    for (const std::string& word : c.gone) EXPECT_FALSE(Holds(words, word)) << word << " in " << c.markup;
  }
}

// A soup of deletes, breaks and areas that once freed a cell twice.
TEST(CellDelete, TagSoupWithDeletesConvertsInBothWorkers) {
  test::TempFolder folder;
  const std::string markup = test::ReadFile(std::string(VEXO_SOURCE_DIR) + "/tests/convert/soup/double_free.txt");
  ASSERT_FALSE(markup.empty());
  EXPECT_FALSE(test::RtfOfMarkup(markup).empty());
  EXPECT_FALSE(test::PdfOfMarkup(folder, markup).empty());
}

}  // namespace
}  // namespace vexo
