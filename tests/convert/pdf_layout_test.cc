// Text, fields and links where the PDF layout puts them: in cells, boxes,
// frames, headers and footers, after breaks and after page settings. Every
// case goes through the converter program, and pdftotext and qpdf judge the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert/both_outputs.h"
#include "convert/pdf/pdf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"
#include "pdf_fixture.h"
#include "support/outside_tool.h"
#include "support/pdf_fills.h"
#include "support/pdf_words.h"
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

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

struct Box {
  double left, bottom, right, top;  // points from the page's bottom-left corner
};

// The rectangles of the link annotations that each page lists, as qpdf
// writes the file out: a page's object follows its "%% Page N" comment.
std::vector<std::vector<Box>> LinksOfPages(const std::string& path) {
  const test::ToolResult qdf = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", path, "-"});
  EXPECT_EQ(qdf.exit_code, 0) << qdf.output;
  const std::string& out = qdf.output;
  std::map<std::string, std::string> objects;
  const std::regex object_pattern("\\n(\\d+) 0 obj\\n");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), object_pattern); it != std::sregex_iterator(); ++it) {
    const size_t start = static_cast<size_t>(it->position(0) + it->length(0));
    objects[(*it)[1]] = out.substr(start, out.find("endobj", start) - start);
  }
  std::vector<std::vector<Box>> pages;
  for (size_t at = out.find("%% Page "); at != std::string::npos; at = out.find("%% Page ", at + 1)) {
    if (!std::isdigit(static_cast<unsigned char>(out[at + 8]))) continue;
    std::smatch number;
    const std::string rest = out.substr(at, 200);
    pages.emplace_back();
    if (!std::regex_search(rest, number, std::regex("\\n(\\d+) 0 obj"))) continue;
    const std::string& page = objects[number[1]];
    const size_t annots = page.find("/Annots [");
    if (annots == std::string::npos) continue;
    const std::string list = page.substr(annots, page.find(']', annots) - annots);
    const std::regex reference("(\\d+) 0 R");
    for (auto ref = std::sregex_iterator(list.begin(), list.end(), reference); ref != std::sregex_iterator(); ++ref) {
      const std::string& annotation = objects[(*ref)[1]];
      std::smatch rect;
      if (std::regex_search(annotation, rect,
                            std::regex("/Rect \\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"))) {
        pages.back().push_back({std::stod(rect[1]), std::stod(rect[2]), std::stod(rect[3]), std::stod(rect[4])});
      }
    }
  }
  return pages;
}

// Whether a link of the word's page covers the middle of the word; an A4
// page is 842 points high.
bool IsLinked(const test::PdfWord& word, const std::vector<std::vector<Box>>& links) {
  if (word.page < 0 || static_cast<size_t>(word.page) >= links.size()) return false;
  const double x = (word.x_min + word.x_max) / 2;
  const double y = 842 - (word.y_min + word.y_max) / 2;
  for (const Box& box : links[static_cast<size_t>(word.page)]) {
    if (x >= box.left && x <= box.right && y >= box.bottom && y <= box.top) return true;
  }
  return false;
}

// Several texts converted one after the other into one document, as a
// work paper's fields are; returns the file's path. A single text is the
// document's whole markup, as the callers that write a file declare it.
std::string ConvertTexts(const test::TempFolder& folder, const std::vector<std::string>& texts) {
  CTagConvertWorker reader(nullptr);
  CPdfConvertWorker writer(nullptr);
  EXPECT_TRUE(reader.Connect(&writer));
  writer.SetOnlyText(texts.size() == 1);
  for (const std::string& text : texts) EXPECT_TRUE(reader.Convert(text, "", 6));
  reader.Disconnect();
  int64_t length = 0;
  EXPECT_FALSE(writer.GetOutputBuffer(6, nullptr, length));
  std::string bytes(static_cast<size_t>(length), '\0');
  EXPECT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(bytes.data()), length));
  return folder.Write("texts.pdf", bytes);
}

std::vector<std::string> PageSizes(const std::string& path) {
  const test::ToolResult info = test::RunTool("pdfinfo", {"-f", "1", "-l", "9999", path});
  std::vector<std::string> sizes;
  const std::regex pattern("Page +\\d+ size: +([^\\n]+)");
  for (auto it = std::sregex_iterator(info.output.begin(), info.output.end(), pattern); it != std::sregex_iterator();
       ++it) {
    sizes.push_back((*it)[1]);
  }
  return sizes;
}

bool Overlap(const test::PdfWord& a, const test::PdfWord& b) {
  return a.x_min < b.x_max - 0.5 && b.x_min < a.x_max - 0.5 && a.y_min < b.y_max - 0.5 && b.y_min < a.y_max - 0.5;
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
    const std::string text = test::PdfPageTexts(pdf.path).at(0);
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
    const std::vector<std::string> texts = test::PdfPageTexts(pdf.path);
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

// Every word of a link's text lies in a link of the page that shows it,
// whatever break stands before the link or inside it.
TEST(MarkupLayout, ALinkAfterOrAcrossABreakIsListedOnThePageThatShowsItsText) {
  const std::string uri = "<reference name=\"http://example.org/\">";
  const std::vector<std::string> breaks = {"<pagebreak>", "<p><par pagebreak=\"1\">", "<sectionbreak>",
                                           "<pagebreak><pagebreak>"};
  std::vector<std::string> cases;
  for (const std::string& cut : breaks) {
    cases.push_back("a" + cut + uri + "web</reference> after");
    cases.push_back("<anchor name=\"T\">a" + cut + "<reference anchor=\"T\">web</reference> after");
    cases.push_back("a " + uri + "web" + cut + "web</reference> after");
    cases.push_back("a" + cut + uri + "web</reference>" + cut + uri + "web</reference>");
  }
  // Column breaks, in a frame of two columns.
  const std::string frame = "<textframe name=\"c\" left=\"10\" top=\"10\" width=\"180\" height=\"50\" columns=\"2\">";
  for (const std::string& inside :
       {"a<columnbreak>" + uri + "web</reference> after", "a " + uri + "web<columnbreak>web</reference> after"}) {
    cases.push_back(frame + inside + "</textframe>body");
  }
  test::TempFolder folder;
  for (const std::string& markup : cases) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    const auto links = LinksOfPages(pdf.path);
    int shown = 0;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      if (word.text != "web") continue;
      ++shown;
      EXPECT_TRUE(IsLinked(word, links)) << markup << ": on page " << word.page + 1;
    }
    EXPECT_GE(shown, 1) << markup;
  }
}

// A page, header or footer setting after a page of text: every page of the
// section follows it, as if it had stood before the text. The body's lines
// are "x": each page holds as many, in one place, the last page aside, and
// no word is printed over another.
TEST(MarkupLayout, ASettingAfterAPageOfTextHoldsForEveryPageOfTheSection) {
  const std::string text = Repeat("x<p>", 300);
  const std::vector<std::string> settings = {
      "<header>Kopf<l>zweite<l>dritte Zeile</header>",
      "<footer>Fuss<l>zweite<l>dritte Zeile</footer>",
      "<document orientation=\"landscape\">",
      "<document format=\"A5\">",
      "<document width=\"150\" height=\"200\">",
      "<margins left=\"40\" top=\"40\" right=\"40\" bottom=\"40\">",
      "<header top=\"40\">Kopf</header>",
      "<footer bottom=\"40\">Fuss</footer>",
  };
  test::TempFolder folder;
  for (const std::string& setting : settings) {
    struct Road {
      const char* name;
      std::vector<std::string> texts;
    };
    const std::vector<Road> roads = {
        {"after text", {text + setting}},
        {"after text and a table", {"<table create=\"1,1\">t</table>" + text + setting}},
        {"before a table", {text + setting + "<table create=\"1,1\">t</table>"}},
        {"in a second text", {text, setting}},
        {"in a second text after a table", {"<table create=\"1,1\">t</table>" + text, setting}},
        {"in a second text before a table", {text, setting + "<table create=\"1,1\">t</table>"}},
    };
    for (const Road& road : roads) {
      const std::string path = ConvertTexts(folder, road.texts);
      const std::string shown = setting + " " + road.name;
      const std::vector<std::string> sizes = PageSizes(path);
      ASSERT_GE(sizes.size(), 2u) << shown;
      for (const std::string& size : sizes) EXPECT_EQ(size, sizes.back()) << shown;
      const std::vector<test::PdfWord> words = test::PdfWords(path);
      std::vector<int> lines(sizes.size());
      std::vector<const test::PdfWord*> first(sizes.size());
      for (size_t i = 0; i < words.size(); ++i) {
        const test::PdfWord& word = words[i];
        ASSERT_LT(static_cast<size_t>(word.page), sizes.size());
        if (word.text == "x") {
          ++lines[static_cast<size_t>(word.page)];
          if (first[static_cast<size_t>(word.page)] == nullptr) first[static_cast<size_t>(word.page)] = &word;
        }
        for (size_t j = i + 1; j < words.size() && words[j].page == word.page; ++j) {
          EXPECT_FALSE(Overlap(word, words[j]))
              << shown << ": " << word.text << " and " << words[j].text << " on page " << word.page + 1;
        }
      }
      // The table stands above the first page's lines.
      const size_t from = road.texts.front().starts_with("<table") ? 1 : 0;
      ASSERT_GT(sizes.size(), from + 1) << shown;
      ASSERT_NE(first[from], nullptr) << shown;
      for (size_t page = from + 1; page + 1 < sizes.size(); ++page) {
        EXPECT_EQ(lines[page], lines[from]) << shown << " page " << page + 1;
        ASSERT_NE(first[page], nullptr) << shown;
        EXPECT_NEAR(first[page]->y_min, first[from]->y_min, 0.01) << shown << " page " << page + 1;
        EXPECT_NEAR(first[page]->x_min, first[from]->x_min, 0.01) << shown << " page " << page + 1;
      }
    }
  }
}

// Tables nested by halving their cells' widths until a cell is narrower
// than its margins: every level shows its word, a character a line.
TEST(MarkupLayout, TablesNestedUntilTheirCellsHaveNoRoomShowEveryWord) {
  struct Case {
    std::string paper;
    int depth;
  };
  test::TempFolder folder;
  for (const Case& c : {Case{"", 8}, Case{"<document format=\"A3\">", 9}}) {
    const std::string markup = c.paper + Repeat("<table create=\"1,2\">x<table rowcol=\"1,2\">", c.depth) + "deep" +
                               Repeat("</table>", c.depth) + "after";
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0);
    std::string letters;
    const std::vector<std::string> pages = test::PdfPageTexts(pdf.path);
    ASSERT_EQ(pages.size(), 1u);
    for (const char ch : pages[0]) {
      if (ch != ' ') letters += ch;
    }
    EXPECT_EQ(std::count(letters.begin(), letters.end(), 'x'), c.depth) << letters;
    EXPECT_NE(letters.find("deep"), std::string::npos) << letters;
    EXPECT_NE(letters.find("after"), std::string::npos) << letters;
  }
}

