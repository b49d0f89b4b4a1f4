/*
 * Turns pdftotext's output into words with boxes, words grouped by page, plain page texts and the
 * text read down narrow columns. PdfPageWords regroups what PdfWords parsed, while PdfPageTexts
 * runs the tool itself in layout mode. A tool run that fails marks the calling test as failed
 * through EXPECT, and parsing goes on with whatever output there is.
 */
#include "support/pdf_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <utility>

#include "support/outside_tool.h"

namespace vexo::test {

std::vector<PdfWord> PdfWords(const std::string& path) {
  const ToolResult result = PdfWordBoxes(path);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  std::vector<PdfWord> words;
  // The first page tag raises this to 0, so it must be met before any word.
  int page = -1;
  const std::regex pattern(
      "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
  const std::string& out = result.output;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern); it != std::sregex_iterator(); ++it) {
    if ((*it)[0] == "<page ") {
      ++page;
      continue;
    }
    words.push_back(
        {page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  }
  return words;
}

std::vector<std::vector<std::string>> PdfPageWords(const std::string& path) {
  std::vector<std::vector<std::string>> pages;
  // If words are found on pages 0 and 2 only, the word of page 2 adds two entries, and the one for
  // page 1 stays empty.
  for (const PdfWord& word : PdfWords(path)) {
    while (static_cast<int>(pages.size()) <= word.page) pages.emplace_back();
    pages[static_cast<size_t>(word.page)].push_back(word.text);
  }
  return pages;
}

std::vector<std::string> PdfPageTexts(const std::string& path) {
  const ToolResult result = RunTool("pdftotext", {"-layout", path, "-"});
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
  // A form feed that ends the output opens one entry too many, which is dropped here; empty pages
  // before it stay.
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

std::vector<std::string> StackedPieces(const std::vector<PdfWord>& words, size_t longest) {
  // The outer key holds the left edge in half points: 71.9 and 72.1 both round to 144 and share a
  // stack. The inner key sorts the pieces by page, then downwards.
  std::map<std::pair<bool, long>, std::map<std::pair<int, double>, std::string>> stacks;
  for (const PdfWord& word : words) {
    if (word.text.size() > longest) continue;
    for (const bool single : {false, true}) {
      if (!single || word.text.size() == 1)
        stacks[{single, std::lround(word.x_min * 2)}][{word.page, word.y_min}] += word.text;
    }
  }
  std::vector<std::string> columns;
  for (const auto& [place, pieces] : stacks) {
    std::string& column = columns.emplace_back();
    for (const auto& [y, text] : pieces) column += text;
  }
  return columns;
}

}  // namespace vexo::test
