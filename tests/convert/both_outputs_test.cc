// Generated markup through both output workers. Flowing markup keeps every
// word in reading order, as LibreOffice reads the RTF and pdftotext the PDF;
// tag soup ends normally in both, with a message where the markup fails.
#include "both_outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "markup_soup.h"
#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

// Builds the list that a read-back has to equal word for word: Expected(3) is w0x, w1x, w2x, and
// Expected(0) is empty. As whole lists are compared, a lost, doubled or swapped word fails alike.
std::vector<std::string> Expected(size_t words) {
  std::vector<std::string> expected;
  for (size_t i = 0; i < words; ++i) expected.push_back("w" + std::to_string(i) + "x");
  return expected;
}

// The seeds that the suite runs; VEXO_CONSERVATION_SEEDS asks for more.
size_t SeedCount() {
  // The value replaces the default of 40 and is not added to it, so a smaller number runs fewer
  // seeds. Text that does not begin with a number parses as 0, and the loops over seeds then make
  // no pass.
  const char* more = std::getenv("VEXO_CONSERVATION_SEEDS");
  return more != nullptr ? static_cast<size_t>(std::strtoul(more, nullptr, 10)) : 40;
}

TEST(BothOutputs, GeneratedMarkupKeepsEveryWordInReadingOrderInRtf) {
  const size_t seeds = SeedCount();
  // Seeds go in batches of 40, as one LibreOffice run reads back a whole batch. With 100 seeds the
  // batches are 0-39, 40-79 and 80-99; std::min cuts the last one short.
  for (size_t first = 0; first < seeds; first += 40) {
    std::vector<std::string> rtfs;
    std::vector<size_t> counts;
    for (size_t seed = first; seed < std::min(seeds, first + 40); ++seed) {
      // FlowingMarkup sets this through its reference parameter, so the count may be stored only
      // after the call above it has returned.
      size_t words = 0;
      rtfs.push_back(test::RtfOfMarkup(test::FlowingMarkup(seed, words)));
      counts.push_back(words);
    }
    test::TempFolder folder;
    const std::vector<std::string> texts = test::RtfReadBackAll(folder, rtfs);
    // Results are matched to seeds by position: in the batch that starts at 40, text 3 belongs to
    // seed 43.
    for (size_t i = 0; i < texts.size(); ++i) {
      // Only a place for the count that FlowingMarkup hands back. The streamed message is
      // evaluated on a failure alone, so the markup is made again from its seed then instead of
      // being kept for every text.
      size_t words = 0;
      EXPECT_EQ(test::MarkedWords(texts[i]), Expected(counts[i]))
          << "seed " << first + i << ": " << test::FlowingMarkup(first + i, words);
    }
  }
}

TEST(BothOutputs, GeneratedMarkupKeepsEveryWordInReadingOrderInPdf) {
  test::TempFolder folder;
  for (size_t seed = 0; seed < SeedCount(); ++seed) {
    size_t words = 0;
    const std::string markup = test::FlowingMarkup(seed, words);
    // Each seed uses the default name out.pdf in the one folder, so its text has to be read before
    // the next pass.
    const std::string path = test::PdfOfMarkup(folder, markup);
    ASSERT_FALSE(path.empty()) << markup;
    // The final "-" sends the text to standard output, where the tool's result picks it up.
    const test::ToolResult text = test::RunTool("pdftotext", {"-layout", path, "-"});
    EXPECT_EQ(test::MarkedWords(text.output), Expected(words)) << "seed " << seed << ": " << markup;
  }
}

TEST(BothOutputs, TagSoupEndsNormallyInBothWorkers) {
  for (uint64_t seed = 0; seed < 300; ++seed) {
    const std::string markup = test::TagSoup(seed, 60);
    {
      // The RTF pair lives in a block of its own, so it is destroyed before the PDF pair of the
      // same names is made.
      CTagConvertWorker reader(nullptr);
      CRtfConvertWorker writer(nullptr);
      ASSERT_TRUE(reader.Connect(&writer));
      // Either result is accepted, since soup may well be invalid; a failed conversion only has to
      // leave a message in one of the two workers.
      const bool converted = reader.Convert(markup, "", 6);
      // rfind from position 0 can match only at the very start, so this is a prefix test. It also
      // applies when the conversion failed.
      EXPECT_EQ(writer.GetOutputText(2).rfind("{\\rtf1", 0), 0u) << markup;
      if (!converted) {
        EXPECT_FALSE(reader.messages.empty() && writer.messages.empty()) << "RTF, seed " << seed;
      }
      reader.Disconnect();
    }
    CTagConvertWorker reader(nullptr);
    CPdfConvertWorker writer(nullptr);
    ASSERT_TRUE(reader.Connect(&writer));
    const bool converted = reader.Convert(markup, "", 6);
    reader.Disconnect();
    int64_t length = 0;
    // The null buffer asks for the length alone. Starting from 0, a call that sets nothing counts
    // as no output.
    writer.GetOutputBuffer(6, nullptr, length);
    if (converted) {
      EXPECT_GT(length, 0) << "PDF, seed " << seed;
    } else {
      EXPECT_FALSE(reader.messages.empty() && writer.messages.empty()) << "PDF, seed " << seed;
    }
  }
}