// A font whose lines pass the layout's bound, still in force when the pages
// are flowed, sets nothing: the empty lines, rows and areas that the flow
// makes under it take no room, so the rows of the table before it keep every
// line, on as many pages as without the font.
TEST(MarkupLayout, AFontBeyondTheBoundLeftOpenToTheEndTakesNoLineFromAnEarlierTable) {
  const auto table = [](int rows) {
    std::string text = "<table create=\"" + std::to_string(rows) + ",2\">";
    for (int r = 0; r < rows; ++r) {
      const std::string row = std::to_string(r + 1);
      if (r > 0) text += "<table rowcol=\"" + row + ",1\">";
      text += "a" + row + " one<l>a" + row + " two<l>a" + row + " three<table rowcol=\"" + row + ",2\">b" + row;
    }
    return text;
  };
  const std::string huge = "<font size=\"20000000\">";
  struct Place {
    const char* name;
    std::string (*markup)(const std::string& table, const std::string& font);
    bool after_shown;  // the font that the last cell opened holds for "after" too
  };
  const std::vector<Place> places = {
      {"in the last cell", [](const std::string& t, const std::string& f) { return t + f + "big</table>after"; },
       false},
      {"after the table", [](const std::string& t, const std::string& f) { return t + "</table>after" + f + "big"; },
       true},
      {"before a paragraph",
       [](const std::string& t, const std::string& f) {
         return t + "</table>after" + f + "big<p>more<p><table create=\"1,1\">cell</table>";
       },
       true},
  };
  test::TempFolder folder;
  for (const char* paper : {"", "<document format=\"A3\">", "<header>Kopf</header><footer>Fuss</footer>"}) {
    for (const int rows : {30, 60}) {
      const int plain_pages =
          static_cast<int>(test::PdfPageTexts(Convert(folder, paper + table(rows) + "</table>after").path).size());
      for (const Place& place : places) {
        const std::string shown = std::string(paper) + " " + std::to_string(rows) + " rows, the font " + place.name;
        const Conversion pdf = Convert(folder, paper + place.markup(table(rows), huge));
        ASSERT_EQ(pdf.exit_code, 0) << shown;
        EXPECT_EQ(pdf.messages,
                  std::vector<std::string>{"convert-markup: text in a font larger than the layout can set is left out"})
            << shown;
        const std::vector<std::string> pages = test::PdfPageTexts(pdf.path);
        EXPECT_EQ(static_cast<int>(pages.size()), plain_pages) << shown;
        std::string all;
        for (const std::string& page : pages) all += page + " ";
        for (int r = 1; r <= rows; ++r) {
          const std::string row = std::to_string(r);
          for (const std::string& word :
               {"a" + row + " one", "a" + row + " two", "a" + row + " three", "b" + row + " "}) {
            EXPECT_NE(all.find(word), std::string::npos) << shown << ": " << word;
          }
        }
        if (place.after_shown) {
          EXPECT_NE(all.find("after"), std::string::npos) << shown;
        }
      }
    }
  }
}

// A frame placed partly beside the page: the lines that run past the page's
// side lose their ends there, and the caller is told how many.
TEST(MarkupLayout, LinesOfAFrameThatRunPastThePagesSideAreNamed) {
  test::TempFolder folder;
  std::string words;
  for (int i = 0; i < 40; ++i) words += "w" + std::to_string(i) + " ";
  struct Case {
    int left;
    const char* message;  // "" when nothing is lost
  };
  for (const Case& c :
       {Case{60, ""},
        Case{
            87,
            "convert-markup: text that does not fit its area or its page is left out: 3 lines, the first on page 1"}}) {
    const std::string markup = "<textframe name=\"t\" left=\"" + std::to_string(c.left) +
                               "\" top=\"100\" width=\"114\" height=\"40\">" + words + "</textframe>x";
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0);
    EXPECT_EQ(pdf.messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.left;
    const std::string text = test::PdfPageTexts(pdf.path).at(0);
    EXPECT_NE(text.find("w0 w1"), std::string::npos) << text;
  }
}

// A column break in the last column, or on a page of one column, sends what
// follows it to the next page's first column; a frame break in a frame that
// no other follows keeps the words on its two sides apart.
TEST(MarkupLayout, AColumnBreakInTheLastColumnGoesOnInTheNextPagesFirstColumn) {
  test::TempFolder folder;
  using Pages = std::vector<std::vector<std::string>>;
  const std::pair<std::string, Pages> cases[] = {
      {"<section numcols=\"2\">a<columnbreak>b<columnbreak>c<columnbreak>d", {{"a", "b"}, {"c", "d"}}},
      {"a<columnbreak>b", {{"a"}, {"b"}}},
      {"<section numcols=\"3\">a<columnbreak>b<columnbreak>c<columnbreak>d<columnbreak>e<p>f",
       {{"a", "b", "c"}, {"d", "e", "f"}}},
      {"a<columnbreak>b<columnbreak>c", {{"a"}, {"b"}, {"c"}}},
      {"x<textframe left=\"10\" top=\"10\" width=\"50\" height=\"30\">a<breakframe>b</textframe>", {{"x", "a", "b"}}},
  };
  for (const auto& [markup, pages] : cases) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0);
    EXPECT_TRUE(pdf.messages.empty()) << markup;
    EXPECT_EQ(test::PdfPageWords(pdf.path), pages) << markup;
  }
}

// Columns set below a table, or below text, on the same page begin under it:
// no column's text is drawn over what the page held before.
TEST(MarkupLayout, ColumnsSetAfterATableBeginBelowIt) {
  test::TempFolder folder;
  for (const std::string columns : {"2", "3"}) {
    const Conversion pdf =
        Convert(folder,
                "<table create=\"1,2\"><table rowcol=\"1,0\" borderwidth=\"0.5,0.5,0.5,0.5\">a<table "
                "rowcol=\"1,2\">bbbbbbbb</table><section numcols=\"" +
                    columns + "\">c<columnbreak>dddddddddddddddd");
    ASSERT_EQ(pdf.exit_code, 0);
    std::map<std::string, test::PdfWord> at;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) at.emplace(word.text, word);
    ASSERT_TRUE(at.contains("bbbbbbbb") && at.contains("c") && at.contains("dddddddddddddddd")) << columns;
    EXPECT_EQ(at["dddddddddddddddd"].page, 0) << columns;
    EXPECT_GE(at["c"].y_min, at["bbbbbbbb"].y_max) << columns;
    EXPECT_GE(at["dddddddddddddddd"].y_min, at["bbbbbbbb"].y_max) << columns;
    EXPECT_GT(at["dddddddddddddddd"].x_min, at["c"].x_max) << columns;
  }
}

// A table in a cell that added cells make wider than its cell stays in the
// column of a body set in columns, and the text of the next column runs
// beside it, not over it: with a footer or a header, in two or three
// columns, in a table or a box.
TEST(MarkupLayout, ATableThatAddedCellsWidenInACellOfAColumnStaysOutOfTheNextColumn) {
  std::string body;
  for (int i = 1; i <= 700; ++i) body += " a" + std::to_string(i) + "x";
  const std::string nested = R"m(<table create="1,1"><table rowcol="1,1" cellcolor="RGB(0,200,0)">b)m"
                             R"m(<table rowcol="1,1" addcell cellwidth="8" cellcolor="RGB(0,0,200)">c)m"
                             R"m(<table rowcol="1,1" addcell cellwidth="8" cellcolor="RGB(0,0,200)">d)m"
                             R"m(<table rowcol="1,1" addcell cellwidth="8" cellcolor="RGB(0,0,200)">e</table>)m";
  const std::string outer = R"m(<table create="1,1"><table rowcol="1,1" cellcolor="RGB(200,0,0)">)m" + nested;
  const std::string cases[] = {
      R"m(<footer>f</footer><section numcols="2">)m" + outer + "</table>" + body,
      R"m(<header>h</header><section numcols="2">)m" + outer + "</table>" + body,
      R"m(<section numcols="3">)m" + outer + "</table>" + body,
      R"m(<section numcols="2"><box bgcolor="RGB(200,0,0)">)m" + nested + "</box>" + body,
  };
  test::TempFolder folder;
  for (const std::string& markup : cases) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    std::vector<test::PdfFill> held;
    double column_right = 0;
    for (const test::PdfFill& fill : test::PdfFills(pdf.path)) {
      if (fill.red == 200) column_right = std::max(column_right, fill.x_max);
      if (fill.red == 0 && (fill.green == 200 || fill.blue == 200)) held.push_back(fill);
    }
    ASSERT_EQ(held.size(), 4U) << markup;
    std::set<std::string> shown;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      if (word.text.front() != 'a') continue;
      shown.insert(word.text);
      const double x = (word.x_min + word.x_max) / 2;
      const double y = (word.y_min + word.y_max) / 2;
      for (const test::PdfFill& fill : held) {
        EXPECT_FALSE(fill.page == word.page && x >= fill.x_min && x <= fill.x_max && y >= fill.y_min && y <= fill.y_max)
            << word.text << " stands over a cell in " << markup;
      }
    }
    EXPECT_EQ(shown.size(), 700U) << markup;
    for (const test::PdfFill& fill : held) EXPECT_LE(fill.x_max, column_right + 0.5) << markup;
  }
}

