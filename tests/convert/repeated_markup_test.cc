// Markup that does one thing many times over: bookmarks to one anchor name,
// widths and borders set cell by cell, tab stops in a wide row, long headers
// and bare page breaks. Each is laid out as the same thing said once, and
// pdftotext and qpdf judge the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/outside_tool.h"
#include "support/pdf_words.h"
#include "support/temp_folder.h"

namespace vexo {
namespace {

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

struct Conversion {
  std::string path;
  std::vector<std::string> messages;
};

Conversion Convert(const test::TempFolder& folder, const std::string& name, const std::string& markup) {
  const std::string in = folder.Write(name + ".txt", markup);
  Conversion result{folder / name, {}};
  const test::ToolResult run = test::RunTool(CONVERT_MARKUP, {in, result.path});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  result.messages = test::SplitLines(run.output);
  if (result.path.ends_with(".pdf")) {
    const test::ToolResult check = test::RunTool("qpdf", {"--check", result.path});
    EXPECT_EQ(check.exit_code, 0) << check.output;
  }
  return result;
}

// Each bookmark's title and the page (from 1) that its destination names.
std::map<std::string, int> BookmarkPages(const std::string& path) {
  const test::ToolResult qdf = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", path, "-"});
  EXPECT_EQ(qdf.exit_code, 0);
  const std::string& out = qdf.output;
  std::map<std::string, int> page_of;
  const std::regex page_pattern("%% Page (\\d+)\\n%% Original object ID: \\d+ 0\\n(\\d+) 0 obj");
  for (std::sregex_iterator it(out.begin(), out.end(), page_pattern), end; it != end; ++it) {
    page_of[(*it)[2]] = std::stoi((*it)[1]);
  }
  std::map<std::string, int> bookmarks;
  const std::regex dest("/Dest \\[\\s*(\\d+) 0 R");
  const std::regex title("/Title \\(([^)]*)\\)");
  // An outline item is an object with a title and a destination.
  for (size_t start = out.find(" 0 obj\n"); start != std::string::npos; start = out.find(" 0 obj\n", start + 1)) {
    const std::string body = out.substr(start, out.find("endobj", start) - start);
    std::smatch t, d;
    if (!std::regex_search(body, t, title) || !std::regex_search(body, d, dest)) continue;
    bookmarks[t[1]] = page_of[d[1]];
  }
  return bookmarks;
}

// Every bookmark made for an anchor name that many anchors share points at
// the last of them, those made before it and after it alike; the RTF names
// each bookmark once, where the name's first anchor stands.
TEST(RepeatedMarkup, BookmarksToOneAnchorNamePointAtItsLastAnchor) {
  std::string markup;
  const int count = 40;
  for (int i = 0; i < count; ++i) {
    markup += "<anchor name=\"A\">w" + std::to_string(i) + " <bookmark name=\"b" + std::to_string(i) +
              "\" anchor=\"A\"><bookmark name=\"o" + std::to_string(i) + "\" anchor=\"other\">";
    if (i % 10 == 9) markup += "<pagebreak>";
  }
  markup += "<anchor name=\"other\">there<pagebreak><anchor name=\"A\">last<p><bookmark name=\"late\" anchor=\"A\">";
  test::TempFolder folder;
  const Conversion pdf = Convert(folder, "anchors.pdf", markup);
  const std::map<std::string, int> bookmarks = BookmarkPages(pdf.path);
  ASSERT_EQ(bookmarks.size(), static_cast<size_t>(2 * count + 1));
  for (const auto& [name, page] : bookmarks) EXPECT_EQ(page, name[0] == 'o' ? 5 : 6) << name;

  const Conversion rtf = Convert(folder, "anchors.rtf", markup);
  const std::string text = test::ReadFile(rtf.path);
  const size_t second_anchor = text.find(" w1 }");
  ASSERT_NE(second_anchor, std::string::npos);
  for (const std::string& name : {std::string("b0"), std::string("b39"), std::string("late")}) {
    const std::string mark = "{\\*\\bkmkstart " + name + "}";
    const size_t at = text.find(mark);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_LT(at, second_anchor) << name;
    EXPECT_EQ(text.find(mark, at + 1), std::string::npos) << name;
  }
}

// Widths and borders given cell by cell, in any order of rows, lay the
// table out as the same widths and borders given to a whole row at once, and
// as when each cell is looked at before the next tag: a cell that still owes
// the move of a width set to its left is where it belongs for every tag.
TEST(RepeatedMarkup, WidthsAndBordersSetCellByCellLayARowOutAsOneTagOverTheRow) {
  const int columns = 12;
  std::string text;
  for (int c = 1; c <= columns; ++c) {
    const std::string cell = std::to_string(c);
    text += "<table rowcol=\"1," + cell + "\">t" + cell + "<table rowcol=\"2," + cell + "\">u" + cell;
  }
  const auto table = [&](const std::string& width, bool settle) {
    std::string markup = "<table create=\"2," + std::to_string(columns) + "\">";
    for (int c = 1; c < columns; ++c) {
      markup += "<table rowcol=\"1," + std::to_string(c) + "\" cellwidth=\"" + width + "\">";
    }
    // Looking at the first cell moves every cell that owes its move.
    if (settle) markup += "<table rowcol=\"1,1\">";
    // Borders of many widths in the row below the one whose last cell owes its move.
    for (int c = 1; c <= columns; ++c) {
      markup += "<table rowcol=\"2," + std::to_string(c) + "\" borderwidth=\"" + std::to_string(c % 4) + "\">";
    }
    markup += "<table rowcol=\"1," + std::to_string(columns) + "\" cellwidth=\"" + width + "\">";
    for (int c = 1; c <= columns; ++c) {
      markup += "<table rowcol=\"1," + std::to_string(c) + "\" borderwidth=\"" + std::to_string(c % 3) + "\">";
    }
    return markup + text + "</table>after";
  };
  test::TempFolder folder;
  for (const char* width : {"9", "16"}) {
    const std::vector<test::PdfWord> lazy = test::PdfWords(Convert(folder, "lazy.pdf", table(width, false)).path);
    const std::vector<test::PdfWord> settled = test::PdfWords(Convert(folder, "settled.pdf", table(width, true)).path);
    ASSERT_GE(lazy.size(), static_cast<size_t>(2 * columns + 1)) << width;
    EXPECT_EQ(lazy, settled) << width;
  }
  std::string by_cell = "<table create=\"2," + std::to_string(columns) + "\">";
  for (int c = 1; c <= columns; ++c) {
    by_cell += "<table rowcol=\"1," + std::to_string(c) + "\" cellwidth=\"9\">";
  }
  for (int r = 2; r >= 1; --r) {
    for (int c = 1; c <= columns; ++c) {
      by_cell += "<table rowcol=\"" + std::to_string(r) + "," + std::to_string(c) + "\" borderwidth=\"1\">";
    }
  }
  const std::string by_row = "<table create=\"2," + std::to_string(columns) +
                             "\"><table rowcol=\"1,0\" cellwidth=\"9\"><table rowcol=\"2,0\" borderwidth=\"1\">"
                             "<table rowcol=\"1,0\" borderwidth=\"1\">";
  const std::vector<test::PdfWord> cell_words =
      test::PdfWords(Convert(folder, "cells.pdf", by_cell + text + "</table>after").path);
  const std::vector<test::PdfWord> row_words =
      test::PdfWords(Convert(folder, "row.pdf", by_row + text + "</table>after").path);
  ASSERT_EQ(cell_words.size(), static_cast<size_t>(2 * columns + 1));
  EXPECT_EQ(cell_words, row_words);
}

// Stops set after the text of a cell in a wide row of narrow cells lay the
// text out as stops set before it: the row ends where the text needs it.
TEST(RepeatedMarkup, TabStopsSetAfterTheTextOfACellInAWideRowLayItOutAsStopsSetBefore) {
  const std::string words = Repeat("word<tab>", 12);
  std::string stops;
  for (int i = 0; i < 30; ++i) stops += "<tab pos=\"" + std::to_string(1 + i % 12) + "\">";
  for (const int columns : {3, 60}) {
    const std::string table = "<table create=\"1," + std::to_string(columns) + "\">";
    const std::string rest = "<table rowcol=\"1,2\">second</table>after";
    test::TempFolder folder;
    const std::vector<test::PdfWord> after =
        test::PdfWords(Convert(folder, "after.pdf", table + words + stops + rest).path);
    const std::vector<test::PdfWord> before =
        test::PdfWords(Convert(folder, "before.pdf", table + stops + words + rest).path);
    ASSERT_TRUE(
        std::any_of(after.begin(), after.end(), [](const test::PdfWord& word) { return word.text == "after"; }));
    EXPECT_EQ(after, before) << columns;
  }
}

// A header far longer than its area shows the same lines on every page, and
// its loss is told once; so does one whose lines behind the shown ones hold
// what still counts (a field, a table, an anchor) or are justified.
TEST(RepeatedMarkup, ALongHeaderShowsTheSameLinesOnEveryPage) {
  std::string lines;
  for (int i = 1; i <= 200; ++i) lines += "h" + std::to_string(i) + "<l>";
  const std::vector<std::string> tails = {"", "<pagenbr>", "<table create=\"1,1\">cell</table>", "<anchor name=\"a\">z",
                                          "<par align=\"justified\">"};
  test::TempFolder folder;
  for (const std::string& tail : tails) {
    const std::string header = tail == "<par align=\"justified\">" ? tail + lines : lines + tail;
    const Conversion pdf =
        Convert(folder, "header.pdf", "<header>" + header + "</header>" + Repeat("b<pagebreak>", 6) + "end");
    const std::vector<std::vector<std::string>> pages = test::PdfPageWords(pdf.path);
    ASSERT_EQ(pages.size(), 7u) << tail;
    std::vector<std::string> shown;
    for (const std::string& word : pages[0]) {
      if (word[0] == 'h') shown.push_back(word);
    }
    ASSERT_GT(shown.size(), 10u) << tail;
    ASSERT_LT(shown.size(), 150u) << tail;
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], "h" + std::to_string(i + 1)) << tail;
    for (size_t page = 0; page < pages.size(); ++page) {
      std::vector<std::string> header_words;
      for (const std::string& word : pages[page]) {
        if (word[0] == 'h') header_words.push_back(word);
      }
      EXPECT_EQ(header_words, shown) << tail << ", page " << page + 1;
      EXPECT_EQ(pages[page].back(), page + 1 < pages.size() ? "b" : "end") << tail;
    }
    // A table below the header's lines is left out with them, and told alike.
    ASSERT_EQ(pdf.messages.size(), 1u) << tail;
    EXPECT_EQ(pdf.messages[0], "convert-markup: text that the header or footer cannot hold is left out");
    for (const std::vector<std::string>& page : pages) {
      EXPECT_EQ(std::count(page.begin(), page.end(), "cell"), 0) << tail;
    }
  }
}