// Where the two outputs once differed: a cell address beyond the table, a
// font larger than RTF can write, a page that cannot be laid out.
TEST(BothOutputs, AgreeOnAddressesSizesAndPagesBeyondTheirBounds) {
  const std::string beyond = R"(<table create="2,2">w1x<table rowcol="5,5">w2x</table>w3x)";
  const std::string rtf = test::RtfOfMarkup(beyond);
  // The first \row ends row one, so this offset is where the second row's content begins. With w2x
  // after it and before the last \row, address 5,5 of a 2 by 2 table has landed in the last row.
  const size_t second_row = rtf.find("\\row");
  ASSERT_NE(second_row, std::string::npos);
  EXPECT_GT(rtf.find("w2x"), second_row);
  EXPECT_LT(rtf.find("w2x"), rtf.rfind("\\row"));
  test::TempFolder folder;
  const test::ToolResult layout = test::RunTool("pdftotext", {"-layout", test::PdfOfMarkup(folder, beyond), "-"});
  const std::vector<std::string> lines = test::SplitLines(layout.output);
  const auto line = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& each) { return each.find("w2x") != std::string::npos; });
  ASSERT_NE(line, lines.end());
  EXPECT_GT(line->find("w2x"), 3u) << "w2x stands in the second column: " << layout.output;

  struct Told {
    const char* markup;
    const char* message;
  };
  // Sizes are in millimetres and a twip is 1/1440 inch: -20 / 25.4 * 1440 is -1133.9, 50 gives
  // 2834.6 and 6000 gives 340157.5, each cut to a whole number in the message.
  const Told cases[] = {
      {R"(<font size="2000">w1x)", "font sizes above 1638 points are set at 1638 points in RTF"},
      {R"(<document width="-20" height="50">w1x)",
       "a paper size of -1133 x 2834 twips cannot be set; the page keeps its size"},
      {R"(<document width="6000" height="50">w1x)",
       "a paper size of 340157 x 2834 twips cannot be set; the page keeps its size"},
  };
  for (const Told& c : cases) {
    CTagConvertWorker reader(nullptr);
    CRtfConvertWorker writer(nullptr);
    ASSERT_TRUE(reader.Connect(&writer));
    // A value out of bounds is reported but does not fail the conversion.
    EXPECT_TRUE(reader.Convert(c.markup, "", 6));
    EXPECT_NE(std::find(writer.messages.begin(), writer.messages.end(), c.message), writer.messages.end()) << c.markup;
    reader.Disconnect();
  }
  // Starts at 1 because the font limit in case 0 concerns RTF alone; the paper sizes must bring
  // the same message from the PDF worker.
  for (size_t i = 1; i < std::size(cases); ++i) {
    CTagConvertWorker reader(nullptr);
    CPdfConvertWorker writer(nullptr);
    ASSERT_TRUE(reader.Connect(&writer));
    EXPECT_TRUE(reader.Convert(cases[i].markup, "", 6));
    reader.Disconnect();
    int64_t length = 0;
    writer.GetOutputBuffer(6, nullptr, length);
    EXPECT_GT(length, 0) << cases[i].markup;
    EXPECT_NE(std::find(writer.messages.begin(), writer.messages.end(), cases[i].message), writer.messages.end())
        << cases[i].markup;
  }
}

