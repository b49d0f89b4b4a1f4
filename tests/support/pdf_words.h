#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexo::test {

// A word of a PDF page as pdftotext reads it, with its box.
struct PdfWord {
  int page;                           // from 0
  double x_min, y_min, x_max, y_max;  // points from the page's top-left corner
  std::string text;
  friend bool operator==(const PdfWord&, const PdfWord&) = default;
};

// Every word of a PDF file with its box, page by page in pdftotext's order.
[[nodiscard]] std::vector<PdfWord> PdfWords(const std::string& path);

// The words of each page, in pdftotext's order; a page without words that
// comes before one with words is an empty list.
[[nodiscard]] std::vector<std::vector<std::string>> PdfPageWords(const std::string& path);

// pdftotext's text of each page in its layout mode, with runs of blanks and
// line ends as one blank.
[[nodiscard]] std::vector<std::string> PdfPageTexts(const std::string& path);

// A cell narrower than its letters sets a character or a few a line: the
// text read down each stack of short pieces (`longest` characters at most)
// that start at one place, from page to page, as a row may be cut, even
// inside a word. Single characters make stacks of their own, which the short
// words of wider lines at that place do not break.
[[nodiscard]] std::vector<std::string> StackedPieces(const std::vector<PdfWord>& words, size_t longest = 3);

}  // namespace vexo::test