// A row of a table in a cell that added cells narrow to the column's right
// edge narrows its cells, and the tables held in them follow to their
// narrowed cells, however deep: no word of them runs into the next column,
// wherever the columns were set. Where no column follows, the table keeps
// its width, and what passes the page is told.
TEST(MarkupLayout, TheTablesInACellOfARowNarrowedToItsColumnFollowTheirCell) {
  std::string body;
  for (int i = 1; i <= 300; ++i) body += " a" + std::to_string(i) + "x";
  const std::string open = R"m(<table create="1,2">b1<table rowcol="1,2" cellcolor="RGB(0,200,0)">)m"
                           R"m(q1x q2x q3x q4x q5x q6x)m";
  const std::string held = open + "</table>";
  const std::string deeper = R"m(<table create="1,1">y)m" + held + "</table>";
  // The red cell fills its column; the green one is held in a cell that the
  // added cell narrows.
  const auto in_red = [](const std::string& content) {
    return R"m(<table create="1,1"><table rowcol="1,1" cellcolor="RGB(200,0,0)"><table create="1,1">x)m" + content +
           R"m(<table rowcol="1,1" addcell cellwidth="60">a</table></table>)m";
  };
  struct Case {
    const char* what;
    std::string markup;
    bool column_follows;
  };
  const Case cases[] = {
      {"columns from the top", R"m(<section numcols="2">)m" + in_red(held) + body, true},
      {"columns set after a table", R"m(<table create="1,1">t</table><section numcols="2">)m" + in_red(held) + body,
       true},
      {"columns set after text", R"m(t<section numcols="2">)m" + in_red(held) + body, true},
      {"the middle of three columns", R"m(<section numcols="3"><columnbreak>)m" + in_red(held) + body, true},
      {"a table held one deeper", R"m(<table create="1,1">t</table><section numcols="2">)m" + in_red(deeper) + body,
       true},
      {"a box",
       R"m(<section numcols="2"><box bgcolor="RGB(200,0,0)"><table create="1,1">x)m" + held +
           R"m(<table rowcol="1,1" addcell cellwidth="60">a</table></box>)m" + body,
       true},
      {"a table of the column itself",
       R"m(<section numcols="2"><table create="1,1"><table rowcol="1,1" cellcolor="RGB(200,0,0)">r</table>)m" + open +
           R"m(<table rowcol="1,1" addcell cellwidth="60">a</table>)m" + body,
       true},
      {"the last column", R"m(<section numcols="2"><columnbreak>)m" + in_red(held) + body, false},
      {"one column", in_red(held) + body, false},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const Conversion pdf = Convert(folder, c.markup);
    ASSERT_EQ(pdf.exit_code, 0) << c.what;
    double column_right = 0;
    std::vector<test::PdfFill> green;
    for (const test::PdfFill& fill : test::PdfFills(pdf.path)) {
      if (fill.red == 200) column_right = std::max(column_right, fill.x_max);
      if (fill.green == 200) green.push_back(fill);
    }
    ASSERT_EQ(green.size(), 1U) << c.what;
    std::set<std::string> shown;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      shown.insert(word.text);
      if (word.text.starts_with("q") && c.column_follows) {
        EXPECT_LE(word.x_max, column_right + 0.5) << word.text << " passes its column in " << c.what;
      }
      EXPECT_TRUE(word.x_max <= 595.3 || !pdf.messages.empty()) << word.text << " passes the page in " << c.what;
    }
    if (c.column_follows) {
      EXPECT_LE(green.front().x_max, column_right + 0.5) << c.what;
      EXPECT_TRUE(pdf.messages.empty()) << c.what << ": " << pdf.messages.front();
      for (int i = 1; i <= 300; ++i)
        EXPECT_TRUE(shown.contains("a" + std::to_string(i) + "x")) << i << " in " << c.what;
      for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(shown.contains("q" + std::to_string(i) + "x")) << i << " in " << c.what;
      }
    }
  }
}

// A table in a frame that added cells or a width make wider than the frame
// keeps its width past the frame's right edge; the words that pass the
// page's side are told as lines left out.
TEST(MarkupLayout, ATableWiderThanItsFrameKeepsItsWidthAndWhatPassesThePageIsTold) {
  const std::string widened = R"m(<table create="1,2">c1x <table rowcol="1,2">c2x )m"
                              R"m(<table rowcol="1,1" addcell cellwidth="40">c3x )m"
                              R"m(<table rowcol="1,1" addcell cellwidth="40">c4x</table>)m";
  const std::string sized = R"m(<table create="1,2">c1x <table rowcol="1,2">c2x )m"
                            R"m(<table rowcol="1,1" cellwidth="100">c3x c4x </table>)m";
  struct Case {
    double left;  // millimetres from the left margin
    const std::string* table;
    bool passes_page;
  };
  const Case cases[] = {{0, &widened, false}, {0, &sized, false}, {100, &widened, true}, {120, &sized, true}};
  test::TempFolder folder;
  for (const Case& c : cases) {
    const std::string markup = R"m(b1x <textframe left=")m" + std::to_string(static_cast<int>(c.left)) +
                               R"m(" top="10" width="60" height="30" bgcolor="RGB(0,200,0)">f1x )m" + *c.table +
                               "f2x</textframe>after";
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    double frame_right = 0;
    for (const test::PdfFill& fill : test::PdfFills(pdf.path)) {
      if (fill.green == 200) frame_right = std::max(frame_right, fill.x_max);
    }
    std::set<std::string> shown;
    bool past_frame = false;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      shown.insert(word.text);
      past_frame = past_frame || (word.text.starts_with("c") && word.x_min > frame_right);
    }
    EXPECT_TRUE(past_frame || c.passes_page) << markup;
    for (const char* word : {"b1x", "f1x", "f2x", "after"})
      EXPECT_TRUE(shown.contains(word)) << word << " in " << markup;
    if (!c.passes_page) {
      EXPECT_TRUE(pdf.messages.empty()) << markup << ": " << pdf.messages.front();
      for (const char* word : {"c1x", "c2x", "c3x", "c4x"})
        EXPECT_TRUE(shown.contains(word)) << word << " in " << markup;
    } else {
      ASSERT_FALSE(pdf.messages.empty()) << markup;
      EXPECT_NE(pdf.messages.front().find("left out"), std::string::npos) << pdf.messages.front();
    }
  }
}

// A break in a cell ends the cell's line, and the row is cut there when it
// reaches past the page: a row of 400 words behind a break shows all of them.
TEST(MarkupLayout, ABreakInACellLeavesTheRowCuttableOverThePages) {
  test::TempFolder folder;
  std::string words;
  for (int i = 0; i < 400; ++i) words += "w" + std::to_string(i) + "x" + (i % 4 == 3 ? "<p>" : " ");
  for (const std::string& markup :
       {"<table create=\"1,1\">B<pagebreak>" + words + "</table>after",
        "<table create=\"1,1\">B<columnbreak>" + words + "</table>after",
        "<section numcols=\"2\"><table create=\"1,1\">B<columnbreak>" + words + "</table>after",
        "x<box>B<pagebreak>" + words + "</box>after",
        "<table create=\"1,2\">a<table rowcol=\"1,2\"><table create=\"1,1\">B<pagebreak>" + words +
            "</table>c</table>after"}) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0);
    EXPECT_TRUE(pdf.messages.empty()) << markup.substr(0, 60) << ": " << pdf.messages.front();
    std::set<std::string> shown;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) shown.insert(word.text);
    for (int i = 0; i < 400; ++i) {
      EXPECT_TRUE(shown.contains("w" + std::to_string(i) + "x")) << i << " in " << markup.substr(0, 60);
    }
    EXPECT_TRUE(shown.contains("B") && shown.contains("after")) << markup.substr(0, 60);
  }
}

// A turned frame turns about its lower-left corner: in the body, a header or
// a cell, each of its words shows on the page, or the caller is told that
// lines were lost.
TEST(MarkupLayout, EveryWordOfATurnedFrameShowsOrItsLossIsNamed) {
  test::TempFolder folder;
  const std::vector<std::string> words = {"one", "two", "three", "four", "five", "six"};
  for (const int degrees : {0, 90, 180, 270, 45}) {
    const std::string frame = "<textframe rotate=\"" + std::to_string(degrees) +
                              "\" wrap=\"1\" width=\"60\" height=\"40\">one two three four five six</textframe>";
    for (const std::string& markup : {"a " + frame + " after", "<header>h " + frame + "</header>a after",
                                      "a<table create=\"1,1\">c " + frame + "</table>after"}) {
      const Conversion pdf = Convert(folder, markup);
      ASSERT_EQ(pdf.exit_code, 0) << markup;
      std::set<std::string> shown;
      for (const test::PdfWord& word : test::PdfWords(pdf.path)) shown.insert(word.text);
      const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) { return shown.contains(w); });
      const bool told = std::any_of(pdf.messages.begin(), pdf.messages.end(), [](const std::string& m) {
        return m.find("text that does not fit its area or its page is left out") != std::string::npos;
      });
      EXPECT_TRUE(all || told) << markup;
      if (degrees == 0) {
        EXPECT_TRUE(all && pdf.messages.empty()) << markup;
      }
      for (const char* word : {"a", "after"}) EXPECT_TRUE(shown.contains(word)) << markup;
    }
  }
}

// A line higher than the page in a cell or a frame, which grows for it: the
// line is left out and named, takes no room, and the lines after it stay.
TEST(MarkupLayout, ALineHigherThanThePageInACellOrAFrameIsLeftOutAndTheLinesAfterItStay) {
  const std::string told =
      "convert-markup: text that does not fit its area or its page is left out: 1 line, the first on page 1";
  const std::vector<std::string> cases = {
      "<table create=\"1,1\"><font size=\"900\">W</font></table>kept",
      "<table create=\"1,1\"><font size=\"900\">W</font><p>kept</table>kept",
      "<textframe name=\"f\" left=\"10\" top=\"10\" width=\"60\" height=\"20\"><font size=\"900\">W</font><p>kept"
      "</textframe>kept",
      "<textframe name=\"f\" left=\"10\" top=\"10\" width=\"60\" height=\"60\"><font size=\"2000\">W</font><p>kept"
      "</textframe>kept",
      // The cell's left-out line takes no room: the row, its borders and
      // what follows the table stay on the first page.
      "kept<table create=\"1,1\"><table rowcol=\"1,1\" borderwidth=\"1,1,1,1\"><font size=\"900\">W</font></table>kept",
      "kept<box><font size=\"900\">W</font></box>kept",
      "kept<table create=\"1,1\">kept<p><font size=\"900\">W</font><p><font size=\"12\">kept</font></table>kept",
      "kept<table create=\"1,2\"><table create=\"1,1\"><font size=\"900\">W</font></table>kept</table>kept",
  };
  test::TempFolder folder;
  for (const std::string& markup : cases) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    std::string text;
    for (const std::string& page : test::PdfPageTexts(pdf.path)) text += page + " ";
    EXPECT_EQ(text.find('W'), std::string::npos) << markup << ": " << text;
    const size_t kept = static_cast<size_t>(std::count(markup.begin(), markup.end(), 'k'));
    size_t shown = 0;
    for (size_t at = text.find("kept"); at != std::string::npos; at = text.find("kept", at + 1)) ++shown;
    EXPECT_EQ(shown, kept) << markup << ": " << text;
    EXPECT_EQ(pdf.messages, std::vector<std::string>{told}) << markup;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      EXPECT_LE(word.y_max, 842) << markup << ": " << word.text;
    }
    if (markup.starts_with("kept")) {
      const test::ToolResult info = test::RunTool("pdfinfo", {pdf.path});
      EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << markup << ": " << info.output;
    }
  }
}

