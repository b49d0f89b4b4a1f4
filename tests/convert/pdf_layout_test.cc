// Text, fields and links where the PDF layout puts them: in cells, boxes,
// frames, headers and footers, after breaks and after page settings. Every
// case goes through the converter program, and pdftotext and qpdf judge the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/outside_tool.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

struct Conversion {
  int exit_code = -1;
  std::vector<std::string> messages;  // the program's lines, each naming a loss
  std::string path;
};

Conversion Convert(const test::TempFolder& folder, const std::string& markup, const std::string& ending = "pdf") {
  const std::string in = folder.Write("in.txt", markup);
  Conversion result;
  result.path = folder / ("out." + ending);
  const test::ToolResult run = test::RunTool(CONVERT_MARKUP, {in, result.path});
  result.exit_code = run.exit_code;
  result.messages = test::SplitLines(run.output);
  if (ending == "pdf" && run.exit_code == 0) {
    const test::ToolResult check = test::RunTool("qpdf", {"--check", result.path});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  }
  return result;
}

// pdftotext's text of each page, with runs of blanks and line ends as one blank.
std::vector<std::string> PageTexts(const std::string& path) {
  const test::ToolResult result = test::RunTool("pdftotext", {"-layout", path, "-"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  std::vector<std::string> pages(1);
  bool blank = true;
  for (const char c : result.output) {
    if (c == '\f') {
      while (!pages.back().empty() && pages.back().back() == ' ') pages.back().pop_back();
      pages.emplace_back();
      blank = true;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!blank) pages.back() += ' ';
      blank = true;
    } else {
      pages.back() += c;
      blank = false;
    }
  }
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

[[maybe_unused]] std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(MarkupLayout, TextOfALayerOpenedInACellOrAFrameStaysThereAndTheLayerIsNamedAsNotMade) {
  const std::vector<std::string> cases = {
      "<table create=\"1,2\"><layer name=\"L\">inlayer</layer> rest<table rowcol=\"1,2\">next</table>after",
      "<table create=\"1,2\">x<table rowcol=\"1,2\"><table create=\"1,1\"><layer name=\"L\">inlayer</layer> rest"
      "</table> next</table>after",
      "<textframe name=\"f\" left=\"10\" top=\"10\" width=\"60\" height=\"30\"><layer name=\"L\">inlayer</layer>"
      " rest next</textframe>after",
      "<layer name=\"M\"><table create=\"1,1\"><layer name=\"L\">inlayer</layer> rest next</table></layer>after",
  };
  test::TempFolder folder;
  for (const std::string& markup : cases) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    const std::string text = PageTexts(pdf.path).at(0);
    for (const char* word : {"inlayer", "rest", "next", "after"}) {
      EXPECT_NE(text.find(word), std::string::npos) << markup << ": " << text;
    }
    EXPECT_EQ(pdf.messages, std::vector<std::string>{"convert-markup: a layer opened inside a table cell or a text "
                                                     "frame is not made; its content stays in the cell or frame"})
        << markup;
  }
}

// Each case holds fields that read "<pagenbr>/<pagenbrs>" of the page that
// shows them, marked by a word in front; three pages of text follow.
TEST(MarkupLayout, PageFieldsInCellsBoxesFramesAndHeaderAndFooterTablesPrintTheirPagesNumbers) {
  const std::string field = "<pagenbr>/<pagenbrs>";
  const std::string pages = "one<pagebreak>two<pagebreak>three";
  struct Case {
    std::string markup;
    std::vector<std::string> marks;  // on every page
    bool first_page_only = false;
  };
  const std::vector<Case> cases = {
      {"<table create=\"1,2\">P" + field + "<table rowcol=\"1,2\">Q" + field + "</table>" + pages, {"P", "Q"}, true},
      {"<table create=\"1,2\">x<table rowcol=\"1,2\"><table create=\"1,1\">N" + field + "</table></table>" + pages,
       {"N"},
       true},
      {"<box>B" + field + "</box>" + pages, {"B"}, true},
      {"<textframe name=\"f\" left=\"10\" top=\"10\" width=\"60\" height=\"30\">F" + field + "</textframe>" + pages,
       {"F"},
       true},
      {"<header><table create=\"1,2\">H" + field + "<table rowcol=\"1,2\"><table create=\"1,1\">I" + field +
           "</table></table></header><footer><table create=\"1,1\">Seite <pagenbr> von <pagenbrs></table></footer>" +
           pages,
       {"H", "I"}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const Conversion pdf = Convert(folder, c.markup);
    ASSERT_EQ(pdf.exit_code, 0) << c.markup;
    const std::vector<std::string> texts = PageTexts(pdf.path);
    ASSERT_EQ(texts.size(), 3u) << c.markup;
    for (size_t page = 0; page < texts.size(); ++page) {
      if (c.first_page_only && page > 0) break;
      const std::string number = std::to_string(page + 1);
      for (const std::string& mark : c.marks) {
        EXPECT_NE(texts[page].find(mark + number + "/3"), std::string::npos) << c.markup << ": " << texts[page];
      }
      if (c.markup.find("Seite") != std::string::npos) {
        EXPECT_NE(texts[page].find("Seite " + number + " von 3"), std::string::npos) << texts[page];
      }
    }
  }
}

}  // namespace
}  // namespace vexo