// Page breaks with nothing between them each begin a page, with text on
// either side of them or none.
TEST(RepeatedMarkup, BarePageBreaksEachBeginAPage) {
  const struct {
    std::string markup;
    std::vector<std::vector<std::string>> pages;
  } cases[] = {
      {Repeat("<pagebreak>", 300) + "end", {}},
      {"a" + Repeat("<pagebreak>", 3) + "b<pagebreak><pagebreak>c", {{"a"}, {}, {}, {"b"}, {}, {"c"}}},
      {"<pagebreak>x<pagebreak>", {{}, {"x"}}},
  };
  test::TempFolder folder;
  for (const auto& each : cases) {
    const std::string path = Convert(folder, "breaks.pdf", each.markup).path;
    const test::ToolResult info = test::RunTool("pdfinfo", {path});
    std::smatch count;
    ASSERT_TRUE(std::regex_search(info.output, count, std::regex("Pages: +(\\d+)")));
    std::vector<std::vector<std::string>> expected = each.pages;
    if (expected.empty()) {
      expected.resize(301);
      expected.back() = {"end"};
    }
    EXPECT_EQ(std::stoul(count[1]), expected.size()) << each.markup.substr(0, 40);
    std::vector<std::vector<std::string>> pages = test::PdfPageWords(path);
    pages.resize(expected.size());
    EXPECT_EQ(pages, expected) << each.markup.substr(0, 40);
  }
}

}  // namespace
}  // namespace vexo