// What a header or a footer holds stands on every page that shows it, a
// frame as well as its text; a field in the frame prints each page's number.
TEST(MarkupLayout, AFrameInAHeaderOrAFooterStandsOnEveryPage) {
  const std::string frame = "<textframe left=\"10\" top=\"0\" width=\"40\" height=\"10\">FRAME <pagenbr></textframe>";
  const std::vector<std::string> cases = {
      "<header>head" + frame + "</header>B<pagebreak>two<pagebreak>three",
      "<footer>foot" + frame + "</footer>B<pagebreak>two<pagebreak>three",
  };
  test::TempFolder folder;
  for (const std::string& markup : cases) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    const std::vector<std::string> pages = test::PdfPageTexts(pdf.path);
    ASSERT_EQ(pages.size(), 3u) << markup;
    const std::vector<test::PdfWord> words = test::PdfWords(pdf.path);
    const test::PdfWord* first = nullptr;
    for (size_t page = 0; page < pages.size(); ++page) {
      EXPECT_NE(pages[page].find(markup.substr(8, 4)), std::string::npos) << markup << ": " << pages[page];
      EXPECT_NE(pages[page].find("FRAME " + std::to_string(page + 1)), std::string::npos)
          << markup << ": " << pages[page];
      for (const test::PdfWord& word : words) {
        if (word.text != "FRAME" || word.page != static_cast<int>(page)) continue;
        if (first == nullptr) first = &word;
        EXPECT_NEAR(word.x_min, first->x_min, 0.01);
        EXPECT_NEAR(word.y_min, first->y_min, 0.01);
      }
    }
  }
}

// A frame ended in a header or a footer closes back into what held it there:
// the header's text, or the header table's cell, goes on on every page, as
// LibreOffice lays the RTF out.
TEST(MarkupLayout, AFrameEndedInAHeaderOrFooterGoesBackToWhatHeldItThere) {
  const std::string frame = "<textframe left=\"97\" top=\"160\" width=\"50\" height=\"30\">f1 </textframe>";
  struct Case {
    const char* what;
    std::string markup;
    std::vector<std::string> furniture;  // the words that every page shows above or below its body
  };
  const std::vector<Case> cases = {
      {"header text", "<header>h1 " + frame + "h2 </header>b1 <pagebreak>b2", {"h1", "h2"}},
      {"footer text", "<footer>h1 " + frame + "h2 </footer>b1 <pagebreak>b2", {"h1", "h2"}},
      {"header cell",
       "<header>h1 <table create=\"2,2\"><table rowcol=\"2,2\">c1 " + frame +
           "c2 <table create=\"1,1\">c3 </table>c4 </table>h2 </header>b1 <pagebreak>b2",
       {"h1", "c1", "c2", "c3", "c4", "h2"}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    for (const std::string ending : {"pdf", "rtf"}) {
      const std::string what = std::string(c.what) + " in the " + ending;
      const Conversion out = Convert(folder, c.markup, ending);
      ASSERT_EQ(out.exit_code, 0) << what;
      std::string laid_out = out.path;
      if (ending == "rtf") {
        const test::ToolResult judged =
            test::RunTool("soffice", {"-env:UserInstallation=file://" + (folder / "profile"), "--headless",
                                      "--convert-to", "pdf", "--outdir", folder.path().string(), out.path});
        ASSERT_EQ(judged.exit_code, 0) << judged.output;
        laid_out = folder / "out.pdf";
      }
      const std::vector<std::vector<std::string>> pages = test::PdfPageWords(laid_out);
      ASSERT_EQ(pages.size(), 2u) << what;
      for (size_t page = 0; page < pages.size(); ++page) {
        std::vector<std::string> furniture;
        for (const std::string& word : pages[page]) {
          if (word[0] != 'b' && word != "f1") furniture.push_back(word);
        }
        // In any order: LibreOffice draws the header's table before its text.
        std::sort(furniture.begin(), furniture.end());
        std::vector<std::string> expected = c.furniture;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(furniture, expected) << what << ", page " << page + 1;
        EXPECT_EQ(std::count(pages[page].begin(), pages[page].end(), "b" + std::to_string(page + 1)), 1)
            << what << ", page " << page + 1;
      }
    }
  }
}

// Each section shows the header and the footer that its own markup put there;
// a section that puts none there shows those of the section before it. The
// PDF, and the RTF as LibreOffice lays it out, show the same text on every
// page, fields, a table and a frame of a header included.
TEST(MarkupLayout, EachSectionShowsTheHeaderAndFooterOfItsOwnMarkup) {
  const std::string frame = "<textframe left=\"120\" top=\"0\" width=\"40\" height=\"10\">frm</textframe>";
  const std::string markup =
      "<header>ha <pagenbr></header><footer>fa</footer>w1x<pagebreak>w2x"
      "<sectionbreak>w3x"
      "<sectionbreak><header>hc <pagenbr></header>w4x<pagebreak>w5x"
      "<sectionbreak><footer></footer>w6x"
      "<sectionbreak><header>he </header>w7x<p><header>more</header><footer><table create=\"1,1\">fe <pagenbr>"
      "</table></footer>w8x<pagebreak>w9x"
      "<sectionbreak><header>hg" +
      frame + "</header>w10x<pagebreak>w11x<sectionbreak>w12x";
  // The words of each page, in any order: the frame stands beside the text.
  const std::vector<std::vector<std::string>> expected = {
      {"ha", "1", "w1x", "fa"},
      {"ha", "2", "w2x", "fa"},
      {"ha", "3", "w3x", "fa"},
      {"hc", "4", "w4x", "fa"},
      {"hc", "5", "w5x", "fa"},
      {"hc", "6", "w6x"},
      {"he", "more", "w7x", "w8x", "fe", "7"},
      {"he", "more", "w9x", "fe", "8"},
      {"hg", "frm", "w10x", "fe", "9"},
      {"hg", "frm", "w11x", "fe", "10"},
      {"hg", "frm", "w12x", "fe", "11"},
  };
  const auto sorted_words = [](const std::string& path) {
    std::vector<std::vector<std::string>> pages = test::PdfPageWords(path);
    for (std::vector<std::string>& page : pages) std::sort(page.begin(), page.end());
    return pages;
  };
  std::vector<std::vector<std::string>> wanted = expected;
  for (std::vector<std::string>& page : wanted) std::sort(page.begin(), page.end());
  test::TempFolder folder;
  const Conversion pdf = Convert(folder, markup);
  ASSERT_EQ(pdf.exit_code, 0) << markup;
  EXPECT_EQ(sorted_words(pdf.path), wanted);
  const Conversion rtf = Convert(folder, markup, "rtf");
  ASSERT_EQ(rtf.exit_code, 0) << markup;
  const std::string laid_out =
      folder.Write("rtf.pdf", test::RtfReadBackAll(folder, {test::ReadFile(rtf.path)}, "pdf", "pdf").front());
  EXPECT_EQ(sorted_words(laid_out), wanted);
}

// A header entered after pages of text of a later section holds for each
// page of that section, and only there; the next section shows it.
TEST(MarkupLayout, AHeaderEnteredAfterPagesOfALaterSectionHoldsForEachPageOfItAlone) {
  const auto paragraphs = [](const char* letter) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += letter + std::to_string(i) + "<p>";
    return text;
  };
  const std::string markup = "<header>h0 <pagenbr></header><footer>f0</footer>a<p><sectionbreak>" + paragraphs("b") +
                             "<header>h1 <pagenbr></header>" + paragraphs("c") + "<sectionbreak>" + paragraphs("d") +
                             "<footer>f2</footer>z";
  // By the body's first word: its section's header, which prints the page's
  // number, and its footer.
  const std::map<char, std::pair<std::string, std::string>> shown = {
      {'a', {"h0", "f0"}}, {'b', {"h1", "f0"}}, {'c', {"h1", "f0"}}, {'d', {"h1", "f2"}}};
  const auto check = [&](const std::string& path, const std::string& what) {
    const std::vector<std::vector<std::string>> pages = test::PdfPageWords(path);
    EXPECT_GE(pages.size(), 12u) << what;
    for (size_t page = 0; page < pages.size(); ++page) {
      const std::vector<std::string>& words = pages[page];
      ASSERT_GE(words.size(), 4u) << what << " page " << page + 1;
      const auto found = shown.find(words[2][0]);
      ASSERT_NE(found, shown.end()) << what << " page " << page + 1 << ": " << words[2];
      const std::vector<std::string> furniture = {words[0], words[1], words.back()};
      EXPECT_EQ(furniture,
                (std::vector<std::string>{found->second.first, std::to_string(page + 1), found->second.second}))
          << what << " page " << page + 1;
    }
  };
  test::TempFolder folder;
  const Conversion pdf = Convert(folder, markup);
  ASSERT_EQ(pdf.exit_code, 0);
  check(pdf.path, "PDF");
  const Conversion rtf = Convert(folder, markup, "rtf");
  ASSERT_EQ(rtf.exit_code, 0);
  check(folder.Write("rtf.pdf", test::RtfReadBackAll(folder, {test::ReadFile(rtf.path)}, "pdf", "pdf").front()), "RTF");
}

// A line that a header or a footer cannot hold is left out and named, and
// takes no room: the body stands where it would without that line.
TEST(MarkupLayout, ALineThatAHeaderOrFooterLeavesOutTakesNoRoom) {
  const std::string body = Repeat("x<p>", 120);
  test::TempFolder folder;
  const auto layout = [&](const std::string& markup) {
    const Conversion pdf = Convert(folder, markup);
    EXPECT_EQ(pdf.exit_code, 0) << markup;
    std::vector<std::pair<int, double>> lines;  // page, top of each "x"
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      if (word.text == "x") lines.emplace_back(word.page, word.y_min);
    }
    return std::make_pair(lines, pdf.messages);
  };
  for (const char* area : {"header", "footer"}) {
    const std::string tag = std::string("<") + area + ">";
    const std::string end = std::string("</") + area + ">";
    const auto plain = layout(tag + "small<p>" + end + body);
    const auto tall = layout(tag + "small<p><font size=\"900\">H</font>" + end + body);
    EXPECT_EQ(tall.first, plain.first) << area;
    EXPECT_EQ(tall.second,
              std::vector<std::string>{"convert-markup: text that the header or footer cannot hold is left out"});
  }
}

// A line is broken before its page numbers are known: once they are, one
// that would pass its area's side is broken again, between words, where
// the area has room for the further line.
TEST(MarkupLayout, ALineOfPageFieldsThatWouldPassItsAreaIsBrokenAgainBetweenWords) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "w" + std::to_string(i) + "x<pagenbr>/<pagenbrs> ";
  std::string pages;
  for (int i = 0; i < 12; ++i) pages += (i ? "<pagebreak>p" : "p") + std::to_string(i);
  struct Case {
    std::string markup;
    double right;  // the area's right side, in points
  };
  // A4, the body 481.89 points wide from 56.69; the frame 60 mm wide from 10 mm
  // inside the margin; the first of two cells, beside a taller one.
  const std::vector<Case> cases = {
      {words + pages, 538.6},
      {"<textframe name=\"t\" left=\"10\" top=\"10\" width=\"60\" height=\"160\">" + words + "</textframe>" + pages,
       254.2},
      {"<table create=\"1,2\">" + words + "<table rowcol=\"1,2\">" + Repeat("tall<l>", 40) + "</table>" + pages, 297.7},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const Conversion pdf = Convert(folder, c.markup);
    ASSERT_EQ(pdf.exit_code, 0) << c.markup;
    EXPECT_TRUE(pdf.messages.empty()) << c.markup << ": " << pdf.messages.front();
    std::set<std::string> shown;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      if (word.page != 0 || word.text.front() != 'w') continue;
      shown.insert(word.text);
      EXPECT_LE(word.x_max, c.right) << word.text << " in " << c.markup.substr(0, 40);
    }
    for (int i = 0; i < 60; ++i) {
      const std::string word = "w" + std::to_string(i) + "x1/12";
      EXPECT_TRUE(shown.contains(word)) << word << " in " << c.markup.substr(0, 40);
    }
  }
}

