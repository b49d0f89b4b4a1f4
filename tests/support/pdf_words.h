#pragma once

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

}  // namespace vexo::test