// A cell added comes in front of the addressed one and takes the text that
// follows; the cell it pushed on keeps its text and its colour.
TEST(BothOutputs, AgreeThatAnAddedCellComesInFrontOfTheAddressedOne) {
  const std::string markup =
      R"m(<table create="1,2"><table rowcol="1,1" cellcolor="RGB(255,0,0)">w1x<table rowcol="1,2">w2x)m"
      R"m(<table rowcol="1,1" addcell cellcolor="RGB(0,0,255)">w3x</table>w4x)m";
  const std::string rtf = test::RtfOfMarkup(markup);
  const size_t row = rtf.find("\\trowd");
  ASSERT_NE(row, std::string::npos) << rtf;
  // Cell by cell: the new blue one, the red one with w1x, the one with w2x.
  const std::string cells = rtf.substr(row, rtf.find("\\row", row) - row);
  // An RTF colour's number is the count of semicolons before it in the colour table, as each entry
  // ends with one. The closing \cellx keeps number 1 from matching 12.
  const auto pattern = [&rtf](const std::string& colour) {
    const size_t table = rtf.find("{\\colortbl");
    const size_t at = rtf.find(colour, table);
    const std::string before = rtf.substr(table, at - table);
    return "\\clcbpat" + std::to_string(std::count(before.begin(), before.end(), ';')) + "\\cellx";
  };
  const size_t blue = cells.find(pattern("\\red0\\green0\\blue255"));
  ASSERT_NE(blue, std::string::npos) << rtf;
  EXPECT_LT(blue, cells.find(pattern("\\red255\\green0\\blue0"))) << rtf;
  std::vector<std::string> texts;
  // Takes the text from each \pard to the next \cell, then goes on from there. A cell without a
  // marked word adds an empty string, so the positions still tell the cells apart.
  for (size_t at = cells.find("\\pard"), end = 0; at != std::string::npos; at = cells.find("\\pard", end)) {
    end = cells.find("\\cell", at);
    texts.push_back(test::MarkedWords(cells.substr(at, end - at)).empty()
                        ? ""
                        : test::MarkedWords(cells.substr(at, end - at)).front());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"w3x", "w1x", "w2x"})) << cells;
  test::TempFolder folder;
  const test::ToolResult layout = test::RunTool("pdftotext", {"-layout", test::PdfOfMarkup(folder, markup), "-"});
  const std::vector<std::string> lines = test::SplitLines(layout.output);
  const auto line = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& each) { return each.find("w1x") != std::string::npos; });
  ASSERT_NE(line, lines.end()) << layout.output;
  // The line must hold exactly these three words, so w4x, written after the table's end, may not
  // stand beside them.
  EXPECT_EQ(test::MarkedWords(*line), (std::vector<std::string>{"w3x", "w1x", "w2x"})) << layout.output;
}

// A row whose cells are deleted one by one stays without cells, so that the
// rows after it keep their numbers; deleting the row itself removes it.
TEST(BothOutputs, AgreeThatARowEmptiedCellByCellKeepsItsPlace) {
  struct Case {
    const char* then;    // markup after the first row's cell is deleted
    const char* beside;  // the word that w4x must share its cell with
  };
  // After cell 1,1 is deleted, row 2 still holds w2x. Deleting row 1 itself makes the old row 3
  // row 2, so 2,1 reaches w3x. Deleting 1,1 a second time removes no row, so 3,1 still reaches
  // w3x.
  const Case cases[] = {
      {R"(<table rowcol="2,1">w4x</table>)", "w2x"},
      {R"(<table rowcol="1,0" delete><table rowcol="2,1">w4x</table>)", "w3x"},
      {R"(<table rowcol="1,1" delete><table rowcol="3,1">w4x</table>)", "w3x"},
  };
  for (const Case& c : cases) {
    const std::string markup = std::string(R"(<table create="3,1">w1x<table rowcol="2,1">w2x<table rowcol="3,1">w3x)"
                                           R"(<table rowcol="1,1" delete>)") +
                               c.then;
    const std::string rtf = test::RtfOfMarkup(markup);
    const size_t at = rtf.find("w4x");
    ASSERT_NE(at, std::string::npos) << markup << "\n" << rtf;
    // The slice runs between the nearest \cell marks around w4x; the search also stops at a \cellx
    // of the row's definition, which comes before the text.
    const size_t cell_start = rtf.rfind("\\cell", at);
    const size_t cell_end = rtf.find("\\cell", at);
    const std::string cell = rtf.substr(cell_start, cell_end - cell_start);
    EXPECT_NE(cell.find(c.beside), std::string::npos) << markup << "\n" << rtf;
    test::TempFolder folder;
    const std::string text = test::PdfFileText(test::PdfOfMarkup(folder, markup));
    const std::vector<std::string> lines = test::SplitLines(text);
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& each) { return each.find("w4x") != std::string::npos; });
    ASSERT_NE(line, lines.end()) << markup << "\n" << text;
    // The table has one column, so words on the same line of the PDF's text stand in the same row
    // and hence the same cell.
    EXPECT_NE(line->find(c.beside), std::string::npos) << markup << "\n" << text;
  }
}

}  // namespace
}  // namespace vexo