// Fields take no width while lines are broken. Once their numbers are known,
// a line that passes its side is broken again: a cell's row and a frame that
// follows its text grow for the extra line, and the rows and text below move
// down. Where the area cannot grow (a frame that passes its text on, a header
// or footer, whose height is set before the body), the words past the side
// are left out, whole, and named.
TEST(MarkupLayout, ALineOfPageFieldsInATightAreaGrowsItOrLeavesOutWholeWordsAndSaysSo) {
  const auto words = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "w" + std::to_string(i) + "x<pagenbr>/<pagenbrs> ";
    return text;
  };
  std::string pages;
  for (int i = 0; i < 12; ++i) pages += (i ? "<pagebreak>p" : "p") + std::to_string(i);
  const std::string frame = "<textframe name=\"t\" left=\"10\" top=\"10\" width=\"60\"";
  struct Case {
    std::string name;
    std::string markup;
    int count;        // words
    double right;     // the area's right side, in points
    bool every_page;  // a header or footer: each page shows the words
    bool all_shown;   // else some are left out, and named
  };
  // A4: the body 481.89 points wide from 56.69; the frame 60 mm wide from 10 mm
  // inside the margin, its chained one from 80 mm; the first of two cells.
  const std::vector<Case> cases = {
      {"a cell as high as its text", "<table create=\"1,1\">" + words(60) + "</table>" + pages, 60, 538.6, false, true},
      {"a nested cell", "<table create=\"1,1\"><table create=\"1,1\">" + words(60) + "</table></table>" + pages, 60,
       538.6, false, true},
      {"a cell with a row and text below",
       "<table create=\"2,2\">" + words(60) + "<table rowcol=\"1,2\">b<table rowcol=\"2,1\">below</table>after" + pages,
       60, 297.7, false, true},
      {"a frame that follows its text", frame + ">" + words(60) + "</textframe>" + pages, 60, 254.2, false, true},
      {"a frame that its text fills", frame + " height=\"20\">" + words(60) + "</textframe>" + pages, 60, 254.2, false,
       true},
      {"a line of a band's paragraph", words(60) + "<pagebody pos=\"5\">" + pages, 60, 538.6, false, true},
      {"a frame that passes its text on",
       "<textframe name=\"a\" left=\"10\" top=\"10\" width=\"60\" height=\"15\">" + words(60) +
           "</textframe><textframe name=\"b\" join=\"a\" left=\"80\" top=\"10\" width=\"60\" height=\"15\">"
           "</textframe>" +
           pages,
       60, 453.6, false, false},
      {"a header table", "<header><table create=\"1,1\">" + words(14) + "</table></header>" + pages, 14, 538.6, true,
       false},
      {"a footer table", "<footer><table create=\"1,1\">" + words(14) + "</table></footer>" + pages, 14, 538.6, true,
       false},
  };
  const std::regex whole("w(\\d+)x(\\d+)/(\\d+)");
  test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion pdf = Convert(folder, c.markup);
    ASSERT_EQ(pdf.exit_code, 0);
    std::map<int, std::set<int>> shown;  // page: the words it shows
    double below_words = 0;              // the lowest word's bottom on the first page
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      if (word.text.front() != 'w') continue;
      std::smatch parts;
      if (!std::regex_match(word.text, parts, whole)) {
        ADD_FAILURE() << "a cut word: " << word.text << " on page " << word.page + 1;
        continue;
      }
      EXPECT_EQ(std::stoi(parts[2]), word.page + 1) << word.text;
      EXPECT_EQ(parts[3], "12") << word.text;
      EXPECT_LE(word.x_max, c.right) << word.text << " on page " << word.page + 1;
      shown[word.page].insert(std::stoi(parts[1]));
      if (word.page == 0) below_words = std::max(below_words, word.y_max);
    }
    const int page_count = c.every_page ? 12 : 1;
    bool lost = false;
    for (int page = 0; page < page_count; ++page) {
      EXPECT_TRUE(shown[page].contains(0)) << "page " << page + 1;
      lost = lost || static_cast<int>(shown[page].size()) < c.count;
    }
    if (c.all_shown) {
      EXPECT_FALSE(lost);
      EXPECT_TRUE(pdf.messages.empty()) << pdf.messages.front();
    } else {
      EXPECT_TRUE(lost);
      ASSERT_EQ(pdf.messages.size(), 1u) << pdf.messages.size();
      EXPECT_NE(pdf.messages.front().find("text that does not fit its area or its page is left out"), std::string::npos)
          << pdf.messages.front();
    }
    // The row below and the text after the table moved down with the row.
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      if (word.page == 0 && (word.text == "below" || word.text == "after")) {
        EXPECT_GT(word.y_min, below_words) << word.text;
      }
    }
  }
}

// A caller may delete the cell that holds the table it writes in: what it
// writes there then goes on where the outer table stands, whether the cell
// it addresses in the inner table is there or not.
TEST(MarkupLayout, TextOfATableInADeletedCellGoesOnOnThePage) {
  test::TempFolder folder;
  for (const int row : {1, 4}) {
    CTagConvertWorker reader(nullptr);
    CPdfConvertWorker writer(nullptr);
    ASSERT_TRUE(reader.Connect(&writer));
    writer.SetOnlyText(false);
    EXPECT_TRUE(reader.Convert("before<table create=\"1,2\">a<table create=\"1,1\">b", "", 6));
    const int32_t inner = writer.GetCurrentTable();
    const int32_t outer = inner - 1;
    ASSERT_TRUE(writer.DeleteCell(outer, 1, 1));
    ASSERT_TRUE(writer.SetCurrentTable(inner));
    writer.SetCurrentCell(inner, row, row, 1);
    EXPECT_TRUE(reader.Convert("shown", "", 6));
    reader.Disconnect();
    int64_t length = 0;
    EXPECT_FALSE(writer.GetOutputBuffer(6, nullptr, length));
    std::string bytes(static_cast<size_t>(length), '\0');
    ASSERT_TRUE(writer.GetOutputBuffer(6, reinterpret_cast<uint8_t*>(bytes.data()), length));
    const std::vector<std::string> pages = test::PdfPageTexts(folder.Write("deleted.pdf", bytes));
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages.front().find("shown"), std::string::npos) << row << ": " << pages.front();
  }
}

// A body that holds more than its page is set in columns from its top when
// columns are set, by a section after a table or inside one of its cells:
// the table, laid out at the body's old width, is narrowed to its column,
// and so are the tables in its cells and in a box, at any depth and in any
// cell. Every word of their cells shows on the page.
TEST(MarkupLayout, ATableOfABodySetInColumnsFromItsTopIsNarrowedToItsColumn) {
  std::string before;
  for (int i = 1; i <= 500; ++i) before += " p" + std::to_string(i) + "x";
  const auto words = [](int count) {
    std::string cell;
    for (int i = 1; i <= count; ++i) cell += " w" + std::to_string(i) + "x";
    return cell;
  };
  const std::string cell = words(60);
  // Nested cells are narrower: fewer words keep their rows on the page.
  const std::string nested = words(25);
  const std::string landscape = R"(<document orientation="landscape">)";
  const std::string columns = R"(<section numcols="3">)";
  const std::string outer = R"(<table create="1,2">a1<table rowcol="1,2">)";
  const std::pair<std::string, int> cases[] = {
      {landscape + before + R"(<table create="1,2">a1<table rowcol="1,2">)" + cell + "</table>" + columns + "after",
       60},
      {before + "<p>" + landscape + R"(<table create="2,2">a1<table rowcol="1,2">)" + columns + cell + "</table>after",
       60},
      {before + R"(<table create="2,2">a1<table rowcol="1,2">x)" + landscape + columns + cell + "</table>after", 60},
      {landscape + before + outer + R"(<table create="1,1">)" + nested + "</table></table>" + columns + "after", 25},
      // The row of a cell whose nested table grows holds the text behind it.
      {landscape + before + outer + R"(<table create="1,1">)" + nested + "</table> w26x w27x</table>" + columns +
           "after",
       27},
      {landscape + before + outer + R"(<table create="1,2">b<table rowcol="1,2">)" + nested + "</table></table>" +
           columns + "after",
       25},
      {landscape + before + outer + R"(<table create="1,2"><table rowcol="1,1">)" + nested + "</table></table>" +
           columns + "after",
       25},
      {landscape + before + R"(<table create="1,2">a1<table rowcol="1,1"><table create="1,2">b<table rowcol="1,2">)" +
           nested + "</table></table>" + columns + "after",
       25},
      {landscape + before + outer + R"(<table create="1,1"><table create="1,2">b<table rowcol="1,2">)" + nested +
           "</table></table></table>" + columns + "after",
       25},
      {landscape + before + R"(<box><table create="1,2">a1<table rowcol="1,2">)" + nested + "</table></box>" + columns +
           "after",
       25},
  };
  test::TempFolder folder;
  for (const auto& [markup, count] : cases) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    EXPECT_TRUE(pdf.messages.empty()) << pdf.messages.front();
    std::set<std::string> shown;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      if (word.text.front() != 'w') continue;
      shown.insert(word.text);
      EXPECT_LT(word.x_max, 842 - 50) << word.text;
    }
    EXPECT_EQ(shown.size(), static_cast<size_t>(count)) << markup;
  }
}

// A width set on a cell of a table in a cell is narrowed so that the table
// fits that cell, but by no more than the width made it grow: a table that
// an added cell made wider than its cell keeps the cell at the width given,
// its text clear of the cell behind it.
TEST(MarkupLayout, AWidthInATableInACellNarrowsItToFitByNoMoreThanItGrew) {
  struct Case {
    const char* markup;
    double given;  // millimetres that the first word's cell is given, 0 for one narrowed
  };
  const Case cases[] = {
      {R"(<table rowcol="1,2" addcell cellwidth="30">w1x<table rowcol="1,3">w2x</table></table>)", 30},
      {R"(<table rowcol="1,1" cellwidth="500">w1x<table rowcol="1,2">w2x</table></table>)", 0},
      {R"(<table rowcol="1,1" addcell><table rowcol="1,2" cellwidth="10">w1x<table rowcol="1,3">w2x</table></table>)",
       10},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const std::string markup =
        std::string(R"(<table create="1,2"><table rowcol="1,2"><table create="1,2">)") + c.markup;
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    std::map<std::string, test::PdfWord> at;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) at.emplace(word.text, word);
    ASSERT_TRUE(at.contains("w1x") && at.contains("w2x")) << markup;
    EXPECT_GT(at["w2x"].x_min, at["w1x"].x_max) << markup;
    if (c.given > 0) {
      EXPECT_NEAR(at["w2x"].x_min - at["w1x"].x_min, c.given * 72 / 25.4, 1) << markup;
    } else {
      EXPECT_LT(at["w2x"].x_max, 540) << markup;
    }
  }
}

