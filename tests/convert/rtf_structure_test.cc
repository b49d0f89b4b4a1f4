// RTF whose structure once lost words or the whole document in a reader:
// LibreOffice judges what it reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "both_outputs.h"
#include "support/outside_tool.h"
#include "support/pdf_words.h"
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

// In a frame's text, the paragraphs of a cell that come before a table or
// box nested in that cell stay paragraphs of that cell, above the nested
// table, as LibreOffice lays them out.
TEST(RtfStructure, ParagraphsBeforeANestedTableInAFrameStayInTheirCell) {
  struct Case {
    const char* markup;
    const char* before;  // a word of the outer cell
    const char* nested;  // the first word of the table nested in it
  };
  const std::vector<Case> cases = {
      {R"(<textframe left="10" top="10" width="80" height="40"><table create="1,2">w1x<box>w2x</box>w3x<table rowcol="1,2">w4x</table></textframe>w5x)",
       "w1x", "w2x"},
      {R"(<posframe left="10" top="10" width="80" height="40"><table create="1,1">w1x<p>w2x<table create="1,2">w3x<table rowcol="1,2">w4x</table>w5x</table></posframe>)",
       "w2x", "w3x"},
      {R"(<textframe left="10" top="10" width="80" height="50"><table create="1,1">w1x<table create="1,1">w2x<box>w3x</box>w4x</table>w5x</table></textframe>)",
       "w2x", "w3x"},
  };
  test::TempFolder folder;
  std::vector<std::string> rtfs;
  for (const Case& c : cases) rtfs.push_back(test::RtfOfMarkup(c.markup));
  test::RtfReadBackAll(folder, rtfs, "pdf", "pdf");
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<test::PdfWord> words = test::PdfWords(folder / ("text/doc" + std::to_string(i) + ".pdf"));
    const auto find = [&](const char* text) {
      return std::find_if(words.begin(), words.end(), [&](const test::PdfWord& word) { return word.text == text; });
    };
    const auto before = find(cases[i].before);
    const auto nested = find(cases[i].nested);
    ASSERT_TRUE(before != words.end() && nested != words.end()) << cases[i].markup << "\n" << rtfs[i];
    EXPECT_LT((before->y_min + before->y_max) / 2, nested->y_min) << cases[i].markup;
  }
}

std::string PageSize(const std::string& path) {
  const test::ToolResult info = test::RunTool("pdfinfo", {path});
  const size_t at = info.output.find("Page size:");
  if (at == std::string::npos) return info.output;
  const size_t end = info.output.find(" pts", at);
  std::string size = info.output.substr(at + 10, end - at - 10);
  size.erase(0, size.find_first_not_of(' '));
  return size;
}

std::string PagesText(const std::string& path, int first, int last) {
  return test::RunTool("pdftotext", {"-f", std::to_string(first), "-l", std::to_string(last), path, "-"}).output;
}

// LibreOffice lays the RTF out on pages: the sides of a page as the markup
// gives them, turned by landscape as in PDF, and a keep-together region that
// would run onto the next page starts on it.
TEST(RtfStructure, PagesKeepTheirSidesAndRegionsStayTogether) {
  std::string paragraphs;
  for (int i = 0; i < 45; ++i) paragraphs += "p" + std::to_string(i) + "<p>";
  std::string region = "<nopagebreak>";
  for (int i = 0; i < 10; ++i) region += "w" + std::to_string(i) + "x<p>";
  region += "</nopagebreak>after";
  const std::vector<std::string> markups = {
      R"(<document width="100" height="50">w1x)",
      R"(<document orientation="landscape" width="100" height="50">w1x)",
      R"(<document orientation="landscape">w1x)",
      paragraphs + region,
      // A region that fits where it starts, and one that fills more than a page.
      "w0x<nopagebreak>w1x<p>w2x</nopagebreak><p>w3x",
  };
  std::vector<std::string> rtfs;
  for (const std::string& markup : markups) rtfs.push_back(test::RtfOfMarkup(markup));
  EXPECT_NE(rtfs[0].find("\\pgwsxn5669\\pghsxn2834"), std::string::npos);
  test::TempFolder folder;
  test::RtfReadBackAll(folder, rtfs, "pdf", "pdf");
  const auto pdf = [&](size_t i) { return folder / ("text/doc" + std::to_string(i) + ".pdf"); };
  EXPECT_EQ(PageSize(pdf(0)), "283.436 x 141.704");
  EXPECT_EQ(PageSize(pdf(1)), "141.704 x 283.436");
  EXPECT_EQ(PageSize(pdf(2)), "841.89 x 595.304");
  const std::vector<std::string> first = test::MarkedWords(PagesText(pdf(3), 1, 1));
  const std::vector<std::string> second = test::MarkedWords(PagesText(pdf(3), 2, 2));
  EXPECT_TRUE(first.empty()) << PagesText(pdf(3), 1, 1);
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(second.front(), "w0x");
  EXPECT_NE(PagesText(pdf(3), 1, 1).find("p44"), std::string::npos);
  EXPECT_EQ(rtfs[4].find("\\pagebb"), std::string::npos);
  EXPECT_EQ(test::MarkedWords(PagesText(pdf(4), 1, 1)), (std::vector<std::string>{"w0x", "w1x", "w2x", "w3x"}));
}

// Names, information and field codes in Windows-1252 or UTF-8 markup read
// back as the characters that they are.
TEST(RtfStructure, NamesAndCodesKeepTheCharactersOfTheirCodePage) {
  const std::string markup =
      "<information title=\"Gr\xFC\xDF"
      "e\" subject=\"\xC3\x9C"
      "ber\"><bookmark name=\"K\xFC"
      "che\">"
      "<anchor name=\"Ort\xE4\"><bookmark name=\"Zum Ort\xE4\" anchor=\"Ort\xE4\">"
      "<mergefield name=\"Stra\xDF"
      "e\"><field name=\"Gr\xF6\xDF"
      "e\">"
      "<style name=\"Gr\xC3\xBCn\" type=\"Paragraph\"><bold></style>"
      "<style name=\"Bl\xE4u\" type=\"Paragraph\"><italic></style>"
      "<style select=\"Gr\xC3\xBCn\">w1x<p><style select=\"Bl\xE4u\">w2x<p><font name=\"Sch\xF6n\">w3x";
  test::TempFolder folder;
  const std::string flat = test::RtfReadBackAll(folder, {test::RtfOfMarkup(markup)}, "fodt", "fodt").front();
  for (const char* text : {"Gr\xC3\xBC\xC3\x9F"
                           "e",
                           "\xC3\x9C"
                           "ber",
                           "K\xC3\xBC"
                           "che",
                           "Zum_Ort\xC3\xA4",
                           "Stra\xC3\x9F"
                           "e",
                           "Gr\xC3\xB6\xC3\x9F"
                           "e",
                           "\"Gr\xC3\xBCn\"", "\"Bl\xC3\xA4u\"", "\"Sch\xC3\xB6n\""}) {
    EXPECT_NE(flat.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(flat.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(flat.find("\xC3\x83"), std::string::npos);
}

}  // namespace
}  // namespace vexo