// A frame opened in a cell, a table opened in the frame and one opened in
// its cell each close back into what held them: a cell, a frame or the page.
TEST(MarkupLayout, FramesAndTablesNestedInCellsCloseBackIntoWhatHeldThem) {
  test::TempFolder folder;
  for (const std::string frame : {"textframe", "posframe"}) {
    const Conversion pdf =
        Convert(folder, "<table create=\"1,2\">c1<table rowcol=\"1,2\"><" + frame +
                            " left=\"0\" top=\"0\" width=\"40\" height=\"20\"><table create=\"1,2\">f1<table "
                            "rowcol=\"1,2\">f2<table create=\"1,1\">g1</table>f3</table>ft</" +
                            frame + ">c2</table>after");
    ASSERT_EQ(pdf.exit_code, 0) << frame;
    std::map<std::string, test::PdfWord> at;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) at.emplace(word.text, word);
    for (const char* word : {"c1", "c2", "f1", "f2", "f3", "g1", "ft", "after"}) {
      ASSERT_TRUE(at.contains(word)) << frame << ": " << word;
    }
    // The frame stands 40 millimetres wide at the page's left margin; the
    // outer table's second cell begins in the middle of the page.
    const double frame_right = at["c1"].x_min + 40 * 72 / 25.4;
    for (const char* word : {"f1", "f2", "f3", "g1", "ft"}) EXPECT_LT(at[word].x_max, frame_right + 1) << word;
    EXPECT_GT(at["f2"].x_min, at["f1"].x_min) << frame;
    EXPECT_GE(at["f3"].y_min, at["g1"].y_max - 1) << frame;
    EXPECT_GE(at["ft"].y_min, at["f1"].y_max - 1) << frame;
    EXPECT_GT(at["c2"].x_min, 250) << frame;
    EXPECT_LT(at["after"].x_min, 60) << frame;
    EXPECT_GT(at["after"].y_min, at["c2"].y_max - 1) << frame;
  }
}

// A table nested in a cell whose rows are all deleted stays open until its
// own end tag: the text after it goes on in the cell that held it, and the
// end tag after that ends the outer table. LibreOffice lays the RTF out as
// PDF, which is read as ours is.
TEST(MarkupLayout, ATableEmptiedOfItsRowsEndsAtItsOwnEndTagAndTheTextAfterItStaysInTheCellThatHeldIt) {
  test::TempFolder folder;
  struct Case {
    const char* what;
    const char* inner;  // the nested table and how it is emptied
  };
  const Case cases[] = {
      {"its row", R"(<table create="1,1"><table rowcol="1,0" delete>)"},
      {"the whole table", R"(<table create="2,2"><table rowcol="0,0" delete>)"},
      {"each row", R"(<table create="2,1"><table rowcol="2,0" delete><table rowcol="1,0" delete>)"},
      {"its only cell", R"(<table create="1,1"><table rowcol="1,1" delete>)"},
      {"its column", R"(<table create="2,1"><table rowcol="0,1" delete>)"},
  };
  for (const Case& c : cases) {
    for (const bool framed : {false, true}) {
      for (const std::string ending : {"pdf", "rtf"}) {
        const std::string what = std::string(c.what) + (framed ? " in a frame" : "") + " in the " + ending;
        const std::string inner = std::string(c.inner) + "</table>";
        const std::string held = framed ? "<textframe left=\"20\" top=\"120\" width=\"80\" height=\"40\" "
                                          "bgcolor=\"RGB(0,200,0)\">f1 " +
                                              inner + "f2 </textframe>"
                                        : inner;
        const Conversion out = Convert(folder,
                                       "a <table create=\"1,2\"><table rowcol=\"1,1\" cellcolor=\"RGB(200,0,0)\">y " +
                                           held + "z <table addrow><table rowcol=\"2,2\">q </table>b",
                                       ending);
        ASSERT_EQ(out.exit_code, 0) << what;
        std::string laid_out = out.path;
        if (ending == "rtf") {
          const test::ToolResult judged =
              test::RunTool("soffice", {"-env:UserInstallation=file://" + (folder / "profile"), "--headless",
                                        "--convert-to", "pdf", "--outdir", folder.path().string(), out.path});
          ASSERT_EQ(judged.exit_code, 0) << judged.output;
          laid_out = folder / "out.pdf";
        }
        std::map<std::string, test::PdfWord> at;
        for (const test::PdfWord& word : test::PdfWords(laid_out)) at.emplace(word.text, word);
        // The first row's first cell; an added row takes its colour.
        std::vector<test::PdfFill> cell;
        for (const test::PdfFill& fill : test::PdfFills(laid_out)) {
          if (fill.red == 200 && (cell.empty() || fill.y_min < cell[0].y_min)) cell = {fill};
        }
        ASSERT_EQ(cell.size(), 1u) << what;
        const auto in_cell = [&](const char* word) {
          const test::PdfWord& w = at[word];
          const double x = (w.x_min + w.x_max) / 2;
          const double y = (w.y_min + w.y_max) / 2;
          return x > cell[0].x_min && x < cell[0].x_max && y > cell[0].y_min && y < cell[0].y_max;
        };
        for (const char* word : {"y", "z", "q", "b"}) ASSERT_TRUE(at.contains(word)) << what << ": " << word;
        EXPECT_TRUE(in_cell("y")) << what;
        EXPECT_TRUE(in_cell("z")) << what;
        // The row is added to the outer table: its second cell holds q, below the first row.
        EXPECT_GT(at["q"].x_min, 250) << what;
        EXPECT_GT(at["q"].y_min, cell[0].y_max - 1) << what;
        EXPECT_LT(at["b"].x_min, 60) << what;
        EXPECT_GT(at["b"].y_min, at["q"].y_min + 1) << what;
      }
    }
  }
}

// The width and height in points of each page of a PDF file, as pdfinfo reads them.
std::vector<std::pair<double, double>> PagePoints(const std::string& path) {
  const test::ToolResult info = test::RunTool("pdfinfo", {"-f", "1", "-l", "100000", path});
  EXPECT_EQ(info.exit_code, 0) << info.output;
  std::vector<std::pair<double, double>> sizes;
  static const std::regex kSize(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
  for (const std::string& line : test::SplitLines(info.output)) {
    std::smatch match;
    if (std::regex_search(line, match, kSize)) sizes.emplace_back(std::stod(match[1]), std::stod(match[2]));
  }
  return sizes;
}

// A header set before a setting that changes the paper or its orientation,
// early, after text or in a later section, stands at the top of every page
// of the new format, and the body below it, as LibreOffice lays out the RTF.
TEST(MarkupLayout, AHeaderStaysAtTheTopOfEveryPageAfterALaterPageSetting) {
  std::string long_text;
  for (int i = 0; i < 80; ++i) long_text += "w" + std::to_string(i + 10) + "x<p>";
  const std::string head = "<header>HEAD1<l>HEAD2</header>";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"landscape first", head + "<document orientation=\"landscape\">w1x<pagebreak>w2x"},
      {"landscape after text", head + "w1x<document orientation=\"landscape\"><pagebreak>w2x"},
      {"A3 first", head + "<document format=\"A3\">w1x<pagebreak>w2x"},
      {"A5 after text", head + "w1x<document format=\"A5\"><pagebreak>w2x"},
      {"letter landscape", head + "<document format=\"Letter\" orientation=\"landscape\">w1x<pagebreak>w2x"},
      {"width and height", head + "w1x<document width=\"150\" height=\"120\"><pagebreak>w2x"},
      {"after pages of text", head + "w1x<p>" + long_text + "<document orientation=\"landscape\">w2x"},
      {"later section", head + "w1x<sectionbreak><document orientation=\"landscape\">w2x<pagebreak>w3x"},
      {"one-line header", "<header>HEAD1 HEAD2</header>w1x<document format=\"A3\"><pagebreak>w2x"},
      {"header table",
       "<header><table create=\"1,2\">HEAD1<table rowcol=\"1,2\">HEAD2</table></header>w1x"
       "<document orientation=\"landscape\"><pagebreak>w2x"},
      {"margins after text", head + "w1x<margins left=\"40\" right=\"10\" top=\"35\" bottom=\"15\"><pagebreak>w2x"},
      {"margins in a later section",
       head + "w1x<sectionbreak><margins left=\"5\" right=\"5\" top=\"5\" bottom=\"5\">w2x<pagebreak>w3x"},
      {"landscape in a layer",
       head + "w1x<layer name=\"L\"><document orientation=\"landscape\"></layer><pagebreak>w2x"},
      {"A3 in a layer after pages of text",
       head + "w1x<p>" + long_text + "<layer name=\"L\"><document format=\"A3\"></layer>w2x"},
  };
  test::TempFolder folder;
  const auto check = [](const std::string& path, const std::string& what) -> std::vector<std::pair<double, double>> {
    const std::vector<std::pair<double, double>> sizes = PagePoints(path);
    std::vector<std::vector<const test::PdfWord*>> pages(sizes.size());
    const std::vector<test::PdfWord> words = test::PdfWords(path);
    for (const test::PdfWord& word : words) {
      EXPECT_LT(static_cast<size_t>(word.page), pages.size()) << what;
      if (static_cast<size_t>(word.page) < pages.size()) pages[word.page].push_back(&word);
    }
    EXPECT_GE(pages.size(), 2u) << what;
    for (size_t page = 0; page < pages.size(); ++page) {
      const auto [width, height] = sizes[page];
      double head_bottom = -1;
      int heads = 0;
      for (const test::PdfWord* word : pages[page]) {
        EXPECT_GE(word->y_min, 0) << what << " page " << page + 1 << ": " << word->text;
        EXPECT_LE(word->y_max, height) << what << " page " << page + 1 << ": " << word->text;
        EXPECT_LE(word->x_max, width) << what << " page " << page + 1 << ": " << word->text;
        if (word->text.starts_with("HEAD")) {
          ++heads;
          EXPECT_LT(word->y_max, 100) << what << " page " << page + 1 << ": " << word->text;
          head_bottom = std::max(head_bottom, word->y_max);
        }
      }
      EXPECT_EQ(heads, 2) << what << " page " << page + 1;
      for (const test::PdfWord* word : pages[page]) {
        if (word->text.starts_with("w")) {
          EXPECT_GT(word->y_min, head_bottom - 3) << what << " page " << page + 1 << ": " << word->text;
        }
      }
    }
    return sizes;
  };
  for (const auto& [name, markup] : cases) {
    SCOPED_TRACE(name);
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    EXPECT_EQ(pdf.messages, std::vector<std::string>{}) << markup;
    const Conversion rtf = Convert(folder, markup, "rtf");
    ASSERT_EQ(rtf.exit_code, 0) << markup;
    const std::string laid_out =
        folder.Write("rtf.pdf", test::RtfReadBackAll(folder, {test::ReadFile(rtf.path)}, "pdf", "pdf").front());
    const auto ours = check(pdf.path, "PDF");
    const auto theirs = check(laid_out, "RTF");
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t page = 0; page < ours.size(); ++page) {
      EXPECT_NEAR(ours[page].first, theirs[page].first, 1.5) << "page " << page + 1;
      EXPECT_NEAR(ours[page].second, theirs[page].second, 1.5) << "page " << page + 1;
    }
    // Every body word in both, in order; the lines of a page may differ by one.
    const auto all_words = [](const std::string& path) {
      std::vector<std::string> all;
      for (const std::vector<std::string>& page : test::PdfPageWords(path)) {
        std::copy_if(page.begin(), page.end(), std::back_inserter(all),
                     [](const std::string& word) { return !word.starts_with("HEAD"); });
      }
      return all;
    };
    EXPECT_EQ(all_words(pdf.path), all_words(laid_out));
  }
}

// A table still open at the end of its header or footer is ended there: its
// rows keep every line, on every page, and the body goes on below.
TEST(MarkupLayout, ATableOpenAtTheEndOfAHeaderOrFooterKeepsEveryLineOnEveryPage) {
  const std::string cells = "<table create=\"2,2\">Seite <pagenbr><table rowcol=\"2,2\">zwei<l>drei<l>vier";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"header", "<header>" + cells + "</header>w1x<pagebreak>w2x"},
      {"footer", "<footer>" + cells + "</footer>w1x<pagebreak>w2x"},
      {"nested", "<header><table create=\"1,1\">" + cells + "</header>w1x<pagebreak>w2x"},
      {"after text", "<header>kopf<p>" + cells + "</header>w1x<pagebreak>w2x"},
  };
  test::TempFolder folder;
  for (const auto& [name, markup] : cases) {
    SCOPED_TRACE(name);
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    EXPECT_EQ(pdf.messages, std::vector<std::string>{});
    const std::vector<std::vector<std::string>> pages = test::PdfPageWords(pdf.path);
    ASSERT_EQ(pages.size(), 2u);
    for (size_t page = 0; page < pages.size(); ++page) {
      std::vector<std::string> words = pages[page];
      std::sort(words.begin(), words.end());
      std::vector<std::string> wanted = {"Seite", std::to_string(page + 1), "zwei", "drei",
                                         "vier",  page == 0 ? "w1x" : "w2x"};
      if (name == "after text") wanted.push_back("kopf");
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(words, wanted) << "page " << page + 1;
    }
  }
}

// Markup that ends inside a header or footer ends the tables still open in
// it as its end tag does: their rows keep every line, nested tables and the
// text after them included, and nothing is told lost.
TEST(MarkupLayout, ATableOpenWhereTheMarkupEndsInAHeaderOrFooterKeepsEveryLine) {
  const std::string cells = "<table create=\"1,1\">w1x<l>w2x<table create=\"1,1\">w3x</table>w4x";
  const std::vector<std::string> cases = {
      "<header>" + cells,
      "<footer>" + cells,
      "w0x<header>" + cells,
      "<header><table create=\"2,1\"><table rowcol=\"2,1\">" + cells,
      "<header>" + cells + "<pagebreak>w5x",
  };
  test::TempFolder folder;
  for (const std::string& markup : cases) {
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0) << markup;
    EXPECT_EQ(pdf.messages, std::vector<std::string>{}) << markup;
    std::set<std::string> shown;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) shown.insert(word.text);
    for (const char* word : {"w1x", "w2x", "w3x", "w4x"}) EXPECT_TRUE(shown.contains(word)) << word << " in " << markup;
  }
}

// A picture on any page of a layer is written once and named by the page
// that shows it.
TEST(MarkupLayout, APictureOnALaterPageOfALayerIsWrittenForThatPage) {
  test::TempFolder folder;
  const std::string picture = pdf::test::WritePng(folder / "small.png", 8, 8);
  const std::vector<std::pair<std::string, int>> cases = {
      {"a<pagebreak>b<layer name=\"L\">x<pagebreak><image name=\"" + picture + "\"> c</layer>", 2},
      {"a<layer name=\"L\">x<pagebreak>y<pagebreak><image name=\"" + picture + "\"> c</layer>", 3},
      {"a<layer name=\"L\"><image name=\"" + picture + "\">x<pagebreak><image name=\"" + picture + "\"></layer>", 1},
  };
  for (const auto& [markup, page] : cases) {
    SCOPED_TRACE(markup);
    const Conversion pdf = Convert(folder, markup);
    ASSERT_EQ(pdf.exit_code, 0);
    EXPECT_EQ(pdf.messages, std::vector<std::string>{});
    const test::ToolResult list = test::RunTool("pdfimages", {"-list", pdf.path});
    EXPECT_EQ(list.exit_code, 0);
    const std::vector<std::string> lines = test::SplitLines(list.output);
    ASSERT_GE(lines.size(), 3u) << list.output;
    std::istringstream first(lines[2]);
    int listed_page = 0;
    first >> listed_page;
    EXPECT_EQ(listed_page, page) << list.output;
    const test::ToolResult render = test::RunTool("pdftoppm", {"-r", "20", "-png", pdf.path, folder / "page"});
    EXPECT_EQ(render.exit_code, 0);
    EXPECT_EQ(render.output, "");
  }
}

// The outline of a PDF file, an entry a line as "title page", then each
// page's links, a line a page as "links: page N ..." (or "nowhere").
std::string OutlineAndLinks(const std::string& path) {
  const std::string script =
      "import json, subprocess, sys\n"
      "args = ['qpdf', '--json', '--json-key=outlines', '--json-key=pages', '--json-key=qpdf', sys.argv[1]]\n"
      "d = json.loads(subprocess.run(args, capture_output=True, check=True).stdout)\n"
      "def walk(items):\n"
      "    for o in items:\n"
      "        print(o['title'], o['destpageposfrom1'])\n"
      "        walk(o['kids'])\n"
      "walk(d['outlines'])\n"
      "objects = d['qpdf'][1]\n"
      "pages = {p['object']: n + 1 for n, p in enumerate(d['pages'])}\n"
      "for p in d['pages']:\n"
      "    links = []\n"
      "    for a in objects['obj:' + p['object']]['value'].get('/Annots', []):\n"
      "        v = objects['obj:' + a]['value']\n"
      "        if v.get('/Subtype') != '/Link': continue\n"
      "        if '/Dest' in v: links.append('page %d' % pages[v['/Dest'][0]])\n"
      "        else: links.append('nowhere')\n"
      "    print(('links: ' + ' '.join(links)).rstrip())\n";
  const test::ToolResult run = test::RunTool("/usr/bin/python3", {"-c", script, path});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return run.output;
}

// A layer's pages are pages of the document: its anchors, links, bookmarks
// and page counts resolve against the whole document, as they do without
// the layer, and the pages that a layer adds count and show the footer.
TEST(MarkupLayout, ALayersLinksBookmarksAndPageCountsResolveAgainstTheWholeDocument) {
  struct Case {
    std::string markup;
    std::string outline_and_links;
    // Each page's words. A layer's words may stand on the document's: the
    // letters of a page are compared, in any order.
    std::vector<std::string> pages;
  };
  const std::vector<Case> cases = {
      // Links across a layer's boundary, or between two layers.
      {"<layer name=\"L\"><reference anchor=\"z\">go</reference></layer>x<pagebreak><anchor name=\"z\">target",
       "links: page 2\nlinks:\n",
       {"go x", "target"}},
      {"<layer name=\"L\">a<pagebreak><anchor name=\"z\">t</layer>x <reference anchor=\"z\">go</reference>",
       "links: page 2\nlinks:\n",
       {"a go x", "t"}},
      {"<layer name=\"A\"><reference anchor=\"z\">go</reference></layer><layer name=\"B\">b<pagebreak>"
       "<anchor name=\"z\">t</layer>x",
       "links: page 2\nlinks:\n",
       {"b go x", "t"}},
      {"<layer name=\"A\"><reference anchor=\"z\">go</reference><pagebreak>y</layer>x<anchor name=\"z\">t",
       "links: page 1\nlinks:\n",
       {"go tx", "y"}},
      // Its own anchor first, as in the document.
      {"<anchor name=\"z\">x<pagebreak>y<layer name=\"L\">a<pagebreak><reference anchor=\"z\">go</reference>"
       "<pagebreak><anchor name=\"z\">t</layer>",
       "links:\nlinks: page 3\nlinks:\n",
       {"a x", "go y", "t"}},
      // Bookmarks in a layer, on its pages and at anchors anywhere.
      {"<layer name=\"L\">a<bookmark name=\"B1\"></layer>b", "B1 1\nlinks:\n", {"ab"}},
      {"<layer name=\"L\">a<pagebreak>b<anchor name=\"q\"><bookmark name=\"B2\" anchor=\"q\"></layer>x",
       "B2 2\nlinks:\nlinks:\n",
       {"a x", "b"}},
      {"<bookmark name=\"B3\" anchor=\"z\">x<layer name=\"L\">a<pagebreak><anchor name=\"z\">b</layer>",
       "B3 2\nlinks:\nlinks:\n",
       {"a x", "b"}},
      {"<layer name=\"L\"><bookmark name=\"B4\" anchor=\"z\">a</layer>x<pagebreak><anchor name=\"z\">y",
       "B4 2\nlinks:\nlinks:\n",
       {"a x", "y"}},
      // Page counts in a layer, and of the pages that a layer adds.
      {"a<pagebreak>b<pagebreak>c<layer name=\"L\">p <pagenbrs></layer>",
       "links:\nlinks:\nlinks:\n",
       {"3 a p", "b", "c"}},
      {"a <pagenbrs><layer name=\"L\">x<pagebreak>y<pagebreak>z</layer>",
       "links:\nlinks:\nlinks:\n",
       {"3 a x", "y", "z"}},
      {"<footer>S <pagenbr>/<pagenbrs></footer>a<layer name=\"L\">x<pagebreak>y <pagenbr>/<pagenbrs></layer>",
       "links:\nlinks:\n",
       {"1/2 S a x", "2/2 2/2 S y"}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const Conversion pdf = Convert(folder, c.markup);
    ASSERT_EQ(pdf.exit_code, 0);
    EXPECT_EQ(pdf.messages, std::vector<std::string>{});
    EXPECT_EQ(OutlineAndLinks(pdf.path), c.outline_and_links);
    const auto letters = [](const std::string& text) {
      std::string kept;
      std::copy_if(text.begin(), text.end(), std::back_inserter(kept), [](char c) { return c != ' '; });
      std::sort(kept.begin(), kept.end());
      return kept;
    };
    std::vector<std::string> pages, wanted;
    for (const std::vector<std::string>& words : test::PdfPageWords(pdf.path)) {
      std::string all;
      for (const std::string& word : words) all += word;
      pages.push_back(letters(all));
    }
    for (const std::string& page : c.pages) wanted.push_back(letters(page));
    EXPECT_EQ(pages, wanted);
  }
}

// A layer's text is laid on the paper of the pages that it lies on, also
// when a later setting turns them, and a paper set in a layer is the page's.
TEST(MarkupLayout, ALayersTextIsLaidOnThePaperOfThePagesItLiesOn) {
  std::string long_layer;
  for (int i = 0; i < 1200; ++i) long_layer += "l" + std::to_string(i) + "x ";
  const std::string table = "<table create=\"1,3\">c1x<table rowcol=\"1,2\">c2x<table rowcol=\"1,3\">c3x</table>";
  // A layer over three pages whose first section runs over its page: the
  // page that takes the rest moves its second section onto the next page,
  // whose paper a setting before or after the layer changed.
  std::string over_page_section;
  for (int i = 0; i < 60; ++i) over_page_section += "l" + std::to_string(i) + "x<p>";
  over_page_section += "<sectionbreak>";
  const std::string over_page = "<sectionbreak><sectionbreak><layer name=\"L\">" + over_page_section;
  struct Case {
    std::string markup;
    std::vector<std::string> sizes;  // of the pages, as pdfinfo gives them
  };
  const std::string portrait = "595 x 842 pts (A4)";
  const std::string landscape = "842 x 595 pts (A4)";
  const std::vector<Case> cases = {
      {"<layer name=\"L\">w1x</layer>w2x<document orientation=\"landscape\">w3x", {landscape}},
      {"<layer name=\"L\">w1x</layer>w2x<document format=\"A5\">w3x", {"420 x 595 pts (A5)"}},
      {"<layer name=\"L\">w1x</layer>w2x<document width=\"100\" height=\"80\">w3x", {"283 x 227 pts"}},
      {"<layer name=\"L\">" + long_layer + "</layer>w2x<document orientation=\"landscape\">w3x",
       {landscape, landscape}},
      {"w1x<sectionbreak><document orientation=\"landscape\">w2x<layer name=\"L\">w3x<pagebreak>w4x</layer>",
       {portrait, landscape}},
      {"<layer name=\"L\"><margins left=\"150\" top=\"120\">w1x</layer>w2x<document orientation=\"landscape\">w3x",
       {landscape}},
      {"<layer name=\"L\"><document orientation=\"landscape\">" + table + "</layer>w1x", {landscape}},
      {"<layer name=\"L\">w1x<pagebreak><document format=\"A3\">" + table + "</layer>w2x",
       {"842 x 1191 pts (A3)", "842 x 1191 pts (A3)"}},
      {over_page + "w1x</layer>w2x<document orientation=\"landscape\">", {portrait, portrait, landscape}},
      {"<sectionbreak><sectionbreak><document orientation=\"landscape\"><layer name=\"L\">" + over_page_section +
           "w1x</layer>w2x",
       {portrait, portrait, landscape}},
      {over_page + "<header>w1x</header><box>w2x</box><reference name=\"http://e.org/k\">w3x</layer>w4x"
                   "<document orientation=\"landscape\">",
       {portrait, portrait, landscape}},
      {over_page + "<textframe left=\"30\" top=\"40\" width=\"100\" height=\"40\">w1x</textframe>"
                   "<posframe left=\"30\" top=\"90\" width=\"100\" height=\"40\">w2x</posframe></layer>w3x"
                   "<document format=\"A5\">",
       {portrait, portrait, "420 x 595 pts (A5)"}},
      {over_page + "<table create=\"1,1\">w1x</table></layer>w2x<document width=\"100\" height=\"200\">",
       {portrait, portrait, "283 x 567 pts"}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup.substr(0, 200));
    const Conversion pdf = Convert(folder, c.markup);
    ASSERT_EQ(pdf.exit_code, 0);
    EXPECT_EQ(pdf.messages, std::vector<std::string>{});
    EXPECT_EQ(PageSizes(pdf.path), c.sizes);
    const std::vector<std::pair<double, double>> sizes = PagePoints(pdf.path);
    std::set<std::string> shown;
    for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
      shown.insert(word.text);
      ASSERT_LT(static_cast<size_t>(word.page), sizes.size());
      const auto [width, height] = sizes[word.page];
      EXPECT_GE(word.x_min, 0) << word.text;
      EXPECT_GE(word.y_min, 0) << word.text;
      EXPECT_LE(word.x_max, width) << word.text;
      EXPECT_LE(word.y_max, height) << word.text;
    }
    // Every word of the markup, its own or run together with one that stands
    // over it.
    const std::regex marked("[lwc]\\d+x");
    for (auto it = std::sregex_iterator(c.markup.begin(), c.markup.end(), marked); it != std::sregex_iterator(); ++it) {
      const std::string word = it->str();
      const bool found = std::any_of(shown.begin(), shown.end(),
                                     [&](const std::string& text) { return text.find(word) != std::string::npos; });
      EXPECT_TRUE(found) << word;
    }
  }
}

// A picture that a later setting leaves no room for is left out as the
// page is laid out again; the link, anchor or page field that began on it
// stays: its text is still a link, a link to it still leads there, and the
// field still prints its number.
TEST(MarkupLayout, ALinkAnchorOrFieldBehindAPictureThatALaterSettingLeavesOutStays) {
  test::TempFolder folder;
  const std::string picture = pdf::test::WritePng(folder / "p.png", 8, 8);
  const std::string image = "<image name=\"" + picture + "\" width=\"120\">";
  for (const std::string setting :
       {"<section numcols=\"3\">", "<margins left=\"100\">", "<document width=\"100\" height=\"140\">"}) {
    SCOPED_TRACE(setting);
    const std::string left_out =
        "convert-markup: the picture " + picture + " is left out: it does not fit its area or its page";
    {
      const Conversion pdf =
          Convert(folder, image + "<reference name=\"http://example.org/k\">kz</reference> b" + setting);
      ASSERT_EQ(pdf.exit_code, 0);
      EXPECT_EQ(pdf.messages, std::vector<std::string>{left_out});
      const std::vector<test::PdfWord> words = test::PdfWords(pdf.path);
      const auto word = std::find_if(words.begin(), words.end(), [](const test::PdfWord& w) { return w.text == "kz"; });
      ASSERT_NE(word, words.end());
      const std::vector<Box> links = LinksOfPages(pdf.path).at(0);
      ASSERT_EQ(links.size(), 1u);
      const double height = PagePoints(pdf.path).at(0).second;
      EXPECT_LT(links[0].left, word->x_min + 1);
      EXPECT_GT(links[0].right, word->x_max - 1);
      EXPECT_LT(links[0].bottom, height - word->y_max + 1);
      EXPECT_GT(links[0].top, height - word->y_min - 1);
    }
    {
      const Conversion pdf = Convert(
          folder, "<reference anchor=\"z\">go</reference><pagebreak>a " + image + "<anchor name=\"z\">t" + setting);
      ASSERT_EQ(pdf.exit_code, 0);
      EXPECT_EQ(pdf.messages, std::vector<std::string>{left_out});
      EXPECT_EQ(OutlineAndLinks(pdf.path), "links: page 2\nlinks:\n");
    }
    {
      const Conversion pdf = Convert(folder, "a<pagebreak>b " + image + "<pagenbr>z" + setting);
      ASSERT_EQ(pdf.exit_code, 0);
      EXPECT_EQ(pdf.messages, std::vector<std::string>{left_out});
      const std::vector<std::vector<std::string>> pages = test::PdfPageWords(pdf.path);
      ASSERT_EQ(pages.size(), 2u);
      EXPECT_EQ(pages[1], (std::vector<std::string>{"b", "2z"}));
    }
  }
}

// Columns set after text on a page that a later setting turned, resized or
// gave new margins begin below that text: a line higher than the room left
// there goes on to the next page's columns, whatever its paragraph's
// alignment and indent, and none stands past its page's bottom.
TEST(MarkupLayout, ALineHigherThanTheRoomOfColumnsSetLateGoesToTheNextPage) {
  test::TempFolder folder;
  const std::string picture = pdf::test::WritePng(folder / "p.png", 8, 16);
  struct Case {
    std::string setting, paragraph, columns, tall;
  };
  const std::string font = "<font size=\"200\">w185x</font>";
  const std::string landscape = "<document orientation=\"landscape\">";
  const std::vector<Case> cases = {
      {landscape, "<par align=\"center\" left=\"36\">", "3", font},
      {landscape, "<par align=\"center\" left=\"36\">", "2", font},
      {landscape, "<par align=\"left\">", "3", font},
      {landscape, "<par align=\"right\" left=\"36\">", "2", font},
      {landscape, "<par align=\"justify\">", "3", font},
      {"<document width=\"842\" height=\"595\">", "<par align=\"center\" left=\"36\">", "3", font},
      {"<margins left=\"30\" right=\"30\" top=\"40\">", "<par align=\"center\">", "3", font},
      {landscape, "<par align=\"center\" left=\"36\">", "3", "<box>" + font + "</box>"},
      {landscape, "<par align=\"center\">", "3", "<image name=\"" + picture + "\" width=\"50\">zq"},
  };
  for (const Case& c : cases) {
    // Lines of one word each, so that the height the text holds does not
    // change as the columns narrow it.
    for (const int lines : {22, 28, 34}) {
      const std::string markup = Repeat("w7x<p>", lines) + c.setting + c.paragraph + "w171x w172x <section numcols=\"" +
                                 c.columns + "\">" + c.tall + " after";
      SCOPED_TRACE(markup);
      const Conversion pdf = Convert(folder, markup);
      ASSERT_EQ(pdf.exit_code, 0);
      EXPECT_TRUE(pdf.messages.empty()) << pdf.messages.front();
      const std::vector<std::pair<double, double>> sizes = PagePoints(pdf.path);
      std::string tall_letters;
      std::string last;
      for (const test::PdfWord& word : test::PdfWords(pdf.path)) {
        const auto [width, height] = sizes.at(static_cast<size_t>(word.page));
        EXPECT_GE(word.y_min, -0.01) << word.text;
        EXPECT_LE(word.y_max, height + 0.01) << word.text << " on page " << word.page + 1;
        EXPECT_LE(word.x_max, width + 0.01) << word.text;
        if (word.y_max - word.y_min > 100) tall_letters += word.text;
        last = word.text;
      }
      if (c.tall == font || c.tall.starts_with("<box>")) {
        std::sort(tall_letters.begin(), tall_letters.end());
        EXPECT_EQ(tall_letters, "158wx");
      }
      EXPECT_EQ(last, "after");
    }
  }
}

}  // namespace
}  // namespace vexo
